// kelvostat-cli report html|xlsx FILE --kind hour|day|month --system N --from YYYY-MM-DD
//   [--to YYYY-MM-DD] [--out DIR]: the HTML protocol report or the workbook
// report without windows, as the statistics window's launch makes it with the
// destination "Файл".
#include "base/MessageLog.h"
#include "base/SafeFile.h"
#include "archive/RecordIndex.h"
#include "archive/StatChild.h"
#include "cli/CliCommand.h"
#include "cli/JsonOut.h"
#include "cli/CliReportHost.h"
#include "reports/ReportLaunch.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>

namespace {

using namespace kelvo;
using namespace kelvo::cli;

QDate parseDate(const QString &s)
{
    return QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
}

// The period as the report will cover it. An end before the begin is an
// error (the window would quietly make a one-day report); the corrections
// the window makes silently are said on stderr.
bool checkPeriod(int recType, QDate &from, QDate &to)
{
    if (to < from) {
        usageError(QStringLiteral("report: --to (%1) раньше --from (%2)")
                       .arg(to.toString(Qt::ISODate), from.toString(Qt::ISODate)));
        return false;
    }
    if (recType == RecMonth && from.day() != 1) {
        from = QDate(from.year(), from.month(), 1);
        err() << "Начало периода перенесено на первое число месяца: " << from.toString(Qt::ISODate) << Qt::endl;
    }
    const QDate cut = CorrectedEndDate(recType, from, to);
    if (recType == RecDay && cut != to) {
        to = cut;
        err() << "Период сокращен до 31 суток: по " << to.toString(Qt::ISODate) << Qt::endl;
    }
    return true;
}

int runReport(const QStringList &args)
{
    const bool workbook = !args.isEmpty() && args.first() == QLatin1String("xlsx");
    if (args.isEmpty() || (args.first() != QLatin1String("html") && !workbook))
        return usageError(QStringLiteral("report: вид отчета должен быть html или xlsx"));
    QString file, kind, outDir, fromText, toText;
    int system = 0;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--kind") && hasValue)
            kind = args[++i];
        else if (a == QLatin1String("--system") && hasValue) {
            bool ok = false;
            system = args[++i].toInt(&ok);
            if (!ok)
                system = -1;
        } else if (a == QLatin1String("--from") && hasValue)
            fromText = args[++i];
        else if (a == QLatin1String("--to") && hasValue)
            toText = args[++i];
        else if (a == QLatin1String("--out") && hasValue)
            outDir = args[++i];
        else if (a.startsWith(QLatin1String("--")) || !file.isEmpty())
            return usageError(QStringLiteral("report: неверный аргумент %1").arg(a));
        else
            file = a;
    }
    if (file.isEmpty())
        return usageError(QStringLiteral("report: не задан файл"));
    const int recType = recTypeFromName(kind);
    if (recType == 0)
        return usageError(QStringLiteral("report: --kind должен быть hour, day или month"));
    if (system < 1 || system > 8)
        return usageError(QStringLiteral("report: --system должен быть от 1 до 8"));
    QDate from = parseDate(fromText);
    if (!from.isValid())
        return usageError(QStringLiteral("report: --from должен быть датой ГГГГ-ММ-ДД"));
    QDate to = toText.isEmpty() ? from : parseDate(toText);
    if (!to.isValid())
        return usageError(QStringLiteral("report: --to должен быть датой ГГГГ-ММ-ДД"));
    if (!checkPeriod(recType, from, to))
        return 2;

    StatChild stat;
    if (!loadForCommand(file, stat))
        return 1;
    stat.FillList(recType);
    if (!stat.DevInfo.Systems[size_t(system)].Present) {
        err() << "Система " << system << " отсутствует в приборе" << Qt::endl;
        return 1;
    }

    // Log lines go to stderr as the message log writes them.
    QObject::connect(&messageLog(), &MessageLog::lineAdded, [](const QString &line) { err() << line << Qt::endl; });

    // A folder made here for a report that is not written goes again.
    const bool madeOutDir = !outDir.isEmpty() && !QFileInfo::exists(outDir);
    if (QString why; !outDir.isEmpty() && !MakeUserFolder(outDir, &why))
        return usageError(why);
    CliReportHost host(stat, recType, system, from, to);
    TReportLaunch launch(host);
    if (!outDir.isEmpty())
        launch.outputFolder = QDir(outDir).absolutePath();
    ReportResult result;
    if (stat.HasData) {
        launch.ButtonMakeReportClick(workbook ? TReportLaunch::Button::Excel : TReportLaunch::Button::Html);
        result = launch.lastResult();
    } else {
        result = launch.noRecords();
    }
    if (madeOutDir && launch.lastReportPath().isEmpty())
        QDir().rmdir(outDir); // only when it stayed empty
    // The log line (on stderr) says why; the code tells a script.
    if (result.kind == ReportResult::Kind::NothingToReport)
        return 3;
    if (launch.lastReportPath().isEmpty()) {
        err() << "Отчет не создан (причина - в строках журнала выше)" << Qt::endl;
        return 1;
    }
    out() << QDir::toNativeSeparators(launch.lastReportPath()) << '\n';
    return 0;
}

} // namespace

const kelvo::cli::Command kelvo::cli::cmdReport = {
    "report", "report html|xlsx FILE --kind hour|day|month --system N --from YYYY-MM-DD [--to YYYY-MM-DD] [--out DIR]", &runReport};
