// read --events and read --current --out make files that events, setup and
// current open like a full read's file; --trace shows frames, retries and
// codes as they happen, survives a killed read, and never stops a read.
#include "support/SimProcess.h"
#include "support/TestCli.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using kelvotest::CliRun;
using kelvotest::runCli;
using kelvotest::SimProcess;

namespace {

// Gives the common prefix "read --tcp ADDR --addr 1" followed by the test's own options.
QStringList readArgs(const SimProcess &sim, const QStringList &more)
{
    return QStringList{QStringLiteral("read"), QStringLiteral("--tcp"), sim.tcp(), QStringLiteral("--addr"),
                       QStringLiteral("1")}
           + more;
}

// Splitting on '\n' leaves an empty last element after a final newline; a missing file gives an
// empty list, so the polling loops below can call this before the trace exists.
QStringList traceLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
}

} // namespace

class EventAndCurrentFiles : public ::testing::TestWithParam<const char *> {};

// A full read, an --events read and a --current read of one simulated meter; the events, setup and
// current commands must print the same on the partial files as on the full one.
TEST_P(EventAndCurrentFiles, OpenLikeAFullReadsFile)
{
    QTemporaryDir home;
    SimProcess sim;
    ASSERT_TRUE(sim.startMeter(QString::fromLatin1(GetParam())));
    const CliRun full = runCli(home.path(), readArgs(sim, {QStringLiteral("--all")}));
    ASSERT_EQ(full.rc, 0) << full.err.toStdString();
    const CliRun events = runCli(home.path(), readArgs(sim, {QStringLiteral("--events")}));
    ASSERT_EQ(events.rc, 0) << events.err.toStdString();
    // ".events" goes before the extension, so the base name ends in it while the suffix stays the
    // family's.
    EXPECT_TRUE(QFileInfo(events.out).completeBaseName().endsWith(QStringLiteral(".events")));
    EXPECT_EQ(QFileInfo(events.out).suffix(), QFileInfo(full.out).suffix());
    // No extension given: the family's is added.
    const CliRun current = runCli(home.path(), readArgs(sim, {QStringLiteral("--current"), QStringLiteral("--out"),
                                                           home.filePath(QStringLiteral("cur"))}));
    ASSERT_EQ(current.rc, 0) << current.err.toStdString();
    EXPECT_EQ(QFileInfo(current.out).fileName(), QStringLiteral("cur.") + QFileInfo(full.out).suffix());

    for (const QString &made : {events.out, current.out}) {
        EXPECT_EQ(QFileInfo(made).size(), 1048576 + 8192);
        QFile f(made);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.read(1048576), QByteArray(1048576, '\0')) << "the archive image stays empty";
        for (const char *command : {"events", "setup", "current"}) {
            // The full read's file is the reference: each command run on it is what the smaller
            // file must reproduce.
            const CliRun want = runCli(home.path(), {QString::fromLatin1(command), full.out});
            const CliRun got = runCli(home.path(), {QString::fromLatin1(command), made});
            // A ФЛК-382 keeps no event archive: both say so (exit 3).
            const bool none = QByteArray(command) == "events" && QByteArray(GetParam()) == "382";
            ASSERT_EQ(want.rc, none ? 3 : 0) << command << want.err.toStdString();
            EXPECT_EQ(got.rc, want.rc) << command << got.err.toStdString();
            // stderr is compared too, so a warning that only the smaller file draws would fail.
            EXPECT_EQ(got.err, want.err) << command;
            EXPECT_EQ(got.out, want.out) << command << " on " << made.toStdString();
        }
    }
}

// "386-short" has '3' first and '6' third and is named Flk386; "382" has '2' third and is named
// Flk382.
INSTANTIATE_TEST_SUITE_P(Families, EventAndCurrentFiles, ::testing::Values("386-short", "382"),
                         [](const auto &info) { return std::string(info.param[0] == '3' && info.param[2] == '6'
                                                                       ? "Flk386" : "Flk382"); });

// Each injected fault shows in the trace as the frame that came, the code
// with its text and the retry that follows; the read itself succeeds.
TEST(CliTrace, FaultsShowAsFramesCodesAndRetries)
{
    const struct
    {
        const char *fault;
        const char *code;
        // A frame of nullptr skips the frame check for that fault.
        const char *frame; // what the bad reply looks like in the trace
    } cases[] = {
        {"bad-checksum:7", "!! код 4: Неверная контрольная сумма пакета", " RX "},
        {"bad-complement:7", "!! код 5: Неверный адрес", "(не целиком)"},
        {"silence:7", "!! код 2: Тайм-аут", nullptr},
    };
    // Each fault gets its own simulator and home, so one case's trace cannot leak into the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        QTemporaryDir home;
        SimProcess sim;
        ASSERT_TRUE(sim.startMeter(QStringLiteral("382"), {QStringLiteral("--fault"), QString::fromLatin1(c.fault)}));
        const QString trace = home.filePath(QStringLiteral("read.trace"));
        const CliRun r = runCli(home.path(), readArgs(sim, {QStringLiteral("--last"), QStringLiteral("2"),
                                                         QStringLiteral("0"), QStringLiteral("--trace"), trace}));
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        const QStringList lines = traceLines(trace);
        // Matches a line holding only the leading counter and the code text; indexOf gives -1 when
        // there is none, which the ASSERT_GE below catches.
        const int at = int(lines.indexOf(QRegularExpression(QStringLiteral("^ +\\d+ ") + QRegularExpression::escape(
                                                                QString::fromUtf8(c.code)) + QLatin1Char('$'))));
        // At least 2, so there is a line before the code for the frame check and room to look back
        // for the request.
        ASSERT_GE(at, 2) << lines.join(QLatin1Char('\n')).left(3000).toStdString();
        // Silence brings no reply frame, so for it only the request and the retry are checked.
        if (c.frame) {
            EXPECT_TRUE(lines[at - 1].contains(QString::fromUtf8(c.frame))) << lines[at - 1].toStdString();
        }
        // The request that drew the bad reply is within the three lines before the code.
        EXPECT_TRUE(lines.mid(at - 3, 3).join(QLatin1Char('\n')).contains(QStringLiteral(" TX  ")));
        // The retry follows within the three lines after the code; the read then goes on and
        // succeeds.
        EXPECT_TRUE(lines.mid(at + 1, 3).join(QLatin1Char('\n')).contains(QStringLiteral("-- повтор 2 из ")))
            << lines.mid(at, 4).join(QLatin1Char('\n')).toStdString();
    }
}

