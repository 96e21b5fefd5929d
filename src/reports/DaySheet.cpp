/*
 * Fills the data sheet of the daily or monthly report. After the header and period texts, it
 * writes up to 31 rows starting at job.DateB, stepping one day or one month per row. For each row
 * it scans the ring's date list for matching entries, decodes each entry whose checksum holds and
 * writes its value columns. Each such entry adds to job.RecordCount, and the earliest and latest
 * reported dates are filled in at the end.
 */
#include "reports/DaySheet.h"

#include "base/BcdDate.h"
#include "archive/StatChild.h"
#include "reports/ReportNumbers.h"
#include "reports/SheetHeader.h"
#include "reports/SheetValues.h"

#include <QLocale>

namespace kelvo {

namespace {

// Ring entries the reports scan (daily, monthly); the list's filled part is shorter.
constexpr int DayEntries = 768;
constexpr int MonthEntries = 286;

} // namespace

SheetData DaySheet(ReportJob &job, bool isMonth, const std::function<void()> &step)
{
    const StatChild &stat = *job.Stat;
    const int s = job.SystemNo;
    SheetData d;
    FillSheetHeader(d, stat, s, job.ReportHeader, job.Options);
    d.setText(sheet::PeriodFrom, ShortDateText(job.DateB, job.Options.DateLocale));
    d.setText(sheet::PeriodTo, ShortDateText(job.DateE, job.Options.DateLocale));
    d.setText(sheet::AverageLabel, isMonth ? QStringLiteral("Среднемесчные") : QStringLiteral("Среднесуточные"));

    // Entry k of DayDates belongs to record first + k.
    const int first = stat.ListRange().first;
    // With HideFirst, entry 0 is never reported.
    const int from = stat.Options.HideFirst ? 1 : 0;
    // Capping at the list's size keeps the scan inside DayDates when the list is shorter than the
    // ring.
    const int entries = std::min<int>(isMonth ? MonthEntries : DayEntries, int(stat.DayDates().size()));
    const float threshold = ZeroThreshold(stat, s);
    const bool outdoor = stat.DevInfo().TaSystemNo != 0;
    const DashTexts dash = DayDashTexts();
    QDate earliest, latest;

    QDate cursor = job.DateB;
    for (int i = 1; i <= 31 && cursor.isValid(); ++i) {
        const int row = sheet::RecordRow + i;
        if (isMonth) {
            // The month label prints as month and full year, e.g. "03.2019". Period hours are 24 ×
            // days in the month, e.g. 672 for February 2019.
            const QString label = QString::asprintf("%.2d.%.2d", cursor.month(), cursor.year());
            d.setText(row, sheet::LabelCol, label);
            d.setNumber(row, sheet::PeriodHoursCol, 24.0 * DaysInMonth(cursor.month(), cursor.year() % 100));
            d.setInteger(row, sheet::MonthNoCol, i);
        } else {
            d.setText(row, sheet::LabelCol, QString::asprintf("%.2d.%.2d", cursor.day(), cursor.month()));
            d.setNumber(row, sheet::PeriodHoursCol, 24);
            d.setText(row, sheet::DailyMonthCol, QString::asprintf("%.2d", cursor.month()));
            d.setText(row, sheet::DailyDayCol, QString::asprintf("%.2d", cursor.day()));
        }
        // More than one entry can match a row (a whole month, or repeated dates), and each one
        // writes into the same row.
        for (int k = from; k < entries; ++k) {
            const QDate date = stat.DayDates()[size_t(k)];
            if (!date.isValid())
                continue;
            const bool match = isMonth ? date.year() == cursor.year() && date.month() == cursor.month()
                                       : date == cursor;
            if (!match)
                continue;
            if (step)
                step();
            const uint32_t idx = uint32_t(first + k);
            // An entry past the records or with a failing checksum is skipped uncounted, although
            // `step` already ran for it.
            if (idx >= stat.Records().size() || !stat.ValidCS(stat.Records()[idx].Ofs))
                continue;
            ++job.RecordCount;
            if (!earliest.isValid() || date < earliest)
                earliest = date;
            if (!latest.isValid() || date > latest)
                latest = date;
            d.setText(row, sheet::ReportedCol,
                      isMonth ? d.at(row, sheet::LabelCol).text : QString::asprintf("%.2d.%.2d", date.day(), date.month()));
            if (!isMonth)
                d.setNumber(row, sheet::PeriodHoursCol, 24);
            const TRecData r = stat.DecodeRecord(isMonth ? RecMonth : RecDay, idx, s);
            FillValueColumns(d, row, r, dash, threshold, outdoor, stat.Options.Shkap);
            if (!isMonth && !r.HasPrevious) {
                d.setText(row, sheet::WorkHoursCol, dash.energy);
            } else if (!isMonth) {
                // Work hours are 24 minus the four dT times: with 2 and 1 among them the result is
                // 21. A result that counts as zero is written as 0.
                const double work = 24 - r.dTnar - r.dTmin - r.dTmax - r.dTdt;
                d.setNumber(row, sheet::WorkHoursCol, CountsAsZero(work, threshold) ? 0.0 : work);
            }
        }
        cursor = isMonth ? cursor.addMonths(1) : cursor.addDays(1);
        // Daily rows stop before DateE: from 01.03 to 03.03 the rows are 01.03 and 02.03. Monthly
        // rows run while the cursor is not past DateE: from 15.01 to 15.03 they cover January to
        // March.
        if (isMonth ? cursor > job.DateE : !(cursor < job.DateE))
            break;
    }
    // With no reported record both stay empty (not the dates of day 66665 and the epoch).
    if (earliest.isValid()) {
        // "From" is the day before the earliest reported date, and "to" is the latest reported
        // date but never later than DateE.
        d.setText(sheet::RecordsFrom, ShortDateText(earliest.addDays(-1), job.Options.DateLocale));
        d.setText(sheet::RecordsTo, ShortDateText(std::min(latest, job.DateE), job.Options.DateLocale));
    }
    return d;
}

} // namespace kelvo
