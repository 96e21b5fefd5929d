#pragma once
// One collection pass: reads every due meter with the session code of the
// desktop program, stores what is new, and says how it went.
//
// Threads: run() is called on the thread that owns the Store; it starts up to
// `workers` threads, each reading one line's meters one after another (meters
// sharing a serial port or modem line never run at once; TCP meters each have
// a line of their own). On PostgreSQL, where several collectors share the
// meters, each worker claims one due meter at a time with a lease (renewed
// while the pass runs, given back with the result), so that no meter is read
// by two collectors at once and a dead collector's meters are free again
// when its leases run out. Decoding happens on the workers; every database write
// happens on run()'s thread, one transaction per meter, so a stop or a failed
// write leaves no meter half-stored. A stop request ends running sessions as
// the Stop command does; their reads are stored as stopped.
#include "archive/ArchiveOptions.h"
#include "collector/CollectorDb.h"
#include "current/CurrentOptions.h"
#include "reading/ReadRequest.h"

#include <array>
#include <atomic>
#include <functional>

namespace kelvo {

struct CollectOptions
{
    int workers = 8;
    QStringList only;                     // these meter names only (empty: all)
    bool ignoreDue = false;               // read them whether due or not
    std::array<SessionOptions, 3> session; // per ConnectMode
    uint32_t packetSize = 64;
    uint8_t retryCount = 3;
    uint32_t serialBaud = 9600;
    bool modemPulse = false;
    QString modemInit;
    ArchiveOptions archive;
    current::CurrentOptions current;      // how current values are named and shown
    std::atomic<bool> *stop = nullptr;    // polled by every session
    // Workers open their own read connection to this database to leave out
    // the records already stored (empty: the Store's own URL).
    StoreUrl url;
    // PostgreSQL: who claims (unique among the collectors) and for how long.
    QString collectorId;
    int leaseS = 600;
    // This collector's group: it reads the meters of the group and those of
    // none (empty: only those of none).
    QString group;
};

struct CollectProgress
{
    int total = 0, done = 0, failed = 0;
    qint64 newRecords = 0;
    const ReadResult *last = nullptr;     // the read just stored; null when the pass begins
};

class Collector
{
public:
    Collector(Store &store, const CollectOptions &options) : m_store(store), m_opt(options) {}

    // Reads the meters due at `nowS` (or, with ignoreDue, every chosen one). False on a
    // database failure (error()): the reads finished then are kept and stored first by the
    // next call (once the caller has opened the database again); failed reads are stored
    // and counted, not errors.
    bool runOnce(qint64 nowS, const std::function<void(const CollectProgress &)> &progress, CollectProgress &result);
    // The earliest next due time of the enabled meters, 0 when there are none, -1 when
    // the database failed (error()).
    qint64 nextDue();
    QString error() const { return m_error; }
    // Reads finished while the database failed, stored at the next pass.
    int pendingCount() const { return int(m_pending.size()); }

    // The request of a meter's session (also for tests).
    ReadRequest requestFor(const MeterState &m) const;

private:
    bool runLeased(const std::function<void(const CollectProgress &)> &progress, CollectProgress &result);
    // Stores one result on the calling thread and reports it; false on a database failure.
    bool storeOne(const MeterState &m, ReadResult &r, const std::function<void(const CollectProgress &)> &progress,
                  CollectProgress &result);

    bool passStopped() const { return m_passStop.load() || (m_opt.stop && m_opt.stop->load()); }

    struct Pending
    {
        MeterState meter;
        ReadResult result;
    };
    Store &m_store;
    CollectOptions m_opt;
    QString m_error;
    std::atomic<bool> m_passStop{false}; // this pass ends: a stop request or a database failure
    QList<Pending> m_pending;
};

} // namespace kelvo
