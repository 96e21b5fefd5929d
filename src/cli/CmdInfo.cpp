// kelvostat-cli info FILE [--json]: the passport of a statistics file.
#include "archive/Families.h"
#include "archive/StatChild.h"
#include "cli/CliCommand.h"
#include "cli/JsonOut.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

using namespace kelvo;
using namespace kelvo::cli;

// Includes every field of the system even when Present is false. runInfo calls it for numbers 1
// through 8.
QJsonObject systemJson(const StatChild &c, int no)
{
    const TSystemInfo &s = c.DevInfo().Systems[no];
    QJsonObject o;
    o[QStringLiteral("No")] = no;
    o[QStringLiteral("Present")] = s.Present;
    o[QStringLiteral("Sensor")] = s.Sensor;
    o[QStringLiteral("Kind")] = s.Kind;
    o[QStringLiteral("KindName")] = c.Options.Names.kindName(c.DevType(), s.Kind);
    o[QStringLiteral("G")] = slotArray(s.G);
    o[QStringLiteral("T")] = slotArray(s.T);
    o[QStringLiteral("P")] = slotArray(s.P);
    o[QStringLiteral("Pulse")] = slotArray(s.Pulse);
    o[QStringLiteral("Gmin")] = slotArray(s.Gmin);
    o[QStringLiteral("Gmax")] = slotArray(s.Gmax);
    o[QStringLiteral("MinDeltaT")] = double(s.MinDeltaT);
    o[QStringLiteral("Du")] = slotArray(s.Du);
    o[QStringLiteral("AuxSystem")] = s.AuxSystem;
    o[QStringLiteral("Sources")] = slotArray(s.Sources);
    return o;
}

// Only elements 1 through 4 are printed, space-separated; element 0 of the five is skipped.
QString list(const std::array<uint8_t, 5> &a)
{
    QStringList l;
    for (int k = 1; k <= 4; ++k)
        l << QString::number(a[k]);
    return l.join(u' ');
}

// Same as list: elements 1 through 4, each formatted by singleText, and element 0 left out.
QString floats(const std::array<float, 5> &a)
{
    QStringList l;
    for (int k = 1; k <= 4; ++k)
        l << singleText(a[k]);
    return l.join(u' ');
}

void printText(const StatChild &c)
{
    const TDevInfo &d = c.DevInfo();
    // The number is zero-padded to eight decimal digits, so 123 prints as 00000123. An empty
    // archive size prints as "-".
    out() << "Прибор: " << c.ModelName().trimmed() << " (DevType " << c.DevType() << ")\n"
          << "Номер: " << QStringLiteral("%1").arg(d.DevNumber, 8, 10, QLatin1Char('0')) << '\n'
          << "Версия ПО: " << SoftVerText(d.SoftVer) << '\n'
          << "Архив: " << (c.ArchiveSize().isEmpty() ? QStringLiteral("-") : c.ArchiveSize()) << '\n'
          << "Система температуры воздуха: " << d.TaSystemNo << '\n';
    for (int no = 1; no <= 8; ++no) {
        const TSystemInfo &s = d.Systems[no];
        // Text form lists only the systems whose Present is set, while the JSON form always holds
        // all eight.
        if (!s.Present)
            continue;
        out() << "Система " << no << ": " << s.Kind << " \"" << c.Options.Names.kindName(c.DevType(), s.Kind) << "\"\n"
              << "  G: " << list(s.G) << "  T: " << list(s.T) << "  P: " << list(s.P) << '\n'
              << "  Gmin: " << floats(s.Gmin) << "  Gmax: " << floats(s.Gmax)
              << "  MinDeltaT: " << singleText(s.MinDeltaT) << '\n';
    }
}

int runInfo(const QStringList &args)
{
    QString file;
    bool json = false;
    if (const int rc = parseFileArgs(QStringLiteral("info"), args, file, json))
        return rc;
    StatChild c;
    if (!loadForCommand(file, c))
        return 1;
    if (!json) {
        printText(c);
        return 0;
    }
    QJsonObject o;
    o[QStringLiteral("DevType")] = c.DevType();
    o[QStringLiteral("ModelName")] = c.ModelName();
    o[QStringLiteral("LongArchive")] = c.FLongArchive();
    // The number is stored as a double, which keeps any 32-bit value exact.
    o[QStringLiteral("DevNumber")] = double(c.DevInfo().DevNumber);
    o[QStringLiteral("SoftVer")] = c.DevInfo().SoftVer;
    o[QStringLiteral("TaSystemNo")] = c.DevInfo().TaSystemNo;
    QJsonArray systems;
    for (int no = 1; no <= 8; ++no)
        systems.append(systemJson(c, no));
    o[QStringLiteral("Systems")] = systems;
    printJson(o);
    return 0;
}

} // namespace

const kelvo::cli::Command kelvo::cli::cmdInfo = {"info", "info FILE [--json]", &runInfo};
