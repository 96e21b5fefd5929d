// kelvostat-cli records FILE --kind hour|day|month --system N [--json|--csv]:
// every valid record of that ring in sorted order, decoded for system N.
#include "archive/StatChild.h"
#include "cli/CliCommand.h"
#include "cli/JsonOut.h"
#include "cli/RecordsOut.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

using namespace kelvo;
using namespace kelvo::cli;

// Walks the sorted ring positions for the chosen kind and prints each valid record decoded for one
// system, as text, CSV or JSON.
int runRecords(const QStringList &args)
{
    QString file, kind;
    int system = 0;
    bool json = false, csv = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--json"))
            json = true;
        else if (a == QLatin1String("--csv"))
            csv = true;
        else if (a == QLatin1String("--kind") && i + 1 < args.size())
            kind = args[++i];
        else if (a == QLatin1String("--system") && i + 1 < args.size()) {
            bool ok = false;
            // A non-number is set to -1 so the 1..8 check below rejects it.
            system = args[++i].toInt(&ok);
            if (!ok)
                system = -1;
        } else if (a.startsWith(QLatin1String("--")) || !file.isEmpty())
            return usageError(QStringLiteral("records: неверный аргумент %1").arg(a));
        else
            file = a;
    }
    if (file.isEmpty())
        return usageError(QStringLiteral("records: не задан файл"));
    const int recType = recTypeFromName(kind);
    // A recType of 0 means the kind name was not accepted, including when --kind was never given.
    if (recType == 0)
        return usageError(QStringLiteral("records: --kind должен быть hour, day или month"));
    if (system < 1 || system > 8)
        return usageError(QStringLiteral("records: --system должен быть от 1 до 8"));
    if (json && csv)
        return usageError(QStringLiteral("records: --json и --csv вместе не допускаются"));

    StatChild c;
    if (!loadForCommand(file, c))
        return 1;
    const RingRange ring = SortRing(c.DevType(), c.FLongArchive(), recType);

    QJsonArray arr;
    if (csv)
        out() << recordCsvHeader() << '\n';
    // The range is inclusive at both ends. p is the ring position and is printed as the record's
    // index.
    for (int p = ring.first; p <= ring.last; ++p) {
        const TStatRecord &rec = c.Records()[p];
        // Slots whose offset fails ValidRecord are skipped, so printed indices can have gaps.
        if (!c.ValidRecord(rec.Ofs))
            continue;
        const TRecData r = c.DecodeRecord(recType, uint32_t(p), system);
        if (json)
            arr.append(recordJson(uint32_t(p), rec.Key, r));
        else if (csv)
            out() << recordCsvRow(uint32_t(p), rec.Key, r) << '\n';
        else
            out() << recordTextLine(uint32_t(p), rec.Key, r, recType == RecHour) << '\n';
    }
    // The array is printed once after the loop, so a ring with no valid records prints an empty
    // array.
    if (json)
        printJson(arr);
    // Exit 0 even when no record was printed.
    return 0;
}

} // namespace

const kelvo::cli::Command kelvo::cli::cmdRecords = {
    "records", "records FILE --kind hour|day|month --system N [--json|--csv]", &runRecords};
