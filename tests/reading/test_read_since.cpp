// kelvostat-cli read --since FILE: a meter advanced by some hours, read with
// the file of its earlier self, gives the same file as a full read of it; a
// file that cannot serve falls back (--or-all) or refuses; a stop keeps a
// .partial file.
#include "support/SimProcess.h"
#include "support/TestCli.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <gtest/gtest.h>

using kelvotest::CliRun;
using kelvotest::SimProcess;

namespace {

QString S(const char *t) { return QString::fromUtf8(t); }

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A synthesized meter, `advance` hours after its image, on a TCP port.
bool startMeter(SimProcess &sim, const QString &variant, int seed, int advance, const QStringList &extra = {})
{
    return sim.startMeter(variant, QStringList{S("--seed"), QString::number(seed), S("--advance"),
                                               QString::number(advance)}
                                       + extra);
}

CliRun read(const QString &home, const SimProcess &sim, const QStringList &range, const QString &out,
            const QStringList &sets = {})
{
    return kelvotest::runCli(home, sets + QStringList{S("read"), S("--tcp"), sim.tcp(), S("--addr"), S("1")} + range
                                       + QStringList{S("--out"), out});
}

// A full read of the meter into `out`.
bool fullRead(const QString &home, const QString &variant, int seed, int advance, const QString &out)
{
    SimProcess sim;
    return startMeter(sim, variant, seed, advance) && read(home, sim, {S("--all")}, out).rc == 0;
}

struct SinceCase
{
    const char *name;
    const char *variant;
    int advance;
    int fileSeed;       // seed of the meter FILE was read from
    const char *ext;    // FILE's extension
    std::function<void(QByteArray &)> damage; // done to FILE before the read
    const char *reason; // fallback reason in the log; nullptr: no fallback
    QStringList faults;
};

void hourPointer(QByteArray &file, quint32 v)
{
    const int at = 1048576 + 1268;
    for (int i = 0; i < 4; ++i)
        file[at + i] = char(v >> (24 - 8 * i));
}

const SinceCase kCases[] = {
    {"hour", "386-short", 1, 5, ".386", {}, nullptr, {}},
    {"day", "386-short", 30, 5, ".386", {}, nullptr, {}},
    {"wrapsTheHourlyRing", "386-short", 400, 5, ".386", {}, nullptr, {}},
    {"family382", "382", 30, 5, ".382", {}, nullptr, {}},
    {"family102MonthlyWhole", "102", 800, 5, ".391", {}, nullptr, {}},
    {"faultsWithinBudgets", "386-short", 30, 5, ".386", {}, nullptr,
     {S("--fault"), S("noise:5"), S("--fault"), S("bad-checksum:31"), S("--fault"), S("wrong-echo:37"),
      S("--fault"), S("bad-complement:41")}},
    {"otherMeter", "386-short", 30, 6, ".386", {}, "снят с другого прибора", {}},
    {"otherFamily", "386-short", 30, 5, ".382", {}, "снят с прибора другого типа", {}},
    {"pointerOutsideItsRing", "386-short", 30, 5, ".386", [](QByteArray &f) { hourPointer(f, 0x200000 + 900 * 384); },
     "указатель записи часового архива в файле", {}},
    {"pointerOffAPage", "386-short", 30, 5, ".386", [](QByteArray &f) { hourPointer(f, 0x200000 + 384 * 10 + 7); },
     "указатель записи часового архива в файле", {}},
    // The pointers agree, but the meter has overwritten FILE's newest hour.
    {"ringWrappedPastTheFile", "386-short", 864 + 24, 5, ".386", {}, "кольцо часового архива переписано", {}},
    {"wrongSize", "386-short", 1, 5, ".386", [](QByteArray &f) { f.chop(1); }, "имеет неверный размер", {}},
    // A changed FILE: its pages that fail the record checks come from the meter again.
    {"flippedByte", "386-short", 30, 5, ".386", [](QByteArray &f) { f[100000] = char(f[100000] ^ 0x5A); }, nullptr, {}},
    {"zeroedFirst4KiB", "386-short", 30, 5, ".386", [](QByteArray &f) { f.replace(0, 4096, QByteArray(4096, 0)); },
     nullptr, {}},
    {"zeroedDailyPages382", "382", 30, 5, ".382",
     [](QByteArray &f) { f.replace(1536 * 256, 8 * 256, QByteArray(8 * 256, 0)); }, nullptr, {}},
    {"erasedLookingPage102", "102", 30, 5, ".391", [](QByteArray &f) { f.replace(64 * 3, 64, QByteArray(64, char(0xFF))); },
     nullptr, {}},
};

void PrintTo(const SinceCase &c, std::ostream *os) { *os << c.name; }

class ReadSince : public ::testing::TestWithParam<SinceCase> {};

TEST_P(ReadSince, EqualsAFullReadOrFallsBack)
{
    const SinceCase &c = GetParam();
    QTemporaryDir home;
    const QString variant = S(c.variant);
    const QString base = home.filePath(S("earlier") + S(c.ext));
    const QString full = home.filePath(S("full.bin"));
    const QString since = home.filePath(S("since.bin"));
    ASSERT_TRUE(fullRead(home.path(), variant == S("386-short") && QByteArray(c.ext) == ".382" ? S("382") : variant,
                         c.fileSeed, 0, base));
    if (c.damage) {
        QByteArray b = fileBytes(base);
        c.damage(b);
        QFile f(base);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
    }
    const QByteArray before = fileBytes(base);
    ASSERT_TRUE(fullRead(home.path(), variant, 5, c.advance, full));

    SimProcess sim;
    ASSERT_TRUE(startMeter(sim, variant, 5, c.advance, c.faults));
    if (c.reason) {
        const CliRun refused = read(home.path(), sim, {S("--since"), base}, since);
        EXPECT_EQ(refused.rc, 1);
        EXPECT_TRUE(refused.err.contains(S(c.reason))) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(S("--or-all"))) << refused.err.toStdString();
        EXPECT_FALSE(QFile::exists(since));
    }
    // Every damaged reply costs a pause before the repeat: short deadlines keep this quick.
    const QStringList quick = c.faults.isEmpty() ? QStringList()
                                                 : QStringList{S("--set"), S("Ethernet.ByteConst=50"), S("--set"),
                                                               S("Ethernet.PacketConst=80"), S("--set"),
                                                               S("Ethernet.PacketRetry=10")};
    const CliRun r = read(home.path(), sim, {S("--since"), base, S("--or-all")}, since, quick);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(S("): ") + QFileInfo(since).absoluteFilePath() + S("\n"))) << r.err.toStdString();
    EXPECT_EQ(r.err.contains(S("Выполняется полное чтение")), c.reason != nullptr) << r.err.toStdString();
    EXPECT_EQ(r.err.contains(S("страниц перечитано: ")), c.reason == nullptr) << r.err.toStdString();
    if (c.damage && !c.reason) {
        EXPECT_FALSE(r.err.contains(S("страниц перечитано: 0"))) << r.err.toStdString();
    }
    if (c.reason) {
        EXPECT_TRUE(r.err.contains(S(c.reason))) << r.err.toStdString();
    }
    const QByteArray got = fileBytes(since), want = fileBytes(full);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "the incremental read differs from the full read";
    EXPECT_EQ(fileBytes(base), before); // FILE is only read
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadSince, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ReadSinceCli, MissingFileAndBadOptions)
{
    QTemporaryDir home;
    SimProcess sim;
    ASSERT_TRUE(startMeter(sim, S("102"), 5, 1));
    const QString missing = home.filePath(S("nothing.391"));
    const CliRun refused = read(home.path(), sim, {S("--since"), missing}, home.filePath(S("a.391")));
    EXPECT_EQ(refused.rc, 1);
    EXPECT_TRUE(refused.err.contains(S("Файл nothing.391 не найден"))) << refused.err.toStdString();

    const CliRun fallback = read(home.path(), sim, {S("--since"), missing, S("--or-all")}, home.filePath(S("b.391")));
    EXPECT_EQ(fallback.rc, 0) << fallback.err.toStdString();
    EXPECT_EQ(QFileInfo(home.filePath(S("b.391"))).size(), 1048576 + 8192);

    const QList<QStringList> usage = {
        {S("--since")},
        {S("--since"), missing, S("--all")},
        {S("--or-all"), S("--all")},
    };
    for (const QStringList &range : usage) {
        const CliRun e = read(home.path(), sim, range, home.filePath(S("c.391")));
        EXPECT_EQ(e.rc, 2) << range.join(QLatin1Char(' ')).toStdString();
    }
    // The result never goes over FILE.
    const QString same = home.filePath(S("b.391"));
    const CliRun clash = read(home.path(), sim, {S("--since"), same}, same);
    EXPECT_EQ(clash.rc, 2);
}

