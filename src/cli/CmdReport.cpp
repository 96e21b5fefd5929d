// kelvostat-cli report html|xlsx (FILE | --meter SERIAL [--db URL]) --kind hour|day|month
//   --system N --from YYYY-MM-DD [--to YYYY-MM-DD] [--out DIR]: the HTML
// protocol report or the workbook report without windows, as the statistics
// window's launch makes it with the destination "Файл"; from a statistics
// file or from the records the collector stored.
#include "base/MessageLog.h"
#include "base/SafeFile.h"
#include "archive/RecordIndex.h"
#include "archive/StatChild.h"
#include "cli/CliCommand.h"
#include "cli/JsonOut.h"
#include "cli/CliReportHost.h"
#include "cli/DbOption.h"
#include "collector/StoredRecords.h"
#include "reports/ReportLaunch.h"

#include <QDateTime>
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

// The stored records of the period (with the days around it that a report
// may look at, and the record before it) in an image, as a file would hold them.
bool loadFromStore(const StoreUrl &url, qint64 serial, int recType, const QDate &from, const QDate &to, StatChild &stat)
{
    Store store;
    if (!openDb(store, url, DbUse::Read))
        return false;
    StoredMeter meter;
    bool found = false;
    if (!loadStoredMeter(store, serial, meter, &found)) {
        err() << store.error() << Qt::endl;
        return false;
    }
    if (!found) {
        err() << "В базе данных " << dbName(url) << " нет записей прибора " << serial << Qt::endl;
        return false;
    }
    const int margin = recType == RecMonth ? 62 : 2;
    const qint64 first = QDateTime(from.addDays(-margin), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    const qint64 last = QDateTime(to.addDays(margin + 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch() - 1;
    QList<RawRecord> records;
    bool base = false;
    QString why;
    if (!loadStoredRecords(store, meter, recType, first, last, true, records, &base)) {
        err() << store.error() << Qt::endl;
        return false;
    }
    if (!storedImage(meter, archiveOptionsFromSettings(), recType, records, stat, &why)) {
        err() << why << Qt::endl;
        return false;
    }
    return true;
}

int runReport(const QStringList &args)
{
    const bool workbook = !args.isEmpty() && args.first() == QLatin1String("xlsx");
    if (args.isEmpty() || (args.first() != QLatin1String("html") && !workbook))
        return usageError(QStringLiteral("report: вид отчета должен быть html или xlsx"));
    QStringList rest = args.mid(1);
    StoreUrl url;
    const bool fromDb = rest.contains(QStringLiteral("--db")) || rest.contains(QStringLiteral("--meter"));
    if (const QString bad = takeDbOption(rest, url); !bad.isEmpty())
        return usageError(bad);
    QString file, kind, outDir, fromText, toText;
    qint64 serial = -1;
    int system = 0;
    for (int i = 0; i < rest.size(); ++i) {
        const QString &a = rest[i];
        const bool hasValue = i + 1 < rest.size();
        if (a == QLatin1String("--kind") && hasValue)
            kind = rest[++i];
        else if (a == QLatin1String("--system") && hasValue) {
            bool ok = false;
            system = rest[++i].toInt(&ok);
            if (!ok)
                system = -1;
        } else if (a == QLatin1String("--meter") && hasValue) {
            bool ok = false;
            serial = rest[++i].toLongLong(&ok);
            if (!ok || serial < 0)
                return usageError(QStringLiteral("report: --meter должен быть заводским номером"));
        } else if (a == QLatin1String("--from") && hasValue)
            fromText = rest[++i];
        else if (a == QLatin1String("--to") && hasValue)
            toText = rest[++i];
        else if (a == QLatin1String("--out") && hasValue)
            outDir = rest[++i];
        else if (a.startsWith(QLatin1String("--")) || !file.isEmpty())
            return usageError(QStringLiteral("report: неверный аргумент %1").arg(a));
        else
            file = a;
    }
    if (fromDb && !file.isEmpty())
        return usageError(QStringLiteral("report: файл и база данных вместе не задаются"));
    if (fromDb && serial < 0)
        return usageError(QStringLiteral("report: не задан --meter ЗАВОДСКОЙ_НОМЕР"));
    if (!fromDb && file.isEmpty())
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
    if (fromDb ? !loadFromStore(url, serial, recType, from, to, stat) : !loadForCommand(file, stat))
        return 1;
    stat.FillList(recType);
    if (!stat.DevInfo().Systems[size_t(system)].Present) {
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
    if (stat.HasData()) {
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
    "report",
    "report html|xlsx (FILE | --meter SERIAL [--db URL]) --kind hour|day|month --system N --from YYYY-MM-DD [--to YYYY-MM-DD] "
    "[--out DIR]",
    &runReport};
