// The one way files are written and loaded, against hostile targets: a link
// at the program's name (New, Own) or at the user's (Given), a pipe, a folder, a device, a file of the same name,
// a missing folder, a full disk. Nothing outside the folder changes, nothing
// the writer did not write is replaced, every failure names the file.
#include "base/SafeFile.h"

#include "support/FileSnapshot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvo;

namespace {

QString S(const char *t) { return QString::fromUtf8(t); }


unsigned modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0;
}

// The writers of the module, as the program uses them.
struct Writer
{
    const char *name;
    FileName how;
    // Writes bytes to path; the path written, or empty with *error.
    std::function<QString(const QString &path, const QByteArray &bytes, QString *error)> write;
};

QString byLibrary(const QString &path, const QByteArray &bytes, QString *error, FileName how)
{
    // As libxlsxwriter and libzip: the temporary file is written anew by name.
    SafeFile f(path, how);
    if (f.open()) {
        QFile t(f.tempPath());
        if (t.open(QIODevice::WriteOnly | QIODevice::Truncate) && t.write(bytes) == bytes.size()) {
            t.close();
            if (f.commit())
                return f.path();
        }
    }
    *error = f.error();
    return QString();
}

// As logs and traces: appended to.
QString byAppending(const QString &path, const QByteArray &bytes, QString *error, FileName how)
{
    const int fd = OpenAppendFile(path, how, error);
    if (fd < 0)
        return QString();
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return ok ? path : QString();
}

const Writer kWriters[] = {
    {"WriteNewFile", FileName::New, [](const QString &p, const QByteArray &b, QString *e) { return WriteNewFile(p, b, e); }},
    {"WriteGivenFile", FileName::Given,
     [](const QString &p, const QByteArray &b, QString *e) { return WriteGivenFile(p, b, e) ? p : QString(); }},
    {"libraryNew", FileName::New, [](const QString &p, const QByteArray &b, QString *e) { return byLibrary(p, b, e, FileName::New); }},
    {"WriteOwn", FileName::Own,
     [](const QString &p, const QByteArray &b, QString *e) {
         SafeFile f(p, FileName::Own);
         if (f.open() && f.write(b) && f.commit())
             return f.path();
         *e = f.error();
         return QString();
     }},
    {"libraryGiven", FileName::Given,
     [](const QString &p, const QByteArray &b, QString *e) { return byLibrary(p, b, e, FileName::Given); }},
    {"appendNew", FileName::New,
     [](const QString &p, const QByteArray &b, QString *e) { return byAppending(p, b, e, FileName::New); }},
    {"appendGiven", FileName::Given,
     [](const QString &p, const QByteArray &b, QString *e) { return byAppending(p, b, e, FileName::Given); }},
};

enum class Expect { Written, NextName, Refused, ThroughLink, OverLink };
constexpr Expect W = Expect::Written, N = Expect::NextName, R = Expect::Refused, L = Expect::ThroughLink,
                 O = Expect::OverLink;

struct Target
{
    const char *name;
    // Makes the hostile thing in dir (or a file in `outside`, a folder beside
    // it); returns the path to write.
    std::function<QString(const QString &dir, const QString &outside)> make;
    // New, Given, appending to New, appending to Given, Own.
    Expect expect[5];
};

const Target kTargets[] = {
    {"plain", [](const QString &d, const QString &) { return d + S("/a.386"); }, {W, W, W, W, W}},
    {"linkAtTheName",
     [](const QString &d, const QString &o) {
         EXPECT_TRUE(kelvotest::putFile(o + S("/victim"), "victim"));
         QFile::link(o + S("/victim"), d + S("/a.386"));
         return d + S("/a.386");
     },
     {N, L, R, L, O}},
    {"linkToNothing",
     [](const QString &d, const QString &o) {
         QFile::link(o + S("/absent"), d + S("/a.386"));
         return d + S("/a.386");
     },
     {N, R, R, R, O}},
    {"linkToAFolder",
     [](const QString &d, const QString &o) {
         QFile::link(o, d + S("/a.386"));
         return d + S("/a.386");
     },
     {N, R, R, R, O}},
    {"fifo",
     [](const QString &d, const QString &) {
         ::mkfifo(QFile::encodeName(d + S("/a.386")).constData(), 0644);
         return d + S("/a.386");
     },
     {N, R, R, R, R}},
    {"folder",
     [](const QString &d, const QString &) {
         QDir(d).mkdir(S("a.386"));
         return d + S("/a.386");
     },
     {N, R, R, R, R}},
    {"sameNameFile",
     [](const QString &d, const QString &) {
         EXPECT_TRUE(kelvotest::putFile(d + S("/a.386"), "earlier"));
         return d + S("/a.386");
     },
     {N, W, W, W, W}},
    // A device is never a name the program chooses: New writers are not asked.
    {"devNull", [](const QString &, const QString &) { return S("/dev/null"); }, {W, R, R, R, W}},
    {"devFull", [](const QString &, const QString &) { return S("/dev/full"); }, {W, R, R, R, W}},
    // The program's own folders are made with their parents; the user's are not.
    {"missingParent", [](const QString &d, const QString &) { return d + S("/no/such/a.386"); }, {W, R, R, R, W}},
};

} // namespace

