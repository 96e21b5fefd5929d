#pragma once
// The workbook reports: a template filled with a data sheet, then shown,
// printed or saved as the window's destination says (ExportHourDataToExcel,
// ExportDayDataToExcel, ExportMonthDataToExcel).
#include "reports/ReportTypes.h"
#include "reports/SheetData.h"
#include "reports/WorkbookTemplates.h"

#include <functional>

namespace kelvo {

bool ExportHourDataToExcel(ReportJob &job);
// Daily and monthly records from job.DateB to job.DateE (both use the daily templates).
bool ExportDayDataToExcel(ReportJob &job);
bool ExportMonthDataToExcel(ReportJob &job);

// The run every template-based workbook report follows. `fill` builds the
// data sheet, calling `step` for progress. True when done or when the
// template is missing (logged); false after a logged error.
struct WorkbookRun
{
    WorkbookKind kind = WorkbookKind::Hour;
    int progressMax = 24;
    bool progressBeforeLookup = false; // the daily report shows the bar first
    QString fileName;                  // in the report folder
    std::function<SheetData(ReportJob &, const std::function<void()> &step)> fill;
};
bool RunWorkbookReport(ReportJob &job, const WorkbookRun &run);

// Prints a saved workbook with LibreOffice ("soffice --headless -p FILE",
// found on the PATH). False with a Russian reason.
bool PrintWorkbook(const QString &path, QString *error);

} // namespace kelvo
