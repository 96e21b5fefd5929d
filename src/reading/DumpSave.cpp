/*
 * Names, places and writes statistics dumps; each file holds the statistics image followed by the
 * clock block. The base name is either the sanitised identifier characters or an eight-digit
 * serial, followed by a minute timestamp, and the extension comes from the device type and the
 * modification byte of the clock block. SaveDump writes to the chosen folder, either at a fixed
 * path or as a new file, and on failure tries the per-user data folder and then the temporary
 * folder.
 */
#include "reading/DumpSave.h"

#include "archive/DevInfo.h"
#include "archive/Families.h"
#include "archive/Family.h"
#include "base/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kelvo {

static QString serialChars(const QByteArray &rtc)
{
    return QString::fromLatin1(rtc.left(DevNumberChars102));
}

uint32_t DumpSerial(uint16_t devType, const QByteArray &rtc)
{
    uint32_t serial = 0;
    // The serial is 0 when ReadDevNumber cannot read it.
    return ReadDevNumber(rtc, devType, serial) ? serial : 0;
}

QString SafeNamePart(const QString &text)
{
    QString s = text;
    for (QChar &c : s) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    // Pairs are replaced from the left until none is left, so "..." becomes "__.".
    while (s.contains(QLatin1String("..")))
        s.replace(QLatin1String(".."), QLatin1String("__"));
    return s;
}

QString DumpBaseName(uint16_t devType, const QByteArray &rtc, const QDateTime &now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    // Fields are zero-padded, giving -YYYY-MM-DD@hh-mm.
    const QString stamp = QString::asprintf("-%.4d-%.2d-%.2d@%.2d-%.2d", d.year(), d.month(),
                                            d.day(), t.hour(), t.minute());
    if (const FamilyDescriptor *f = FamilyOf(devType); f && f->namedByIdChars)
        return SafeNamePart(serialChars(rtc)) + stamp;
    // Serial 1234 gives 00001234 followed by the stamp.
    return QString::asprintf("%.8u", DumpSerial(devType, rtc)) + stamp;
}

QString DumpExtension(uint16_t devType, const QByteArray &rtc)
{
    // A clock block too short to reach ModCodeOffset uses modification 0.
    const uint8_t mod = rtc.size() > ModCodeOffset ? uint8_t(rtc[ModCodeOffset]) : 0;
    return GetFileExtension(devType, mod);
}

QString DumpFolder(const QString &dataFolder, bool saveToFolder, uint32_t serial)
{
    QString f = QDir::cleanPath(dataFolder);
    // With saveToFolder set, the dump goes into a subfolder named by the eight-digit serial.
    if (saveToFolder)
        f += QLatin1Char('/') + QString::asprintf("%.8u", serial);
    return f;
}

bool WriteDump(const QString &path, const QByteArray &stat, const QByteArray &rtc, QString *error)
{
    if (!MakeProgramFolder(QFileInfo(path).absolutePath(), error))
        return false;
    SafeFile f(path, FileName::Given);
    // The open, the two writes and the commit short-circuit, so the first failing step stops the
    // rest and its message is reported.
    if (f.open() && f.write(stat) && f.write(rtc) && f.commit())
        return true;
    if (error)
        *error = f.error();
    return false;
}

QString WriteNewDump(const QString &folder, const QString &base, const QString &ext,
                     const QByteArray &stat, const QByteArray &rtc, QString *error)
{
    SafeFile f(QDir(folder).absoluteFilePath(base + ext), FileName::New);
    // Returns the path SafeFile reports, and an empty string on failure.
    if (f.open() && f.write(stat) && f.write(rtc) && f.commit())
        return f.path();
    if (error)
        *error = f.error();
    return QString();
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
    // Fallback attempts always create new files whatever replace says, and their errors are
    // dropped so r.error keeps the first folder's failure.
    for (const QString &f : FallbackDumpFolders()) {
        QString ignored;
        r.path = WriteNewDump(f, base, ext, stat, rtc, &ignored);
        if (!r.path.isEmpty()) {
            r.fallback = true;
            return r;
        }
    }
    // When every folder fails, path is empty and error holds the first failure.
    return r;
}

} // namespace kelvo
