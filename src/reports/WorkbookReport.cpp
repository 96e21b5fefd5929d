/*
 * Connects the workbook reports to the report exporter interface and runs them. The hour, day and
 * month entry points each build a WorkbookRun (template kind, progress range, file name, fill
 * function) and pass it to RunWorkbookReport. That run checks the job, looks up the template under
 * two names and opens it as a WorkbookFile. It then sets the title and protection, fills the data
 * sheet and writes it cell by cell or as one block. Finally it saves the file into the job folder
 * and prints it or opens it on screen, as the job's destination says.
 */
#include "reports/WorkbookReport.h"

#include "archive/StatChild.h"
#include "reports/DaySheet.h"
#include "reports/HourSheet.h"
#include "reports/ReportExporter.h"
#include "reports/ReportLaunch.h"
#include "reports/ReportPaths.h"
#include "reports/ReportRun.h"
#include "reports/WorkbookFile.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace kelvo {

namespace {

// Each ReportExporter call is forwarded to the matching free export function, so both paths run
// the same code.
class WorkbookExporter final : public ReportExporter
{
public:
    bool ExportHourData(ReportJob &job) override { return ExportHourDataToExcel(job); }
    bool ExportDayData(ReportJob &job) override { return ExportDayDataToExcel(job); }
    bool ExportMonthData(ReportJob &job) override { return ExportMonthDataToExcel(job); }
};


} // namespace

ReportExporter *ExcelReportExporter()
{
    // One function-local static, built on the first call, so every caller gets the same exporter
    // object.
    static WorkbookExporter exporter;
    return &exporter;
}

bool PrintWorkbook(const QString &path, QString *error)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        *error = QStringLiteral("не найден LibreOffice (soffice): печать невозможна, отчет сохранен в файл \"%1\"")
                     .arg(QDir::toNativeSeparators(path));
        return false;
    }
    QProcess p;
    p.start(soffice, {QStringLiteral("--headless"), QStringLiteral("-p"), path});
    // Waits up to 30 s for soffice to start and up to 5 min for it to finish. If either limit
    // passes, the process is killed and given 5 s to exit, so it is not left running.
    if (!p.waitForStarted(30000) || !p.waitForFinished(300000)) {
        *error = QStringLiteral("печать через LibreOffice не удалась: %1").arg(p.errorString());
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    // A crash or a nonzero exit code counts as a failure even though the process did finish.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("печать через LibreOffice не удалась (код %1)").arg(p.exitCode());
        return false;
    }
    return true;
}

