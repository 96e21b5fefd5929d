#include "reading/DumpSave.h"

#include "archive/DevInfo.h"
#include "archive/Families.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace kelvo {

static QString serialChars(const QByteArray &rtc)
{
    return QString::fromLatin1(rtc.left(DevNumberChars102));
}

uint32_t DumpSerial(uint16_t devType, const QByteArray &rtc)
{
    uint32_t serial = 0;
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

} // namespace kelvo
