/*
 * Shared steps for exporter runs. Progress and status calls do nothing when the job has no host,
 * as on the command line. JobLog records every line as LastLogLine, which the launch later reads
 * as a failure reason.
 */
#include "reports/ReportRun.h"

#include "archive/StatChild.h"
#include "reports/ReportLaunch.h"
#include "reports/ReportPaths.h"

namespace kelvo {

void RunProgressStart(ReportJob &job, int maximum)
{
    // Without a host, nothing is shown.
    if (job.Host) {
        job.Host->progressStart(maximum);
        job.Host->processEvents();
    }
}

void RunProgressStep(ReportJob &job)
{
    if (job.Host) {
        job.Host->progressStep();
        job.Host->processEvents();
    }
}

void RunProgressEnd(ReportJob &job)
{
    if (job.Host) {
        job.Host->progressEnd();
        job.Host->statusText({});
    }
}

void RunStatus(ReportJob &job, const QString &text)
{
    if (job.Host)
        job.Host->statusText(text);
}

QString JobFolder(const ReportJob &job)
{
    if (job.Folder.isEmpty())
        return ReportFolder(job.Options.ReportsFolder, job.Stat->DevInfo().DevNumber,
                            job.Options.Today.isValid() ? job.Options.Today : QDate::currentDate());
    // A given folder is used as is, with a '/' appended when missing.
    return job.Folder.endsWith(QLatin1Char('/')) ? job.Folder : job.Folder + QLatin1Char('/');
}

bool ValidJobSystem(ReportJob &job)
{
    // System numbers are 1-based; only 1 to 8 are accepted.
    if (job.SystemNo >= 1 && job.SystemNo <= 8)
        return true;
    LogReportError(job, QStringLiteral("неверный номер системы %1").arg(job.SystemNo));
    return false;
}

void JobLog(ReportJob &job, const QString &text)
{
    // The line is kept even without a host, so a failure reason survives for the launch.
    job.LastLogLine = text;
    if (job.Host)
        job.Host->logLine(text);
}

void LogReportError(ReportJob &job, const QString &message)
{
    JobLog(job, ReportErrorText(message));
}

bool NothingToReport(ReportJob &job, const QString &logLine, const QString &reason)
{
    JobLog(job, logLine);
    job.NotMadeReason = reason;
    RunProgressEnd(job);
    // Returns true: having nothing to report is not a failure, so the launch does not add its
    // failure line.
    return true;
}

} // namespace kelvo
