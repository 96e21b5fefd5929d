// kelvostat-cli report html FILE --kind hour|day|month --system N --from YYYY-MM-DD
//   [--to YYYY-MM-DD] [--out DIR]: the HTML protocol report without windows,
// with the record selection of the statistics window's launch.
#include "base/MessageLog.h"
#include "archive/RecordIndex.h"
#include "archive/StatChild.h"
#include "cli/CliCommand.h"
#include "cli/JsonOut.h"
#include "reports/ReportLaunch.h"
#include "reports/ReportPeriod.h"

#include <QDir>
#include <QObject>

namespace {

using namespace kelvo;
using namespace kelvo::cli;

// The statistics window as the command line plays it: the period from the
// options, the list rows the period selects, the file as the destination.
class CliReportHost final : public ReportHost
{
public:
    CliReportHost(StatChild &stat, int recType, int sys, const QDate &b, const QDate &e)
        : m_stat(stat), m_recType(recType), m_sys(sys), m_begin(b), m_end(e) {}

    StatChild &statData() override { return m_stat; }
    int recType() const override { return m_recType; }
    int systemNo() const override { return m_sys; }
    ReportDestination destination() const override { return ReportDestination::File; }
    QDate beginDate() const override { return m_begin; }
    QDate endDate() const override { return m_end; }
    void setEndDate(const QDate &d) override { m_end = d; }
    void beginDateChanged() override
    {
        m_end = CorrectedEndDate(m_recType, m_begin, m_end);
        m_rows = PeriodRows(m_stat, m_recType, m_begin, m_end);
    }
    QList<int> selectedRows() const override { return m_rows; }

private:
    StatChild &m_stat;
    int m_recType, m_sys;
    QDate m_begin, m_end;
    QList<int> m_rows;
};

QDate parseDate(const QString &s)
{
    return QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
}

int runReport(const QStringList &args)
{
    if (args.isEmpty() || args.first() != QLatin1String("html"))
        return usageError(QStringLiteral("report: поддерживается только вид отчета html"));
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
    const QDate from = parseDate(fromText);
    if (!from.isValid())
        return usageError(QStringLiteral("report: --from должен быть датой ГГГГ-ММ-ДД"));
    const QDate to = toText.isEmpty() ? from : parseDate(toText);
    if (!to.isValid())
        return usageError(QStringLiteral("report: --to должен быть датой ГГГГ-ММ-ДД"));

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

    CliReportHost host(stat, recType, system, from, to);
    TReportLaunch launch(host);
    if (!outDir.isEmpty())
        launch.outputFolder = QDir(outDir).absolutePath();
    launch.ButtonMakeReportClick(TReportLaunch::Button::Html);
    if (host.selectedRows().isEmpty()) {
        err() << "Нет записей за выбранный период" << Qt::endl;
        return 1;
    }
    if (launch.lastReportPath().isEmpty())
        return 1;
    out() << QDir::toNativeSeparators(launch.lastReportPath()) << '\n';
    return 0;
}

const bool registered = registerCommand(
    {"report", "report html FILE --kind hour|day|month --system N --from YYYY-MM-DD [--to YYYY-MM-DD] [--out DIR]",
     &runReport});

} // namespace
