// kelvostat-cli chart FILE --kind hour|day|month --system N --from YYYY-MM-DD
//   [--to YYYY-MM-DD] --out FILE.svg|FILE.png [--width W --height H]:
// the statistics window's chart of a period, drawn offscreen.
#include "archive/StatChild.h"
#include "base/BcdDate.h"
#include "cli/CliCommand.h"
#include "cli/JsonOut.h"
#include "reports/ChartSeries.h"
#include "widgets/ChartPicture.h"

#include <QChart>
#include <QFileInfo>

namespace {

using namespace kelvo;
using namespace kelvo::cli;

struct ChartArgs
{
    QString file, kind, from, to, out;
    int system = 0, width = 1200, height = 600;
};

// "--width 800" style integers; false on a word that is not one.
bool chartNumber(const QString &text, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

// Returns 0 on success or the exit code of usageError. A repeated option keeps its last value, and
// the one word that is not an option becomes the file.
int parseChartArgs(const QStringList &args, ChartArgs &a)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &w = args[i];
        const bool hasValue = i + 1 < args.size();
        // Each option points at the field it fills, so one pair of checks handles every text
        // option and every number option.
        QString *text = w == QLatin1String("--kind") ? &a.kind
                        : w == QLatin1String("--from") ? &a.from
                        : w == QLatin1String("--to")   ? &a.to
                        : w == QLatin1String("--out")  ? &a.out
                                                       : nullptr;
        int *number = w == QLatin1String("--system")   ? &a.system
                      : w == QLatin1String("--width")  ? &a.width
                      : w == QLatin1String("--height") ? &a.height
                                                       : nullptr;
        // A known option at the end of the list has no value and is rejected before args[++i]
        // could read past the end.
        if ((text || number) && !hasValue)
            return usageError(QStringLiteral("chart: не задано значение ключа %1").arg(w));
        if (text)
            *text = args[++i];
        else if (number) {
            if (!chartNumber(args[++i], *number))
                return usageError(QStringLiteral("chart: %1 должен быть числом").arg(w));
        } else if (w.startsWith(QLatin1String("--")) || !a.file.isEmpty())
            return usageError(QStringLiteral("chart: неверный аргумент %1").arg(w));
        else
            a.file = w;
    }
    return 0;
}

int runChart(const QStringList &args)
{
    ChartArgs a;
    // A non-zero rc is the usage exit code from the parser and is returned unchanged.
    if (const int rc = parseChartArgs(args, a))
        return rc;
    if (a.file.isEmpty())
        return usageError(QStringLiteral("chart: не задан файл"));
    const int recType = recTypeFromName(a.kind);
    // recTypeFromName gives 0 for any word other than hour, day or month, including an empty
    // --kind.
    if (recType == 0)
        return usageError(QStringLiteral("chart: --kind должен быть hour, day или month"));
    if (a.system < 1 || a.system > 8)
        return usageError(QStringLiteral("chart: --system должен быть от 1 до 8"));
    QDate from = QDate::fromString(a.from, QStringLiteral("yyyy-MM-dd"));
    if (!from.isValid())
        return usageError(QStringLiteral("chart: --from должен быть датой ГГГГ-ММ-ДД"));
    // Without --to the chart covers the single --from day.
    QDate to = a.to.isEmpty() ? from : QDate::fromString(a.to, QStringLiteral("yyyy-MM-dd"));
    if (!to.isValid())
        return usageError(QStringLiteral("chart: --to должен быть датой ГГГГ-ММ-ДД"));
    if (to < from)
        return usageError(QStringLiteral("chart: --to (%1) раньше --from (%2)").arg(a.to, a.from));
    const QString suffix = QFileInfo(a.out).suffix().toLower();
    // The suffix decides the picture format; an empty --out also has no suffix and fails here.
    if (a.out.isEmpty() || (suffix != QLatin1String("svg") && suffix != QLatin1String("png")))
        return usageError(QStringLiteral("chart: --out должен быть файлом .svg или .png"));
    if (a.width < 200 || a.width > 10000 || a.height < 150 || a.height > 10000)
        return usageError(QStringLiteral("chart: --width от 200 до 10000, --height от 150 до 10000"));
    // Both ends are widened to whole months. From the 15th of one month to the 2nd of the next
    // becomes the 1st of the first month to the last day of the second.
    if (recType == RecMonth) { // a month's record stands for the whole month
        from = QDate(from.year(), from.month(), 1);
        to = QDate(to.year(), to.month(), to.daysInMonth());
    }

    StatChild stat;
    if (!loadForCommand(a.file, stat))
        return 1;
    // a.system is checked to be 1 to 8 above and is used directly as the index into Systems.
    if (!stat.DevInfo().Systems[size_t(a.system)].Present) {
        err() << "Система " << a.system << " отсутствует в приборе" << Qt::endl;
        return 1;
    }
    // The period is passed as BCD date keys, the form the statistics records are looked up by.
    const ChartData data = BuildChartData(stat, recType, a.system, DateToBcdKey(from), DateToBcdKey(to));
    if (data.count() == 0) {
        err() << "Нет записей за выбранный период" << Qt::endl;
        // Exit code 3 separates an empty period from a failure (1) and bad usage (2).
        return 3;
    }
    ui::OffscreenChart picture(ui::MakeStatChart(data, ChartTitle(stat, a.system)), QSize(a.width, a.height));
    const QString error = ui::SaveChartFile(picture.chart(), data, a.out);
    if (!error.isEmpty()) {
        err() << "Ошибка записи файла " << a.out << ": " << error << Qt::endl;
        return 1;
    }
    // Only the output path goes to stdout, so a script can take it from there.
    out() << a.out << Qt::endl;
    return 0;
}

} // namespace

const kelvo::cli::Command kelvo::cli::cmdChart = {
    "chart",
    "chart FILE --kind hour|day|month --system N --from YYYY-MM-DD [--to YYYY-MM-DD] --out FILE.svg|FILE.png "
    "[--width W --height H]",
    &runChart, true};
