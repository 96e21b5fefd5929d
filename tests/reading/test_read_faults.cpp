// Sessions under faults: damaged and lost replies within the budgets, a meter
// that goes away for good, stop requests in each phase, serial and modem links.
#include "reading/SessionFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace readtest;

class ReadFaults : public SessionTest {};

// Same selection as the full-read check: every page up to scanLast whose start is not erased, with
// the geometry following what the session detected.
static QSet<int> allPages(const Meter &m, const ReadSession &s)
{
    const ArchiveGeometry g = archiveGeometry(s.DevType(), s.LongArchive());
    QSet<int> pages;
    for (int p = 0; p <= g.scanLast; ++p)
        if (!erased(m.model.flash, int(p * g.pageSize)))
            pages.insert(p);
    return pages;
}

// Also true when Data does not exist, since QDir::entryList of a missing directory is empty.
static bool dataEmpty(const QString &home)
{
    return QDir(home + QStringLiteral("/Data")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty();
}

TEST_F(ReadFaults, DamagedRepliesWithinBudgetsGiveTheSameImage)
{
    Meter m;
    // Each --fault option is passed on to the simulator, so the 102 variant is read completely
    // with all of these faults active at once.
    ASSERT_TRUE(m.start(QStringLiteral("meter"), QStringLiteral("102"),
                        {QStringLiteral("--fault"), QStringLiteral("noise:3"),
                         QStringLiteral("--fault"), QStringLiteral("bad-checksum:97"),
                         QStringLiteral("--fault"), QStringLiteral("silence:193"),
                         QStringLiteral("--fault"), QStringLiteral("wrong-echo:181"),
                         QStringLiteral("--fault"), QStringLiteral("truncate:173"),
                         QStringLiteral("--fault"), QStringLiteral("bad-complement:89"),
                         QStringLiteral("--fault"), QStringLiteral("drop:1500")}));
    RecordingHost host;
    TReadThread s;
    ReadRequest req = overTcp(m);
    // Every damaged reply costs a pause before the repeat: short deadlines keep this quick.
    req.session.timing = {50, 60, 10};
    // A budget of 20 reconnections leaves room for the damage; the log must show that one was
    // spent, leaving 19.
    req.retryCount = 20;
    req.readAll = true;
    execute(s, host, req);
    ASSERT_EQ(s.Outcome(), ReadOutcome::Success) << host.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(host.log.contains(QStringLiteral("Восстановление связи (осталось попыток:19)")));
    const ArchiveGeometry g = archiveGeometry(s.DevType(), s.LongArchive());
    // Despite the faults, the archive and the timer image must equal what a clean full read gives.
    EXPECT_EQ(firstDiff(host.stat, withPages(m.model.flash, g.pageSize, allPages(m, s))), -1);
    EXPECT_EQ(firstDiff(host.rtc, m.img.timer), -1);
    EXPECT_TRUE(host.boxes.isEmpty());
}

TEST_F(ReadFaults, MeterGoneForGoodEndsWithPartialImage)
{
    Meter m;
    ASSERT_TRUE(m.start(QStringLiteral("meter"), QStringLiteral("382")));
    RecordingHost host;
    // 382 pages are 256 bytes, so the simulator is stopped when the status reports 40 * 256 =
    // 10240 bytes of flash read.
    const int killAt = 40; // page of the 382 archive
    host.onStatus = [&](const QString &t) {
        if (t == QStringLiteral("Чтение памяти Flash: %1 байт").arg(killAt * 256))
            m.sim.stop();
    };
    TReadThread s;
    ReadRequest req = overTcp(m);
    // With a budget of 2 the log ends in two reconnection attempts (1 left, then 0), the read
    // error and the stop notice, which is why the last four lines are checked.
    req.retryCount = 2;
    req.readAll = true;
    execute(s, host, req);

    EXPECT_EQ(s.Outcome(), ReadOutcome::LinkFailed);
    const QStringList tail = host.log.mid(host.log.size() - 4);
    ASSERT_EQ(tail.size(), 4);
    EXPECT_EQ(tail[0], QStringLiteral("Восстановление связи (осталось попыток:1)"));
    EXPECT_EQ(tail[1], QStringLiteral("Восстановление связи (осталось попыток:0)"));
    EXPECT_TRUE(tail[2].startsWith(QStringLiteral("Ошибка чтения из прибора.\r\nДополнительная информация: ")));
    EXPECT_EQ(tail[3], QStringLiteral("Опрос остановлен"));
    ASSERT_EQ(host.boxes.size(), 1);
    // The error appears both as the only box and as a log line.
    EXPECT_EQ(host.boxes[0], tail[2]);
    // What was read before the meter went away is handed over, caption empty.
    ASSERT_EQ(host.stats, 1);
    EXPECT_TRUE(host.capt.isEmpty());
    // Only pages below killAt are expected; later pages must stay zero in the handed-over image.
    QSet<int> before;
    for (int p : allPages(m, s))
        if (p < killAt)
            before.insert(p);
    EXPECT_EQ(firstDiff(host.stat, withPages(m.model.flash, 256, before)), -1);
    EXPECT_EQ(firstDiff(host.rtc, m.img.timer), -1);
    // A partial image is handed to the window but never saved.
    EXPECT_TRUE(s.SavedFile().isEmpty());
    EXPECT_TRUE(dataEmpty(home.path()));
}

TEST_F(ReadFaults, QuietSessionNeverReconnectsNorShowsBoxes)
{
    Meter m;
    ASSERT_TRUE(m.start(QStringLiteral("meter"), QStringLiteral("382")));
    RecordingHost host;
    // The simulator is stopped as soon as the session logs that it starts reading data from the
    // 382, so the link fails while current values are read.
    host.onLog = [&](const QString &t) {
        if (t == QStringLiteral("Чтение данных (ФЛК-382)"))
            m.sim.stop();
    };
    TReadThread s;
    ReadRequest req = overTcp(m);
    req.readCurr = true;
    req.verbose = true;
    execute(s, host, req);
    EXPECT_EQ(s.Outcome(), ReadOutcome::LinkFailed);
    // The host is released once and receives no current values; this session shows neither boxes
    // nor status lines.
    EXPECT_EQ(host.releases, 1);
    EXPECT_EQ(host.current, 0);
    EXPECT_TRUE(host.boxes.isEmpty());
    EXPECT_TRUE(host.status.isEmpty());
    // The failure is logged (the window's values stay old), never shown in a box.
    ASSERT_GE(host.log.size(), 2);
    EXPECT_EQ(host.log[host.log.size() - 2], QStringLiteral("Чтение данных (ФЛК-382)"));
    EXPECT_TRUE(host.log.last().startsWith(QStringLiteral("Ошибка чтения из прибора"))) << host.log.last().toStdString();
    EXPECT_EQ(s.RetryCount(), 3); // budget untouched
}

TEST_F(ReadFaults, StopInEachPhase)
{
    // Each case names the status on which stop is requested and what the session must end with:
    // outcome, archives and releases seen by the host, and the last log line.
    const struct {
        const char *trigger;   // status on which Stop is pressed
        ReadOutcome outcome;
        int stats, releases;
        const char *lastLog;
    } cases[] = {
        {"Определение типа устройства...", ReadOutcome::NotIdentified, 0, 0,
         "Ошибка идентификации прибора.\r\nДополнительная информация: Прервано пользователем"},
        {"Чтение памяти таймера: 128 байт", ReadOutcome::Stopped, 0, 1,
         "Текущая операция прервана по желанию пользователя"},
        {"Чтение памяти Flash: 3840 байт", ReadOutcome::Stopped, 1, 0,
         "Текущая операция прервана по желанию пользователя"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.trigger);
        Meter m;
        ASSERT_TRUE(m.start(QStringLiteral("meter"), QStringLiteral("386-short")));
        // The flag reaches the session by pointer; the status callback sets it and the session
        // clears it once it acts on it.
        std::atomic<bool> stop{false};
        RecordingHost host;
        host.onStatus = [&](const QString &t) {
            if (t == QString::fromUtf8(c.trigger))
                stop.store(true);
        };
        TReadThread s;
        s.setStopFlag(&stop);
        ReadRequest req = overTcp(m);
        req.readAll = true;
        execute(s, host, req);
        EXPECT_EQ(s.Outcome(), c.outcome);
        EXPECT_EQ(host.stats, c.stats);
        EXPECT_EQ(host.releases, c.releases);
        EXPECT_EQ(host.log.last(), QString::fromUtf8(c.lastLog));
        EXPECT_GE(host.enables, 1);
        // No phase of a stopped session saves anything.
        EXPECT_TRUE(dataEmpty(home.path()));
        // Only a stop during the flash read hands over a partial archive.
        if (c.stats) {
            EXPECT_TRUE(host.capt.isEmpty());
            EXPECT_FALSE(stop.load()); // honoured and cleared
            // Pages before the stop are the meter's.
            QSet<int> before;
            for (int p : allPages(m, s))
                if (p < 9)
                    before.insert(p);
            // The stop came at 3840 bytes, ten pages of 384, so the first nine pages are surely
            // whole and only those 3456 bytes are compared.
            EXPECT_EQ(firstDiff(host.stat.left(9 * 384), withPages(m.model.flash, 384, before).left(9 * 384)), -1);
        }
    }
}

TEST_F(ReadFaults, AdapterReadsOnlyTimerMemory)
{
    Meter m;
    // The ident string given to the simulator makes the session see an adapter, which reads only
    // timer memory.
    ASSERT_TRUE(m.start(QStringLiteral("meter"), QStringLiteral("386-kelvo2"),
                        {QStringLiteral("--ident"), QStringLiteral("UNV-07KS FLK-386")}));
    RecordingHost host;
    TReadThread s;
    ReadRequest req = overTcp(m);
    req.session.verOutput = true;
    req.readLast = true;
    req.rHour = true;
    req.lastCounter = 3;
    execute(s, host, req);
    ASSERT_EQ(s.Outcome(), ReadOutcome::Success);
    EXPECT_TRUE(s.AdapterFlag());
    EXPECT_EQ(uint8_t(host.rtc[1776]), uint8_t(m.img.timer[1776]));
    EXPECT_EQ(uint8_t(host.rtc[1777]), 0); // modification code only from a meter
    EXPECT_EQ(host.rtc.mid(1824, 8), QByteArray(8, '\0'));
    EXPECT_EQ(host.rtc.left(1776), m.img.timer.left(1776)); // no version written over it
    // The file still gets the .386 extension.
    EXPECT_TRUE(s.SavedFile().endsWith(QStringLiteral(".386")));
}

TEST_F(ReadFaults, SerialLinkOnPseudoTerminal)
{
    Meter m;
    ASSERT_TRUE(m.start(QStringLiteral("meter"), QStringLiteral("386-long"),
                        {QStringLiteral("--baud"), QStringLiteral("0"),
                         QStringLiteral("--fault"), QStringLiteral("noise:5")}, false));
    RecordingHost host;
    TReadThread s;
    // The link is the simulator's pseudo-terminal, so the request is built by hand with serial
    // device, rate, address and data folder.
    ReadRequest req;
    req.connectMode = ConnectMode::Serial;
    req.serialDevice = m.sim.ptyPath();
    req.serialBaudRate = 115200;
    req.devAddr = 1;
    req.session.save.dataFolder = dataFolder();
    req.readLast = true;
    req.rHour = true;
    req.rDay = true;
    req.lastCounter = 20;
    req.lastCounterD = 5;
    execute(s, host, req);
    ASSERT_EQ(s.Outcome(), ReadOutcome::Success) << host.log.join(QLatin1Char('\n')).toStdString();
    const QByteArray file = [&] {
        QFile f(s.SavedFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The file holds the 1048576-byte archive followed by 8192 bytes of timer image; only the
    // first 1792 timer bytes are compared with the meter's.
    ASSERT_EQ(file.size(), 1048576 + 8192);
    EXPECT_EQ(file.right(8192).left(1792), m.img.timer.left(1792));
    EXPECT_EQ(file.left(1048576), host.stat);
}

TEST_F(ReadFaults, ModemDialsReadsAndHangsUp)
{
    Meter m;
    ASSERT_TRUE(m.start(QStringLiteral("modem"), QStringLiteral("102"),
                        {QStringLiteral("--baud"), QStringLiteral("0"),
                         QStringLiteral("--connect-delay"), QStringLiteral("300")}, false));
    RecordingHost host;
    TReadThread s;
    ReadRequest req;
    req.connectMode = ConnectMode::Modem;
    req.serialDevice = m.sim.ptyPath();
    req.phoneNo = QStringLiteral("5551234");
    req.modemWait = 5;
    req.devAddr = 1;
    req.session.save.dataFolder = dataFolder();
    req.readAll = true;
    execute(s, host, req);
    ASSERT_EQ(s.Outcome(), ReadOutcome::Success) << host.log.join(QLatin1Char('\n')).toStdString();
    // The log opens with modem initialisation and the AT sent, the number is dialled with ATDT on
    // the first of three tries, and the session hangs up with +++ATH0.
    EXPECT_EQ(host.log.mid(0, 2), (QStringList{QStringLiteral("Инициализация модема..."), QStringLiteral(">>>AT")}));
    EXPECT_TRUE(host.log.contains(QStringLiteral("-=[Попытка дозвона 1 из 3]=-")));
    EXPECT_TRUE(host.log.contains(QStringLiteral(">>>ATDT5551234")));
    EXPECT_TRUE(host.log.contains(QStringLiteral(">>>+++ATH0")));
    // 102 pages are 64 bytes.
    EXPECT_EQ(firstDiff(host.stat, withPages(m.model.flash, 64, allPages(m, s))), -1);
    EXPECT_EQ(firstDiff(host.rtc, m.img.timer), -1);
}

TEST_F(ReadFaults, StopWhileDialling)
{
    Meter m;
    ASSERT_TRUE(m.start(QStringLiteral("modem"), QStringLiteral("382"),
                        {QStringLiteral("--baud"), QStringLiteral("0"),
                         QStringLiteral("--connect-delay"), QStringLiteral("20000")}, false));
    TReadThread s;
    RecordingHost host;
    // requestStop is called as soon as the pulse dial command is logged, ATDP being chosen by
    // modemPulse.
    host.onLog = [&s](const QString &t) {
        if (t.startsWith(QStringLiteral(">>>ATDP")))
            s.requestStop();
    };
    ReadRequest req;
    req.connectMode = ConnectMode::Modem;
    req.modemPulse = true;
    req.serialDevice = m.sim.ptyPath();
    req.phoneNo = QStringLiteral("77");
    req.readAll = true;
    execute(s, host, req);
    // A stop while dialling counts as failing to open the link: no reconnections spent, nothing
    // handed over, no box.
    EXPECT_EQ(s.Outcome(), ReadOutcome::OpenFailed);
    EXPECT_EQ(s.RetryCount(), 0);
    // The abort marker is framed by blank log lines and followed by the hang-up command.
    const int at = host.log.indexOf(QStringLiteral("!!!Прервано пользователем"));
    ASSERT_GT(at, 0);
    EXPECT_EQ(host.log[at - 1], QStringLiteral(" "));
    EXPECT_EQ(host.log[at + 1], QStringLiteral(" "));
    EXPECT_EQ(host.log[at + 2], QStringLiteral(">>>+++ATH0"));
    EXPECT_EQ(host.stats, 0);
    EXPECT_TRUE(host.boxes.isEmpty());
}

TEST_F(ReadFaults, LateRepliesNeverGiveAWrongCompleteFile)
{
    // Eight tries of about 220 ms: a reply a second or more late comes while
    // the same request is still being tried, and the answers to the other
    // tries come late while the next requests are asked.
    auto read = [&](const QStringList &extra, RecordingHost &host, ReadSession &s) {
        // Each call starts its own simulator with the extra options and reads two hourly pages and
        // one daily page of the 382 under short timing with a budget of 3; if the simulator fails
        // to start, nothing is executed.
        Meter m;
        if (!m.start(QStringLiteral("meter"), QStringLiteral("382"), extra))
            return;
        ReadRequest req = overTcp(m);
        req.session.timing = {40, 100, 8};
        req.readLast = req.rHour = req.rDay = true;
        req.lastCounter = 2;
        req.lastCounterD = 1;
        req.retryCount = 3;
        execute(s, host, req);
    };
    // A clean run gives the reference images that every faulted run is measured against.
    RecordingHost ref;
    TReadThread clean;
    read({}, ref, clean);
    ASSERT_EQ(clean.Outcome(), ReadOutcome::Success);

    // Every K-th request answered D ms late.
    const struct { int k, ms; } cases[] = {{11, 1000}, {3, 1500}, {1, 6000}};
    // Counts the faulted runs that still ended in success.
    int complete = 0;
    for (const auto &c : cases) {
        const QString fault = QStringLiteral("delay:%1:%2").arg(c.k).arg(c.ms);
        SCOPED_TRACE(fault.toStdString());
        // Data is emptied before each run, so the later checks see only this run's files.
        QDir(home.path() + QStringLiteral("/Data")).removeRecursively();
        RecordingHost host;
        TReadThread s;
        read({QStringLiteral("--fault"), fault}, host, s);
        // A success must equal the reference in both images and in the saved file; any other
        // outcome must leave no file at all.
        if (s.Outcome() == ReadOutcome::Success) {
            ++complete;
            EXPECT_EQ(firstDiff(host.stat, ref.stat), -1);
            EXPECT_EQ(firstDiff(host.rtc, ref.rtc), -1);
            QFile f(s.SavedFile());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), ref.stat + ref.rtc);
        } else {
            EXPECT_TRUE(s.SavedFile().isEmpty());
            EXPECT_TRUE(dataEmpty(home.path()));
        }
    }
    // Late answers are waited out, not only refused: the sparse faults end in a whole file.
    EXPECT_GE(complete, 1);
}
