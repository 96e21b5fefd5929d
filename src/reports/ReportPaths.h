#pragma once
// Report folders and file names shared by every exporter that saves a file.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>

namespace kelvo {

enum class ReportFileKind { HourExcel, HourHtml, DayExcel, DayHtml, MonthExcel };

// The folder of a report made today: reports folder, device number in
// decimal, today's date as "YYYY-MM-DD"; ends with "/".
QString ReportFolder(uint32_t devNumber, const QDate &today);
// File name by system number (1-based) and the report dates (the end date
// counts for the daily and monthly kinds only).
QString ReportFileName(ReportFileKind kind, int systemNo, const QDate &begin, const QDate &end);

// Today as the computer's clock tells it; tests pin it.
QDate ReportToday();
void setReportClock(std::function<QDate()> clock);

// Writes bytes to path: the folder with all missing parents, then a temporary
// file and a rename over an existing report; a link at path is replaced, its
// target left alone. False with a Russian reason.
bool SaveReportFile(const QString &path, const QByteArray &bytes, QString *error);

} // namespace kelvo
