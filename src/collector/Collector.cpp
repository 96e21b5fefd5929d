#include "collector/Collector.h"

#include "collector/CollectHost.h"
#include "collector/FileRecords.h"
#include "link/Umod07.h"
#include "reading/ReadController.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMap>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace kelvo {

void CollectHost::AddLogEvent(const QString &text) { m_log << text; }

namespace {

QString outcomeCode(ReadOutcome o)
{
    switch (o) {
    case ReadOutcome::Success: return QStringLiteral("ok");
    case ReadOutcome::SaveFailed: return QStringLiteral("save");
    case ReadOutcome::Stopped: return QStringLiteral("stopped");
    case ReadOutcome::LinkFailed: return QStringLiteral("link");
    case ReadOutcome::OpenFailed: return QStringLiteral("open");
    case ReadOutcome::NotIdentified: return QStringLiteral("ident");
    case ReadOutcome::Refused: return QStringLiteral("refused");
    default: return QStringLiteral("link");
    }
}

// Results handed from the workers to the storing thread. A full read hands
// over a whole archive; workers wait while `limit` of them wait to be stored,
// so memory stays bounded when reading outruns storing.
struct Done
{
    MeterState meter;
    ReadResult result;
};

class ResultQueue
{
public:
    explicit ResultQueue(int limit) : m_limit(limit) {}
    void push(Done r)
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_room.wait(lock, [this] { return m_items.size() < m_limit; });
            m_items.append(std::move(r));
        }
        m_cv.notify_one();
    }
    // Waits up to waitMs; false when nothing came.
    bool pop(Done &r, int waitMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_cv.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return !m_items.isEmpty(); }))
            return false;
        r = m_items.takeFirst();
        m_room.notify_one();
        return true;
    }

private:
    const qsizetype m_limit;
    std::mutex m_mutex;
    std::condition_variable m_cv, m_room;
    QList<Done> m_items;
};

// One mutex per serial port or modem line of this process: two meters on a
// line are never read at once.
class LineLocks
{
public:
    std::mutex &of(const QString &line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::unique_ptr<std::mutex> &m = m_lines[line];
        if (!m)
            m = std::make_unique<std::mutex>();
        return *m;
    }

private:
    std::mutex m_mutex;
    std::map<QString, std::unique_ptr<std::mutex>> m_lines;
};

// The stop flags of the running sessions. A session clears its own flag when
// it starts and when it has stopped, so each gets a flag of its own and the
// collector's stop request is passed on to every one until they have ended.
class SessionStops
{
public:
    void add(std::atomic<bool> *f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_flags.append(f);
    }
    void remove(std::atomic<bool> *f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_flags.removeOne(f);
    }
    void raiseAll()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::atomic<bool> *f : m_flags)
            f->store(true);
    }

private:
    std::mutex m_mutex;
    QList<std::atomic<bool> *> m_flags;
};

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

} // namespace

ReadRequest Collector::requestFor(const MeterState &m) const
{
    ReadRequest r;
    const MeterLink &l = m.entry.link;
    r.connectMode = l.kind == MeterLink::Tcp ? ConnectMode::Tcp : l.kind == MeterLink::Modem ? ConnectMode::Modem
                                                                                            : ConnectMode::Serial;
    r.winsockIP = l.host;
    r.winsockPort = l.port;
    r.serialDevice = l.device;
    r.phoneNo = l.phone;
    r.modemPulse = m_opt.modemPulse;
    r.modemInit = m_opt.modemInit;
    r.serialBaudRate = m_opt.serialBaud;
    r.packetSize = m_opt.packetSize;
    r.retryCount = m_opt.retryCount;
    r.devAddr = uint8_t(m.entry.addr);
    r.session = m_opt.session[int(r.connectMode)];
    r.session.save.autoSave = true;
    r.forceSave = true;
    if (!m.entry.read.contains(QStringLiteral("archive"))) {
        // Events and current values are in the timer memory: that alone is
        // read, into a file of its own that no incremental read takes.
        r.readEvents = true;
        return r;
    }
    r.readAll = r.rHour = r.rDay = r.rMonth = true;
    // Only what the meter wrote since its last good file; the whole memory
    // the first time or when that file no longer serves.
    if (!m.lastFile.isEmpty() && QFileInfo::exists(m.lastFile)) {
        r.sinceFile = m.lastFile;
        r.sinceFallback = SinceFallback::FullRead;
    }
    return r;
}

