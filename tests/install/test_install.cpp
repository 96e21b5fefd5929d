// The installed programs: `cmake --install` of this build into a temporary
// DESTDIR, then the installed files checked and the installed programs run
// with a fresh program folder, nothing from the build tree behind them.
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>

namespace {

const QString Prefix = QStringLiteral("/usr");
const QString AppId = QStringLiteral(KELVO_APP_ID);

struct ProcRun
{
    int rc = -1; // -1: crashed or killed
    QString out, err;
};

// Runs a program to its end with a fixed UTF-8 locale and the offscreen Qt platform. Each env
// entry is split at its first '=', so "A=b=c" sets A to "b=c". These entries are inserted after
// the defaults and so override them, as with QT_QPA_PLATFORM=none. rc stays -1 if the program
// cannot start within 10 s, runs past timeoutMs or ends by a crash.
ProcRun run(const QString &program, const QStringList &args, const QStringList &env = {}, int timeoutMs = 60000)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Removing it keeps a value from the test runner's environment away from the programs, so they
    // get their folder only from --home or from their own default.
    e.remove(QStringLiteral("KELVOSTAT_HOME"));
    e.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    e.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString &kv : env)
        e.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
    p.setProcessEnvironment(e);
    p.start(program, args);
    ProcRun r;
    // A program that cannot start returns at once with rc -1 and empty output, without waiting out
    // the timeout.
    if (!p.waitForStarted(10000))
        return r;
    // On timeout the process is killed and then waited for, so it is reaped and its buffered
    // output can still be read below; rc stays -1.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    } else if (p.exitStatus() == QProcess::NormalExit) {
        r.rc = p.exitCode();
    }
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Reads the whole file as UTF-8; a file that cannot be opened reads as an empty string, so checks
// on a missing file fail on content.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// One installation into its own DESTDIR.
struct Installed
{
    // Constructed before the constructor body runs, so its folder exists when cmake is called; the
    // whole tree goes when the Installed is destroyed.
    QTemporaryDir dest;
    QString error;

    // A failed install throws nothing: cmake's stdout and stderr are kept in error, which callers
    // check before using the tree.
    Installed()
    {
        const ProcRun r = run(QStringLiteral(KELVO_CMAKE),
                          {QStringLiteral("--install"), QStringLiteral(KELVO_BINARY_DIR), QStringLiteral("--prefix"), Prefix},
                          {QStringLiteral("DESTDIR=") + dest.path()});
        if (r.rc != 0)
            error = r.out + r.err;
    }
    // For example, usr("bin/x") gives "<dest>/usr/bin/x", and bin and share build on it.
    QString usr(const QString &rel) const { return dest.path() + Prefix + u'/' + rel; }
    QString bin(const QString &program) const { return usr(QStringLiteral("bin/") + program); }
    QString share(const QString &rel) const { return usr(QStringLiteral("share/") + rel); }
};

// A synthesized statistics file of the 386 family, written by the installed simulator.
QString synthFile(const Installed &in, const QString &dir)
{
    // The fixed seed gives the same synthesized data on every run. An empty string on failure lets
    // callers stop on their isEmpty assertion.
    const QString file = dir + QStringLiteral("/00012345.386");
    const ProcRun r = run(in.bin(QStringLiteral("kelvostat-sim")),
                      {QStringLiteral("synth"), QStringLiteral("386-long"), QStringLiteral("--seed"), QStringLiteral("7"),
                       QStringLiteral("--out"), file});
    return r.rc == 0 ? file : QString();
}

// The newest day of the daily list, as the installed CLI lists it.
QString lastDay(const Installed &in, const QString &home, const QString &file)
{
    const ProcRun r = run(in.bin(QStringLiteral("kelvostat-cli")),
                      {QStringLiteral("--home"), home, QStringLiteral("days"), file, QStringLiteral("--kind"),
                       QStringLiteral("day"), QStringLiteral("--json")});
    // If the output is not a JSON object or has no Entries, the array is empty and the function
    // returns an empty string.
    const QJsonArray entries = QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("Entries")).toArray();
    // Walks from the last entry back and returns the first non-empty Date, skipping entries that
    // have none; the text is passed on unchanged.
    for (qsizetype i = entries.size() - 1; i >= 0; --i)
        if (const QString d = entries[i].toObject().value(QStringLiteral("Date")).toString(); !d.isEmpty())
            return d;
    return {};
}

