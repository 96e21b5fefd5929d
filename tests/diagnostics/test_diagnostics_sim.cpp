// The packet console and the bus scan against the simulated meter, and the
// kelvostat-cli commands ports, porttest and scan.
#include "diagnostics/BusScan.h"
#include "diagnostics/PacketConsole.h"
#include "link/PtyPair.h"
#include "link/Umod07.h"
#include "support/MeterSimArgs.h"
#include "support/PtyEcho.h"
#include "support/SimProcess.h"
#include "support/TestCli.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

using namespace kelvo;
using namespace kelvo::diag;
using kelvotest::CliRun;
using kelvotest::SimProcess;
using kelvotest::runCli;

namespace {

// The link to the simulator's TCP port, open.
bool openTcp(Tmod07 &link, const SimProcess &sim)
{
    // Puts the link in socket mode, pointed at the simulator's loopback port.
    link.SetUseSocket(true);
    link.SetSockIP(QStringLiteral("127.0.0.1"));
    link.SetSockPort(sim.port());
    return link.OpenPort(0, 0);
}

// Returns the log's non-empty lines, or an empty list if the file cannot be opened.
QStringList lines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(ConsoleSim, FaultsShowInCountersAndLog)
{
    struct Case { const char *fault; const char *counters; int logLines; int lastCode; };
    // Each fault hits two of the four exchanges. A silence writes two log lines, while a bad
    // checksum writes six and raises the CS count to 2.
    const Case cases[] = {
        {"silence:2", "OK: 2 Errors: 2 CS:0", 2, Tmod07::ErrTimeout},
        {"bad-checksum:2", "OK: 2 Errors: 2 CS:2", 6, Tmod07::ErrChecksum},
    };
    for (const Case &c : cases) {
        SimProcess sim;
        ASSERT_TRUE(sim.start(kelvotest::meterSimArgs(false, {QStringLiteral("--fault"), QString::fromLatin1(c.fault)})))
            << sim.error().toStdString();
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("ErrorsCS.log"));
        PacketConsole con;
        ConsoleOptions o;
        o.device = sim.ptyPath();
        o.baud = 57600;
        QString why;
        // prepare() parses the typed hex. On bad text it returns an empty frame and fills in the
        // reason.
        const QByteArray frame = PacketConsole::prepare(QStringLiteral("55 03 FC 00 00 00 00"), &why);
        ASSERT_FALSE(frame.isEmpty()) << why.toStdString();
        ConsoleResult last;
        for (int i = 0; i < 4; ++i) {
            // Each exchange opens the port itself. account() then adds the result to the counters
            // and appends it to the log file.
            last = con.exchange(frame, o);
            ASSERT_TRUE(last.opened) << last.openReason.toStdString();
            con.account(last, log);
        }
        EXPECT_EQ(con.counters.text(), QString::fromLatin1(c.counters)) << c.fault;
        EXPECT_EQ(lines(log).size(), c.logLines) << c.fault;
        EXPECT_EQ(last.code, c.lastCode) << c.fault;
        // The prepared request keeps the first six typed bytes and ends in AB instead of the typed
        // 00.
        EXPECT_EQ(last.request.toHex().toUpper(), QByteArray("5503FC000000AB"));
        if (last.code == Tmod07::ErrChecksum) {
            // On a checksum error, the two checksums that the result reports differ.
            EXPECT_NE(last.ECS(), last.ECS2());
        }
    }
}

TEST(ScanSim, FindsTheMeterAndNothingElse)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start(kelvotest::meterSimArgs(true))) << sim.error().toStdString();
    Tmod07 link;
    ASSERT_TRUE(openTcp(link, sim));
    ScanOptions o;
    // Addresses 0 to 6 inclusive make a total of 7, so the last progress call reports done = 7.
    o.from = 0;
    o.to = 6;
    o.timeoutMs = 100;
    std::atomic<bool> stop{false};
    QList<ScanHit> hits;
    int visited = 0;
    ScanCallbacks cb;
    cb.found = [&](const ScanHit &h) { hits << h; };
    cb.progress = [&](int, int done, int total) {
        visited = done;
        EXPECT_EQ(total, 7);
    };
    EXPECT_EQ(runBusScan(link, o, stop, cb), ScanEnd::Done);
    EXPECT_EQ(visited, 7);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].BusAddr, 3);
    EXPECT_EQ(hits[0].DevType, 386);
    EXPECT_FALSE(hits[0].DevID.isEmpty());

    // A stop before the next address ends the scan there.
    stop.store(true);
    visited = 0;
    EXPECT_EQ(runBusScan(link, o, stop, cb), ScanEnd::Stopped);
    EXPECT_EQ(visited, 0);
}

