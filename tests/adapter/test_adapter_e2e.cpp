// kelvostat-sim adapter with kelvostat-cli adapter: lists and downloads over TCP
// and a paced pseudo-terminal, with faults, hostile tables, a stop, a failure
// mid-download and an unwritable folder. Each downloaded file is checked
// against the statistics file the simulator served.
#include "adapter/UnvConvert.h"
#include "archive/Families.h"
#include "reading/ReadPlan.h"
#include "support/SimProcess.h"
#include "support/TestCli.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using kelvotest::SimProcess;

namespace {

using kelvotest::CliRun;
using kelvotest::runCli;

// Empty when the file cannot be opened.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Served statistics files, made once for the whole test program.
class Served : public ::testing::Environment
{
public:
    static QTemporaryDir *dir;
    static QStringList files;
    // Makes four statistics files once, one per variant, paired by index with the names. Each
    // name's extension picks the family in served(). The files list keeps this order, which the
    // tests index by.
    void SetUp() override
    {
        dir = new QTemporaryDir;
        const char *variants[] = {"386-zdk", "386-long", "382", "102"};
        const char *names[] = {"00000101-2024-02-03@09-05.3m9", "00000202-2024-02-03@09-06.386",
                               "00000303-2024-02-03@09-07.382", "0000404-2024-02-03@09-08.391"};
        for (int i = 0; i < 4; ++i) {
            const QString out = dir->filePath(QString::fromLatin1(names[i]));
            kelvotest::synthFile(QString::fromLatin1(variants[i]), -1, out);
            files << out;
        }
    }
    // Deleting the QTemporaryDir removes the served files with it.
    void TearDown() override { delete dir; }
};
QTemporaryDir *Served::dir = nullptr;
QStringList Served::files;
// Registration during static initialisation makes gtest run SetUp before the first test and
// TearDown after the last.
const auto *env = ::testing::AddGlobalTestEnvironment(new Served);

// The served file as the simulator reads it: archive image, timer image, family.
struct Image
{
    QByteArray stat, rtc;
    int devType = 386;
};

Image served(const QString &path)
{
    const QByteArray all = readAll(path);
    Image i;
    // The archive image is the first 1 MiB, padded with zeros when the file is shorter.
    i.stat = all.left(1048576).leftJustified(1048576, '\0', true);
    // The timer image starts at 1 MiB when the file holds at least 1 MiB plus 2048 bytes, and
    // otherwise at 512 KiB. A 1050624-byte file takes its timer bytes from offset 1048576; a
    // 600000-byte file takes them from 524288.
    i.rtc = all.mid(all.size() >= 1048576 + 2048 ? 1048576 : 524288, 8192);
    const QString ext = QFileInfo(path).suffix();
    // The extension picks the family: .382 gives 382, .391 gives 102, and anything else (.3m9,
    // .386) gives 386.
    i.devType = ext == QLatin1String("382") ? 382 : ext == QLatin1String("391") ? 102 : 386;
    return i;
}

// The downloaded file equals the served one in the hourly and daily regions and
// the first 2048 timer bytes (except the bytes the conversion sets), zero elsewhere.
void expectMatches(const QString &downloaded, const QString &servedPath)
{
    SCOPED_TRACE(downloaded.toStdString());
    const Image s = served(servedPath);
    const QByteArray d = readAll(downloaded);
    using namespace kelvo;
    const FamilyDescriptor *family = FamilyOf(s.devType);
    ASSERT_NE(family, nullptr);
    // The long layout is chosen exactly when timer bytes 360 and 361 hold 0x1F and 0x25.
    const UnvLayout l = UnvLayoutFor(*family, uint8_t(s.rtc[360]) == 0x1F && uint8_t(s.rtc[361]) == 0x25);
    ASSERT_EQ(d.size(), l.fileBytes);
    const ArchiveGeometry g = archiveGeometry(uint16_t(l.devType), l.longArchive);
    // The daily region spans the first to the last daily page inclusive, times the page size;
    // pages 10 to 19 of 256 bytes give 2560 bytes.
    const int dayBytes = (g.last[1] - g.first[1] + 1) * int(g.pageSize);
    const QByteArray stat = d.left(l.timerOffset);
    // Bytes before dayOffset must equal the served archive image.
    EXPECT_TRUE(stat.left(l.dayOffset) == s.stat.left(l.dayOffset));
    EXPECT_TRUE(stat.mid(l.dayOffset, dayBytes) == s.stat.mid(l.dayOffset, dayBytes));
    // From the end of the daily region up to timerOffset only zeros may remain: the zero count
    // must equal the length of that span.
    EXPECT_EQ(stat.mid(l.dayOffset + dayBytes).count('\0'), l.timerOffset - l.dayOffset - dayBytes);
    QByteArray rtc = d.mid(l.timerOffset, 2048);
    QByteArray want = s.rtc.left(2048);
    if (l.devType == 386) {
        want[1776] = rtc[1776]; // derived from bytes 32 and 35, checked by the unit tests
        want[1777] = rtc[1777];
    } else if (l.devType == 102) {
        // For family 102, the 3-byte fields at 512 and 516 are taken as downloaded. Bytes 520 to
        // 543 must hold the served bytes 1976 to 1999.
        want.replace(512, 3, rtc.mid(512, 3));
        want.replace(516, 3, rtc.mid(516, 3));
        want.replace(520, 24, want.mid(1976, 24));
    }
    EXPECT_TRUE(rtc == want);
    // Everything after the first 2048 timer bytes must be zero.
    EXPECT_EQ(d.mid(l.timerOffset + 2048).count('\0'), d.size() - l.timerOffset - 2048);
}

QStringList simArgs(const QStringList &extra)
{
    // Port 0 lets the system choose a free port, read back through sim.tcp(). All four served
    // files are listed in Served order, so entries 1 to 4 match Served::files[0] to [3]. The extra
    // arguments come last.
    return QStringList{QStringLiteral("adapter"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                       QStringLiteral("--idle-exit"), QStringLiteral("60"), QStringLiteral("--file")}
           + Served::files + extra;
}

// Empty parts are skipped, so a trailing newline adds no line.
QStringList lines(const QString &s) { return s.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

} // namespace

TEST(AdapterE2E, ListShowsEveryFileWithItsDetails)
{
    QTemporaryDir home;
    SimProcess sim;
    // The simulator's own error text is printed when it fails to start.
    ASSERT_TRUE(sim.start(simArgs({}))) << sim.error().toStdString();
    const CliRun r = runCli(home.path(), {QStringLiteral("adapter"), QStringLiteral("--tcp"), sim.tcp(),
                                          QStringLiteral("list"), QStringLiteral("--json")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QJsonArray a = QJsonDocument::fromJson(r.out.toUtf8()).array();
    // One JSON object per served file, in table order.
    ASSERT_EQ(a.size(), 4);
    EXPECT_TRUE(a[0][QStringLiteral("Text")].toString().startsWith(QStringLiteral("[001] ЖДК-09 №")));
    EXPECT_EQ(a[0][QStringLiteral("Date")].toString(), QStringLiteral("03.02.24 09:05"));
    EXPECT_TRUE(a[1][QStringLiteral("Text")].toString().startsWith(QStringLiteral("[002] ФЛК-386 №")));
    EXPECT_TRUE(a[2][QStringLiteral("Text")].toString().startsWith(QStringLiteral("[003] ФЛК-382 №")));
    EXPECT_EQ(a[2][QStringLiteral("RecordSize")].toInt(), 256);
    EXPECT_EQ(a[3][QStringLiteral("Kind")].toInt(), 1);
    EXPECT_EQ(a[3][QStringLiteral("RecordSize")].toInt(), 64);
    EXPECT_EQ(a[1][QStringLiteral("Units")].toInt(), 29);
    for (const auto &v : a) {
        const QJsonObject o = v.toObject();
        // Each file's size is its record size times its hourly plus daily record counts, e.g. 256
        // × (H + D) for the 382 file.
        EXPECT_EQ(o[QStringLiteral("Size")].toInt(),
                  o[QStringLiteral("RecordSize")].toInt() * (o[QStringLiteral("H")].toInt() + o[QStringLiteral("D")].toInt()));
        EXPECT_GT(o[QStringLiteral("H")].toInt(), 0);
    }
    const CliRun plain = runCli(home.path(), {QStringLiteral("adapter"), QStringLiteral("--tcp"), sim.tcp(), QStringLiteral("list")});
    EXPECT_EQ(plain.rc, 0);
    // Plain output prints one line per file.
    EXPECT_EQ(lines(plain.out).size(), 4);
}

TEST(AdapterE2E, DownloadsMatchTheServedFilesWithAndWithoutFaultsAndServeBackIdentical)
{
    QTemporaryDir home, clean, faulty, again;
    {
        // First phase: a clean download of all four files. These copies are the reference for the
        // faulty and served-again phases.
        SimProcess sim;
        ASSERT_TRUE(sim.start(simArgs({})));
        const CliRun r = runCli(home.path(), {QStringLiteral("adapter"), QStringLiteral("--tcp"), sim.tcp(),
                                              QStringLiteral("get"), QStringLiteral("--all"), QStringLiteral("--out"), clean.path()});
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        const QStringList paths = lines(r.out);
        ASSERT_EQ(paths.size(), 4);
        // The saved name ends in the served file's date and time, with seconds added, and keeps
        // its extension.
        EXPECT_TRUE(paths[0].endsWith(QStringLiteral("_03_02_24@09_05_00.3m9"))) << paths[0].toStdString();
        EXPECT_TRUE(paths[3].endsWith(QStringLiteral("_03_02_24@09_08_00.391"))) << paths[3].toStdString();
        for (int i = 0; i < 4; ++i)
            expectMatches(paths[i], Served::files[i]);
        // The passport of the served file shows again.
        const CliRun info = runCli(home.path(), {QStringLiteral("info"), paths[2]});
        // info must print the same text for the downloaded file and the served one.
        const CliRun infoServed = runCli(home.path(), {QStringLiteral("info"), Served::files[2]});
        ASSERT_EQ(info.rc, 0);
        EXPECT_FALSE(info.out.isEmpty());
        EXPECT_EQ(info.out, infoServed.out);
    }
    {
        SimProcess sim;
        // Every fault on the smallest file; a failed try costs a quiet wait, so
        // they are spaced out to keep the test short.
        QStringList faults;
        for (const char *f : {"noise:41", "wrong-echo:43", "bad-checksum:2", "silence:47", "truncate:53",
                              "gap:97:1", "drop:301", "delay:59:30"})
            faults << QStringLiteral("--fault") << QString::fromLatin1(f);
        ASSERT_TRUE(sim.start(simArgs(faults)));
        // Overrides Ethernet.PacketConst for this run and fetches only entry 4, the smallest file,
        // under every fault.
        const CliRun r = runCli(home.path(), {QStringLiteral("--set"), QStringLiteral("Ethernet.PacketConst=60"),
                                              QStringLiteral("adapter"), QStringLiteral("--tcp"), sim.tcp(),
                                              QStringLiteral("get"), QStringLiteral("4"), QStringLiteral("--out"), faulty.path()});
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        ASSERT_EQ(lines(r.out).size(), 1);
        // The single path printed must hold the same bytes as the clean download of that name.
        EXPECT_EQ(readAll(r.out), readAll(clean.filePath(QFileInfo(r.out).fileName())));
    }
    {
        // What was downloaded, served again, comes back byte for byte.
        SimProcess sim;
        // --dir serves the files of the clean folder, so the round trip is download, serve,
        // download.
        ASSERT_TRUE(sim.start({QStringLiteral("adapter"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                               QStringLiteral("--idle-exit"), QStringLiteral("60"), QStringLiteral("--dir"), clean.path()}));
        const CliRun r = runCli(home.path(), {QStringLiteral("adapter"), QStringLiteral("--tcp"), sim.tcp(),
                                              QStringLiteral("get"), QStringLiteral("--all"), QStringLiteral("--out"), again.path()});
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        ASSERT_EQ(lines(r.out).size(), 4);
        for (const QString &p : lines(r.out))
            EXPECT_EQ(readAll(p), readAll(clean.filePath(QFileInfo(p).fileName()))) << p.toStdString();
    }
}

TEST(AdapterE2E, HostileTableEntriesAreCleanedOrRefused)
{
    QTemporaryDir home, out;
    SimProcess sim;
    // Patches descriptors 1 and 3 and table entries 2, 4 and 5 before serving.
    ASSERT_TRUE(sim.start(simArgs({QStringLiteral("--patch-desc"), QStringLiteral("1:0:2E2E2F2E2E2F78"),
                                   QStringLiteral("--patch-desc"), QStringLiteral("3:0:2F612F62010720"),
                                   QStringLiteral("--patch-entry"), QStringLiteral("2:4:00"),
                                   QStringLiteral("--patch-entry"), QStringLiteral("4:1:FFF0"),
                                   QStringLiteral("--patch-entry"), QStringLiteral("5:0:00010000210000")})));
    const CliRun r = runCli(home.path(), {QStringLiteral("adapter"), QStringLiteral("--tcp"), sim.tcp(),
                                          QStringLiteral("get"), QStringLiteral("--all"), QStringLiteral("--out"), out.path()});
    // Code 1: the refused entries are errors, yet the two that remain are still saved.
    EXPECT_EQ(r.rc, 1);
    const QStringList saved = lines(r.out);
    ASSERT_EQ(saved.size(), 2) << r.err.toStdString();
    // Patched names still become plain file names in the output folder; the loop below checks that
    // no path leads out of it.
    EXPECT_EQ(QFileInfo(saved[0]).fileName(), QStringLiteral("______x_03_02_24@09_05_00.3m9"));
    EXPECT_EQ(QFileInfo(saved[1]).fileName(), QStringLiteral("_a_b   _03_02_24@09_07_00.382"));
    for (const QString &p : saved)
        EXPECT_EQ(QFileInfo(p).absolutePath(), QDir(out.path()).absolutePath());
    // Each refused entry is named in stderr.
    for (const char *f : {"Файл [002]", "Файл [004]", "Файл [005]"})
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(f))) << r.err.toStdString();
    // No other file, partial or otherwise, is left in the folder.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 2);
}

TEST(AdapterE2E, StopAndFailureMidDownloadWriteNothing)
{
    QTemporaryDir home, out;
    struct Case { const char *what; bool interrupt; const char *said; };
    // Two ways to end a download midway: SIGINT to the CLI, or the simulator stopping under it.
    // Each case names what stderr must say.
    const Case cases[] = {{"Ctrl+C", true, "прервано"}, {"the adapter goes away", false, "Файл [002]"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SimProcess sim;
        const QString log = home.filePath(QStringLiteral("adapter.log"));
        // The log is removed so the wait below counts only this run's requests.
        QFile::remove(log);
        ASSERT_TRUE(sim.start(simArgs({QStringLiteral("--fault"), QStringLiteral("delay:1:4"), QStringLiteral("--log"), log})));
        kelvotest::CliProcess p({QStringLiteral("--home"), home.path(), QStringLiteral("adapter"), QStringLiteral("--tcp"),
                                 sim.tcp(), QStringLiteral("get"), QStringLiteral("2"), QStringLiteral("--out"), out.path()});
        // The table is read (8 EEPROM and 256 Flash requests), the file is under way.
        ASSERT_TRUE(kelvotest::waitForLogLines(log, QStringLiteral("\"command\":\"F\""), 256 + 3));
        // The stop comes only after the wait has seen three Flash requests past the table's 256,
        // so the file is partly read.
        if (c.interrupt)
            ASSERT_TRUE(p.signal(SIGINT));
        else
            sim.stop();
        // The CLI gets up to 60 s to end after the stop.
        const CliRun r = p.finish(60000);
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.said))) << r.err.toStdString();
    }
    // After both cases the shared output folder must be empty: neither stop may leave a partial
    // file.
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(AdapterE2E, UnwritableFolderAndBadUsage)
{
    QTemporaryDir home;
    // A plain file named "plain" means "plain/x" cannot be made as a folder.
    QFile blocker(home.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SimProcess sim;
    ASSERT_TRUE(sim.start(simArgs({})));
    const CliRun r = runCli(home.path(), {QStringLiteral("adapter"), QStringLiteral("--tcp"), sim.tcp(), QStringLiteral("get"),
                                          QStringLiteral("4"), QStringLiteral("--out"), home.filePath(QStringLiteral("plain/x"))});
    // An output folder that cannot be a folder is refused before the download.
    EXPECT_EQ(r.rc, 2);
    // The error names the blocking path.
    EXPECT_TRUE(r.err.contains(home.filePath(QStringLiteral("plain")))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    // The blocking file is left as it was.
    EXPECT_TRUE(QFileInfo(home.filePath(QStringLiteral("plain"))).isFile());
    // get with no file chosen, the "copy" subcommand, and list without a port must each end with
    // code 2.
    EXPECT_EQ(runCli(home.path(), {QStringLiteral("adapter"), QStringLiteral("--tcp"), sim.tcp(), QStringLiteral("get")}).rc, 2);
    EXPECT_EQ(runCli(home.path(), {QStringLiteral("adapter"), QStringLiteral("--tcp"), sim.tcp(), QStringLiteral("copy")}).rc, 2);
    EXPECT_EQ(runCli(home.path(), {QStringLiteral("adapter"), QStringLiteral("list")}).rc, 2);
}

TEST(AdapterE2E, PacedPseudoTerminalWithNoiseMatchesTcp)
{
    QTemporaryDir home, viaTcp, viaPty;
    // Only the .391 file is served, so it is entry 1 in both runs.
    const QStringList one{QStringLiteral("--file"), Served::files[3]};
    {
        SimProcess sim;
        ASSERT_TRUE(sim.start(QStringList{QStringLiteral("adapter"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")} + one));
        // Reference download over TCP with no faults.
        ASSERT_EQ(runCli(home.path(), {QStringLiteral("adapter"), QStringLiteral("--tcp"), sim.tcp(), QStringLiteral("get"),
                                       QStringLiteral("1"), QStringLiteral("--out"), viaTcp.path()}).rc, 0);
    }
    SimProcess sim;
    // The same file over a pseudo-terminal at 460800 baud, with noise, wrong echo, bad checksum
    // and truncation faults.
    ASSERT_TRUE(sim.start(QStringList{QStringLiteral("adapter"), QStringLiteral("--pty"), QStringLiteral("--baud"),
                                      QStringLiteral("460800"), QStringLiteral("--fault"), QStringLiteral("noise:29"),
                                      QStringLiteral("--fault"), QStringLiteral("wrong-echo:43"), QStringLiteral("--fault"),
                                      QStringLiteral("bad-checksum:3"), QStringLiteral("--fault"), QStringLiteral("truncate:47")} + one));
    // A busy machine (the other tests run beside this one) may hold the paced
    // line up past the 40 ms a byte may take; more tries than the default
    // keep the injected faults, not the scheduler, what this test is about.
    const CliRun r = runCli(home.path(), {QStringLiteral("--set"), QStringLiteral("Serial.PacketRetry=15"), QStringLiteral("adapter"),
                                          QStringLiteral("--serial"), sim.ptyPath(), QStringLiteral("--baud"), QStringLiteral("460800"),
                                          QStringLiteral("get"), QStringLiteral("1"), QStringLiteral("--out"), viaPty.path()});
    // The pseudo-terminal download must succeed despite the faults.
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QString name = QFileInfo(r.out).fileName();
    // Same name and same bytes as the TCP download.
    EXPECT_EQ(readAll(r.out), readAll(viaTcp.filePath(name)));
}
