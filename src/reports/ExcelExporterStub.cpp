// No workbook writer is built in yet: the Excel button logs that Excel was
// not found. The spreadsheet exporters replace this file.
#include "reports/ReportExporter.h"

namespace kelvo {

ReportExporter *ExcelReportExporter()
{
    return nullptr;
}

} // namespace kelvo