TEST(ScanSim, ReplyWithAnotherAddressDoesNotCount)
{
    // The meter answers address 3 only; a bad complement fault must not pass either.
    SimProcess sim;
    ASSERT_TRUE(sim.start(kelvotest::meterSimArgs(true, {QStringLiteral("--fault"), QStringLiteral("bad-complement:1")})))
        << sim.error().toStdString();
    Tmod07 link;
    ASSERT_TRUE(openTcp(link, sim));
    ScanOptions o;
    // The range 2..4 includes the meter's address 3, yet with the bad-complement fault nothing
    // counts as found.
    o.from = 2;
    o.to = 4;
    o.timeoutMs = 100;
    std::atomic<bool> stop{false};
    int found = 0;
    ScanCallbacks cb;
    cb.found = [&](const ScanHit &) { ++found; };
    EXPECT_EQ(runBusScan(link, o, stop, cb), ScanEnd::Done);
    EXPECT_EQ(found, 0);
}

// scan and send take the link's timings through the same limits as a reading
// session: a mistyped setting is corrected and said.
TEST(DiagnosticsCli, ScanAndSendLimitTheTimings)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start(kelvotest::meterSimArgs(true))) << sim.error().toStdString();
    QTemporaryDir home;
    // PacketRetry = 80 is outside 0..50. Both commands use 50, print the message to stderr and
    // still exit 0.
    const QStringList sets = {QStringLiteral("--set"), QStringLiteral("Ethernet.PacketRetry=80")};
    const QStringList commands[] = {
        {QStringLiteral("scan"), QStringLiteral("--tcp"), sim.tcp(), QStringLiteral("--from"), QStringLiteral("3"),
         QStringLiteral("--to"), QStringLiteral("3")},
        {QStringLiteral("send"), QStringLiteral("--tcp"), sim.tcp(), QStringLiteral("--addr"), QStringLiteral("3"),
         QStringLiteral("55 03 FC 00 00 00")},
    };
    for (const QStringList &command : commands) {
        const CliRun r = runCli(home.path(), sets + command);
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Значение PacketRetry=80 вне допустимых пределов (0..50), используется 50")))
            << r.err.toStdString();
    }
}

