/*
 * Writes files whole through a temporary file in the target's folder, refuses targets that are not
 * regular files, and reads files up to a size limit, with a Russian reason for each failure. A
 * SafeFile is used as open(), then write() calls or a library writing to tempPath(), then
 * commit(). commit() reopens, checks, chmods and fsyncs the temporary file, moves it onto its name
 * with placeNew() for New or placeOver() otherwise, and fsyncs the folder. Every failure goes
 * through fail(), which keeps the reason, closes the descriptor and removes the temporary file.
 */
#include "base/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

namespace {

QString shownPath(const QString &path) { return QDir::toNativeSeparators(path); }

QString systemReason(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

QByteArray nativeName(const QString &path) { return QFile::encodeName(path); }

// What a non-regular file is, for the user.
QString notRegularText(mode_t m)
{
    if (S_ISDIR(m))
        return QStringLiteral("это папка, а не обычный файл");
    if (S_ISFIFO(m))
        return QStringLiteral("это канал (FIFO), а не обычный файл");
    if (S_ISCHR(m) || S_ISBLK(m))
        return QStringLiteral("это устройство, а не обычный файл");
    if (S_ISSOCK(m))
        return QStringLiteral("это сокет, а не обычный файл");
    return QStringLiteral("это не обычный файл");
}

QString writeFailText(const QString &path, const QString &why)
{
    return QStringLiteral("Невозможно записать файл \"%1\": %2").arg(shownPath(path), why);
}

unsigned umaskFromProc()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The Umask line holds an octal value: "0022" parses as 022, and only the
                // permission bits are kept.
                const unsigned m = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return m & 0777u;
            }
        }
    }
    // Without /proc: ask the system (once, before threads write files).
    const mode_t m = ::umask(022);
    ::umask(m);
    return unsigned(m) & 0777u;
}

bool writeAll(int fd, const char *p, qint64 n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, size_t(n));
        // A write interrupted by a signal is retried; a zero return counts as a failure, so the
        // loop cannot spin without progress.
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= w;
    }
    return true;
}