namespace {

ReadResult readMeter(const ReadRequest &req, const MeterEntry &meter, const CollectOptions &opt, SessionStops &stops)
{
    ReadResult res;
    res.meter = meter.name;
    res.archive = !req.readEvents;
    res.startedMs = nowMs();
    CollectHost host;
    {
        ReadSession s;
        std::atomic<bool> stop{false};
        stops.add(&stop);
        ReadController::run(s, req, &host, &stop);
        stops.remove(&stop);
        res.outcome = outcomeCode(s.Outcome());
        res.file = s.SavedFile();
        res.family = s.DevType();
        res.bytes = qint64(s.link().BytesOnWire());
        if (!res.ok())
            res.error = host.lastError();
    }
    if (res.ok()) {
        FileRecords fr;
        QString why;
        FileParts parts;
        parts.archive = res.archive;
        parts.events = meter.read.contains(QStringLiteral("events"));
        parts.current = meter.read.contains(QStringLiteral("current"));
        parts.currentOptions = opt.current;
        if (decodeFileRecords(res.file, opt.archive, fr, &why, parts)) {
            res.serial = fr.serial;
            res.family = fr.family;
            res.records = std::move(fr.rows);
            res.timer = std::move(fr.timer);
            res.events = std::move(fr.events);
            res.current = std::move(fr.current);
        } else {
            res.outcome = QStringLiteral("decode");
            res.error = why;
        }
    }
    if (res.ok() && res.file.isEmpty()) {
        res.outcome = QStringLiteral("save");
        res.error = QStringLiteral("файл статистики не сохранен");
    }
    res.endedMs = nowMs();
    return res;
}

} // namespace

bool Collector::runOnce(qint64 nowS, const std::function<void(const CollectProgress &)> &progress,
                        CollectProgress &result)
{
    result = CollectProgress{};
    m_passStop = false;
    // Reads a failed database could not take: theirs first, from what was read.
    while (!m_pending.isEmpty()) {
        CollectProgress stored;
        if (!storeOne(m_pending.first().meter, m_pending.first().result, {}, stored))
            return false;
        m_pending.removeFirst();
        result.newRecords += stored.newRecords;
    }
    QList<MeterState> all;
    if (!loadMeters(m_store, all)) {
        m_error = m_store.error();
        return false;
    }
    for (const QString &n : m_opt.only) {
        bool known = false;
        for (const MeterState &m : all)
            known = known || m.entry.name == n;
        if (!known) {
            m_error = QStringLiteral("нет счетчика с именем %1").arg(n);
            return false;
        }
    }
    // Meters by line, each line read one meter after another.
    QMap<QString, QList<MeterState>> lines;
    QMap<QString, MeterState> byName;
    for (const MeterState &m : all) {
        const bool named = (m_opt.only.isEmpty() || m_opt.only.contains(m.entry.name))
                           && (m.entry.group.isEmpty() || m.entry.group == m_opt.group);
        const bool chosen = named && (m_opt.ignoreDue || (m.entry.enabled && m.nextDue <= nowS));
        if (!chosen)
            continue;
        lines[m.entry.link.lineKey()] << m;
        byName.insert(m.entry.name, m);
        ++result.total;
    }
    if (result.total == 0)
        return true;
    if (m_opt.url.engine == StoreUrl::None)
        m_opt.url = m_store.url();
    if (progress)
        progress(result); // the pass begins: last is null
    if (m_store.url().engine == StoreUrl::Postgres) {
        result.total = 0; // other collectors may take some: counted as claimed
        return runLeased(progress, result);
    }
    QList<QList<MeterState>> lanes = lines.values();
    std::atomic<int> nextLane{0};
    const int threads = qBound(1, m_opt.workers, int(lanes.size()));
    ResultQueue queue(threads);
    SessionStops stops;
    auto worker = [&] {
        for (int i = nextLane++; i < lanes.size(); i = nextLane++) {
            for (const MeterState &m : lanes.at(i)) {
                if (passStopped()) {
                    ReadResult r;
                    r.meter = m.entry.name;
                    r.outcome = QStringLiteral("skipped");
                    queue.push({m, std::move(r)});
                    continue;
                }
                queue.push({m, readMeter(requestFor(m), m.entry, m_opt, stops)});
            }
        }
    };
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back(worker);
    bool ok = true;
    for (int n = 0; n < result.total; ++n) {
        Done d;
        while (!queue.pop(d, 50))
            if (passStopped())
                stops.raiseAll();
        if (d.result.outcome == QLatin1String("skipped"))
            continue; // stopped before it began: not read, nothing stored
        ok = ok && storeOne(d.meter, d.result, progress, result);
        if (!ok)
            m_pending.append({d.meter, d.result}); // stored when the database is back
    }
    for (std::thread &t : pool)
        t.join();
    return ok;
}

