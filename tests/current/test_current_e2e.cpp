// Current values against kelvostat-sim: `read --current --json` shows what
// `current --json` shows for the synthesized file, over TCP and a paced
// pseudo-terminal; and the cyclic reading rules without any window.
#include "current/CurrentCycle.h"
#include "base/MessageLog.h"
#include "reading/ReadHost.h"
#include "support/SimProcess.h"
#include "support/TestCli.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kelvotest::CliRun;
using kelvotest::runCli;
using kelvotest::SimProcess;
using namespace kelvo;

namespace {

QStringList meterArgs(const QString &variant, const QStringList &link)
{
    return QStringList{QStringLiteral("meter")} + link
           + QStringList{QStringLiteral("--synth"), variant, QStringLiteral("--seed"), QStringLiteral("3"),
                         QStringLiteral("--addr"), QStringLiteral("1"), QStringLiteral("--idle-exit"),
                         QStringLiteral("60")};
}

} // namespace

TEST(CurrentE2E, ReadGridEqualsTheFilesGrid)
{
    QTemporaryDir home;
    for (const QString &variant : {QStringLiteral("386-short"), QStringLiteral("386-long"),
                                   QStringLiteral("386-kelvo2"), QStringLiteral("386-zdk"),
                                   QStringLiteral("386-382"), QStringLiteral("382"), QStringLiteral("102")}) {
        const QString file = home.filePath(variant + QStringLiteral(".img"));
        ASSERT_TRUE(kelvotest::synthFile(variant, 3, file));
        // The file's extension names its family.
        QString ext = variant == QLatin1String("382") ? QStringLiteral(".382")
                      : variant == QLatin1String("102") ? QStringLiteral(".391")
                                                        : QStringLiteral(".386");
        QFile::remove(file + ext);
        ASSERT_TRUE(QFile::rename(file, file + ext));
        const CliRun fromFile = runCli(home.path(), {QStringLiteral("current"), file + ext, QStringLiteral("--json")});
        ASSERT_EQ(fromFile.rc, 0) << fromFile.err.toStdString();

        for (bool pty : {false, true}) {
            SimProcess sim;
            const QStringList link = pty ? QStringList{QStringLiteral("--pty"), QStringLiteral("--baud"), QStringLiteral("57600")}
                                         : QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")};
            ASSERT_TRUE(sim.start(meterArgs(variant, link))) << sim.error().toStdString();
            const QStringList how = pty ? QStringList{QStringLiteral("--serial"), sim.ptyPath(), QStringLiteral("--baud"), QStringLiteral("57600")}
                                        : QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(sim.port())};
            const CliRun read = runCli(home.path(), QStringList{QStringLiteral("read")} + how
                                                     + QStringList{QStringLiteral("--addr"), QStringLiteral("1"),
                                                                   QStringLiteral("--current"), QStringLiteral("--json")});
            ASSERT_EQ(read.rc, 0) << variant.toStdString() << ": " << read.err.toStdString();
            const QJsonObject a = QJsonDocument::fromJson(read.outBytes).object();
            const QJsonObject b = QJsonDocument::fromJson(fromFile.outBytes).object();
            ASSERT_FALSE(a.isEmpty()) << read.out.toStdString();
            EXPECT_EQ(a, b) << variant.toStdString() << (pty ? " pty" : " tcp") << "\n"
                            << read.out.toStdString() << "\n" << fromFile.out.toStdString();
        }
    }
}