void syncFolder(const QString &dir)
{
    // Syncing the folder makes the rename that placed the file durable, not only the file's data;
    // errors here are ignored.
    const int fd = ::open(nativeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

unsigned FileCreateMode()
{
    // Computed once per process: umask 022 gives 0644, and umask 077 gives 0600.
    static const unsigned mode = 0666u & ~umaskFromProc();
    return mode;
}

// Why a given name cannot be written, without the path; empty when it can.
static QString givenNameProblem(const QString &path)
{
    const QByteArray name = nativeName(path);
    struct stat st;
    // lstat looks at the name itself, so a link is seen as a link and not as its target.
    if (::lstat(name.constData(), &st) != 0) {
        if (errno != ENOENT)
            return systemReason(errno);
        // A missing name is acceptable only when its folder exists, because a Given name never
        // gets its folder created.
        const QString parent = QFileInfo(path).absolutePath();
        if (!QFileInfo(parent).isDir())
            return QStringLiteral("папка \"%1\" не существует").arg(shownPath(parent));
        return QString();
    }
    // stat() follows the link. When that fails the link leads nowhere and is refused; otherwise
    // the target's type is what gets checked below.
    if (S_ISLNK(st.st_mode) && ::stat(name.constData(), &st) != 0)
        return QStringLiteral("это ссылка, которая никуда не ведёт");
    if (!S_ISREG(st.st_mode))
        return notRegularText(st.st_mode);
    return QString();
}

QString OutputFileProblem(const QString &path)
{
    const QFileInfo fi(path);
    // isSymLink catches a dangling link, which exists() reports as absent because it follows
    // links.
    if (!fi.exists() && !fi.isSymLink())
        return QString(); // a missing folder is the writer's to report
    const QString why = givenNameProblem(path);
    return why.isEmpty() ? why : writeFailText(path, why);
}

bool MakeUserFolder(const QString &dir, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Made absolute and cleaned so that absolutePath() below names the real parent even for a
    // relative argument.
    const QString abs = QDir::cleanPath(QDir(dir).absolutePath());
    const QFileInfo fi(abs);
    if (fi.exists())
        return fi.isDir() ? true : fail(QStringLiteral("\"%1\" не является папкой").arg(shownPath(dir)));
    const QString parent = fi.absolutePath();
    const QFileInfo up(parent);
    if (!up.isDir())
        return fail(QStringLiteral("не удалось создать папку \"%1\": %2")
                        .arg(shownPath(dir), up.exists() ? QStringLiteral("\"%1\" не является папкой").arg(shownPath(parent))
                                                         : QStringLiteral("папка \"%1\" не существует").arg(shownPath(parent))));
    // mkdir rather than mkpath keeps creation to one level. EEXIST from a folder made in the
    // meantime is accepted, and the final check refuses it if it is not a folder.
    if (::mkdir(nativeName(abs).constData(), 0777) != 0 && errno != EEXIST)
        return fail(QStringLiteral("не удалось создать папку \"%1\": %2").arg(shownPath(dir), systemReason(errno)));
    return QFileInfo(abs).isDir() ? true : fail(QStringLiteral("\"%1\" не является папкой").arg(shownPath(dir)));
}

bool MakeProgramFolder(const QString &dir, QString *error)
{
    const QString abs = QDir::cleanPath(QDir(dir).absolutePath());
    if (QFileInfo(abs).isDir() || QDir().mkpath(abs))
        return true;
    if (error) {
        // Name the part of the path that stands in the way.
        QString part = abs;
        // Walks up until it reaches a part whose parent is a folder, stopping at the root where
        // absolutePath no longer changes; that part is the first one that is missing or not a
        // folder.
        while (!QFileInfo(QFileInfo(part).absolutePath()).isDir() && part != QFileInfo(part).absolutePath())
            part = QFileInfo(part).absolutePath();
        const QFileInfo blocker(part);
        *error = blocker.exists() && !blocker.isDir()
                     ? QStringLiteral("Невозможно создать папку \"%1\": \"%2\" не является папкой")
                           .arg(shownPath(abs), shownPath(part))
                     : QStringLiteral("Невозможно создать папку \"%1\"").arg(shownPath(abs));
    }
    return false;
}

SafeFile::SafeFile(const QString &path, FileName how)
    : m_path(QDir::cleanPath(QDir(path).absolutePath())), m_shown(path), m_how(how)
{
}

SafeFile::~SafeFile()
{
    // An object that is never committed removes its temporary file here; after a commit m_temp is
    // empty, so the written file stays.
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_temp.isEmpty())
        ::unlink(nativeName(m_temp).constData());
}

bool SafeFile::fail(const QString &why)
{
    m_reason = why;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.isEmpty())
        ::unlink(nativeName(m_temp).constData());
    // Clearing m_temp keeps the destructor from unlinking the same name a second time.
    m_temp.clear();
    return false;
}

