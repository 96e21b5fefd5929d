#include "views/ui/ServiceDumps.h"

#include "base/ProgramFolders.h"
#include "base/ByteOrder.h"
#include "base/SafeFile.h"

#include <QFileInfo>
#include <QLocale>

namespace kelvo::ui {

namespace {

float singleAt(const QByteArray &rtc, int at)
{
    if (at < 0 || at + 4 > rtc.size())
        return 0.0f;
    return ReadBeFloat(reinterpret_cast<const uint8_t *>(rtc.constData()) + at);
}

// "%.9f" with the user's decimal separator, as every number text of the program.
QString fixed9(double v)
{
    QString s = QString::number(v, 'f', 9);
    const QString dp = QLocale().decimalPoint();
    if (dp != QLatin1String("."))
        s.replace(QLatin1Char('.'), dp);
    return s;
}

bool saveWhole(const QString &path, const QByteArray &data)
{
    return WriteGivenFile(path, data, nullptr);
}

} // namespace

QString rtcDumpPath()
{
    return ServiceDumpPath(QStringLiteral(".rtc"));
}

QStringList coefFileNames(const QString &chosen)
{
    // Only a dot in the file name part starts an extension.
    const int slash = chosen.lastIndexOf(QLatin1Char('/'));
    const int dot = chosen.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > slash ? chosen.left(dot) : chosen;
    return {base + QStringLiteral("_1.txt"), base + QStringLiteral("_2.txt")};
}

QByteArray coefFileText(const QByteArray &rtc, uint32_t devNumber, int channel)
{
    const bool second = channel == 2;
    const double n = singleAt(rtc, second ? 312 : 308);      // nominal flow
    const int block = second ? 1576 : 1504;                   // coefficient block
    QStringList lines;
    lines << QStringLiteral("FLK-386") << QString::number(devNumber) << fixed9(n)
          << fixed9(singleAt(rtc, block)) << fixed9(singleAt(rtc, block + 4)) << QString();
    for (int row = 0; row < 2; ++row) {
        QString line;
        for (int i = 0; i < 8; ++i)
            line += fixed9(double(singleAt(rtc, block + 8 + 32 * row + 4 * i)) * n) + QLatin1Char(' ');
        lines << line;
    }
    QByteArray out;
    for (const QString &l : lines)
        out += l.toUtf8() + "\r\n";
    return out;
}

bool writeCoefFiles(const QString &chosen, const QByteArray &rtc, uint32_t devNumber,
                    QString *failedPath)
{
    const QStringList names = coefFileNames(chosen);
    for (int ch = 1; ch <= 2; ++ch) {
        if (!saveWhole(names[ch - 1], coefFileText(rtc, devNumber, ch))) {
            if (failedPath)
                *failedPath = names[ch - 1];
            return false;
        }
    }
    return true;
}

QString createFileErrorText(const QString &name)
{
    return QStringLiteral("Ошибка создания файла ") + name;
}

} // namespace kelvo::ui
