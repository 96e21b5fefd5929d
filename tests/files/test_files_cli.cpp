// Every writer and loader of kelvostat-cli against the same hostile targets:
// a pipe, a folder, a device, a broken link, a missing folder, a link planted
// at the program's own name, a file of the same name. Expected: every failure
// named and non-zero, nothing outside the target folder changed, nothing
// replaced that the program did not write, and no load ever hangs.
#include "support/SimProcess.h"
#include "support/TestCli.h"

#include "support/FileSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using kelvotest::CliRun;
using kelvotest::SimProcess;

namespace {

QString S(const char *t) { return QString::fromUtf8(t); }


bool synth(const QString &variant, const QString &out)
{
    QProcess p;
    p.start(kelvotest::simPath(), {S("synth"), variant, S("--seed"), S("7"), S("--out"), out});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

struct Place
{
    QTemporaryDir root;
    QString home, dir, outside, stat;
    Place()
    {
        home = root.filePath(S("home"));
        dir = root.filePath(S("target"));
        outside = root.filePath(S("outside"));
        for (const QString &d : {home, dir, outside})
            QDir().mkpath(d);
        stat = root.filePath(S("m.386"));
        synth(S("386-short"), stat);
        EXPECT_TRUE(kelvotest::putFile(outside + S("/victim"), "victim"));
    }
    CliRun cli(const QStringList &args, int ms = 30000) const
    {
        return kelvotest::runCli(QStringList{S("--home"), home} + args, ms);
    }
};

// Hostile explicit targets; each returns the path to hand to the program.
struct Target
{
    const char *name;
    std::function<QString(const Place &)> make;
};

const Target kTargets[] = {
    {"fifo", [](const Place &p) {
         const QString t = p.dir + S("/p.xlsx");
         ::mkfifo(QFile::encodeName(t).constData(), 0644);
         return t;
     }},
    {"folder", [](const Place &p) {
         QDir(p.dir).mkdir(S("d.xlsx"));
         return p.dir + S("/d.xlsx");
     }},
    {"devNull", [](const Place &) { return S("/dev/null"); }},
    {"devFull", [](const Place &) { return S("/dev/full"); }},
    {"brokenLink", [](const Place &p) {
         QFile::link(p.outside + S("/absent"), p.dir + S("/l.xlsx"));
         return p.dir + S("/l.xlsx");
     }},
};

struct Writer
{
    const char *name;
    std::function<QStringList(const Place &, const QString &out)> args;
};

// Port 1 on the loopback: nothing is there, and nothing should be dialled.
const Writer kWriters[] = {
    {"read --out", [](const Place &, const QString &o) {
         return QStringList{S("read"), S("--tcp"), S("127.0.0.1:1"), S("--addr"), S("1"), S("--all"), S("--out"), o};
     }},
    {"read --current --out", [](const Place &, const QString &o) {
         return QStringList{S("read"), S("--tcp"), S("127.0.0.1:1"), S("--addr"), S("1"), S("--current"), S("--out"), o};
     }},
    {"read --trace", [](const Place &, const QString &o) {
         return QStringList{S("read"), S("--tcp"), S("127.0.0.1:1"), S("--addr"), S("1"), S("--all"), S("--trace"), o};
     }},
    {"export events --out", [](const Place &p, const QString &o) {
         return QStringList{S("export"), S("events"), p.stat, S("--out"), o};
     }},
    {"export current --out", [](const Place &p, const QString &o) {
         return QStringList{S("export"), S("current"), p.stat, S("--out"), o};
     }},
    {"bundle", [](const Place &, const QString &o) { return QStringList{S("bundle"), o}; }},
};

} // namespace

TEST(FilesCli, ExplicitOutputsRefuseWhatIsNotARegularFile)
{
    for (const Writer &w : kWriters) {
        for (const Target &t : kTargets) {
            SCOPED_TRACE(std::string(w.name) + " / " + t.name);
            Place p;
            const QString out = t.make(p);
            const auto dirBefore = kelvotest::folderSnapshot(p.dir), outBefore = kelvotest::folderSnapshot(p.outside);
            const CliRun r = p.cli(w.args(p, out));
            EXPECT_EQ(r.rc, 2) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(out)) << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
            EXPECT_EQ(kelvotest::folderSnapshot(p.dir), dirBefore);
            EXPECT_EQ(kelvotest::folderSnapshot(p.outside), outBefore);
            if (out.startsWith(S("/dev/"))) {
                struct stat st;
                ASSERT_EQ(::stat(QFile::encodeName(out).constData(), &st), 0);
                EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device node was replaced";
            }
        }
    }
}

