/*
 * Parses command-line switches into JobParams and runs the report job against a window the host
 * supplies. RunCommandJob checks the file, opens it through the host and stops on a failed open or
 * a wrong size. It then runs the hourly reports before the daily ones. For each kind, runReports
 * drives the window in a fixed order (destination, kind, then per system: choice, period, report)
 * and tallies each outcome into JobResult. With DoExit, a problem or an escaping error becomes an
 * exit code instead of a message or a rethrow.
 */
#include "reports/CommandJob.h"

#include "base/DateTexts.h"
#include "archive/RecordIndex.h"
#include "reports/ReportTypes.h"

#include <QFileInfo>
#include <exception>

namespace kelvo {

namespace {

// DDMMYY at `from` (20YY); invalid when it cannot be formed.
QDate jobDate(const QString &p, int from)
{
    // Six characters are needed from `from`. For "-DB010319" with from 3 the parts are "01", "03"
    // and "19", giving 1 March 2019.
    if (p.size() - from < 6)
        return {};
    int v[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        v[i] = p.mid(from + 2 * i, 2).toInt(&ok);
        // Both characters must be digits; toInt alone would accept some texts that are not two
        // digits.
        if (!ok || !p[from + 2 * i].isDigit() || !p[from + 2 * i + 1].isDigit())
            return {};
    }
    // An impossible date such as 310219 gives an invalid QDate, so takeDate keeps the default.
    return QDate(2000 + v[2], v[1], v[0]);
}

void takeDate(QDate &target, const QString &p)
{
    const QDate d = jobDate(p, 3);
    if (d.isValid())
        target = d;
}

void tally(JobResult &r, const ReportResult &res, const QString &what)
{
    if (res.kind == ReportResult::Kind::Written) {
        ++r.written;
        return;
    }
    // NothingToReport counts in `nothing` and every other non-written kind counts in `failed`.
    // Each one also adds a line, which points to the log when no reason was given.
    ++(res.kind == ReportResult::Kind::NothingToReport ? r.nothing : r.failed);
    r.notWritten << QStringLiteral("Отчет не создан (%1): %2")
                        .arg(what, res.reason.isEmpty() ? QStringLiteral("причина - в журнале") : res.reason);
}

void runReports(const JobParams &p, JobWindow &w, int recType, JobResult &r)
{
    const DateTexts dates(p.DateLocale);
    // Destination and kind are set once before the system loop, and each system is chosen before
    // its period and report.
    w.setFileDestination();
    w.chooseKind(recType);
    // Systems 7 and 8 are never reported by a job.
    for (int s = 1; s <= 6; ++s) {
        if (!p.Systems[size_t(s)] || !w.systemPresent(s))
            continue;
        w.chooseSystem(s);
        // An hourly report covers the single day HourDate.
        if (recType == RecHour)
            w.setPeriod(p.HourDate, p.HourDate);
        else
            w.setPeriod(p.DayBegin, p.DayEnd);
        const QString period = recType == RecHour
                                   ? dates.shortDate(p.HourDate)
                                   : dates.shortDate(p.DayBegin) + QStringLiteral(" - ") + dates.shortDate(p.DayEnd);
        tally(r, w.makeExcelReport(),
              QStringLiteral("%1, система %2, %3")
                  .arg(recType == RecHour ? QStringLiteral("часовой") : QStringLiteral("суточный"))
                  .arg(s)
                  .arg(period));
    }
}

} // namespace

JobParams ParseJobParams(const QStringList &params, const QDate &today)
{
    JobParams p;
    p.HourDate = today;
    // The default daily period starts 31 days before today.
    p.DayBegin = today.addDays(-31);
    p.DayEnd = today;
    p.Systems.fill(true);
    // Index 0 is unused; systems are numbered 1..8.
    p.Systems[0] = false;
    for (const QString &a : params) {
        // A non-switch or a bare "-" only counts as the file name when it is the first one; later
        // ones are ignored.
        if (a.size() < 2 || a[0] != QLatin1Char('-')) {
            if (p.FileName.isEmpty())
                p.FileName = a;
            continue;
        }
        const QChar k = a[1].toUpper();
        const QChar k2 = a.size() > 2 ? a[2].toUpper() : QChar();
        if (k == QLatin1Char('A')) {
            // Letters accumulate across switches: "-AHD" sets both runs, other letters are
            // ignored, and a later "-A" never clears a run.
            for (qsizetype i = 2; i < a.size(); ++i) {
                const QChar c = a[i].toUpper();
                p.DoHour = p.DoHour || c == QLatin1Char('H');
                p.DoDay = p.DoDay || c == QLatin1Char('D');
            }
        } else if (k == QLatin1Char('D') && k2 == QLatin1Char('B')) {
            takeDate(p.DayBegin, a);
        } else if (k == QLatin1Char('D') && k2 == QLatin1Char('E')) {
            takeDate(p.DayEnd, a);
        } else if (k == QLatin1Char('H') && k2 == QLatin1Char('B')) {
            takeDate(p.HourDate, a);
        } else if (k == QLatin1Char('S')) {
            // "-S" starts from no systems and sets each digit 1..8 it holds. "-S135" selects 1, 3
            // and 5, while "-S" alone selects none.
            p.Systems.fill(false);
            for (qsizetype i = 2; i < a.size(); ++i)
                if (a[i] >= QLatin1Char('1') && a[i] <= QLatin1Char('8'))
                    p.Systems[size_t(a[i].digitValue())] = true;
        } else if (k == QLatin1Char('X')) {
            p.DoExit = true;
        }
    }
    return p;
}

JobResult RunCommandJob(const JobParams &p, JobHost &host)
{
    JobResult r;
    const auto ended = [&r](int code) {
        r.exit = true;
        r.code = code;
        return r;
    };
    try {
        const QFileInfo fi(p.FileName);
        // An empty name or a path that is not a regular file both count as missing.
        if (p.FileName.isEmpty() || !fi.isFile()) {
            r.problem = QStringLiteral("Файл ") + p.FileName + QStringLiteral(" не найден.");
            if (p.DoExit)
                return ended(JobExitNoFile);
            host.showMessage(r.problem);
            return r;
        }
        StatLoadStatus status = StatLoadStatus::Ok;
        JobWindow *w = host.openStatWindow(fi.absoluteFilePath(), status);
        if (status == StatLoadStatus::OpenFailed || !w) {
            r.problem = OpenFailedMessage(fi.absoluteFilePath());
            if (p.DoExit)
                return ended(JobExitNoFile);
            host.showMessage(r.problem);
            return r;
        }
        // The size is logged once the window opened, even when it is then rejected as the wrong
        // size.
        host.logLine(QString::number(fi.size()));
        if (status == StatLoadStatus::WrongSize) {
            r.problem = WrongSizeMessage(fi.absoluteFilePath(), true);
            if (p.DoExit)
                return ended(JobExitNoFile);
            host.showMessage(r.problem);
            return r;
        }
        r.loaded = true;
        if (p.DoHour)
            runReports(p, *w, RecHour, r);
        if (p.DoDay)
            runReports(p, *w, RecDay, r);
        if (p.DoExit) {
            r.exit = true;
            r.code = JobExitDone;
        }
        return r;
    } catch (const std::exception &e) {
        // Without DoExit the error goes on to the caller.
        if (!p.DoExit)
            throw;
        host.logLine(ReportErrorText(QString::fromLocal8Bit(e.what())));
        r.exit = true;
        r.code = JobExitError;
        return r;
    }
}

} // namespace kelvo
