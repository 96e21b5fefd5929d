// kelvostat-cli collect [--once] [--workers N] [--db URL] [--only NAME...]:
// reads every due meter into the database and rewrites the status page.
#include "base/DateTexts.h"
#include "base/ProgramFolders.h"
#include "base/Settings.h"
#include "cli/CliCommand.h"
#include "cli/DbOption.h"
#include "cli/LinkOptions.h"
#include "collector/Collector.h"
#include "collector/StatusPage.h"
#include "options/FromSettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QDir>
#include <QLockFile>
#include <QThread>
#include <csignal>
#include <unistd.h>

namespace {

using namespace kelvo;
using namespace kelvo::cli;

// Set by Ctrl+C, kill and a closed terminal: running reads end as the Stop
// command ends them, and no new read begins.
std::atomic<bool> collectStop{false};

// The handler only sets an atomic flag; the read loops and the sleeps poll it.
void onCollectSignal(int) { collectStop.store(true); }

class CollectSignals
{
public:
    // Installs the stop handler for Ctrl+C, kill and a closed terminal. The handlers in place
    // before are kept in order of kSignals, so the destructor can restore each one.
    CollectSignals()
    {
        for (size_t i = 0; i < std::size(kSignals); ++i)
            m_previous[i] = std::signal(kSignals[i], onCollectSignal);
    }
    ~CollectSignals()
    {
        for (size_t i = 0; i < std::size(kSignals); ++i)
            std::signal(kSignals[i], m_previous[i]);
    }

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    void (*m_previous[std::size(kSignals)])(int) = {};
};

struct CollectArgs
{
    bool once = false;
    int workers = 8;
    int leaseS = 600;
    QString group;
    QStringList only;
};

// Takes args by value and consumes it. Returns an empty text when every option is valid, or else
// the message for usageError.
QString parseCollectArgs(QStringList args, CollectArgs &a)
{
    while (!args.isEmpty()) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--once")) {
            a.once = true;
        } else if (opt == QLatin1String("--workers")) {
            bool ok = false;
            // A missing value leaves ok false, so --workers at the end of the line is rejected
            // like a non-number.
            a.workers = args.isEmpty() ? 0 : args.takeFirst().toInt(&ok);
            if (!ok || a.workers < 1 || a.workers > 256)
                return QStringLiteral("--workers ожидает число 1..256");
        } else if (opt == QLatin1String("--lease")) {
            bool ok = false;
            a.leaseS = args.isEmpty() ? 0 : args.takeFirst().toInt(&ok);
            if (!ok || a.leaseS < 1 || a.leaseS > 86400)
                return QStringLiteral("--lease ожидает число секунд 1..86400");
        } else if (opt == QLatin1String("--group")) {
            a.group = args.isEmpty() ? QString() : args.takeFirst();
            if (a.group.isEmpty() || a.group.startsWith(QLatin1String("--")))
                return QStringLiteral("--group ожидает имя группы");
            if (const QString bad = checkGroupName(a.group); !bad.isEmpty())
                return QStringLiteral("--group: ") + bad;
        } else if (opt == QLatin1String("--only")) {
            // --only takes words up to the next -- option, so it may be followed by further
            // options. Example: --only a b --once gives a and b.
            while (!args.isEmpty() && !args.first().startsWith(QLatin1String("--")))
                a.only << args.takeFirst();
            if (a.only.isEmpty())
                return QStringLiteral("--only ожидает имена счетчиков");
        } else {
            return QStringLiteral("collect: неверный аргумент %1").arg(opt);
        }
    }
    return QString();
}

CollectOptions optionsFromSettings(const CollectArgs &a)
{
    const Settings &st = settings();
    CollectOptions o;
    o.workers = a.workers;
    o.only = a.only;
    // A single pass over named meters reads them now; a running collector
    // keeps to their schedule.
    o.ignoreDue = a.once && !a.only.isEmpty();
    for (ConnectMode m : {ConnectMode::Serial, ConnectMode::Modem, ConnectMode::Tcp})
        o.session[int(m)] = sessionOptionsFromSettings(m);
    o.packetSize = uint32_t(qMax(0, st.PacketSize));
    o.retryCount = readRetriesFromSettings();
    // The baud rate is the default of a link given no --baud.
    o.serialBaud = LinkOptions{}.baudRate();
    o.modemPulse = !st.Tone;
    o.modemInit = st.InitString;
    o.archive = archiveOptionsFromSettings();
    o.current = currentOptionsFromSettings();
    // The collector polls this flag, so a signal ends running reads and stops new ones.
    o.stop = &collectStop;
    // Unique among the collectors sharing a database, and never reused.
    o.collectorId = QStringLiteral("%1:%2:%3")
                        .arg(QSysInfo::machineHostName())
                        .arg(QCoreApplication::applicationPid())
                        .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    o.leaseS = a.leaseS;
    o.group = a.group;
    return o;
}

