// kelvostat-cli days FILE --kind hour|day|month [--json]: the entries the
// statistics window lists for that archive kind.
#include "archive/StatChild.h"
#include "base/BcdDate.h"
#include "cli/CliCommand.h"
#include "cli/JsonOut.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

using namespace kelvo;
using namespace kelvo::cli;

// Arguments may come in any order. "--kind" takes the next word only when one exists, so a
// trailing "--kind" falls to the option branch and is a usage error. A second positional word is
// an error too.
int runDays(const QStringList &args)
{
    QString file, kind;
    bool json = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--json"))
            json = true;
        else if (a == QLatin1String("--kind") && i + 1 < args.size())
            kind = args[++i];
        else if (a.startsWith(QLatin1String("--")) || !file.isEmpty())
            return usageError(QStringLiteral("days: неверный аргумент %1").arg(a));
        else
            file = a;
    }
    if (file.isEmpty())
        return usageError(QStringLiteral("days: не задан файл"));
    const int recType = recTypeFromName(kind);
    // Any kind that recTypeFromName maps to 0 is refused here, before the file is loaded.
    if (recType == 0)
        return usageError(QStringLiteral("days: --kind должен быть hour, day или month"));
    StatChild c;
    if (!loadForCommand(file, c))
        return 1;
    // FillList builds the list for the chosen kind. When it fails, the text from DevInfoError is
    // the only message shown.
    if (!c.FillList(recType)) {
        err() << c.DevInfoError() << Qt::endl;
        return 1;
    }
    // Text mode prints only each entry's Text, one per line, and none of the keys or dates.
    if (!json) {
        for (const StatChild::ListEntry &e : c.ListEntries())
            out() << e.Text << '\n';
        return 0;
    }
    QJsonArray entries;
    for (const StatChild::ListEntry &e : c.ListEntries()) {
        QJsonObject o;
        o[QStringLiteral("Text")] = e.Text;
        // The key is stored as a double, which holds every 32-bit value exactly.
        o[QStringLiteral("DayKey")] = double(e.DayKey);
        const QDate date = BcdKeyToDate(e.DayKey);
        // When BcdKeyToDate gives an invalid date, "Date" is JSON null while "DayKey" still
        // carries the raw key.
        o[QStringLiteral("Date")] = date.isValid() ? QJsonValue(date.toString(Qt::ISODate)) : QJsonValue();
        o[QStringLiteral("Index")] = e.FirstIndex;
        entries.append(o);
    }
    QJsonArray recDates;
    for (uint32_t k : c.RecDates())
        recDates.append(double(k));
    QJsonObject o;
    o[QStringLiteral("DevType")] = c.DevType();
    o[QStringLiteral("RecType")] = recType;
    o[QStringLiteral("LFlash")] = c.LFlash();
    o[QStringLiteral("HideFirst")] = c.FirstHidden();
    o[QStringLiteral("Entries")] = entries;
    o[QStringLiteral("RecDates")] = recDates;
    if (recType != RecHour) {
        // Dates of the ring positions the list considered; null where not valid.
        QJsonArray dayDates;
        // The loop is bounded by both ListRange().count() and the size of DayDates(), so a shorter
        // DayDates never causes an out-of-range read.
        for (int i = 0; i < c.ListRange().count() && i < int(c.DayDates().size()); ++i)
            dayDates.append(c.DayDates()[i].isValid() ? QJsonValue(c.DayDates()[i].toString(Qt::ISODate)) : QJsonValue());
        o[QStringLiteral("DayDates")] = dayDates;
    }
    printJson(o);
    return 0;
}

} // namespace

const kelvo::cli::Command kelvo::cli::cmdDays = {
    "days", "days FILE --kind hour|day|month [--json]", &runDays};