// kelvostat-cli report html|xlsx of system 1 for one day.
ProcRun dayReport(const Installed &in, const QString &home, const QString &kind, const QString &file, const QString &day)
{
    // The same day as both --from and --to limits the report to that one day; the CLI prints the
    // written report's path on stdout.
    return run(in.bin(QStringLiteral("kelvostat-cli")),
               {QStringLiteral("--home"), home, QStringLiteral("report"), kind, file,
                QStringLiteral("--kind"), QStringLiteral("day"), QStringLiteral("--system"), QStringLiteral("1"),
                QStringLiteral("--from"), day, QStringLiteral("--to"), day});
}

QString tool(const char *name)
{
    // Returns empty when the name is not found in PATH; tests use that to skip checks that need
    // optional system tools.
    return QStandardPaths::findExecutable(QLatin1String(name));
}

// One installation is shared by all tests of this fixture: made once in SetUpTestSuite and deleted
// in TearDownTestSuite. Tests here must leave it intact, and the test that removes files builds
// its own Installed instead.
class InstalledTree : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { tree = new Installed; }
    static void TearDownTestSuite()
    {
        delete tree;
        tree = nullptr;
    }
    // A failed install stops each test here with cmake's output, rather than with a failure for
    // every missing file.
    void SetUp() override { ASSERT_TRUE(tree->error.isEmpty()) << tree->error.toStdString(); }
    static Installed *tree;
};
Installed *InstalledTree::tree = nullptr;

TEST_F(InstalledTree, HoldsEveryFileInItsPlace)
{
    // Paths are relative to the prefix, so the systemd unit too is expected under /usr/lib.
    const QString files[] = {
        QStringLiteral("bin/kelvostat"),
        QStringLiteral("bin/kelvostat-cli"),
        QStringLiteral("bin/kelvostat-sim"),
        QStringLiteral("share/kelvostat/html/header.txt"),
        QStringLiteral("share/kelvostat/html/footer.txt"),
        QStringLiteral("share/kelvostat/Templates/flk386_h.xlsx"),
        QStringLiteral("share/kelvostat/Templates/flk382_d.xlsx"),
        QStringLiteral("share/kelvostat/help/KelvoStat.html"),
        QStringLiteral("share/kelvostat/screenshots/main-window.png"),
        QStringLiteral("share/applications/") + AppId + QStringLiteral(".desktop"),
        QStringLiteral("share/metainfo/") + AppId + QStringLiteral(".metainfo.xml"),
        QStringLiteral("share/mime/packages/kelvostat.xml"),
        QStringLiteral("share/icons/hicolor/scalable/apps/kelvostat.svg"),
        QStringLiteral("share/man/man1/kelvostat.1"),
        QStringLiteral("share/man/man1/kelvostat-cli.1"),
        QStringLiteral("share/man/man1/kelvostat-sim.1"),
        QStringLiteral("share/doc/kelvostat/60-kelvostat-converter.rules"),
        QStringLiteral("lib/systemd/system/kelvostat-collect.service"),
    };
    // isFile also fails when a folder stands at the expected path.
    for (const QString &f : files)
        EXPECT_TRUE(QFileInfo(tree->usr(f)).isFile()) << f.toStdString();
    // Nothing of the build or of the tests comes along.
    for (const QString &f : {QStringLiteral("bin/make_templates"), QStringLiteral("bin/kelvo_screenshot")})
        EXPECT_FALSE(QFileInfo::exists(tree->usr(f))) << f.toStdString();
}