TEST(FilesCli, OutputFoldersMustBeFoldersAndAreMadeOneLevelDeep)
{
    struct Case
    {
        const char *name;
        std::function<QStringList(const Place &, const QString &dir)> args;
    } cases[] = {
        {"report html --out", [](const Place &p, const QString &d) {
             return QStringList{S("report"), S("html"), p.stat, S("--kind"), S("day"), S("--system"), S("1"),
                                S("--from"), S("2024-01-01"), S("--out"), d};
         }},
        {"report xlsx --out", [](const Place &p, const QString &d) {
             return QStringList{S("report"), S("xlsx"), p.stat, S("--kind"), S("day"), S("--system"), S("1"),
                                S("--from"), S("2024-01-01"), S("--out"), d};
         }},
        {"adapter get --out", [](const Place &, const QString &d) {
             return QStringList{S("adapter"), S("--tcp"), S("127.0.0.1:1"), S("get"), S("--all"), S("--out"), d};
         }},
        {"--home", [](const Place &, const QString &d) { return QStringList{S("--home"), d, S("settings")}; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Place p;
        ASSERT_TRUE(kelvotest::putFile(p.dir + S("/plain"), "plain"));
        const auto before = kelvotest::folderSnapshot(p.dir);
        // A file where the folder should be.
        CliRun r = p.cli(c.args(p, p.dir + S("/plain")));
        EXPECT_EQ(r.rc, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(S("plain"))) << r.err.toStdString();
        // A missing parent is named, and nothing is made.
        r = p.cli(c.args(p, p.dir + S("/a/b/c")));
        EXPECT_EQ(r.rc, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(p.dir + S("/a/b"))) << r.err.toStdString();
        EXPECT_EQ(kelvotest::folderSnapshot(p.dir), before);
    }
}

// Two adapter files of one meter number copied in the same second: each is
// kept under its own name, a link planted at the next name is passed over.
TEST(FilesCli, AdapterDownloadsNeverReplaceNorFollowALink)
{
    Place p;
    const QString second = p.root.filePath(S("long.386"));
    ASSERT_TRUE(QFile::copy(p.stat, second));
    SimProcess sim;
    ASSERT_TRUE(sim.start({S("adapter"), S("--tcp"), S("127.0.0.1:0"), S("--file"), p.stat, second, S("--copy-time"),
                           S("2025-09-08T10:11:12"), S("--patch-desc"), S("1:0:35323036383331"), S("--patch-desc"),
                           S("2:0:35323036383331"), S("--idle-exit"), S("60")}));
    const QStringList get{S("adapter"), S("--tcp"), S("127.0.0.1:%1").arg(sim.port()), S("get"), S("--all"), S("--out"),
                          p.dir};
    const QString name = p.dir + S("/5206831_08_09_25@10_11_12");
    ASSERT_TRUE(QFile::link(p.outside + S("/victim"), name + S("-3.386")));
    CliRun r = p.cli(get, 120000);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.split(QLatin1Char('\n')), (QStringList{name + S(".386"), name + S("-2.386")}));
    r = p.cli(get, 120000);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.split(QLatin1Char('\n')), (QStringList{name + S("-4.386"), name + S("-5.386")}));
    EXPECT_EQ(kelvotest::fileBytes(p.outside + S("/victim")), QByteArray("victim"));
    EXPECT_EQ(QFileInfo(name + S("-3.386")).symLinkTarget(), p.outside + S("/victim"));
    for (const char *n : {".386", "-2.386", "-4.386", "-5.386"})
        EXPECT_EQ(QFileInfo(name + S(n)).size(), 526336) << n;
}

