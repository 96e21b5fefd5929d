#pragma once
// The unattended report job of the command line: parameters (switches and a
// statistics file) say which hourly and daily workbook reports to make for
// which systems and whether the program ends afterwards. The desktop program
// and kelvostat-cli both run it here; each supplies its statistics window.
#include "archive/StatFile.h"
#include "reports/ReportTypes.h"

#include <QDate>
#include <QStringList>
#include <array>

namespace kelvo {

struct JobParams
{
    QDate HourDate;                // "-HB"
    QDate DayBegin, DayEnd;        // "-DB", "-DE"
    std::array<bool, 9> Systems{}; // [1..8], "-S"
    bool DoHour = false, DoDay = false; // "-A" letters H and D
    bool DoExit = false;           // "-X"
    QString FileName;              // the first parameter that is not a switch
    QString DateLocale;            // the setting DateLocale, for the dates of the lines below
};

// Defaults (hourly date today, daily period today - 31 .. today, all systems,
// no runs, no exit), then the parameters in order.
JobParams ParseJobParams(const QStringList &params, const QDate &today);

// Exit codes of a job with "-X".
constexpr int JobExitDone = 1;
constexpr int JobExitNoFile = -1; // missing file or wrong size
constexpr int JobExitError = -2;  // an error no handler caught

// A statistics window as the job drives it.
class JobWindow
{
public:
    virtual ~JobWindow() = default;
    virtual void setFileDestination() = 0;          // "Файл"
    virtual void chooseKind(int recType) = 0;       // fills the list
    virtual bool systemPresent(int sysNo) = 0;
    virtual void chooseSystem(int sysNo) = 0;
    virtual void setPeriod(const QDate &begin, const QDate &end) = 0;
    virtual ReportResult makeExcelReport() = 0;     // "Создать отчет - Excel"
};

class JobHost
{
public:
    virtual ~JobHost() = default;
    // Loads the file into a new statistics window as opening a file does, but
    // shows nothing. Null when no window holds the file.
    virtual JobWindow *openStatWindow(const QString &path, StatLoadStatus &status) = 0;
    // A message box in the desktop program, stderr in kelvostat-cli.
    virtual void showMessage(const QString &text) = 0;
    // One line of the message log (the file size, an escaped error).
    virtual void logLine(const QString &text) = 0;
};

// The outcome: exit with `code` when `exit`, else the program goes on.
struct JobResult
{
    bool exit = false;
    int code = 0;
    bool loaded = false; // the file was loaded with a right size
    QString problem;     // why it was not (the message shown without "-X")
    // The reports the runs asked for, by outcome; a line for each one not
    // written ("Отчет не создан (суточный, система 2, 01.03.2019 - 15.03.2019): REASON").
    int written = 0, nothing = 0, failed = 0;
    QStringList notWritten;
};
// Runs the job. Log lines (the file size, each report's outcome) go to the
// host's log. With DoExit an escaping error ends in JobExitError.
JobResult RunCommandJob(const JobParams &p, JobHost &host);

} // namespace kelvo
