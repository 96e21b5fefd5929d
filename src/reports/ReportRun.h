#pragma once
// Pieces every exporter's run shares: the host's progress bar and status
// panel (when there is a host), the folder a report is saved in, and the
// catch that turns an escaped error into the log line "Ошибка: [E]...".
#include "reports/ReportTypes.h"

#include <exception>

namespace kelvo {

void RunProgressStart(ReportJob &job, int maximum); // shows the bar, lets messages run
void RunProgressStep(ReportJob &job);               // one step, lets messages run
void RunProgressEnd(ReportJob &job);                // hides the bar, clears the status
void RunStatus(ReportJob &job, const QString &text);

// job.Folder (with "/") when given, else the report folder of the device for today.
QString JobFolder(const ReportJob &job);

// False (and a log line) for a system number outside 1..8.
bool ValidJobSystem(ReportJob &job);

// A log line through the job's host (none without one); kept as the job's last line.
void JobLog(ReportJob &job, const QString &text);
void LogReportError(ReportJob &job, const QString &message); // "Ошибка: [E]" + message

// Nothing to report (no records, a system kind without templates): logs
// logLine, keeps the reason in the job, hides the bar; nothing is written.
bool NothingToReport(ReportJob &job, const QString &logLine, const QString &reason);

// Runs body; an exception is logged as "Ошибка: [E]" + its text, the bar is
// hidden and the result is false.
template <typename F>
bool GuardedRun(ReportJob &job, F body)
{
    try {
        return body();
    } catch (const std::exception &e) {
        LogReportError(job, QString::fromLocal8Bit(e.what()));
        RunProgressEnd(job);
        return false;
    }
}

} // namespace kelvo
