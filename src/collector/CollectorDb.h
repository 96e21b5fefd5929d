#pragma once
// The collector's reads and writes of the database: meters, reads and
// records. Each function is one transaction of the Store (see Store.h): on
// failure nothing of it is stored and store.error() says why.
#include "collector/MeterList.h"
#include "collector/RecordBlock.h"
#include "store/Store.h"

#include <QList>
#include <QVariantList>

namespace kelvo {

// A meter row: its list entry and what the collector learned of it.
struct MeterState
{
    MeterEntry entry;
    qint64 serial = 0;        // 0: not read yet
    int family = 0;
    qint64 nextDue = 0;       // seconds since 1970 (UTC)
    int failures = 0;         // failed reads since the last good one
    QString lastFile;         // statistics file of the last good read
    qint64 replacedSerial = 0;// the serial before a meter was replaced
};

// One archive record of one ring, ready to be stored (all systems in it).
struct RecordRow
{
    int ring = 0;        // RecHour, RecDay, RecMonth
    qint64 stamp = 0;    // the key's local time as seconds since 1970
    RawRecord record;
};

// One valid record of the event archive (ФЛК-386). The index is its slot in
// the archive, which a record keeps until it is overwritten.
struct StoredEvent
{
    int index = 0;
    qint64 stamp = 0;  // the meter's clock as seconds since 1970
    qint64 code = 0;   // the record's event bytes (channels, doors, system), nonzero
    QString text;      // "Tобрыв 7; Датч1 ОБР", as the event window names them
};

// One value cell of the current readings grid: "Q, Гкал / система 1" and
// the text the window shows.
struct CurrentValue
{
    QString name;
    QString value;
};

// A reading session's result, filled by the worker.
struct ReadResult
{
    QString meter;
    qint64 startedMs = 0, endedMs = 0;
    QString outcome;      // ok, stopped, link, open, ident, refused, save, decode
    QString error;        // Russian, empty when ok
    QString file;         // the saved statistics file
    qint64 bytes = 0;
    qint64 serial = 0;
    int family = 0;
    bool archive = true;  // the archive was read (its file serves a later incremental read)
    QList<RecordRow> records;
    QByteArray timer;     // the timer image of the file (passport, settings): reports from the database use it
    QList<StoredEvent> events;
    QList<CurrentValue> current;
    bool ok() const { return outcome == QLatin1String("ok"); }
};

bool upsertMeters(Store &s, const QList<MeterEntry> &entries, int *added, int *updated);
bool removeMeter(Store &s, const QString &name, bool *found);
bool loadMeters(Store &s, QList<MeterState> &meters);

// A claim of the next meter to read (PostgreSQL, shared by collectors).
struct MeterClaim
{
    QString collector;     // who claims: host, process and a random part
    QString pass;          // this pass: a meter is read once per pass
    qint64 nowS = 0;
    qint64 leaseS = 600;   // the lease runs out this long after the claim unless renewed
    bool ignoreDue = false;
    QStringList only;      // these names only (empty: all)
    QString group;         // this collector's group (empty: none)
};
// Claims one due meter that no other collector holds (an expired lease is
// free again), in one statement that skips rows another collector is
// claiming. found false when none is left; false on a database failure.
bool claimMeter(Store &s, const MeterClaim &c, MeterState &m, bool *found);
// The leases of every meter the collector holds run until untilS.
bool renewLeases(Store &s, const QString &collector, qint64 untilS);
// Gives back what the collector holds (the end of a pass).
bool releaseLeases(Store &s, const QString &collector);

// Stores a read: the reads row, its new records and events (a repeat inserts
// nothing), its current values, and the meter's next due time, serial and
// failure count, in one transaction; the meter's lease, if any, ends with it.
// newRecords gets how many records were new.
bool storeRead(Store &s, const MeterState &m, const ReadResult &r, qint64 nowS, int *newRecords);

// Seconds after `now` a meter is due again: after a good read its period;
// after the 1st, 2nd, 3rd failure 1, 5, 30 minutes, then its period.
qint64 retryDelayS(bool ok, int failures, int periodH);

} // namespace kelvo
