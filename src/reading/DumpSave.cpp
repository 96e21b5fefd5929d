#include "reading/DumpSave.h"

#include "archive/Families.h"
#include "reading/ReadPlan.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kelvo {

static QString serialChars(const QByteArray &rtc)
{
    return QString::fromLatin1(rtc.left(7));
}

uint32_t DumpSerial(uint16_t devType, const QByteArray &rtc)
{
    if (devType == 386)
        return BigEndian32(rtc, 338);
    if (devType == 382)
        return BigEndian32(rtc, 124);
    bool ok = false;
    const uint32_t v = serialChars(rtc).trimmed().toUInt(&ok, 10);
    return ok ? v : 0;
}

QString SafeNamePart(const QString &text)
{
    QString s = text;
    for (QChar &c : s) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    while (s.contains(QLatin1String("..")))
        s.replace(QLatin1String(".."), QLatin1String("__"));
    return s;
}

QString DumpBaseName(uint16_t devType, const QByteArray &rtc, const QDateTime &now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    const QString stamp = QString::asprintf("-%.4d-%.2d-%.2d@%.2d-%.2d", d.year(), d.month(),
                                            d.day(), t.hour(), t.minute());
    if (devType == 102)
        return SafeNamePart(serialChars(rtc)) + stamp;
    return QString::asprintf("%.8u", DumpSerial(devType, rtc)) + stamp;
}

QString DumpExtension(uint16_t devType, const QByteArray &rtc)
{
    const uint8_t mod = rtc.size() > ModCodeOffset ? uint8_t(rtc[ModCodeOffset]) : 0;
    return GetFileExtension(devType, mod);
}

QString DumpFolder(const QString &dataFolder, bool saveToFolder, uint32_t serial)
{
    QString f = QDir::cleanPath(dataFolder);
    if (saveToFolder)
        f += QLatin1Char('/') + QString::asprintf("%.8u", serial);
    return f;
}

bool WriteDump(const QString &path, const QByteArray &stat, const QByteArray &rtc, QString *error)
{
    const QFileInfo fi(path);
    if (!QDir().mkpath(fi.absolutePath())) {
        if (error)
            *error = QStringLiteral("не удалось создать папку %1").arg(fi.absolutePath());
        return false;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(stat) != stat.size()
        || f.write(rtc) != rtc.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    return true;
}

namespace {

// Gives the finished temporary file its name, failing when the name is taken
// (a link there counts as taken and is left alone). EEXIST: try another name.
int claimName(const QByteArray &tmp, const QByteArray &name)
{
    if (::link(tmp.constData(), name.constData()) == 0)
        return 0;
    if (errno == EEXIST)
        return EEXIST;
    // A file system without hard links: reserve the name, then move onto it.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    ::close(fd);
    if (::rename(tmp.constData(), name.constData()) != 0) {
        const int e = errno;
        ::unlink(name.constData());
        return e;
    }
    return 0;
}

} // namespace

QString WriteNewDump(const QString &folder, const QString &base, const QString &ext,
                     const QByteArray &stat, const QByteArray &rtc, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QString();
    };
    const QString dir = QDir(folder).absolutePath();
    if (!QDir().mkpath(dir))
        return fail(QStringLiteral("не удалось создать папку %1").arg(QDir::toNativeSeparators(dir)));
    QTemporaryFile tmp(dir + QStringLiteral("/.kelvostat-XXXXXX.tmp"));
    if (!tmp.open() || tmp.write(stat) != stat.size() || tmp.write(rtc) != rtc.size() || !tmp.flush()
        || ::fsync(tmp.handle()) != 0)
        return fail(tmp.errorString());
    const QByteArray tmpName = QFile::encodeName(tmp.fileName());
    for (int n = 1; n < 10000; ++n) {
        const QString name = dir + QLatin1Char('/') + base
                             + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + ext;
        const int e = claimName(tmpName, QFile::encodeName(name));
        if (e == 0)
            return name; // the temporary name goes with tmp
        if (e != EEXIST)
            return fail(QString::fromLocal8Bit(strerror(e)));
    }
    return fail(QStringLiteral("все имена %1-N%2 заняты").arg(base, ext));
}

QStringList FallbackDumpFolders()
{
    QStringList r;
    const QString user = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (!user.isEmpty())
        r << user + QStringLiteral("/Data");
    r << QDir::tempPath();
    return r;
}

DumpSaved SaveDump(const QString &folder, const QString &base, const QString &ext, bool replace,
                   const QByteArray &stat, const QByteArray &rtc)
{
    DumpSaved r;
    if (replace) {
        const QString path = QDir(folder).absoluteFilePath(base + ext);
        if (WriteDump(path, stat, rtc, &r.error)) {
            r.path = path;
            return r;
        }
    } else {
        r.path = WriteNewDump(folder, base, ext, stat, rtc, &r.error);
        if (!r.path.isEmpty())
            return r;
    }
    for (const QString &f : FallbackDumpFolders()) {
        QString ignored;
        r.path = WriteNewDump(f, base, ext, stat, rtc, &ignored);
        if (!r.path.isEmpty()) {
            r.fallback = true;
            return r;
        }
    }
    return r;
}

} // namespace kelvo
