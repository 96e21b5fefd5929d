// kelvostat-cli read: the saved path on stdout, log lines on stderr, Ctrl+C and
// a meter that goes away keep what was read as NAME.partial.EXT.
#include "support/SimProcess.h"
#include "support/TestCli.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using kelvotest::CliProcess;
using kelvotest::CliRun;
using kelvotest::SimProcess;
using kelvotest::runCli;

namespace {

// Archive reads (command 0F/03) logged by the simulator before the stop: a
// 4-byte probe, then pages of 64 bytes from address 0; 30 requests mean the
// first 384 × 4 bytes are in, whatever the last one meets.
constexpr int ArchivePagesBeforeStop = 30;

} // namespace

TEST(CliRead, FullReadPrintsTheSavedFile)
{
    QTemporaryDir home;
    SimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("meter"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--synth"), QStringLiteral("386-zdk"), QStringLiteral("--idle-exit"),
                           QStringLiteral("60")}));
    // runCli runs the CLI to completion with the given home folder and returns its exit code,
    // stdout and stderr; stdout here carries only the saved path.
    const CliRun r = runCli(home.path(), {QStringLiteral("read"), QStringLiteral("--tcp"), sim.tcp(),
                                          QStringLiteral("--addr"), QStringLiteral("1"), QStringLiteral("--all")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QFileInfo fi(r.out);
    EXPECT_TRUE(fi.exists());
    // The saved file is the 1048576-byte statistics image followed by the 8192-byte block, the
    // same stat + rtc layout that WriteDump is checked to write.
    EXPECT_EQ(fi.size(), 1048576 + 8192);
    // The same modification shows as ЖДК-09.07 in the reading line below; ReadingText gives that
    // name only for model 4, modification 72, and DumpExtension maps modification 72 to .3m9.
    EXPECT_EQ(fi.suffix(), QStringLiteral("3m9"));
    // With no --out the file goes somewhere under HOME/Data/; the per-serial subfolder rule of
    // DumpFolder can add a level, so only the prefix is checked.
    EXPECT_TRUE(fi.absolutePath().startsWith(QDir(home.path()).absolutePath() + QStringLiteral("/Data/")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("]  Чтение данных (ЖДК-09.07)\n")));
    // The success line names the file it saved.
    EXPECT_TRUE(r.err.contains(QRegularExpression(QStringLiteral("\\]  Чтение статистики успешно завершено \\(\\d\\d:\\d\\d\\): ")
                                                  + QRegularExpression::escape(fi.absoluteFilePath()) + QStringLiteral("\n"))))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QLatin1Char('\r'))); // no progress bar without a terminal
}

