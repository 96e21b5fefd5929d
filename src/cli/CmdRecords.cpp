// kelvostat-cli records FILE --kind hour|day|month --system N [--json|--csv]:
// every valid record of that ring in sorted order, decoded for system N.
#include "archive/StatChild.h"
#include "cli/CliCommand.h"
#include "cli/JsonOut.h"
#include "reports/ReportNumbers.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

using namespace kelvo;
using namespace kelvo::cli;

// Field order of the JSON objects and the CSV columns.
const char *const SlotFields[] = {"Energy", "dEnergy", "Mass", "dMass", "Vol", "dVol", "Temp", "Press"};
const char *const TimeFields[] = {"Ta",  "Tall",  "Tnar",  "Tmin",  "Tmax",  "Tdt",  "Ttn",
                                  "dTall", "dTnar", "dTmin", "dTmax", "dTdt", "dTtn"};
const char *const MarkFields[] = {"ErrQ", "ErrG", "ErrT", "ErrP"};

const std::array<double, 5> &slotField(const TRecData &r, int i)
{
    const std::array<double, 5> *f[] = {&r.Energy, &r.dEnergy, &r.Mass, &r.dMass, &r.Vol, &r.dVol, &r.Temp, &r.Press};
    return *f[i];
}
double timeField(const TRecData &r, int i)
{
    const double f[] = {r.Ta, r.Tall, r.Tnar, r.Tmin, r.Tmax, r.Tdt, r.Ttn,
                        r.dTall, r.dTnar, r.dTmin, r.dTmax, r.dTdt, r.dTtn};
    return f[i];
}
// dEnergy, dMass, dVol and dTall .. dTtn: absent for a record without a predecessor.
bool isInterval(const char *field)
{
    return field[0] == 'd';
}
bool absent(const TRecData &r, const char *field)
{
    return !r.HasPrevious && isInterval(field);
}
// A CSV file is plain text: the marks as characters, not HTML references.
QString markText(const QString &mark)
{
    QString t = mark;
    t.replace(QLatin1String("&#60;"), QLatin1String("<"));
    t.replace(QLatin1String("&#62;"), QLatin1String(">"));
    return t;
}

const std::array<QString, 5> &markField(const TRecData &r, int i)
{
    const std::array<QString, 5> *f[] = {&r.ErrQ, &r.ErrG, &r.ErrT, &r.ErrP};
    return *f[i];
}

QJsonObject recordJson(uint32_t index, uint32_t key, const TRecData &r)
{
    QJsonObject o;
    o[QStringLiteral("index")] = double(index);
    o[QStringLiteral("key")] = double(key);
    for (int i = 0; i < 8; ++i)
        o[QLatin1String(SlotFields[i])] = absent(r, SlotFields[i]) ? QJsonValue() : QJsonValue(slotArray(slotField(r, i)));
    for (int i = 0; i < 13; ++i)
        o[QLatin1String(TimeFields[i])] = absent(r, TimeFields[i]) ? QJsonValue() : QJsonValue(timeField(r, i));
    o[QStringLiteral("Err")] = r.Err;
    for (int i = 0; i < 4; ++i)
        o[QLatin1String(MarkFields[i])] = slotArray(markField(r, i));
    o[QStringLiteral("Shkap")] = QJsonArray{r.Shkap[0], r.Shkap[1]};
    return o;
}

QString csvHeader()
{
    QStringList h{QStringLiteral("index"), QStringLiteral("key")};
    for (const char *f : SlotFields)
        for (int k = 1; k <= 4; ++k)
            h << QLatin1String(f) + QString::number(k);
    for (const char *f : TimeFields)
        h << QLatin1String(f);
    h << QStringLiteral("Err");
    for (const char *f : MarkFields)
        for (int k = 1; k <= 4; ++k)
            h << QLatin1String(f) + QString::number(k);
    h << QStringLiteral("Shkap1") << QStringLiteral("Shkap2");
    return h.join(u',');
}

QString csvRow(uint32_t index, uint32_t key, const TRecData &r)
{
    QStringList row{QString::number(index), QString::number(key)};
    for (int i = 0; i < 8; ++i)
        for (int k = 1; k <= 4; ++k)
            row << (absent(r, SlotFields[i]) ? QString() : numberText(slotField(r, i)[k]));
    for (int i = 0; i < 13; ++i)
        row << (absent(r, TimeFields[i]) ? QString() : numberText(timeField(r, i)));
    row << csvField(r.Err);
    for (int i = 0; i < 4; ++i)
        for (int k = 1; k <= 4; ++k)
            row << csvField(markText(markField(r, i)[k]));
    row << QString::number(r.Shkap[0]) << QString::number(r.Shkap[1]);
    return row.join(u',');
}

QString intervalText(const TRecData &r, double v)
{
    return r.HasPrevious ? numberText(v) : NoValueText;
}

// "15.06.19 13" from a key (hour shown for hourly records only).
QString keyText(uint32_t key, bool hourly)
{
    auto hex2 = [](uint32_t b) { return QStringLiteral("%1").arg(b & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); };
    QString s = hex2(key >> 8) + u'.' + hex2(key >> 16) + u'.' + hex2(key >> 24);
    if (hourly)
        s += u' ' + hex2(key);
    return s;
}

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
    if (recType == 0)
        return usageError(QStringLiteral("records: --kind должен быть hour, day или month"));
    if (system < 1 || system > 8)
        return usageError(QStringLiteral("records: --system должен быть от 1 до 8"));
    if (json && csv)
        return usageError(QStringLiteral("records: --json и --csv вместе не допускаются"));

    StatChild c;
    if (!loadForCommand(file, c))
        return 1;
    const RingRange ring = SortRing(c.DevType, c.FLongArchive, recType);

    QJsonArray arr;
    if (csv)
        out() << csvHeader() << '\n';
    for (int p = ring.first; p <= ring.last; ++p) {
        const TStatRecord &rec = c.Records[p];
        if (!c.ValidRecord(rec.Ofs))
            continue;
        const TRecData r = c.DecodeRecord(recType, uint32_t(p), system);
        if (json)
            arr.append(recordJson(uint32_t(p), rec.Key, r));
        else if (csv)
            out() << csvRow(uint32_t(p), rec.Key, r) << '\n';
        else
            out() << p << '\t' << keyText(rec.Key, recType == RecHour) << "\tQ=" << numberText(r.Energy[1])
                  << "\tdQ=" << intervalText(r, r.dEnergy[1]) << "\tM1=" << numberText(r.Mass[1])
                  << "\tdTnar=" << intervalText(r, r.dTnar) << "\tErr=" << r.Err << '\n';
    }
    if (json)
        printJson(arr);
    return 0;
}

} // namespace

const kelvo::cli::Command kelvo::cli::cmdRecords = {
    "records", "records FILE --kind hour|day|month --system N [--json|--csv]", &runRecords};