TEST(SafeFile, EveryWriterAgainstEveryTarget)
{
    const QByteArray payload("new contents\n");
    for (const Writer &w : kWriters) {
        for (const Target &t : kTargets) {
            SCOPED_TRACE(std::string(w.name) + " / " + t.name);
            QTemporaryDir root;
            const QString dir = root.filePath(S("target")), outside = root.filePath(S("outside"));
            QDir().mkpath(dir);
            QDir().mkpath(outside);
            const QString path = t.make(dir, outside);
            const bool append = QByteArray(w.name).startsWith("append");
            if (path.startsWith(S("/dev/")) && w.how != FileName::Given && !append)
                continue;
            const QMap<QString, QString> outBefore = kelvotest::folderSnapshot(outside), before = kelvotest::folderSnapshot(dir);
            const Expect e = w.how == FileName::Own ? t.expect[4]
                                                    : t.expect[(append ? 2 : 0) + (w.how == FileName::Given ? 1 : 0)];
            QString error;
            const QString got = w.write(path, payload, &error);
            const QString leaf = QFileInfo(path).fileName();
            switch (e) {
            case Expect::Written:
                ASSERT_EQ(got, QFileInfo(path).absoluteFilePath()) << error.toStdString();
                EXPECT_EQ(kelvotest::fileBytes(got), append && before.contains(leaf) ? QByteArray("earlier") + payload : payload);
                EXPECT_EQ(modeOf(got), FileCreateMode());
                break;
            case Expect::NextName:
                ASSERT_EQ(got, dir + S("/a-2.386")) << error.toStdString();
                EXPECT_EQ(kelvotest::fileBytes(got), payload);
                EXPECT_EQ(modeOf(got), FileCreateMode());
                EXPECT_EQ(kelvotest::folderSnapshot(dir).value(leaf), before.value(leaf)); // left alone
                break;
            case Expect::ThroughLink:
                EXPECT_FALSE(got.isEmpty()) << error.toStdString();
                EXPECT_EQ(kelvotest::fileBytes(outside + S("/victim")), append ? QByteArray("victim") + payload : payload);
                EXPECT_TRUE(QFileInfo(path).isSymLink()); // the user's link stays a link
                break;
            case Expect::OverLink:
                ASSERT_EQ(got, path) << error.toStdString();
                EXPECT_FALSE(QFileInfo(path).isSymLink()); // the link itself is replaced
                EXPECT_EQ(kelvotest::fileBytes(path), payload);
                break;
            case Expect::Refused:
                EXPECT_TRUE(got.isEmpty());
                EXPECT_FALSE(error.isEmpty());
                if (!append) {
                    EXPECT_TRUE(error.contains(path)) << error.toStdString();
                }
                EXPECT_EQ(kelvotest::folderSnapshot(dir), before);
                break;
            }
            if (e != Expect::ThroughLink) {
                EXPECT_EQ(kelvotest::folderSnapshot(outside), outBefore);
            }
            // No temporary file is ever left behind.
            for (const QString &n : kelvotest::folderSnapshot(dir).keys())
                EXPECT_FALSE(n.endsWith(S(".tmp"))) << n.toStdString();
        }
    }
}

