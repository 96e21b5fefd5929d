// kelvostat-cli job SWITCHES... FILE: the unattended report job of the
// desktop program's command line, without windows. Its exit code says what
// was written, with or without "-X" (a script must tell a full job from an
// empty one): 0 every report, 3 none (nothing to report), 4 some, 1 an error
// (file missing or unreadable, a report that failed and none written). Each
// report not written is named on stderr with its reason.
#include "base/MessageLog.h"
#include "base/Settings.h"
#include "cli/CliCommand.h"
#include "cli/CliReportHost.h"
#include "options/FromSettings.h"
#include "reports/CommandJob.h"

#include <QObject>
#include <memory>

namespace {

using namespace kelvo;

constexpr int JobExitFailed = 1;
constexpr int JobExitNothing = 3;
constexpr int JobExitSome = 4;
using namespace kelvo::cli;

class CliJobWindow final : public JobWindow
{
public:
    StatChild stat;
    CliReportHost host{stat, RecHour, 1, QDate::currentDate(), QDate::currentDate()};
    TReportLaunch launch{host};

    void setFileDestination() override {} // the command line always saves files
    void chooseKind(int recType) override
    {
        host.setKind(recType);
        stat.FillList(recType);
    }
    bool systemPresent(int sysNo) override { return stat.DevInfo().Systems[size_t(sysNo)].Present; }
    void chooseSystem(int sysNo) override { host.setSystem(sysNo); }
    void setPeriod(const QDate &b, const QDate &e) override { host.setPeriod(b, e); }
    ReportResult makeExcelReport() override
    {
        if (!stat.HasData())
            return launch.noRecords();
        launch.ButtonMakeReportClick(TReportLaunch::Button::Excel);
        return launch.lastResult();
    }
};

class CliJobHost final : public JobHost
{
public:
    std::unique_ptr<CliJobWindow> window;
    JobWindow *openStatWindow(const QString &path, StatLoadStatus &status) override
    {
        window = std::make_unique<CliJobWindow>();
        window->stat.Options = archiveOptionsFromSettings();
        status = LoadStatFile(path, window->stat);
        return window.get();
    }
    void showMessage(const QString &) override {} // runJob prints JobResult::problem
    void logLine(const QString &text) override { messageLog().AddEvent(text); }
};

int runJob(const QStringList &args)
{
    // Log lines go to stderr as the message log writes them.
    QObject::connect(&messageLog(), &MessageLog::lineAdded, [](const QString &line) { err() << line << Qt::endl; });
    JobParams params = ParseJobParams(args, QDate::currentDate());
    params.DateLocale = settings().DateLocale;
    CliJobHost host;
    JobResult r;
    try {
        r = RunCommandJob(params, host);
    } catch (const std::exception &e) {
        err() << ReportErrorText(QString::fromLocal8Bit(e.what())) << Qt::endl;
        return JobExitFailed;
    }
    if (!r.problem.isEmpty())
        err() << r.problem << Qt::endl;
    if (!r.loaded || r.code == JobExitError)
        return JobExitFailed;
    for (const QString &line : r.notWritten)
        err() << line << Qt::endl;
    const int asked = r.written + r.nothing + r.failed;
    if ((params.DoHour || params.DoDay) && asked == 0)
        err() << "Отчеты не созданы: ни одной из выбранных систем 1-6 нет в приборе" << Qt::endl;
    if (r.written > 0)
        return r.written == asked ? 0 : JobExitSome;
    if (r.failed > 0)
        return JobExitFailed;
    return (params.DoHour || params.DoDay) ? JobExitNothing : 0;
}

} // namespace

const kelvo::cli::Command kelvo::cli::cmdJob = {
    "job",
    "job [-AHD] [-DBддммгг] [-DEддммгг] [-HBддммгг] [-S123456] [-X] FILE\n"
    "      код выхода: 0 все отчеты созданы, 3 ни одного (нет записей, неизвестный тип системы),\n"
    "      4 созданы не все, 1 ошибка (нет файла, папка недоступна для записи); каждый\n"
    "      несозданный отчет назван в stderr с причиной (и с -X)",
    &runJob};