TEST_F(InstalledTree, CollectorServiceRunsTheInstalledProgramUnderItsOwnUser)
{
    const QString unit = readText(tree->usr(QStringLiteral("lib/systemd/system/kelvostat-collect.service")));
    const QStringList lines = unit.split(u'\n');
    // Lines are compared whole, so extra spaces or reordered arguments fail. The ExecStart path
    // names the final prefix, not the DESTDIR.
    EXPECT_TRUE(lines.contains(QStringLiteral("ExecStart=") + Prefix + QStringLiteral("/bin/kelvostat-cli --home /var/lib/kelvostat collect")))
        << unit.toStdString();
    for (const char *line : {"DynamicUser=yes", "User=kelvostat", "StateDirectory=kelvostat", "Restart=on-failure",
                             "NoNewPrivileges=yes", "ProtectSystem=strict", "WantedBy=multi-user.target"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line;
    // Installed, not enabled: nothing links it into a target.
    EXPECT_FALSE(QFileInfo::exists(tree->dest.path() + QStringLiteral("/etc/systemd")));
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed: the unit's syntax is not checked";
    // systemd's own check, with the program of this tree (and without the
    // manual page, which is not installed on this system).
    QStringList checked;
    // Rewrites each /usr/bin/ path to the DESTDIR copy so verify finds an existing executable. For
    // example, ExecStart=/usr/bin/kelvostat-cli … becomes ExecStart=<dest>/usr/bin/kelvostat-cli
    // ….
    for (const QString &l : lines)
        if (!l.startsWith(QLatin1String("Documentation=")))
            checked << QString(l).replace(Prefix + QStringLiteral("/bin/"), tree->usr(QStringLiteral("bin/")));
    // The edited copy is written to the DESTDIR root, outside the /usr tree that the file checks
    // read.
    const QString copy = tree->dest.filePath(QStringLiteral("kelvostat-collect.service"));
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(checked.join(u'\n').toUtf8());
    f.close();
    const ProcRun r = run(analyze, {QStringLiteral("verify"), copy});
    EXPECT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
}

TEST_F(InstalledTree, IconSizesAndScreenshotAreRealPictures)
{
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // %1 is used twice, so arg(48) gives icons/hicolor/48x48/apps/kelvostat.png. A missing or
        // unreadable file loads as a null image, whose size cannot equal (size, size).
        const QImage icon(tree->share(QStringLiteral("icons/hicolor/%1x%1/apps/kelvostat.png").arg(size)));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
    }
    const QImage shot(tree->share(QStringLiteral("kelvostat/screenshots/main-window.png")));
    ASSERT_FALSE(shot.isNull());
    const QString meta = readText(tree->share(QStringLiteral("metainfo/") + AppId + QStringLiteral(".metainfo.xml")));
    // Chained arg fills %1 and then %2. A 1280×800 screenshot must appear literally as
    // width="1280" height="800" in the metainfo file.
    EXPECT_TRUE(meta.contains(QStringLiteral("width=\"%1\" height=\"%2\"").arg(shot.width()).arg(shot.height())))
        << "the listing gives the screenshot's real size";
}

TEST_F(InstalledTree, EveryProgramNamesTheOneVersion)
{
    // Each program's stdout must be exactly its name, a space, the version and a newline, so any
    // extra line fails the equality.
    for (const char *program : {"kelvostat", "kelvostat-cli", "kelvostat-sim"}) {
        // The desktop program answers without a display.
        const ProcRun r = run(tree->bin(QLatin1String(program)), {QStringLiteral("--version")},
                          {QStringLiteral("QT_QPA_PLATFORM=none")});
        EXPECT_EQ(r.rc, 0) << program << r.err.toStdString();
        EXPECT_EQ(r.out, QLatin1String(program) + QStringLiteral(" " KELVO_VERSION "\n")) << program;
    }
    const QString footer = readText(tree->share(QStringLiteral("kelvostat/html/footer.txt")));
    EXPECT_TRUE(footer.contains(QStringLiteral("KelvoStat " KELVO_VERSION)));
    // Any '@' character at all fails this check, not only one that is part of a placeholder.
    EXPECT_FALSE(footer.contains(u'@')) << "every placeholder filled";
}

// The manual page is the program's own help: every line of --help is in it.
TEST_F(InstalledTree, ManualPagesCarryTheProgramsHelp)
{
    for (const char *program : {"kelvostat", "kelvostat-cli", "kelvostat-sim"}) {
        const ProcRun help = run(tree->bin(QLatin1String(program)), {QStringLiteral("--help")});
        ASSERT_EQ(help.rc, 0) << program;
        QString page = readText(tree->share(QStringLiteral("man/man1/%1.1").arg(QLatin1String(program))));
        // The .TH header with the program's name and section 1 must begin the file; a missing page
        // reads as empty and fails here too.
        ASSERT_TRUE(page.startsWith(QStringLiteral(".TH %1 1 ").arg(QLatin1String(program)))) << program;
        EXPECT_TRUE(page.contains(QStringLiteral(KELVO_VERSION))) << program;
        // Removes roff escapes so lines compare as plain text: \e becomes a backslash and the
        // zero-width \& disappears.
        page.replace(QStringLiteral("\\e"), QStringLiteral("\\")).replace(QStringLiteral("\\&"), QString());
        for (QString line : help.out.split(u'\n', Qt::SkipEmptyParts)) {
            // Strips the usage label in either spelling the pattern allows, so only the text after
            // it must appear in the page. Trimming drops the help's indentation.
            line.remove(QRegularExpression(QStringLiteral("^(Использование|Usage): *")));
            line = line.trimmed();
            EXPECT_TRUE(page.contains(line)) << program << ": " << line.toStdString();
        }
        const ProcRun man = run(QStringLiteral("man"), {QStringLiteral("-l"), QStringLiteral("--warnings"),
                                                    tree->share(QStringLiteral("man/man1/%1.1").arg(QLatin1String(program)))},
                            {QStringLiteral("MANPAGER=cat"), QStringLiteral("MANWIDTH=100")});
        // rc -1 means man could not be started. In that case, or with no man in PATH, only the
        // formatting check is skipped for this program; the help checks above still count.
        if (man.rc < 0 || tool("man").isEmpty())
            continue;
        EXPECT_EQ(man.rc, 0) << program;
        // With --warnings, roff's warnings go to stderr, so any text there fails the check.
        EXPECT_EQ(man.err, QString()) << program << ": " << man.err.toStdString();
    }
}

TEST_F(InstalledTree, CliWorksWithAFreshProgramFolder)
{
    QTemporaryDir home, files;
    const QString cli = tree->bin(QStringLiteral("kelvostat-cli"));
    // With an empty home folder, settings prints the values in use, which must be defaults such as
    // ComPort=1.
    const ProcRun settings = run(cli, {QStringLiteral("--home"), home.path(), QStringLiteral("settings")});
    ASSERT_EQ(settings.rc, 0) << settings.err.toStdString();
    EXPECT_TRUE(settings.out.startsWith(QStringLiteral("[Settings]"))) << settings.out.left(200).toStdString();
    // The surrounding newlines keep a line such as ComPort=10 from matching.
    EXPECT_TRUE(settings.out.contains(QStringLiteral("\nComPort=1\n")));

    const QString file = synthFile(*tree, files.path());
    ASSERT_FALSE(file.isEmpty());
    const QString day = lastDay(*tree, home.path(), file);
    ASSERT_FALSE(day.isEmpty());
    const ProcRun report = dayReport(*tree, home.path(), QStringLiteral("html"), file, day);
    ASSERT_EQ(report.rc, 0) << report.err.toStdString();
    // Trimming drops the newline after the path the CLI printed.
    const QString path = report.out.trimmed();
    EXPECT_TRUE(path.startsWith(home.path() + QStringLiteral("/Reports/"))) << path.toStdString();
    const QString html = readText(path);
    const QString header = readText(tree->share(QStringLiteral("kelvostat/html/header.txt")));
    // Takes the header's first four lines (sections 0 to 3) and turns their newlines into CRLF,
    // the line ends expected in the report. For example, "a\nb\nc\nd\ne" gives "a\r\nb\r\nc\r\nd".
    EXPECT_TRUE(html.contains(header.section(u'\n', 0, 3).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))))
        << "the installed header";
    EXPECT_TRUE(html.contains(QStringLiteral("KelvoStat " KELVO_VERSION))) << "the installed footer";
    // The written report is read back by the CLI's own checker, which must exit with 0.
    const ProcRun verify = run(cli, {QStringLiteral("--home"), home.path(), QStringLiteral("verify-report"), path});
    EXPECT_EQ(verify.rc, 0) << verify.out.toStdString() << verify.err.toStdString();
}