// Hidden, blank and control-character names get a visible one.
TEST(FilesCli, AdapterNamesAreNeverHiddenNorBlank)
{
    Place p;
    SimProcess sim;
    ASSERT_TRUE(sim.start({S("adapter"), S("--tcp"), S("127.0.0.1:0"), S("--file"), p.stat, p.stat, S("--copy-time"),
                           S("2025-09-08T10:11:12"), S("--patch-desc"), S("1:0:2E68696464656E"), S("--patch-desc"),
                           S("2:0:20010203040506"), S("--idle-exit"), S("60")}));
    const CliRun r = p.cli({S("adapter"), S("--tcp"), S("127.0.0.1:%1").arg(sim.port()), S("get"), S("--all"),
                            S("--out"), p.dir},
                           120000);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QStringList names = r.out.split(QLatin1Char('\n'));
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(QFileInfo(names[0]).fileName(), S("_hidden_08_09_25@10_11_12.386"));
    // The meter's number from its timer memory stands for the blank name.
    const CliRun info = p.cli({S("info"), p.stat, S("--json")});
    const QString number = QString::number(
        QJsonDocument::fromJson(info.out.toUtf8()).object().value(S("DevNumber")).toVariant().toLongLong());
    EXPECT_EQ(QFileInfo(names[1]).fileName(), number + S("_08_09_25@10_11_12.386")) << info.out.toStdString();
}

// A report replaces the report of its name: a link planted there is replaced
// itself, never written through.
TEST(FilesCli, AReportNeverWritesThroughALinkAtItsName)
{
    Place p;
    const CliRun days = p.cli({S("days"), p.stat, S("--kind"), S("day"), S("--json")});
    const QJsonArray entries = QJsonDocument::fromJson(days.out.toUtf8()).object().value(S("Entries")).toArray();
    ASSERT_FALSE(entries.isEmpty()) << days.out.toStdString();
    const QString from = entries.last().toObject().value(S("Date")).toString();
    const QStringList args{S("report"), S("html"), p.stat, S("--kind"), S("day"), S("--system"), S("1"),
                           S("--from"), from, S("--out"), p.dir};
    CliRun r = p.cli(args);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QString first = r.out;
    ASSERT_TRUE(QFile::remove(first));
    ASSERT_TRUE(QFile::link(p.outside + S("/victim"), first));
    r = p.cli(args);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, first);
    EXPECT_EQ(kelvotest::fileBytes(p.outside + S("/victim")), QByteArray("victim"));
    EXPECT_FALSE(QFileInfo(first).isSymLink());
    EXPECT_TRUE(kelvotest::fileBytes(first).contains("</html>"));
}

// Loaders: a pipe (or a folder, a device) is refused at once, by name.
TEST(FilesCli, LoadersRefuseAPipeAtOnce)
{
    Place p;
    const QString fifo = p.dir + S("/pipe.386");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString iniHome = p.root.filePath(S("inihome"));
    QDir().mkpath(iniHome);
    ASSERT_EQ(::mkfifo(QFile::encodeName(iniHome + S("/KelvoStat.ini")).constData(), 0644), 0);
    struct Case
    {
        const char *name;
        QStringList args;
        const char *said;
        bool fails = true;
    } cases[] = {
        {"info", {S("--home"), p.home, S("info"), fifo}, "pipe.386"},
        {"info of a device", {S("--home"), p.home, S("info"), S("/dev/zero")}, "/dev/zero"},
        {"records", {S("--home"), p.home, S("records"), fifo, S("--kind"), S("day"), S("--system"), S("1")}, "pipe.386"},
        {"verify-report", {S("--home"), p.home, S("verify-report"), fifo}, "канал"},
        // An unreadable settings file is a warning: the run goes on with the defaults.
        {"settings file", {S("--home"), iniHome, S("settings")}, "канал", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = kelvotest::runCli(c.args, 10000);
        EXPECT_NE(r.rc, -1) << "it hung";
        EXPECT_EQ(r.rc != 0, c.fails);
        EXPECT_TRUE(r.err.contains(S(c.said))) << r.err.toStdString();
    }
    // The simulator's files load the same way.
    QProcess sim;
    sim.start(kelvotest::simPath(), {S("adapter"), S("--tcp"), S("127.0.0.1:0"), S("--file"), fifo});
    ASSERT_TRUE(sim.waitForFinished(10000)) << "the simulator hung on a pipe";
    EXPECT_NE(sim.exitCode(), 0);
}
