#pragma once
// Number texts of the reports: the report formats ("%.Nf") with the decimal
// separator of the user's regional settings, the zero threshold, the
// round-half-even of the totals, and the short date of the reports.
#include <QString>

class QDate;

namespace kelvo {

// Magnitude at most 0.000999 (a single-precision constant): written as "0".
constexpr double CountsAsZeroLimit = double(0.000999f);
bool CountsAsZero(double value);
// value with a report format ("%.4f"); no group separators.
QString FormatReport(const QString &fmt, double value);
// "0" when the value counts as zero, else FormatReport.
QString ValueText(const QString &fmt, double value);
// An interval value the record does not have (no predecessor in its ring).
inline const QString NoValueText = QStringLiteral("---");
// x rounded to digits - 1 decimals, halves to the even neighbour.
double RoundHalfEven(double x, int digits);
// The short date as DateTexts(dateLocale) writes it (dd.MM.yyyy by default).
QString ShortDateText(const QDate &d, const QString &dateLocale);

} // namespace kelvo