// A damaged installation: the program still runs and names the file it missed.
TEST(DamagedInstallation, SaysWhichResourceIsMissing)
{
    // Each case gives what to remove, which report to ask for, the expected message prefix and
    // where the named path must point.
    struct Case
    {
        const char *removed;  // under share/kelvostat
        const char *kind;     // report html or xlsx
        const char *expected; // the log line up to the path
        bool inShare;         // the path named: in the share folder, else in the program folder
        // The tail of the expected path, including its closing quote.
        const char *path;
    } cases[] = {
        {"html/footer.txt", "html", "Ошибка открытия файла \"", true, "html/footer.txt\""},
        {"html", "html", "Ошибка открытия файла \"", false, "html/footer.txt\""},
        {"Templates", "xlsx", "Ошибка открытия файла шаблона \"", false, "Templates/flk386_d.xlsx\""},
    };
    // Each case installs anew, so one removal does not carry into the next case and the shared
    // fixture tree stays whole.
    for (const Case &c : cases) {
        Installed in;
        ASSERT_TRUE(in.error.isEmpty()) << in.error.toStdString();
        const QString gone = in.share(QStringLiteral("kelvostat/") + QLatin1String(c.removed));
        // Folders are removed recursively and single files with QFile::remove. The assertion makes
        // a wrong path in a case fail instead of testing an intact tree.
        ASSERT_TRUE(QFileInfo(gone).isDir() ? QDir(gone).removeRecursively() : QFile::remove(gone)) << c.removed;
        QTemporaryDir home, files;
        const QString file = synthFile(in, files.path());
        const QString day = lastDay(in, home.path(), file);
        ASSERT_FALSE(day.isEmpty()) << c.removed;
        const ProcRun r = dayReport(in, home.path(), QLatin1String(c.kind), file, day);
        // Exit code 1 is expected, not a crash (-1) and not success.
        EXPECT_EQ(r.rc, 1) << c.removed << ": " << r.err.toStdString();
        // Case one (only the footer gone) must name <dest>/usr/share/kelvostat/html/footer.txt.
        // Cases two and three (whole folders gone) must name a path in the program folder, such as
        // <home>/Templates/flk386_d.xlsx.
        const QString where = c.inShare ? in.share(QStringLiteral("kelvostat/")) : home.path() + u'/';
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.expected) + where + QLatin1String(c.path)))
            << c.removed << ": " << r.err.toStdString();
    }
}

