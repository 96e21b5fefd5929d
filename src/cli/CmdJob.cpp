// kelvostat-cli job SWITCHES... FILE: the unattended report job of the
// desktop program's command line, without windows. With "-X" the exit codes
// are the job's (1, 255 for -1, 254 for -2); without it 0 after a loaded
// file, 255 and the message on stderr otherwise.
#include "base/MessageLog.h"
#include "cli/CliCommand.h"
#include "cli/CliReportHost.h"
#include "options/FromSettings.h"
#include "reports/CommandJob.h"

#include <QObject>
#include <memory>

namespace {

using namespace kelvo;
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
    bool systemPresent(int sysNo) override { return stat.DevInfo.Systems[size_t(sysNo)].Present; }
    void chooseSystem(int sysNo) override { host.setSystem(sysNo); }
    void setPeriod(const QDate &b, const QDate &e) override { host.setPeriod(b, e); }
    void makeExcelReport() override
    {
        if (stat.HasData)
            launch.ButtonMakeReportClick(TReportLaunch::Button::Excel);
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
    void showMessage(const QString &text) override { err() << text << Qt::endl; }
};

int runJob(const QStringList &args)
{
    // Log lines go to stderr as the message log writes them.
    QObject::connect(&messageLog(), &MessageLog::lineAdded, [](const QString &line) { err() << line << Qt::endl; });
    const JobParams params = ParseJobParams(args, QDate::currentDate());
    CliJobHost host;
    try {
        const JobResult r = RunCommandJob(params, host);
        if (r.exit)
            return r.code;
        return r.loaded ? 0 : -1;
    } catch (const std::exception &e) {
        err() << ReportErrorText(QString::fromLocal8Bit(e.what())) << Qt::endl;
        return -1;
    }
}

} // namespace

const kelvo::cli::Command kelvo::cli::cmdJob = {
    "job", "job [-AHD] [-DBддммгг] [-DEддммгг] [-HBддммгг] [-S123456] [-X] FILE", &runJob};
