#pragma once
// Report folders and file names shared by every exporter that saves a file.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <cstdint>

namespace kelvo {

// The monthly HTML report has a name of its own ("-m-", as the monthly
// workbook), so that it never replaces the daily report of the same dates.
enum class ReportFileKind { HourExcel, HourHtml, DayExcel, DayHtml, MonthExcel, MonthHtml };

// The folder of a report made today: the reports folder, device number in
// decimal, today's date as "YYYY-MM-DD"; ends with "/".
QString ReportFolder(const QString &reportsBase, uint32_t devNumber, const QDate &today);
// File name by system number (1-based) and the report dates (the end date
// counts for the daily and monthly kinds only).
QString ReportFileName(ReportFileKind kind, int systemNo, const QDate &begin, const QDate &end);

// Writes bytes to path (SafeFile, FileName::Own: the folder with its parents;
// an earlier report of that name is replaced, a link there is replaced and
// never followed, anything else refused). *written gets the path written.
// False with a Russian reason.
bool SaveReportFile(const QString &path, const QByteArray &bytes, QString *error, QString *written = nullptr);

} // namespace kelvo
