#pragma once
// The HTML protocol report: header file, XML protocol block, footer file.
#include "reports/ReportTypes.h"

#include <QByteArray>
#include <QStringList>

namespace kelvo {

// Hourly records of job.DateB (taken from the host's begin date when there is
// a host). True when done or when a missing header/footer file was logged.
bool ExportHourDataToHTML(ReportJob &job);
// Daily (IsMonth false) or monthly records from job.DateB to job.DateE.
bool ExportDayDataToHTML(ReportJob &job, bool IsMonth);

// The file: UTF-8 with a byte-order mark, CR LF line ends; header lines, the
// block, an empty line, footer lines, an empty line.
QByteArray HtmlReportBytes(const QStringList &header, const QStringList &block, const QStringList &footer);
// Lines of a text file read as UTF-8 (a byte-order mark is dropped).
QStringList TextLines(const QByteArray &bytes);

} // namespace kelvo
