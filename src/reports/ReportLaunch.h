#pragma once
// Making a report from a statistics window: the window's "Создать отчет"
// buttons call TReportLaunch::ButtonMakeReportClick, which corrects the
// period, chooses the records and hands over to an exporter. The window
// supplies its controls through ReportHost; the command line supplies its own.
#include "reports/ReportExporter.h"
#include "reports/ReportTypes.h"

#include <QDate>
#include <QList>
#include <array>
#include <cstdint>

namespace kelvo {

class StatChild;

// What the launch needs from the window that holds the image.
class ReportHost
{
public:
    virtual ~ReportHost() = default;

    virtual StatChild &statData() = 0;
    virtual int recType() const = 0;   // RecHour, RecDay, RecMonth
    virtual int systemNo() const = 0;  // 1-based
    virtual ReportDestination destination() const = 0;
    // The report settings as they are now (taken once per report).
    virtual ReportOptions reportOptions() const = 0;

    // The period pickers.
    virtual QDate beginDate() const = 0;
    virtual QDate endDate() const = 0;
    virtual void setEndDate(const QDate &date) = 0;
    // The window's date-change handler (BegDatePickerChange) for the begin
    // date: corrects the end date and selects the matching list rows.
    virtual void beginDateChanged() = 0;
    // Selected list rows (as the list shows them), ascending; hourly: at most one.
    virtual QList<int> selectedRows() const = 0;

    // One line of the message log (a report's outcome, its errors).
    virtual void logLine(const QString &text) = 0;

    // The main window's progress bar and status panel 0.
    virtual void progressStart(int maximum) { Q_UNUSED(maximum); }
    virtual void progressStep() {}
    virtual void progressEnd() {}
    // Status panel 0 of the main window ("Запуск сервера..."; empty clears it).
    virtual void statusText(const QString &text) { Q_UNUSED(text); }
    // Lets pending window messages run while a report is made.
    virtual void processEvents() {}
    // Opens a finished report with the desktop's program (or OpenCommand).
    virtual bool openDocument(const QString &path) { Q_UNUSED(path); return false; }
    // There was nothing to report (the reason is in the log too): the
    // desktop program's window says so in a box.
    virtual void reportNotMade(const QString &reason) { Q_UNUSED(reason); }
};

class TReportLaunch
{
public:
    explicit TReportLaunch(ReportHost &host) : m_host(host) {}

    // Which button was pressed.
    enum class Button { Excel, Html };

    // Both report buttons. Returns false when nothing was started (busy, no
    // selection, no workbook writer); the outcome of a report is in the log.
    bool ButtonMakeReportClick(Button sender);

    // State the exporters read (fields of the window in the original layout).
    bool fBusy = false;
    TReportHeader ReportHeader;
    QDate DateB, DateE;
    std::array<uint32_t, 257> RecIndex{}; // [1..24]: sorted index of the record of hour h
    std::array<bool, 25> Hours{};         // [1..24]: hour h has a record

    // The exporters; null Excel = no workbook writer in this build.
    ReportExporter *htmlExporter = &HtmlReportExporter();
    ReportExporter *excelExporter = ExcelReportExporter();

    // Folder for report files instead of the report folder rules (empty: the rules).
    QString outputFolder;

    // The path of the last file an exporter saved (empty when none).
    QString lastReportPath() const { return m_last.path; }
    // How the last report ended: written, nothing to report, failed (with the
    // last line it logged as the reason).
    ReportResult lastResult() const { return m_last; }
    // A window without records: logs "Нет записей за выбранный период".
    ReportResult noRecords();

private:
    ReportJob makeJob();
    ReportHost &m_host;
    ReportOptions m_options;
    ReportResult m_last;
};

// Hourly record selection for the day key `dayKey` (BCD year, month, day, 0):
// fills hours[1..24] and recIndex[1..24] from the hourly ring of `stat`
// (re-deciding the long archive of a 386 image first).
void SelectHourRecords(StatChild &stat, uint32_t dayKey, std::array<uint32_t, 257> &recIndex,
                       std::array<bool, 25> &hours);

} // namespace kelvo
