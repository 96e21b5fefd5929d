#pragma once
// The data sheet of the daily and monthly workbook reports
// (ExportDayDataToExcel, ExportMonthDataToExcel): the header of the hourly
// report with the period, then one row per day or month (row 14 + i, at most
// 31) from job.DateB, each from the matching entry of the ring.
#include "reports/ReportTypes.h"
#include "reports/SheetData.h"

#include <functional>

namespace kelvo {

// job: Stat with its list filled for the kind (DayDates) and a decoded
// passport, SystemNo, DateB, DateE. `step` runs once per matching entry.
SheetData DaySheet(ReportJob &job, bool isMonth, const std::function<void()> &step = {});

} // namespace kelvo
