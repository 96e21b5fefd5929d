/*
 * Builds the data sheet of the hourly report from the job's decoded archive. A first pass over
 * hours 1..24 finds the first and last reported hour and their count. A second pass writes one row
 * per hour. An hour counts as reported only when its Hours flag is set, its record index lies
 * inside Records and that record's checksum holds. Both passes use the same test, so the header
 * figures and the rows agree. The entry text "DD.MM.YY" gives the BCD date that is compared with
 * the meter clock. The function also sets job.RecordCount.
 */
#include "reports/HourSheet.h"

#include "archive/StatChild.h"
#include "reports/SheetHeader.h"
#include "reports/SheetValues.h"

namespace kelvo {

namespace {

// BCD byte of two decimal characters of the entry text ("15.06.19").
uint8_t bcdAt(const QString &text, int at)
{
    // A position past the end or a non-digit gives 0. For "15.06.19" at 0 this is 1 and 5, so (1
    // << 4) | 5 = 0x15.
    const auto digit = [&](int i) {
        const QChar c = i < text.size() ? text[i] : QChar();
        return c.isDigit() ? uint8_t(c.digitValue()) : uint8_t(0);
    };
    return uint8_t((digit(at) << 4) | digit(at + 1));
}

} // namespace

SheetData HourSheet(ReportJob &job, const std::function<void()> &step)
{
    const StatChild &stat = *job.Stat;
    const int s = job.SystemNo;
    SheetData d;
    FillSheetHeader(d, stat, s, job.ReportHeader, job.Options);
    d.setText(sheet::PeriodFrom, job.EntryText);

    const auto reported = [&](int h) {
        const uint32_t idx = job.RecIndex[size_t(h)];
        return job.Hours[size_t(h)] && idx < stat.Records().size() && stat.ValidCS(stat.Records()[idx].Ofs);
    };
    int first = 0, last = 0, count = 0;
    for (int h = 1; h <= 24; ++h) {
        if (!reported(h))
            continue;
        if (first == 0)
            first = h;
        last = h;
        ++count;
    }
    // With no reported hour, first stays 0 and gives "24:00", and last stays 0 and gives "00:00".
    // Otherwise the first hour prints the start of its interval, so hour 1 gives "00:00", and the
    // last prints its end, so hour 24 gives "24:00".
    d.setText(sheet::FirstHour, first == 0 ? QStringLiteral("24:00") : QString::asprintf("%.2d:00", first - 1));
    d.setText(sheet::LastHour, QString::asprintf("%.2d:00", last));
    // For example, hours 3..5 reported gives a count of 3 and 21 missing hours.
    d.setInteger(sheet::MissingHours, 24 - count);
    job.RecordCount = count;

    const uint32_t clock = MeterClockKey(stat.RTCBuff(), stat.DevType());
    const uint8_t day = bcdAt(job.EntryText, 0), month = bcdAt(job.EntryText, 3), year = bcdAt(job.EntryText, 6);
    const float threshold = ZeroThreshold(stat, s);
    const bool outdoor = stat.DevInfo().TaSystemNo != 0;
    const DashTexts dash = HourDashTexts();
    for (int h = 1; h <= 24; ++h) {
        if (step)
            step();
        const int row = sheet::RecordRow + h;
        // Marks each hour whose start the meter clock has passed. For reported hours the same cell
        // is overwritten just below with dTall or the dash text.
        if (clock > HourStartKey(day, month, year, h))
            d.setInteger(row, sheet::HoursCol, 1);
        if (!reported(h))
            continue;
        const TRecData r = stat.DecodeRecord(RecHour, job.RecIndex[size_t(h)], s);
        d.setInteger(row, sheet::ReportedCol, 1);
        // HasPrevious false marks a record with no interval values, so the dash text stands in
        // place of the hours.
        if (r.HasPrevious)
            d.setNumber(row, sheet::HoursCol, r.dTall);
        else
            d.setText(row, sheet::HoursCol, dash.energy);
        FillValueColumns(d, row, r, dash, threshold, outdoor, stat.Options.Shkap);
        d.setText(row, sheet::FlagsCol, r.Err);
        d.setText(row, sheet::HourlyDayCol, job.EntryText.left(2));
        d.setText(row, sheet::HourlyHourCol, QString::asprintf("%.2d", h));
    }
    return d;
}

} // namespace kelvo