// Killed outright while it waits for a reply: the trace ends with the whole
// line of the request the meter last received.
TEST(CliTrace, AKilledReadsTraceEndsWithTheLastFrameSent)
{
    QTemporaryDir home;
    SimProcess sim;
    const QString simLog = home.filePath(QStringLiteral("sim.jsonl"));
    ASSERT_TRUE(sim.startMeter(QStringLiteral("382"), {QStringLiteral("--fault"), QStringLiteral("delay:1:400"),
                                                        QStringLiteral("--log"), simLog}));
    const QString trace = home.filePath(QStringLiteral("read.trace"));
    kelvotest::CliProcess p(QStringList{QStringLiteral("--home"), home.path(), QStringLiteral("--set"),
                                        QStringLiteral("Ethernet.PacketConst=5000")}
                            + readArgs(sim, {QStringLiteral("--all"), QStringLiteral("--trace"), trace}));
    // The last line that is not blank, or empty while nothing has been written yet.
    auto lastLine = [&] {
        const QStringList l = traceLines(trace).filter(QRegularExpression(QStringLiteral("\\S")));
        return l.isEmpty() ? QString() : l.last();
    };
    // Past the first answered frame, then killed while a request waits for
    // its (slow) reply.
    for (int i = 0; i < 4000 && !traceLines(trace).join(QLatin1Char('\n')).contains(QStringLiteral(" RX ")); ++i)
        QThread::msleep(5);
    for (int i = 0; i < 4000 && !lastLine().contains(QStringLiteral(" TX ")); ++i)
        QThread::msleep(5);
    ASSERT_TRUE(p.signal(SIGKILL));
    p.finish();

    QFile f(trace);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // A final newline means the last line was written whole, not cut off.
    ASSERT_TRUE(bytes.endsWith('\n'));
    const QString last = QString::fromUtf8(bytes).trimmed().section(QLatin1Char('\n'), -1);
    // A counter, "TX", the frame length in parentheses, then the frame as upper-case hex bytes.
    const QRegularExpression tx(QStringLiteral("^ +\\d+ TX +(\\d+): ((?:[0-9A-F]{2} ?)+)$"));
    const QRegularExpressionMatch m = tx.match(last);
    ASSERT_TRUE(m.hasMatch()) << last.toStdString();
    const QByteArray frame = QByteArray::fromHex(m.captured(2).toLatin1());
    // The declared length must match the bytes shown.
    EXPECT_EQ(frame.size(), m.captured(1).toInt());

    // The meter's own log: its last request is that frame's command.
    QFile logFile(simLog);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> logged = logFile.readAll().trimmed().split('\n');
    const QJsonObject req = QJsonDocument::fromJson(logged.last()).object();
    // The command is byte 3 with its top bit cleared, then byte 4, each as two upper-case hex
    // digits: bytes 0x8F and 0x03 give "0F/03".
    EXPECT_EQ(req.value(QStringLiteral("command")).toString(),
              QStringLiteral("%1/%2").arg(uint8_t(frame[3]) & 0x7F, 2, 16, QLatin1Char('0'))
                  .arg(uint8_t(frame[4]), 2, 16, QLatin1Char('0')).toUpper());
    // One TX line for each logged request: the trace shows exactly the frames the meter received.
    EXPECT_EQ(logged.size(), bytes.count(" TX "));
}

// A trace path under a plain file cannot be opened; the read must still succeed and warn exactly
// once, naming the exchange log.
TEST(CliTrace, AnUnwritableTraceIsOneWarningAndTheReadGoesOn)
{
    QTemporaryDir home;
    SimProcess sim;
    ASSERT_TRUE(sim.startMeter(QStringLiteral("382")));
    QFile blocker(home.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const CliRun r = runCli(home.path(), readArgs(sim, {QStringLiteral("--last"), QStringLiteral("1"), QStringLiteral("0"),
                                                     QStringLiteral("--trace"),
                                                     home.filePath(QStringLiteral("plain/read.trace"))}));
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(r.out));
    EXPECT_EQ(r.err.count(QStringLiteral("предупреждение")), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("журнал обмена")));
}
