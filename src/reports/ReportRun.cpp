#include "reports/ReportRun.h"

#include "base/MessageLog.h"
#include "archive/StatChild.h"
#include "reports/ReportLaunch.h"
#include "reports/ReportPaths.h"

namespace kelvo {

void RunProgressStart(ReportJob &job, int maximum)
{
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
        return ReportFolder(job.Stat->DevInfo.DevNumber, ReportToday());
    return job.Folder.endsWith(QLatin1Char('/')) ? job.Folder : job.Folder + QLatin1Char('/');
}

bool ValidJobSystem(const ReportJob &job)
{
    if (job.SystemNo >= 1 && job.SystemNo <= 8)
        return true;
    LogReportError(QStringLiteral("неверный номер системы %1").arg(job.SystemNo));
    return false;
}

void LogReportError(const QString &message)
{
    messageLog().AddEvent(ReportErrorText(message));
}

bool NothingToReport(ReportJob &job, const QString &logLine, const QString &reason)
{
    messageLog().AddEvent(logLine);
    job.NotMadeReason = reason;
    RunProgressEnd(job);
    return true;
}

} // namespace kelvo