TEST(DiagnosticsCli, ScanOverTcp)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start(kelvotest::meterSimArgs(true))) << sim.error().toStdString();
    QTemporaryDir home;
    // Builds the same host:port text that sim.tcp() is used for elsewhere.
    const QString tcp = QStringLiteral("127.0.0.1:%1").arg(sim.port());
    CliRun r = runCli(home.path(), {QStringLiteral("scan"), QStringLiteral("--tcp"), tcp, QStringLiteral("--from"),
                                    QStringLiteral("1"), QStringLiteral("--to"), QStringLiteral("5"),
                                    QStringLiteral("--timeout"), QStringLiteral("100")});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    // Exactly one output line, starting with address 3 and a tab.
    ASSERT_EQ(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("3\t"))) << r.out.toStdString();

    r = runCli(home.path(), {QStringLiteral("scan"), QStringLiteral("--tcp"), tcp, QStringLiteral("--from"),
                             QStringLiteral("3"), QStringLiteral("--to"), QStringLiteral("3"), QStringLiteral("--json")});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    const QJsonArray a = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(a.size(), 1) << r.out.toStdString();
    EXPECT_EQ(a[0].toObject().value(QStringLiteral("BusAddr")).toInt(), 3);
    EXPECT_EQ(a[0].toObject().value(QStringLiteral("DevType")).toInt(), 386);

    struct Bad { QStringList args; };
    // Each of these argument sets must exit with 2: from above to, to beyond the 0..127 range, and
    // a modem target.
    const QList<QStringList> bad = {
        {QStringLiteral("scan"), QStringLiteral("--tcp"), tcp, QStringLiteral("--from"), QStringLiteral("9"),
         QStringLiteral("--to"), QStringLiteral("2")},
        {QStringLiteral("scan"), QStringLiteral("--tcp"), tcp, QStringLiteral("--to"), QStringLiteral("128")},
        {QStringLiteral("scan"), QStringLiteral("--modem"), QStringLiteral("/dev/null"), QStringLiteral("--phone"),
         QStringLiteral("1")},
    };
    for (const QStringList &args : bad)
        EXPECT_EQ(runCli(home.path(), args).rc, 2) << args.join(QLatin1Char(' ')).toStdString();
    // Ctrl+C stops between addresses: exit 1.
    {
        // The full range with a 400 ms timeout keeps the scan running after the meter line. SIGINT
        // then stops it with exit 1 and a stop message.
        kelvotest::CliProcess p({QStringLiteral("--home"), home.path(), QStringLiteral("scan"), QStringLiteral("--tcp"),
                                 tcp, QStringLiteral("--timeout"), QStringLiteral("400")});
        ASSERT_TRUE(p.waitForOut(QStringLiteral("3\t"))); // the meter found, the scan goes on to 127
        ASSERT_TRUE(p.signal(SIGINT));
        const CliRun stopped = p.finish(5000);
        EXPECT_EQ(stopped.rc, 1);
        EXPECT_TRUE(stopped.err.contains(QStringLiteral("Поиск остановлен"))) << stopped.err.toStdString();
    }
    // Nobody listening: a link failure.
    sim.stop();
    r = runCli(home.path(), {QStringLiteral("scan"), QStringLiteral("--tcp"), tcp});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Ошибка"))) << r.err.toStdString();
}

TEST(DiagnosticsCli, PortTestAndPortList)
{
    kelvotest::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    QTemporaryDir home;
    // The echo answers on the other end of the pty, so two rounds of sending and receiving
    // succeed.
    kelvotest::PtyEcho echo(pty);
    CliRun r = runCli(home.path(), {QStringLiteral("porttest"), pty.path(), QStringLiteral("--rounds"), QStringLiteral("2")});
    EXPECT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("2: SEND OK, RECEIVE OK"))) << r.out.toStdString();

    // With the echo off, COM4 is mapped to the pty through --set. Round 1 sends but gets no reply,
    // and the command exits 1.
    echo.on.store(false);
    r = runCli(home.path(), {QStringLiteral("--set"), QStringLiteral("Ports.COM4=") + pty.path(),
                             QStringLiteral("porttest"), QStringLiteral("COM4"), QStringLiteral("--rounds"),
                             QStringLiteral("1")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("1: SEND OK, ERROR"))) << r.out.toStdString();

    // A device path that does not exist fails with exit 1 and names the device.
    r = runCli(home.path(), {QStringLiteral("porttest"), QStringLiteral("/dev/kelvo-none")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("устройство /dev/kelvo-none отсутствует"))) << r.err.toStdString();
    // A --rounds value that is not a number is a usage error, exit 2.
    EXPECT_EQ(runCli(home.path(), {QStringLiteral("porttest"), QStringLiteral("--rounds"), QStringLiteral("x")}).rc, 2);

    r = runCli(home.path(), {QStringLiteral("--set"), QStringLiteral("Ports.COM4=") + pty.path(),
                             QStringLiteral("ports"), QStringLiteral("--json")});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const QJsonArray ports = o.value(QStringLiteral("Ports")).toArray();
    // The port list has 16 entries. COM4 is the fourth and shows the mapped pty path as both
    // mapped and available.
    ASSERT_EQ(ports.size(), 16) << r.out.toStdString();
    const QJsonObject com4 = ports[3].toObject();
    EXPECT_EQ(com4.value(QStringLiteral("Name")).toString(), QStringLiteral("COM4"));
    EXPECT_EQ(com4.value(QStringLiteral("Device")).toString(), pty.path());
    EXPECT_TRUE(com4.value(QStringLiteral("Mapped")).toBool());
    EXPECT_TRUE(com4.value(QStringLiteral("Available")).toBool());
    EXPECT_TRUE(o.value(QStringLiteral("Devices")).isArray());
}

} // namespace