// A pipe named as FILE never holds the read: it is refused at once, and a
// SIGTERM ends the program within a second in any case.
TEST(ReadSinceCli, APipeAsFileIsRefusedAndSigtermEndsIt)
{
    QTemporaryDir home;
    const QString fifo = home.filePath(S("earlier.386"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    SimProcess sim;
    ASSERT_TRUE(startMeter(sim, S("386-short"), 5, 1));
    kelvotest::CliProcess p({S("--home"), home.path(), S("read"), S("--tcp"), S("127.0.0.1:%1").arg(sim.port()),
                             S("--addr"), S("1"), S("--since"), fifo, S("--out"), home.filePath(S("x.386"))});
    ASSERT_TRUE(p.waitForErr(S("Определение типа устройства")));
    p.signal(SIGTERM); // may come after the end: the refusal needs no time
    QElapsedTimer t;
    t.start();
    const CliRun r = p.finish(5000);
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_NE(r.rc, -1) << "killed: it did not end by itself";
    EXPECT_NE(r.rc, 0);
    EXPECT_FALSE(QFile::exists(home.filePath(S("x.386"))));
    EXPECT_EQ(QFileInfo(fifo).isFile(), false); // still the pipe
}

// One incremental read on a paced pseudo-terminal, as a serial link.
TEST(ReadSinceCli, OnAPacedSerialLine)
{
    QTemporaryDir home;
    const QString base = home.filePath(S("earlier.391"));
    const QString full = home.filePath(S("full.391"));
    ASSERT_TRUE(fullRead(home.path(), S("102"), 5, 0, base));
    ASSERT_TRUE(fullRead(home.path(), S("102"), 5, 2, full));
    SimProcess sim;
    ASSERT_TRUE(sim.start({S("meter"), S("--pty"), S("--baud"), S("115200"), S("--synth"), S("102"), S("--seed"),
                           S("5"), S("--advance"), S("2"), S("--idle-exit"), S("60")}));
    const QString out = home.filePath(S("since.391"));
    const CliRun r = kelvotest::runCli(home.path(), {S("read"), S("--serial"), sim.ptyPath(), S("--baud"), S("115200"),
                                                     S("--addr"), S("1"), S("--since"), base, S("--out"), out});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(fileBytes(out) == fileBytes(full));
}

// A stop in the middle of the new pages keeps what was read as .partial.
TEST(ReadSinceCli, StopKeepsAPartialFile)
{
    QTemporaryDir home;
    const QString base = home.filePath(S("earlier.386"));
    ASSERT_TRUE(fullRead(home.path(), S("386-short"), 5, 0, base));
    SimProcess sim;
    const QString log = home.filePath(S("meter.log"));
    ASSERT_TRUE(startMeter(sim, S("386-short"), 5, 400, {S("--fault"), S("delay:1:10"), S("--log"), log}));
    const QString out = home.filePath(S("since.386"));
    kelvotest::CliProcess p({S("--home"), home.path(), S("read"), S("--tcp"), sim.tcp(), S("--addr"), S("1"),
                             S("--since"), base, S("--out"), out});
    ASSERT_TRUE(p.waitForErr(S("Дочитывание новых записей"), 30000));
    // A few of the new pages are in.
    const QString pageRead = S("\"command\":\"0F/03\"");
    ASSERT_TRUE(kelvotest::waitForLogLines(log, pageRead, kelvotest::countLogLines(log, pageRead) + 3));
    ASSERT_TRUE(p.signal(SIGINT));
    const CliRun r = p.finish(60000);
    EXPECT_EQ(r.rc, 1) << r.err.toStdString();
    const QString partial = home.filePath(S("since.partial.386"));
    EXPECT_EQ(r.out, QDir::toNativeSeparators(partial));
    EXPECT_EQ(QFileInfo(partial).size(), 1048576 + 8192);
    EXPECT_FALSE(QFile::exists(out));
}

} // namespace