bool RunWorkbookReport(ReportJob &job, const WorkbookRun &run)
{
    // Returns false without logging anything when the job has no statistics source or an invalid
    // system.
    if (!job.Stat || !ValidJobSystem(job))
        return false;
    return GuardedRun(job, [&] {
        StatChild &stat = *job.Stat;
        // The daily report starts the progress bar before the template lookup. The other reports
        // start it only once a template is found.
        if (run.progressBeforeLookup) {
            RunProgressStart(job, run.progressMax);
            RunStatus(job, QStringLiteral("Запуск сервера..."));
        }
        stat.GetDevInfo();
        // A system kind with no template name in the settings stops the run here, before any file
        // name is chosen.
        if (const QString why = NoTemplateReason(stat, job.SystemNo, job.Options.Templates); !why.isEmpty())
            return NothingToReport(job, QStringLiteral("Невозможно создать отчет: ") + why, why);
        const TemplateNames names = ChooseTemplateNames(stat, job.SystemNo, run.kind, job.Options.Templates);
        // The prefixed name is tried first and the plain name second. The error text quotes where
        // the second name was expected.
        QString templ = FindTemplate(names.first);
        if (templ.isEmpty())
            templ = FindTemplate(names.second);
        if (templ.isEmpty()) {
            JobLog(job, QStringLiteral("Ошибка открытия файла шаблона \"%1\"!").arg(ExpectedTemplatePath(names.second)));
            RunProgressEnd(job);
            // A missing template returns true, as the header says, after logging the error and
            // ending the progress bar.
            return true;
        }
        if (!run.progressBeforeLookup) {
            RunProgressStart(job, run.progressMax);
            RunStatus(job, QStringLiteral("Запуск сервера..."));
        }

        WorkbookFile book;
        QString error;
        if (!book.open(templ, &error)) {
            LogReportError(job, error);
            RunProgressEnd(job);
            return false;
        }
        book.setTitle(QStringLiteral("Отчёт - прибор №%1").arg(stat.DevInfo().DevNumber));
        if (!book.hasDataSheet()) {
            JobLog(job, QStringLiteral("Ошибка запуска MS Excel (QueryInterface)"));
            RunProgressEnd(job);
            return false;
        }
        RunStatus(job, QStringLiteral("Передача данных..."));
        // Protection is applied before the data is filled, on the parts already held in memory.
        if (job.Options.Protect)
            book.protect(job.Options.WorkbookPassword);

        const SheetData data = run.fill(job, [&job] { RunProgressStep(job); });
        // job.RecordCount is read only after fill has run. If no records were found, the run ends
        // with the no-records text and nothing is saved.
        if (job.RecordCount == 0)
            return NothingToReport(job, NoRecordsText(), NoRecordsText());
        if (job.Options.SlowExport) {
            // Rows and columns are 1-based here; writeCell runs 80 × 80 = 6,400 times and gives
            // the same file as writeBlock.
            for (int r = 1; r <= SheetData::Rows; ++r)
                for (int c = 1; c <= SheetData::Cols; ++c)
                    book.writeCell(r, c, data.at(r, c));
        } else {
            book.writeBlock(data);
        }

        QString path = JobFolder(job) + run.fileName;
        // path is passed as *written, so it is replaced by the path actually written. A save
        // failure logs and still returns true.
        if (!book.save(path, &error, &path)) {
            // The line the users know, with the reason after it.
            JobLog(job, QStringLiteral("Невозможно сохранить отчет в файл ") + error);
            RunProgressEnd(job);
            return true;
        }
        job.SavedPath = path;
        // A print failure returns false, but the file is already saved and job.SavedPath already
        // points to it.
        if (job.Destination == ReportDestination::Printer && !PrintWorkbook(path, &error)) {
            LogReportError(job, error);
            RunProgressEnd(job);
            return false;
        }
        JobLog(job, ReportDoneText(path));
        if (job.Destination == ReportDestination::Screen && job.Host)
            job.Host->openDocument(path);
        RunProgressEnd(job);
        return true;
    });
}

bool ExportHourDataToExcel(ReportJob &job)
{
    // The hour report covers one day: DateB comes from the host and is used for both dates in the
    // file name.
    if (job.Host)
        job.DateB = job.Host->beginDate();
    WorkbookRun run;
    run.kind = WorkbookKind::Hour;
    run.progressMax = 24;
    run.fileName = ReportFileName(ReportFileKind::HourExcel, job.SystemNo, job.DateB, job.DateB);
    run.fill = [](ReportJob &j, const std::function<void()> &step) { return HourSheet(j, step); };
    return RunWorkbookReport(job, run);
}

namespace {
// Both daily and monthly reports use the Day templates and a 31-step bar. Only the file name kind
// and the isMonth flag passed to DaySheet differ.
bool dayOrMonth(ReportJob &job, bool isMonth)
{
    WorkbookRun run;
    run.kind = WorkbookKind::Day;
    run.progressMax = 31;
    run.progressBeforeLookup = !isMonth;
    run.fileName = ReportFileName(isMonth ? ReportFileKind::MonthExcel : ReportFileKind::DayExcel, job.SystemNo,
                                  job.DateB, job.DateE);
    run.fill = [isMonth](ReportJob &j, const std::function<void()> &step) { return DaySheet(j, isMonth, step); };
    return RunWorkbookReport(job, run);
}
} // namespace

bool ExportDayDataToExcel(ReportJob &job)
{
    return dayOrMonth(job, false);
}

bool ExportMonthDataToExcel(ReportJob &job)
{
    return dayOrMonth(job, true);
}

} // namespace kelvo
