/*
 * Applies the period pickers' rules: it corrects the end date and selects list rows whose day keys
 * fall within the period.
 */
#include "reports/ReportPeriod.h"

#include "base/BcdDate.h"
#include "archive/RecordIndex.h"
#include "archive/StatChild.h"

namespace kelvo {

QDate CorrectedEndDate(int recType, const QDate &begin, const QDate &end)
{
    QDate e = end;
    if (e < begin)
        e = begin;
    // Monthly periods have no 31-day limit.
    if (recType != RecMonth && begin.daysTo(e) > 31)
        e = begin.addDays(31);
    return e;
}

QList<int> PeriodRows(const StatChild &stat, int recType, const QDate &begin, const QDate &end)
{
    QList<int> rows;
    const int n = int(stat.ListEntries().size());
    const uint32_t b = DateToBcdKey(begin), e = DateToBcdKey(end);
    if (recType == RecHour) {
        // Scanning from the end returns the last row of the begin day.
        for (int r = n - 1; r >= 0; --r) {
            if (stat.RowKey(r) == b) {
                rows << r;
                break;
            }
        }
        return rows;
    }
    for (int r = 0; r < n; ++r) {
        const uint32_t k = stat.RowKey(r);
        // BCD keys of year, month and day compare in date order, so plain integer bounds select
        // the period inclusively.
        if (k >= b && k <= e)
            rows << r;
    }
    return rows;
}

} // namespace kelvo
