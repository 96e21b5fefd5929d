/*
 * Builds the text of a coefficient file for channel 1 or 2 of a timer image. The text holds a
 * model tag, the device number, the nominal flow, two header coefficients, a blank line and two
 * rows of eight coefficients, each scaled by the nominal flow. Floats are read big-endian and
 * print with nine decimals in the user's locale. Lines are joined as UTF-8 with CR LF.
 */
#include "archive/family386/Family386.h"

#include "base/ByteOrder.h"

#include <QLocale>
#include <QStringList>

namespace kelvo {

namespace {

float singleAt(const QByteArray &rtc, int at)
{
    // A read that would run past the image gives 0, so a short image yields rows of zeros instead
    // of failing.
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

} // namespace

QByteArray f386::coefFileText(const QByteArray &rtc, uint32_t devNumber, int channel)
{
    // Only channel 2 selects offsets 312 and 1576; any other channel value falls back to the
    // channel-1 offsets.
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

} // namespace kelvo