bool SafeFile::open()
{
    if (m_how == FileName::Given) {
        // Checked on the name as given, before any link is followed, so a folder or a dangling
        // link is refused before a byte is written.
        if (const QString p = givenNameProblem(m_shown); !p.isEmpty())
            return fail(p);
        // The user's link to a regular file: the file it points to is written.
        const QFileInfo fi(m_path);
        if (fi.isSymLink())
            m_path = fi.canonicalFilePath();
    } else if (QString why; !MakeProgramFolder(QFileInfo(m_path).absolutePath(), &why)) {
        // Kept apart because error() returns this sentence whole instead of wrapping it in the
        // file message.
        m_folderError = why;
        return fail(why);
    } else if (m_how == FileName::Own) {
        struct stat st;
        // Own accepts a regular file or a link, since placeOver renames over the link itself; a
        // folder, pipe or device is refused.
        if (::lstat(nativeName(m_path).constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return fail(notRegularText(st.st_mode));
    }
    const QString dir = QFileInfo(m_path).absolutePath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The temporary file sits in the target's folder so the final rename stays on one file
        // system; the name uses 40 random bits printed in base 36 and zero-padded to 10
        // characters.
        const QString temp = dir + QStringLiteral("/.kelvostat-%1.tmp")
                                       .arg(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFull, 10, 36,
                                            QLatin1Char('0'));
        // O_EXCL with O_NOFOLLOW refuses any existing name, a link included, so a collision just
        // draws another name, for up to 100 tries. The mode is set later by fchmod.
        m_fd = ::open(nativeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_temp = temp;
            return true;
        }
        if (errno != EEXIST)
            return fail(systemReason(errno));
    }
    return fail(QStringLiteral("не удалось создать временный файл"));
}

bool SafeFile::write(const QByteArray &bytes)
{
    if (m_fd < 0)
        return m_reason.isEmpty() ? fail(QStringLiteral("файл не открыт")) : false;
    if (!writeAll(m_fd, bytes.constData(), bytes.size()))
        return fail(systemReason(errno));
    return true;
}

bool SafeFile::commit()
{
    if (m_temp.isEmpty())
        return m_reason.isEmpty() ? fail(QStringLiteral("файл не открыт")) : false;
    if (m_fd >= 0 && ::close(m_fd) != 0) {
        m_fd = -1;
        return fail(systemReason(errno));
    }
    // Reopened by name: a library may have written the temporary file anew.
    m_fd = ::open(nativeName(m_temp).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return fail(systemReason(errno));
    // Whatever now stands at the temporary name must be a regular file before it is moved onto the
    // target.
    if (!S_ISREG(st.st_mode))
        return fail(QStringLiteral("временный файл подменён"));
    // fchmod gives the file the umask-based mode whatever its creator used, and fsync puts the
    // data on disk before any name points at it.
    if (::fchmod(m_fd, mode_t(FileCreateMode())) != 0 || ::fsync(m_fd) != 0)
        return fail(systemReason(errno));
    ::close(m_fd);
    m_fd = -1;
    if (!(m_how == FileName::New ? placeNew() : placeOver()))
        return false;
    // Cleared after the move so the destructor does not try to unlink the temporary name.
    m_temp.clear();
    syncFolder(QFileInfo(m_path).absolutePath());
    return true;
}

bool SafeFile::placeOver()
{
    // Checked again: the name may have changed while the file was written.
    // rename() replaces a link itself (Own); a Given link was resolved in open().
    const QByteArray name = nativeName(m_path);
    struct stat st;
    // A missing name is fine because rename creates it; only a name that has become a folder,
    // device or other non-regular entry is refused.
    if (::lstat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode)
        && !(m_how == FileName::Own && S_ISLNK(st.st_mode)))
        return fail(notRegularText(st.st_mode));
    if (::rename(nativeName(m_temp).constData(), name.constData()) != 0)
        return fail(systemReason(errno));
    return true;
}

bool SafeFile::placeNew()
{
    const QFileInfo fi(m_path);
    const QString dir = fi.absolutePath();
    const QString file = fi.fileName();
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // The extension starts at the last dot, and a leading dot belongs to the name. For example,
    // report.xlsx tries report.xlsx, then report-2.xlsx and so on up to report-9999.xlsx.
    const QString base = dot > 0 ? file.left(dot) : file;
    const QString ext = dot > 0 ? file.mid(dot) : QString();
    const QByteArray temp = nativeName(m_temp);
    for (int n = 1; n < 10000; ++n) {
        const QString path = dir + QLatin1Char('/') + base + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + ext;
        const QByteArray name = nativeName(path);
        // link() fails on any name that is taken, a link there included, and
        // never follows it.
        int e = ::link(temp.constData(), name.constData()) == 0 ? 0 : errno;
        // The exclusive create claims the name so that no other writer can take it; rename then
        // replaces that empty file with the data.
        if (e == EPERM || e == ENOTSUP || e == EOPNOTSUPP || e == EXDEV || e == EMLINK) {
            // A file system without hard links: reserve the name, then move onto it.
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            e = fd < 0 ? errno : 0;
            if (fd >= 0) {
                ::close(fd);
                if (::rename(temp.constData(), name.constData()) != 0) {
                    e = errno;
                    ::unlink(name.constData());
                    return fail(QStringLiteral("%1 (%2)").arg(systemReason(e), shownPath(path)));
                }
                m_path = path;
                return true;
            }
        }
        if (e == 0) {
            ::unlink(temp.constData());
            m_path = path;
            return true;
        }
        // EEXIST, from link() or from the exclusive create, moves on to the next number; any other
        // error stops the search.
        if (e != EEXIST)
            return fail(QStringLiteral("%1 (%2)").arg(systemReason(e), shownPath(path)));
    }
    return fail(QStringLiteral("все имена %1-N%2 заняты").arg(base, ext));
}

QString SafeFile::error() const
{
    if (m_reason.isEmpty())
        return QString();
    // A folder error is already a full sentence that names the folder, so it is returned without
    // the file prefix.
    return m_folderError.isEmpty() ? writeFailText(m_shown, m_reason) : m_folderError;
}

bool WriteGivenFile(const QString &path, const QByteArray &bytes, QString *error)
{
    SafeFile f(path, FileName::Given);
    // Each step returns false through fail(), so the chain stops at the first failed step and
    // error() reports that step's reason.
    if (f.open() && f.write(bytes) && f.commit())
        return true;
    if (error)
        *error = f.error();
    return false;
}

QString WriteNewFile(const QString &path, const QByteArray &bytes, QString *error)
{
    SafeFile f(path, FileName::New);
    if (f.open() && f.write(bytes) && f.commit())
        return f.path();
    if (error)
        *error = f.error();
    return QString();
}

int OpenAppendFile(const QString &path, FileName how, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return -1;
    };
    if (how == FileName::Given) {
        if (const QString p = givenNameProblem(path); !p.isEmpty())
            return fail(p);
    }
    // O_NONBLOCK keeps a pipe with no reader from holding the open, and O_NOCTTY keeps a terminal
    // from becoming the controlling one. The non-blocking flag is removed once the file is known
    // to be regular.
    int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (how == FileName::New)
        flags |= O_NOFOLLOW;
    const int fd = ::open(nativeName(path).constData(), flags, 0666);
    if (fd < 0)
        return fail(errno == ELOOP ? QStringLiteral("на месте файла ссылка") : systemReason(errno));
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const QString why = notRegularText(st.st_mode);
        ::close(fd);
        return fail(why);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool LoadFile(const QString &path, qint64 maxBytes, QByteArray &out, QString *error, bool *missing)
{
    out.clear();
    if (missing)
        *missing = false;
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        out.clear();
        return false;
    };
    // Non-blocking: a pipe or a device must not hold the open.
    const int fd = ::open(nativeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (missing)
            *missing = errno == ENOENT || errno == ENOTDIR;
        return fail(errno == ENOENT ? QStringLiteral("файл не найден") : systemReason(errno));
    }
    struct stat st;
    QString why;
    if (::fstat(fd, &st) != 0)
        why = systemReason(errno);
    else if (!S_ISREG(st.st_mode))
        why = notRegularText(st.st_mode);
    else if (st.st_size > maxBytes)
        why = QStringLiteral("файл слишком велик (%1 байт, допускается не более %2)").arg(st.st_size).arg(maxBytes);
    if (why.isEmpty()) {
        // One byte more than the limit shows a file that grew meanwhile.
        out.resize(qsizetype(std::min<qint64>(st.st_size, maxBytes) + 1));
        qsizetype got = 0;
        while (got < out.size()) {
            const ssize_t r = ::read(fd, out.data() + got, size_t(out.size() - got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0) {
                why = systemReason(errno);
                break;
            }
            // Zero means end of file. A file that shrank ends the loop early, and out is cut to
            // the bytes actually read.
            if (r == 0)
                break;
            got += r;
        }
        if (why.isEmpty() && got > maxBytes)
            why = QStringLiteral("файл слишком велик (допускается не более %1 байт)").arg(maxBytes);
        out.resize(got);
    }
    ::close(fd);
    return why.isEmpty() ? true : fail(why);
}

} // namespace kelvo