// The desktop program starts offscreen from the installed tree with a file,
// and ends cleanly (its log saved) when asked to.
TEST_F(InstalledTree, DesktopProgramOpensAStatisticsFile)
{
    QTemporaryDir home, files;
    const QString file = synthFile(*tree, files.path());
    ASSERT_FALSE(file.isEmpty());
    QProcess p;
    // The environment is built here because run() waits for the program to end, while this program
    // must be stopped from outside.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    e.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    e.remove(QStringLiteral("KELVOSTAT_HOME"));
    p.setProcessEnvironment(e);
    p.start(tree->bin(QStringLiteral("kelvostat")), {QStringLiteral("--home"), home.path(), file});
    ASSERT_TRUE(p.waitForStarted(10000));
    // Still running after 3 s means the program stayed up with the file; ending sooner fails and
    // prints its stderr.
    EXPECT_FALSE(p.waitForFinished(3000)) << "ended by itself: " << p.readAllStandardError().toStdString();
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(15000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    const QStringList logs = QDir(home.filePath(QStringLiteral("Logs"))).entryList(QDir::Files);
    // Exactly one file must be in Logs, the log saved at the end, since a fresh home folder holds
    // no earlier log.
    ASSERT_EQ(logs.size(), 1) << "the log saved at the end";
    const QString log = readText(home.filePath(QStringLiteral("Logs/") + logs.first()));
    EXPECT_TRUE(log.contains(QStringLiteral("KelvoStat v" KELVO_VERSION))) << log.toStdString();
    // This is the same word that starts the missing-resource messages in DamagedInstallation; any
    // occurrence in the log fails.
    EXPECT_FALSE(log.contains(QStringLiteral("Ошибка"))) << log.toStdString();

    // The same program as an unattended job: daily workbooks of that file from
    // the installed templates, and the exit status of a finished job.
    const QDate day = QDate::fromString(lastDay(*tree, home.path(), file), Qt::ISODate);
    ASSERT_TRUE(day.isValid());
    // The dates use ddMMyy. For a last day of 2024-01-05 the job gets -DB020124 and -DE050124, a
    // span of four days. Exit code 1 is the expected status of the finished job.
    const ProcRun job = run(tree->bin(QStringLiteral("kelvostat")),
                            {QStringLiteral("--home"), home.path(), QStringLiteral("-AD"),
                             QStringLiteral("-DB") + day.addDays(-3).toString(QStringLiteral("ddMMyy")),
                             QStringLiteral("-DE") + day.toString(QStringLiteral("ddMMyy")), QStringLiteral("-X"), file});
    EXPECT_EQ(job.rc, 1) << job.err.toStdString();
    QStringList books;
    // Workbooks may sit in subfolders of Reports, so the search is recursive; any one .xlsx
    // passes.
    QDirIterator it(home.filePath(QStringLiteral("Reports")), {QStringLiteral("*.xlsx")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        books << it.next();
    EXPECT_FALSE(books.isEmpty()) << job.err.toStdString();
}

TEST_F(InstalledTree, DesktopFilesPassTheirValidators)
{
    // Holds one validator: the executable name looked up in PATH, its arguments placed before the
    // file, and the file to check.
    struct Check
    {
        const char *tool;
        QStringList args;
        QString file;
    } checks[] = {
        {"desktop-file-validate", {}, tree->share(QStringLiteral("applications/") + AppId + QStringLiteral(".desktop"))},
        {"appstreamcli", {QStringLiteral("validate"), QStringLiteral("--no-net")},
         tree->share(QStringLiteral("metainfo/") + AppId + QStringLiteral(".metainfo.xml"))},
    };
    for (const Check &c : checks) {
        const QString exe = tool(c.tool);
        if (exe.isEmpty()) {
            // Printed instead of using GTEST_SKIP, so a missing validator still leaves the other
            // one checked.
            std::printf("skipped: %s is not installed\n", c.tool);
            continue;
        }
        const ProcRun r = run(exe, c.args + QStringList{c.file});
        EXPECT_EQ(r.rc, 0) << c.tool << ": " << r.out.toStdString() << r.err.toStdString();
        // Checked apart from the exit code, so an "error:" line on stdout fails even with status
        // 0.
        EXPECT_FALSE(r.out.contains(QLatin1String("error:"))) << r.out.toStdString();
    }
}

// In a throw-away XDG data folder holding only this installation, each
// statistics extension in any letter case is our type, and our entry opens it.
TEST_F(InstalledTree, FileManagersKnowTheStatisticsFiles)
{
    // Any one of the four tools missing skips the whole test, since each step below needs all of
    // them.
    for (const char *t : {"xdg-mime", "update-mime-database", "update-desktop-database", "gio"})
        if (tool(t).isEmpty())
            GTEST_SKIP() << t << " is not installed";
    QTemporaryDir xdg, files;
    const QString data = xdg.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(data));
    const QString share = tree->share(QString());
    // Builds the MIME and desktop caches inside the installed share folder, which xdg-mime reads
    // through XDG_DATA_DIRS below.
    ASSERT_EQ(run(tool("update-mime-database"), {share + QStringLiteral("mime")}).rc, 0);
    ASSERT_EQ(run(tool("update-desktop-database"), {share + QStringLiteral("applications")}).rc, 0);
    // gio (the GNOME branch of xdg-mime) reads the shared MIME database.
    const QStringList env = {QStringLiteral("XDG_CURRENT_DESKTOP=GNOME"), QStringLiteral("XDG_DATA_HOME=") + data,
                             QStringLiteral("XDG_DATA_DIRS=") + share + QStringLiteral(":/usr/share"),
                             QStringLiteral("XDG_CONFIG_HOME=") + xdg.filePath(QStringLiteral("config")),
                             QStringLiteral("HOME=") + xdg.path()};
    // Each file name and the MIME type it must get; extensions in upper, lower and mixed case must
    // map to the same types.
    const struct
    {
        const char *name, *type;
    } cases[] = {
        {"00012345-2024-01-05@10-00.386", "application/x-kelvostat-386"},
        {"METER.3K2", "application/x-kelvostat-386"},
        {"meter.3m9", "application/x-kelvostat-386"},
        {"meter.382", "application/x-kelvostat-382"},
        {"METER.391", "application/x-kelvostat-391"},
    };
    for (const auto &c : cases) {
        const QString path = files.filePath(QLatin1String(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Every file gets the same 4096 bytes, so differing types can come only from the names.
        f.write(QByteArray(4096, '\xff'));
        f.close();
        const ProcRun r = run(tool("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), path}, env);
        EXPECT_EQ(r.out.trimmed(), QLatin1String(c.type)) << c.name << r.err.toStdString();
    }
    // Each type must have the installed desktop entry as its default handler.
    for (const char *type : {"application/x-kelvostat-386", "application/x-kelvostat-382", "application/x-kelvostat-391"}) {
        const ProcRun r = run(tool("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QLatin1String(type)}, env);
        EXPECT_EQ(r.out.trimmed(), AppId + QStringLiteral(".desktop")) << type << r.err.toStdString();
    }
}

} // namespace

namespace {

// The package made by cpack from this build: its fields and its file list.
TEST(DebianPackage, HoldsTheFieldsAndTheInstalledFiles)
{
    // Without the dpkg tools the package cannot be read, so the test is skipped.
    for (const char *t : {"dpkg-deb", "dpkg-shlibdeps"})
        if (tool(t).isEmpty())
            GTEST_SKIP() << t << " is not installed";
    QTemporaryDir out;
    // Fast compression: the test reads the package, it does not ship it.
    const ProcRun pack = run(QStringLiteral(KELVO_CPACK),
                         {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                          QStringLiteral(KELVO_BINARY_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out.path(),
                          QStringLiteral("-D"), QStringLiteral("CPACK_DEBIAN_COMPRESSION_TYPE=gzip")},
                         {}, 240000);
    // Packing gets 240 s instead of run()'s 60 s default; a timeout leaves rc -1 and fails here.
    ASSERT_EQ(pack.rc, 0) << pack.out.toStdString() << pack.err.toStdString();
    // Exactly one package must match. Its name must be kelvostat_, then the version, then an
    // underscore.
    const QStringList debs = QDir(out.path()).entryList({QStringLiteral("kelvostat_*.deb")}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << pack.out.toStdString();
    const QString deb = out.filePath(debs.first());
    EXPECT_TRUE(debs.first().startsWith(QStringLiteral("kelvostat_" KELVO_VERSION "_"))) << debs.first().toStdString();

    // Each field must contain each listed substring; other text in the field is allowed.
    const struct
    {
        const char *field;
        QStringList contains;
    } fields[] = {
        {"Package", {QStringLiteral("kelvostat")}},
        {"Version", {QStringLiteral(KELVO_VERSION)}},
        {"Section", {QStringLiteral("science")}},
        {"Maintainer", {QStringLiteral("@")}},
        // computed from the programs' libraries
        {"Depends", {QStringLiteral("libqt6core6"), QStringLiteral("libqt6widgets6"), QStringLiteral("libqt6serialport6"),
                     QStringLiteral("libzip"), QStringLiteral("libpugixml"), QStringLiteral("libc6")}},
        {"Recommends", {QStringLiteral("libreoffice-calc-nogui"), QStringLiteral("chromium")}},
        {"Description", {QStringLiteral("heat meter")}},
    };
    for (const auto &f : fields) {
        // --field prints the value of one control field; a missing package or field fails the rc
        // assertion.
        const ProcRun r = run(tool("dpkg-deb"), {QStringLiteral("--field"), deb, QLatin1String(f.field)});
        ASSERT_EQ(r.rc, 0) << f.field;
        for (const QString &want : f.contains)
            EXPECT_TRUE(r.out.contains(want)) << f.field << ": " << r.out.toStdString() << " lacks " << want.toStdString();
    }

    // The package holds exactly what `cmake --install` puts under /usr.
    const ProcRun list = run(tool("dpkg-deb"), {QStringLiteral("--contents"), deb});
    ASSERT_EQ(list.rc, 0);
    QStringList packaged;
    for (const QString &line : list.out.split(u'\n', Qt::SkipEmptyParts)) {
        // Takes the text after " ./" and cuts it before " -> ", which drops symlink targets. For
        // example, "-rwxr-xr-x root/root 123 … ./usr/bin/kelvostat" gives "usr/bin/kelvostat", and
        // a "/" is then prepended. Folder entries end in '/' and are left out, since the list
        // below holds files only.
        const QString path = line.section(QStringLiteral(" ./"), 1).section(QStringLiteral(" -> "), 0, 0);
        if (!path.endsWith(u'/'))
            packaged << u'/' + path;
    }
    // This plain TEST has no fixture, so it installs its own tree into an untouched DESTDIR.
    Installed in;
    ASSERT_TRUE(in.error.isEmpty()) << in.error.toStdString();
    QStringList installed;
    QDirIterator it(in.dest.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        installed << it.next().mid(in.dest.path().size());
    packaged.sort();
    installed.sort();
    // Both lists are sorted, so listing order does not matter; any file missing from or extra on
    // either side fails.
    EXPECT_EQ(packaged, installed);
    for (const QString &p : packaged)
        EXPECT_TRUE(p.startsWith(QStringLiteral("/usr/"))) << p.toStdString();
}

} // namespace
