#pragma once
// The exporters a launch hands a report to. Each returns false only when the
// report failed in a way the launch must still report ("Невозможно передать
// данные в Excel", "Невозможно создать отчет HTML"); other failures are
// logged by the exporter itself.
#include "reports/ReportTypes.h"

namespace kelvo {

class ReportExporter
{
public:
    virtual ~ReportExporter() = default;
    // Hourly records of one day: job.Hours / job.RecIndex, job.DateB.
    virtual bool ExportHourData(ReportJob &job) = 0;
    // Daily records from job.DateB to job.DateE.
    virtual bool ExportDayData(ReportJob &job) = 0;
    // Monthly records from job.DateB to job.DateE.
    virtual bool ExportMonthData(ReportJob &job) = 0;
};

// The HTML protocol report (ExportHourDataToHTML, ExportDayDataToHTML).
ReportExporter &HtmlReportExporter();
// The workbook exporter, or null while the build has none (the Excel button
// then logs that Excel was not found).
ReportExporter *ExcelReportExporter();

} // namespace kelvo
