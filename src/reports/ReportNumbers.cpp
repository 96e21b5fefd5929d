/*
 * Turns report values into text: zero threshold, "%.Nf" formats in the user's locale, half-even
 * rounding and short dates.
 */
#include "reports/ReportNumbers.h"

#include "base/DateTexts.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace kelvo {

bool CountsAsZero(double value)
{
    // The limit is a float widened to double, not the exact decimal 0.000999.
    return std::fabs(value) <= CountsAsZeroLimit;
}

QString FormatReport(const QString &fmt, double value)
{
    static const QRegularExpression re(QStringLiteral("^%\\.(\\d)f$"));
    const QRegularExpressionMatch m = re.match(fmt);
    // Only a single-digit "%.Nf" is read: "%.2f" gives 2 decimals, while "%.10f" or "%g" fall back
    // to 4.
    const int decimals = m.hasMatch() ? m.captured(1).toInt() : 4;
    if (!std::isfinite(value))
        return QStringLiteral("-----");
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc.toString(value, 'f', decimals);
}

QString ValueText(const QString &fmt, double value)
{
    return CountsAsZero(value) ? QStringLiteral("0") : FormatReport(fmt, value);
}

double RoundHalfEven(double x, int digits)
{
    // Odd settings are kept within what a double can show.
    const int e = std::clamp(digits - 1, 0, 15);
    const long double scale = std::pow(10.0L, e);
    const long double v = static_cast<long double>(x) * scale;
    long double r = std::nearbyint(v); // the default rounding mode: to nearest, ties to even
    return double(r / scale);
}

QString ShortDateText(const QDate &d, const QString &dateLocale)
{
    return DateTexts(dateLocale).shortDate(d);
}

} // namespace kelvo