bool Collector::storeOne(const MeterState &m, ReadResult &r, const std::function<void(const CollectProgress &)> &progress,
                         CollectProgress &result)
{
    int fresh = 0;
    if (!storeRead(m_store, m, r, QDateTime::currentSecsSinceEpoch(), &fresh)) {
        m_error = m_store.error();
        m_passStop = true; // no point reading what cannot be stored now
        return false;
    }
    ++result.done;
    if (!r.ok())
        ++result.failed;
    result.newRecords += fresh;
    r.records.clear();
    r.events.clear();
    r.current.clear();
    result.last = &r;
    if (progress)
        progress(result);
    result.last = nullptr;
    return true;
}

bool Collector::runLeased(const std::function<void(const CollectProgress &)> &progress, CollectProgress &result)
{
    MeterClaim base;
    base.collector = m_opt.collectorId;
    base.pass = m_opt.collectorId + QLatin1Char('/') + QString::number(nowMs());
    base.leaseS = qMax(1, m_opt.leaseS);
    base.ignoreDue = m_opt.ignoreDue;
    base.only = m_opt.only;
    base.group = m_opt.group;
    const int threads = qMax(1, m_opt.workers);
    ResultQueue queue(threads);
    SessionStops stops;
    LineLocks lineLocks;
    std::atomic<int> running{threads};
    std::atomic<bool> ended{false};
    std::mutex errorMutex;
    QString workerError;
    std::atomic<bool> workerFailed{false};
    auto fail = [&](const QString &why) {
        std::lock_guard<std::mutex> lock(errorMutex);
        if (workerError.isEmpty())
            workerError = why;
        workerFailed = true;
    };
    auto worker = [&] {
        Store w;
        if (!w.open(m_opt.url))
            fail(w.error());
        while (w.isOpen() && !passStopped() && !workerFailed.load()) {
            MeterClaim c = base;
            c.nowS = QDateTime::currentSecsSinceEpoch();
            MeterState m;
            bool found = false;
            if (!claimMeter(w, c, m, &found)) {
                fail(w.error());
                break;
            }
            if (!found)
                break;
            std::lock_guard<std::mutex> line(lineLocks.of(m.entry.link.lineKey()));
            queue.push({m, readMeter(requestFor(m), m.entry, m_opt, stops)});
        }
        --running;
    };
    // Leases last while the pass runs; a collector that dies loses them.
    std::thread renew([&] {
        Store r;
        if (!r.open(m_opt.url))
            return;
        const int everyMs = qMax(200, base.leaseS * 1000 / 3);
        for (int waited = 0; !ended.load(); waited += 50) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (waited >= everyMs) {
                waited = 0;
                renewLeases(r, base.collector, QDateTime::currentSecsSinceEpoch() + base.leaseS);
            }
        }
    });
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back(worker);
    bool ok = true;
    for (;;) {
        Done d;
        if (!queue.pop(d, 50)) {
            if (passStopped())
                stops.raiseAll();
            if (running.load() == 0 && !queue.pop(d, 0))
                break;
            if (d.meter.entry.name.isEmpty())
                continue;
        }
        ++result.total;
        ok = ok && storeOne(d.meter, d.result, progress, result);
        if (!ok) {
            stops.raiseAll();
            m_pending.append({d.meter, d.result}); // stored when the database is back
        }
    }
    for (std::thread &t : pool)
        t.join();
    ended = true;
    renew.join();
    // What this pass still holds (a stop, a failure) is free again at once.
    if (!releaseLeases(m_store, base.collector) && ok) {
        m_error = m_store.error();
        ok = false;
    }
    if (ok && !workerError.isEmpty()) {
        m_error = workerError;
        ok = false;
    }
    return ok;
}

qint64 Collector::nextDue()
{
    QList<StoreRow> rows;
    if (!m_store.select(QStringLiteral("SELECT COUNT(*), MIN(next_due) FROM meters WHERE enabled = 1"), {}, rows)) {
        m_error = m_store.error();
        return -1;
    }
    if (rows.value(0).value(0).toLongLong() == 0)
        return 0;
    return qMax<qint64>(1, rows.value(0).value(1).toLongLong()); // a meter never read is due at once
}

} // namespace kelvo