TEST(SafeFile, AFullDiskLeavesTheOldFileAndNoTemporary)
{
    // A file size limit stands in for a full file system (it stops root too).
    QTemporaryDir root;
    const QString path = root.filePath(S("a.386"));
    ASSERT_TRUE(kelvotest::putFile(path, "old"));
    const QByteArray big(64 * 1024, 'x');
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString givenError, newError;
    const bool given = WriteGivenFile(path, big, &givenError);
    const QString fresh = WriteNewFile(root.filePath(S("b.386")), big, &newError);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(given);
    EXPECT_TRUE(givenError.contains(path)) << givenError.toStdString();
    EXPECT_TRUE(fresh.isEmpty());
    EXPECT_TRUE(newError.contains(S("b.386"))) << newError.toStdString();
    EXPECT_EQ(kelvotest::fileBytes(path), QByteArray("old"));
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{S("a.386")});
}

TEST(SafeFile, AReadOnlyFolderIsAnError)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only folder; the full-disk and missing-folder cases cover the failure path";
    QTemporaryDir root;
    const QString dir = root.filePath(S("ro"));
    QDir().mkpath(dir);
    ::chmod(QFile::encodeName(dir).constData(), 0555);
    QString e1, e2;
    EXPECT_TRUE(WriteNewFile(dir + S("/a.386"), "x", &e1).isEmpty());
    EXPECT_FALSE(WriteGivenFile(dir + S("/b.386"), "x", &e2));
    ::chmod(QFile::encodeName(dir).constData(), 0755);
    EXPECT_TRUE(e1.contains(S("a.386")));
    EXPECT_TRUE(e2.contains(S("b.386")));
    EXPECT_TRUE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST(SafeFile, EveryFileGetsTheUmaskMode)
{
    QTemporaryDir root;
    const mode_t old = ::umask(027);
    // The mode is taken once per process: only check it agrees with the umask it saw.
    const unsigned mode = FileCreateMode();
    QString e;
    const QString a = WriteNewFile(root.filePath(S("x.partial.386")), "p", &e);
    ::umask(old);
    EXPECT_EQ(modeOf(a), mode);
    EXPECT_EQ(mode & 0111u, 0u);
}

TEST(SafeFile, LoaderRefusesWhatIsNotARegularFileAtOnce)
{
    QTemporaryDir root;
    const QString fifo = root.filePath(S("p.386"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString big = root.filePath(S("big.386"));
    ASSERT_TRUE(kelvotest::putFile(big, QByteArray(2000, 'b')));
    const QString link = root.filePath(S("link.386"));
    ASSERT_TRUE(kelvotest::putFile(root.filePath(S("real.386")), "real"));
    QFile::link(root.filePath(S("real.386")), link);
    struct Case
    {
        QString path;
        bool ok;
        const char *why;
    } cases[] = {
        {fifo, false, "канал"},
        {root.path(), false, "папка"},
        {S("/dev/zero"), false, "устройство"},
        {S("/dev/null"), false, "устройство"},
        {big, false, "слишком велик"},
        {root.filePath(S("absent.386")), false, "не найден"},
        {link, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QElapsedTimer t;
        t.start();
        QByteArray out;
        QString why;
        bool missing = false;
        EXPECT_EQ(LoadFile(c.path, 1000, out, &why, &missing), c.ok);
        EXPECT_LT(t.elapsed(), 1000); // a pipe without a writer never holds the open
        EXPECT_TRUE(why.contains(S(c.why))) << why.toStdString();
        if (c.ok) {
            EXPECT_EQ(out, QByteArray("real"));
        }
    }
}

TEST(SafeFile, UserFoldersAreMadeOneLevelDeep)
{
    QTemporaryDir root;
    QString e;
    EXPECT_TRUE(MakeUserFolder(root.filePath(S("one")), &e)) << e.toStdString();
    EXPECT_TRUE(QFileInfo(root.filePath(S("one"))).isDir());
    EXPECT_TRUE(MakeUserFolder(root.filePath(S("one")), &e)); // exists
    EXPECT_FALSE(MakeUserFolder(root.filePath(S("two/three")), &e));
    EXPECT_TRUE(e.contains(root.filePath(S("two")))) << e.toStdString(); // names the missing parent
    EXPECT_FALSE(QFileInfo::exists(root.filePath(S("two"))));
    ASSERT_TRUE(kelvotest::putFile(root.filePath(S("file")), "x"));
    EXPECT_FALSE(MakeUserFolder(root.filePath(S("file")), &e));
    EXPECT_TRUE(e.contains(S("не является папкой")));
}
