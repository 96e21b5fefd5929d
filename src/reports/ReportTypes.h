#pragma once
// Types shared by the report launch and the exporters.
#include "reports/ReportOptions.h"

#include <QDate>
#include <QString>
#include <array>
#include <cstdint>

namespace kelvo {

class StatChild;
class ReportHost;

// The window's destination buttons "Экран", "Принтер", "Файл" (setting
// "Printer": 0, 1, anything else).
enum class ReportDestination { Screen = 0, Printer = 1, File = 2 };
ReportDestination DestinationFromSetting(int printer);

// One report as the launch hands it to an exporter.
struct ReportJob
{
    StatChild *Stat = nullptr;
    ReportHost *Host = nullptr;
    int SystemNo = 1;
    TReportHeader ReportHeader;
    ReportOptions Options;
    QDate DateB, DateE;
    std::array<uint32_t, 257> RecIndex{};
    std::array<bool, 25> Hours{};
    // Hourly: the text of the selected list entry ("15.06.19").
    QString EntryText;
    ReportDestination Destination = ReportDestination::Screen;
    // Folder for the file; empty: the report folder rules (device, today).
    QString Folder;
    // Filled by the exporter: the file it saved; the records it reported; why
    // it wrote nothing when there was nothing to report (no records, a system
    // kind without templates).
    QString SavedPath;
    int RecordCount = 0;
    QString NotMadeReason;
    QString LastLogLine; // the last line logged for it (a failure's reason)
};

// How one report ended, for the callers that count them (command line, jobs).
struct ReportResult
{
    enum class Kind { Written, NothingToReport, Failed };
    Kind kind = Kind::Failed;
    QString path;   // Written: the file
    QString reason; // otherwise: why, as the log says it
};

// Log texts shared by every exporter.
QString ReportDoneText(const QString &path);     // "Создание отчета успешно завершено: PATH"
QString NoRecordsText();                         // "Нет записей за выбранный период"
QString UnknownSystemKindText(int kind);         // "неизвестный тип системы N"
QString ReportErrorText(const QString &message); // "Ошибка: [E]" + message
QString FileOpenErrorText(const QString &path);  // "Ошибка открытия файла \"PATH\""

} // namespace kelvo
