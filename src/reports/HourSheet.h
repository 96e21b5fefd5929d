#pragma once
// The data sheet of the hourly workbook report (ExportHourDataToExcel): the
// header, the meter readings and one row per hour (row 14 + h) of the day of
// the selected list entry.
#include "reports/ReportTypes.h"
#include "reports/SheetData.h"

#include <functional>

namespace kelvo {

// job: Stat with a decoded passport, SystemNo, Hours/RecIndex of the launch,
// EntryText (the list entry, "DD.MM.YY"). `step` runs once per hour (progress).
SheetData HourSheet(ReportJob &job, const std::function<void()> &step = {});

} // namespace kelvo