// --current with --out keeps the name the user gave and appends the family extension; then each
// malformed command line must be refused.
TEST(CliRead, CurrentValuesToFileAndUsageErrors)
{
    QTemporaryDir home;
    SimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("meter"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--synth"), QStringLiteral("382"), QStringLiteral("--idle-exit"),
                           QStringLiteral("60")}));
    // The ".bin" here is not an extension the reader knows, so the CLI keeps it as part of the
    // name.
    const QString out = home.path() + QStringLiteral("/cur.bin");
    const CliRun r = runCli(home.path(), {QStringLiteral("read"), QStringLiteral("--tcp"), sim.tcp(),
                                          QStringLiteral("--addr"), QStringLiteral("1"), QStringLiteral("--current"),
                                          QStringLiteral("--out"), out});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // A statistics file of the family's form; ".bin" would open as a 386.
    EXPECT_EQ(r.out, out + QStringLiteral(".382"));
    // A --current read still writes a full-size file; the trace tests check that its archive part
    // stays zeroed.
    EXPECT_EQ(QFileInfo(r.out).size(), 1048576 + 8192);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Чтение данных успешно завершено (")));

    // Each row lacks or spoils one thing: no link option, no range option, a non-numeric --last,
    // month 13 in --dates, and an unknown letter in --kinds ("h" alone is accepted in the row
    // before).
    const QList<QStringList> bad = {
        {QStringLiteral("read"), QStringLiteral("--all")},                                   // no link
        {QStringLiteral("read"), QStringLiteral("--tcp"), sim.tcp()},                         // no range
        {QStringLiteral("read"), QStringLiteral("--tcp"), sim.tcp(), QStringLiteral("--last"), QStringLiteral("x")},
        {QStringLiteral("read"), QStringLiteral("--tcp"), sim.tcp(), QStringLiteral("--dates"),
         QStringLiteral("2024-13-01"), QStringLiteral("2024-01-02"), QStringLiteral("--kinds"), QStringLiteral("h")},
        {QStringLiteral("read"), QStringLiteral("--tcp"), sim.tcp(), QStringLiteral("--dates"),
         QStringLiteral("2024-01-01"), QStringLiteral("2024-01-02"), QStringLiteral("--kinds"), QStringLiteral("hx")},
    };
    // Exit 2 is the usage-error code, as opposed to 1 for a read or save that failed or was
    // stopped; a refused command prints no path and says why on stderr.
    for (const QStringList &args : bad) {
        const CliRun e = runCli(home.path(), args);
        EXPECT_EQ(e.rc, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(e.out.isEmpty());
        EXPECT_FALSE(e.err.isEmpty());
    }
}

// Ctrl+C, kill and a closed terminal are the Stop command.
class CliStop : public ::testing::TestWithParam<int> {};

// Each signal lands while archive pages are still coming in; the CLI exits 1, prints
// NAME.partial.EXT instead of the --out name, and that file has the full size with the pages read
// so far.
TEST_P(CliStop, KeepsAPartialFile)
{
    QTemporaryDir home;
    SimProcess sim;
    // Slow replies so that the stop lands in the archive pages.
    const QString log = home.filePath(QStringLiteral("requests.log"));
    // --log makes the simulator write one JSON line per request it receives, which waitForLogLines
    // counts below.
    ASSERT_TRUE(sim.startMeter(QStringLiteral("386-long"),
                           {QStringLiteral("--fault"), QStringLiteral("delay:1:15"), QStringLiteral("--log"), log}));
    const QString out = home.path() + QStringLiteral("/meter.386");
    // Unlike runCli, CliProcess leaves the CLI running so the test can watch stderr and send it a
    // signal; here the home folder goes in as --home.
    CliProcess p({QStringLiteral("--home"), home.path(), QStringLiteral("read"), QStringLiteral("--tcp"), sim.tcp(),
                  QStringLiteral("--addr"), QStringLiteral("1"), QStringLiteral("--all"), QStringLiteral("--out"),
                  out});
    // The reading line means identification is over and the data read has begun.
    ASSERT_TRUE(p.waitForErr(QStringLiteral("Чтение данных ("), 30000));
    // Stop once the first archive pages are in.
    ASSERT_TRUE(kelvotest::waitForLogLines(log, QStringLiteral("\"command\":\"0F/03\""), ArchivePagesBeforeStop));
    ASSERT_TRUE(p.signal(GetParam()));
    const CliRun r = p.finish();
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Текущая операция прервана по желанию пользователя")));
    // ".partial" goes between the name and the extension: meter.386 becomes meter.partial.386.
    EXPECT_EQ(r.out, QDir::toNativeSeparators(home.path() + QStringLiteral("/meter.partial.386")));
    EXPECT_EQ(QFileInfo(r.out).size(), 1048576 + 8192);
    // The --out name itself is never created for a stopped read.
    EXPECT_FALSE(QFile::exists(out));
    // Some archive pages made it before the stop.
    QFile f(r.out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // 384 × 4 = 1536 bytes are covered by the requests counted before the signal, so they cannot
    // all be zero if those pages were kept.
    EXPECT_NE(f.read(384 * 4), QByteArray(384 * 4, '\0'));
}

// The name function turns each parameter into Int, Term or Hup, so gtest shows which signal
// failed.
INSTANTIATE_TEST_SUITE_P(Signals, CliStop, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto &info) {
                             return std::string(info.param == SIGINT ? "Int" : info.param == SIGTERM ? "Term" : "Hup");
                         });

// Two identical reads in one minute get the same base name; the second must be saved with "-2"
// before the extension, and the first left untouched.
TEST(CliRead, ReadsOfOneMinuteKeepBothFiles)
{
    QTemporaryDir home;
    SimProcess sim;
    ASSERT_TRUE(sim.startMeter(QStringLiteral("382")));
    const QStringList args = {QStringLiteral("read"), QStringLiteral("--tcp"), sim.tcp(), QStringLiteral("--addr"),
                              QStringLiteral("1"), QStringLiteral("--last"), QStringLiteral("1"),
                              QStringLiteral("1")};
    QStringList paths;
    QList<QByteArray> bytes;
    for (int i = 0; i < 2; ++i) {
        const CliRun r = runCli(home.path(), args);
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        paths << r.out;
        QFile f(r.out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        bytes << f.readAll();
    }
    // For an eight-digit serial the base SERIAL-YYYY-MM-DD@HH-MM is 8 + 1 + 10 + 1 + 5 = 25
    // characters, so "-2" falls outside them; if the minute changed between the runs there is no
    // clash to test, and it is skipped.
    if (QFileInfo(paths[0]).completeBaseName().left(25) != QFileInfo(paths[1]).completeBaseName().left(25))
        GTEST_SKIP() << "the two reads fell into different minutes";
    EXPECT_NE(paths[0], paths[1]);
    EXPECT_TRUE(paths[1].endsWith(QStringLiteral("-2.382"))) << paths[1].toStdString();
    // The files are read back after both runs, so a second save that overwrote the first would
    // fail here.
    for (int i = 0; i < 2; ++i) {
        QFile f(paths[i]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes[i]);
    }
}

// An --out path whose folder cannot be made still gets the data saved: the file goes to the
// fallback folder, stdout names it, and the exit code is 1.
TEST(CliRead, FailedSaveSaysWhereTheFileWentAndFails)
{
    QTemporaryDir home;
    SimProcess sim;
    ASSERT_TRUE(sim.startMeter(QStringLiteral("382")));
    // --out lies under a file: its folder cannot be made.
    QFile plain(home.path() + QStringLiteral("/plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString folder = home.path() + QStringLiteral("/plain/out.382");
    // XDG_DATA_HOME is pointed inside the temporary folder, so the fallback file lands there and
    // not in the user's real data folder.
    QProcessEnvironment env = kelvotest::cliEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/user"));
    const CliRun r = runCli(home.path(),
                            {QStringLiteral("read"), QStringLiteral("--tcp"), sim.tcp(), QStringLiteral("--addr"),
                             QStringLiteral("1"), QStringLiteral("--last"), QStringLiteral("1"), QStringLiteral("0"),
                             QStringLiteral("--out"), folder},
                            env);
    EXPECT_EQ(r.rc, 1);
    EXPECT_FALSE(r.err.contains(QStringLiteral("успешно"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Ошибка записи файла статистики ")));
    EXPECT_TRUE(r.out.startsWith(home.path() + QStringLiteral("/user/"))) << r.out.toStdString();
    // The fallback keeps the file name out.382 and changes only the folder.
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("/out.382")));
    EXPECT_EQ(QFileInfo(r.out).size(), 1048576 + 8192);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Файл статистики сохранен в запасную папку: ") + r.out));

    // --out naming a folder is refused before the read.
    const QString dir = home.path() + QStringLiteral("/out.382");
    ASSERT_TRUE(QDir().mkpath(dir));
    const CliRun refused = runCli(home.path(), {QStringLiteral("read"), QStringLiteral("--tcp"), sim.tcp(),
                                                QStringLiteral("--addr"), QStringLiteral("1"), QStringLiteral("--last"),
                                                QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("--out"), dir},
                                  env);
    // Refused before any exchange: usage exit 2 and no path on stdout.
    EXPECT_EQ(refused.rc, 2);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("это папка"))) << refused.err.toStdString();
    EXPECT_TRUE(refused.out.isEmpty());
}

// A --home that is a file, a --home that cannot be created, and an empty device name for --serial
// or --modem are each usage errors with their own text.
TEST(CliRead, BadHomeAndEmptyDeviceAreErrors)
{
    QTemporaryDir tmp;
    QFile file(tmp.path() + QStringLiteral("/file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct { QString home; QStringList args; const char *text; } cases[] = {
        {tmp.path() + QStringLiteral("/file"), {QStringLiteral("settings")}, "не является папкой"},
        {tmp.path() + QStringLiteral("/file/sub"), {QStringLiteral("settings")}, "не удалось создать папку"},
        {tmp.path(), {QStringLiteral("read"), QStringLiteral("--serial"), QString(), QStringLiteral("--all")},
         "не задано имя устройства для --serial"},
        {tmp.path(), {QStringLiteral("read"), QStringLiteral("--modem"), QString(), QStringLiteral("--phone"),
                      QStringLiteral("1"), QStringLiteral("--all")},
         "не задано имя устройства для --modem"},
    };
    for (const auto &c : cases) {
        const CliRun r = runCli(c.home, c.args);
        EXPECT_EQ(r.rc, 2) << c.text;
        EXPECT_TRUE(r.out.isEmpty()) << c.text;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.text))) << r.err.toStdString();
    }
    // The failed home leaves nothing created under the plain file.
    EXPECT_FALSE(QFile::exists(tmp.path() + QStringLiteral("/file/sub")));
}