TEST(CurrentE2E, CommandLineErrors)
{
    QTemporaryDir home;
    const QString missing = home.filePath(QStringLiteral("none.386"));
    struct Case
    {
        QStringList args;
        int code;
    };
    const QList<Case> cases = {
        {{QStringLiteral("current"), missing}, 1},
        {{QStringLiteral("current")}, 2},
        {{QStringLiteral("export"), QStringLiteral("current"), missing}, 1},
        {{QStringLiteral("export"), QStringLiteral("current")}, 2},
        {{QStringLiteral("export"), QStringLiteral("nothing"), missing}, 2},
        {{QStringLiteral("read"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:1"), QStringLiteral("--all"),
          QStringLiteral("--json")}, 2},
    };
    for (const Case &c : cases) {
        const CliRun r = runCli(home.path(), c.args);
        EXPECT_EQ(r.rc, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.outBytes.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }
    // An export where the window saves it, and one to a folder that cannot be.
    const QString file = home.filePath(QStringLiteral("m.386"));
    ASSERT_TRUE(kelvotest::synthFile(QStringLiteral("386-short"), -1, file));
    CliRun r = runCli(home.path(), {QStringLiteral("export"), QStringLiteral("current"), file});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QString saved = r.out;
    EXPECT_TRUE(saved.startsWith(QDir(home.path()).absolutePath() + QStringLiteral("/Reports/"))) << saved.toStdString();
    EXPECT_TRUE(QFileInfo(saved).fileName().startsWith(QStringLiteral("current-")));
    EXPECT_TRUE(QFile::exists(saved));
    r = runCli(home.path(), {QStringLiteral("export"), QStringLiteral("current"), file, QStringLiteral("--out"),
                          file + QStringLiteral("/x.xlsx")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Ошибка: "))) << r.err.toStdString();
}

// Files without current values (erased, half an image, foreign bytes): said
// so with the reason, nothing printed or written, exit 3.
TEST(CurrentE2E, NoCurrentValuesWritesNothing)
{
    QTemporaryDir home;
    const QString file = home.filePath(QStringLiteral("m.386"));
    QProcess synth;
    synth.start(kelvotest::simPath(), {QStringLiteral("synth"), QStringLiteral("386-short"), QStringLiteral("--out"), file});
    ASSERT_TRUE(synth.waitForFinished(60000));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    const auto write = [&](const char *name, const QByteArray &bytes) {
        const QString path = home.filePath(QString::fromLatin1(name));
        QFile o(path);
        EXPECT_TRUE(o.open(QIODevice::WriteOnly) && o.write(bytes) == bytes.size());
        return path;
    };
    QByteArray clockless = whole;
    clockless[1048576 + 1158] = char(0x13); // month 13
    QByteArray foreign = whole;
    foreign.replace(1048576 + 338, 4, QByteArray(4, char(0xFF)));
    struct Case { QString file; const char *why; };
    const Case cases[] = {
        {write("zero.386", QByteArray(whole.size(), '\0')), "номер прибора 0 не может быть"},
        {write("half.386", whole.left(whole.size() / 2)), "не может быть номером прибора"},
        {write("foreign.386", foreign), "номер прибора 4294967295 не может быть"},
        {write("clock.386", clockless), "дата часов прибора"},
    };
    for (const Case &c : cases) {
        const QString out = home.filePath(QStringLiteral("none/") + QFileInfo(c.file).baseName() + QStringLiteral(".xlsx"));
        for (const QStringList &args : {QStringList{QStringLiteral("current"), c.file},
                                        QStringList{QStringLiteral("export"), QStringLiteral("current"), c.file,
                                                    QStringLiteral("--out"), out}}) {
            const CliRun r = runCli(home.path(), args);
            EXPECT_EQ(r.rc, 3) << args.join(' ').toStdString() << r.err.toStdString();
            EXPECT_TRUE(r.err.startsWith(QStringLiteral("В файле нет текущих показаний: "))) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.why))) << r.err.toStdString();
            EXPECT_TRUE(r.outBytes.isEmpty());
        }
        EXPECT_FALSE(QFileInfo::exists(out));
        EXPECT_FALSE(QDir(home.filePath(QStringLiteral("Reports/0"))).exists());
    }
}

namespace {

// A host without windows: counts what the sessions hand over.
class CountingHost : public ReadHost
{
public:
    void AddLogEvent(const QString &text) override
    {
        QMutexLocker l(&m);
        log << text;
    }
    void ShowErrorBox(const QString &) override { boxes.fetch_add(1); }
    void HandOverCurrent(ReadSession &s) override
    {
        QMutexLocker l(&m);
        images << s.RTCImage();
    }

    int handed()
    {
        QMutexLocker l(&m);
        return int(images.size());
    }
    QStringList lines()
    {
        QMutexLocker l(&m);
        return log;
    }
    QMutex m;
    QList<QByteArray> images;
    QStringList log;
    std::atomic<int> boxes{0};
};

bool waitFor(const std::function<bool()> &cond, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return cond();
}

struct CycleRig
{
    CountingHost host;
    current::CurrentCycle cycle;
    ReadRequest link;
    QList<ReadOutcome> outcomes;
    QList<qint64> starts, ends;
    QElapsedTimer clock;

    explicit CycleRig(quint16 port)
    {
        link.connectMode = ConnectMode::Tcp;
        link.winsockIP = QStringLiteral("127.0.0.1");
        link.winsockPort = port;
        clock.start();
        cycle.makeSession = [this] {
            auto *s = new current::CurrentSession(1, link);
            s->setHost(&host);
            starts << clock.elapsed();
            return s;
        };
        QObject::connect(&cycle, &current::CurrentCycle::readEnded, [this](ReadOutcome o) {
            outcomes << o;
            ends << clock.elapsed();
        });
    }
};

} // namespace

TEST(CurrentCycle, ThreeCyclesThenReleaseAndStop)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start(meterArgs(QStringLiteral("382"), {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")})));
    CycleRig rig(sim.port());
    rig.cycle.setInterval(300);
    EXPECT_EQ(rig.cycle.state(), current::CurrentCycle::State::Idle);
    rig.cycle.setCyclic(true);
    EXPECT_EQ(rig.cycle.state(), current::CurrentCycle::State::Waiting);
    ASSERT_TRUE(waitFor([&] { return rig.outcomes.size() >= 3; }, 60000));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rig.outcomes[i], ReadOutcome::Success);
    EXPECT_EQ(rig.host.handed(), rig.outcomes.size());
    // Each read starts one interval after the previous one ended.
    for (int i = 1; i < 3; ++i)
        EXPECT_GE(rig.starts[i] - rig.ends[i - 1], 280) << i;
    // Released: the read under way ends, no other starts.
    rig.cycle.setCyclic(false);
    waitFor([&] { return rig.cycle.state() != current::CurrentCycle::State::Reading; }, 30000);
    const int reads = int(rig.starts.size());
    waitFor([] { return false; }, 800);
    EXPECT_EQ(rig.starts.size(), reads);
    EXPECT_EQ(rig.cycle.state(), current::CurrentCycle::State::Idle);
    EXPECT_EQ(rig.host.boxes.load(), 0);

    // Stop during a read: that read ends as stopped, nothing handed over.
    SimProcess slow;
    ASSERT_TRUE(slow.start(meterArgs(QStringLiteral("386-short"), {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                                                                   QStringLiteral("--fault"), QStringLiteral("delay:1:200")})));
    CycleRig stopRig(slow.port());
    ASSERT_TRUE(stopRig.cycle.readNow());
    EXPECT_EQ(stopRig.cycle.state(), current::CurrentCycle::State::Reading);
    EXPECT_FALSE(stopRig.cycle.readNow()); // one read at a time
    // Once the meter is known, the timer memory is being read.
    ASSERT_TRUE(waitFor([&] { return stopRig.host.lines().join(QLatin1Char('\n')).contains(QStringLiteral("Чтение данных")); },
                        20000));
    stopRig.cycle.stopRead();
    ASSERT_TRUE(waitFor([&] { return !stopRig.outcomes.isEmpty(); }, 10000));
    EXPECT_EQ(stopRig.outcomes.first(), ReadOutcome::Stopped);
    EXPECT_EQ(stopRig.host.handed(), 0);
}

TEST(CurrentCycle, BusyLinkWaitsAndAMeterThatComesBack)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start(meterArgs(QStringLiteral("102"), {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")})));
    const quint16 port = sim.port();
    CycleRig rig(port);
    rig.cycle.setInterval(200);
    bool busy = true;
    rig.cycle.linkBusy = [&] { return busy; };
    rig.cycle.setCyclic(true);
    waitFor([] { return false; }, 700);
    EXPECT_TRUE(rig.starts.isEmpty()); // another session held the link
    EXPECT_EQ(rig.cycle.state(), current::CurrentCycle::State::Waiting);
    busy = false;
    ASSERT_TRUE(waitFor([&] { return rig.outcomes.size() >= 1; }, 30000));
    EXPECT_EQ(rig.outcomes.first(), ReadOutcome::Success);

    // The meter goes away: reads fail, are logged, and the cycle goes on.
    sim.stop();
    const int before = int(rig.outcomes.size());
    ASSERT_TRUE(waitFor([&] { return rig.outcomes.size() >= before + 2; }, 30000));
    EXPECT_NE(rig.outcomes.last(), ReadOutcome::Success);
    EXPECT_TRUE(rig.host.lines().join(QLatin1Char('\n')).contains(QStringLiteral("Ошибка")))
        << rig.host.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rig.host.boxes.load(), 0);
    // It comes back on the same port: the next read succeeds.
    SimProcess again;
    ASSERT_TRUE(again.start(meterArgs(QStringLiteral("102"), {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(port)})));
    const int handed = rig.host.handed();
    ASSERT_TRUE(waitFor([&] { return rig.host.handed() > handed; }, 30000));
    rig.cycle.setCyclic(false);
    waitFor([&] { return rig.cycle.state() == current::CurrentCycle::State::Idle; }, 30000);
}

TEST(CurrentCycle, IntervalSettingIsClamped)
{
    EXPECT_EQ(current::CurrentCycle::intervalFromSetting(0), 5000);
    EXPECT_EQ(current::CurrentCycle::intervalFromSetting(-7), 5000);
    EXPECT_EQ(current::CurrentCycle::intervalFromSetting(12), 12000);
    EXPECT_EQ(current::CurrentCycle::intervalFromSetting(100000), 3600000);
}

TEST(CurrentCycle, NoSessionLogsTheLineAndStaysOff)
{
    current::CurrentCycle cycle;
    QStringList log;
    cycle.makeSession = [] { return nullptr; };
    cycle.logRaw = [&log](const QString &line) { log << line; };
    cycle.setInterval(50);
    cycle.setCyclic(true);
    waitFor([] { return false; }, 300);
    EXPECT_EQ(cycle.state(), current::CurrentCycle::State::Idle);
    EXPECT_TRUE(log.contains(QStringLiteral("Ошибка: Невозможно создать поток чтения статистики")));
}