// One line per stored read, or a progress line on a terminal.
class CollectProgressOut
{
public:
    explicit CollectProgressOut(bool terminal) : m_terminal(terminal) {}
    void show(const CollectProgress &p)
    {
        // A progress report without a last read comes before any read and carries the number of
        // meters to read.
        if (!p.last) {
            err() << "Счетчиков к опросу: " << p.total << Qt::endl;
            return;
        }
        const ReadResult &r = *p.last;
        // On a terminal a successful read only updates the counter line. Failures, and every read
        // when stderr is not a terminal, get a line of their own after the counter line is erased.
        if (!r.ok() || !m_terminal) {
            clear();
            if (r.ok())
                err() << r.meter << ": прочитан, новых записей " << (p.newRecords - m_lastNew) << Qt::endl;
            else
                err() << r.meter << ": ошибка (" << r.outcome << "): " << r.error << Qt::endl;
        }
        m_lastNew = p.newRecords;
        if (m_terminal) {
            err() << "\rОпрошено " << p.done << " из " << p.total << ", ошибок " << p.failed << "   ";
            err().flush();
            m_shown = true;
        }
    }
    void clear()
    {
        if (m_shown)
            err() << "\r\033[K";
        m_shown = false;
    }

private:
    bool m_terminal;
    bool m_shown = false;
    qint64 m_lastNew = 0;
};

// Sleeps up to seconds; false when a stop came first.
bool sleepFor(int seconds)
{
    // The end is a fixed time, so the 200 ms polls do not add up to a longer wait. A stop is
    // noticed within 0.2 s.
    const qint64 end = QDateTime::currentMSecsSinceEpoch() + qint64(seconds) * 1000;
    while (!collectStop.load()) {
        if (QDateTime::currentMSecsSinceEpoch() >= end)
            return true;
        QThread::msleep(200);
    }
    return false;
}

// Waits for the next due meter, looking at the list again every half minute
// (a meter added meanwhile may be due sooner); false when a stop came first.
bool waitUntil(qint64 dueS, Collector &collector)
{
    for (;;) {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        if (now >= dueS)
            return true;
        // The sleep is at most 30 s, so the due time is checked again at that interval.
        if (!sleepFor(int(qMin<qint64>(30, dueS - now))))
            return false;
        const qint64 again = collector.nextDue();
        if (again != 0)
            dueS = again < 0 ? 0 : qMin(dueS, again); // a failed database: the pass says so
    }
}

int runCollect(const QStringList &argsIn)
{
    QStringList args = argsIn;
    StoreUrl url;
    if (const QString bad = takeDbOption(args, url); !bad.isEmpty())
        return usageError(bad);
    CollectArgs a;
    if (const QString bad = parseCollectArgs(args, a); !bad.isEmpty())
        return usageError(bad);

    // One collector per database file: a second one would read the same
    // meters at the same time.
    std::unique_ptr<QLockFile> lock;
    // Only an SQLite file gets a lock file beside it; other engines run without one.
    if (url.engine == StoreUrl::Sqlite) {
        QDir().mkpath(QFileInfo(url.path).absolutePath());
        lock = std::make_unique<QLockFile>(url.path + QStringLiteral(".collect.lock"));
        // An age limit of 0 never counts the lock as stale by age, so a collector that runs for
        // days keeps it.
        lock->setStaleLockTime(0);
        // LockFailedError means another process holds the lock and is handled below; any other
        // error, such as no write permission, ends here with exit code 1.
        if (!lock->tryLock(0) && lock->error() != QLockFile::LockFailedError) {
            err() << "Невозможно создать файл блокировки " << QDir::toNativeSeparators(url.path + QStringLiteral(".collect.lock"))
                  << (lock->error() == QLockFile::PermissionError ? ": нет прав на запись в папку базы данных" : "")
                  << Qt::endl;
            return 1;
        }
        // The lock is held elsewhere: the owner's process id is read from the lock file for the
        // message.
        if (!lock->isLocked()) {
            qint64 pid = 0;
            QString host, app;
            lock->getLockInfo(&pid, &host, &app);
            err() << "База данных " << dbName(url) << " занята другим сбором (процесс " << pid
                  << "); дождитесь его окончания" << Qt::endl;
            return 1;
        }
    }
    Store store;
    if (!openDb(store, url, DbUse::Write))
        return 1;
    Collector collector(store, optionsFromSettings(a));
    const CollectSignals signalsGuard;
    const QString pageFolder = QDir(reportsFolder()).filePath(QStringLiteral("collector"));
    CollectProgressOut progress(isatty(STDERR_FILENO) != 0);
    int rc = 0;
    int outages = 0;
    // Each loop is one pass over the due meters. With --once the first pass ends the command;
    // otherwise it waits for the next due meter or retries after a database failure.
    do {
        CollectProgress result;
        const bool ok = collector.runOnce(QDateTime::currentSecsSinceEpoch(),
                                          [&](const CollectProgress &p) { progress.show(p); }, result);
        progress.clear();
        if (!ok) {
            err() << "Ошибка сбора: " << collector.error() << Qt::endl;
            if (a.once)
                return 1;
            // A service outlives its database's restarts: it opens it again,
            // waiting longer each time, and stores what it read meanwhile.
            static const int waits[] = {5, 15, 60, 300};
            // Waits grow with each failure in a row: 5, 15, 60, then 300 s for the fourth and
            // every later one. A good pass resets the count to 0.
            const int wait = waits[qMin(outages++, int(std::size(waits)) - 1)];
            if (collector.pendingCount() > 0)
                err() << "Прочитано и ждет записи в базу данных: " << collector.pendingCount() << Qt::endl;
            err() << "Повтор через " << wait << " с" << Qt::endl;
            if (!sleepFor(wait))
                break;
            // The database is reopened before the next pass; an error is only printed, and that
            // pass reports the failure again.
            store.close();
            if (!store.open(url))
                err() << store.error() << Qt::endl;
            continue;
        }
        outages = 0;
        QString pagePath, why;
        // The status page is rewritten after every successful pass; a failure to write it is
        // reported but does not change the exit code.
        if (!writeStatusPage(store, pageFolder, QDateTime::currentSecsSinceEpoch(), DateTexts(settings().DateLocale),
                             archiveOptionsFromSettings(), &pagePath,
                             &why))
            err() << "Страница состояния не записана: " << why << Qt::endl;
        out() << "Опрошено " << result.done << " из " << result.total << ", ошибок " << result.failed
              << ", новых записей " << result.newRecords << "; база данных " << dbName(url) << Qt::endl;
        if (!pagePath.isEmpty())
            out() << "Страница состояния: " << QDir::toNativeSeparators(pagePath) << Qt::endl;
        // Exit code 4 marks a pass with failed meters or with meters left unread, for example
        // after a stop during the pass.
        rc = (result.failed > 0 || result.done < result.total) ? 4 : 0;
        if (collectStop.load()) {
            err() << "Сбор остановлен" << Qt::endl;
            return rc;
        }
        if (a.once)
            break;
        qint64 due = collector.nextDue();
        if (due < 0)
            continue; // the database failed: the next pass says so and waits
        if (due == 0) {
            err() << "В списке нет включенных счетчиков; сбор ждет их" << Qt::endl;
            // With no enabled meter the target is a day away, but waitUntil checks the list every
            // 30 s, so an added meter is picked up.
            due = QDateTime::currentSecsSinceEpoch() + 24 * 3600;
        }
        if (!waitUntil(due, collector))
            break;
    } while (true);
    // A stop during a sleep leaves the loop by break, so the stop message is printed here; a stop
    // seen after a pass returned above.
    if (collectStop.load())
        err() << "Сбор остановлен" << Qt::endl;
    return rc;
}

} // namespace

const kelvo::cli::Command kelvo::cli::cmdCollect = {
    "collect", "collect [--once] [--workers N] [--group NAME] [--lease SECONDS] [--db URL] [--only NAME...]", &runCollect};
