#include "cli/RecordsOut.h"

#include "archive/RecordFields.h"
#include "cli/JsonOut.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>

namespace kelvo::cli {

namespace {

bool noBase(const TRecData &r, const char *field, bool withoutBase)
{
    return withoutBase && !r.HasPrevious && isIntervalField(field);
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

} // namespace

QJsonObject recordJson(uint32_t index, uint32_t key, const TRecData &r, bool withoutBase)
{
    QJsonObject o;
    o[QStringLiteral("index")] = double(index);
    o[QStringLiteral("key")] = double(key);
    for (int i = 0; i < RecordSlotFieldCount; ++i) {
        const char *f = RecordSlotFields[i];
        QJsonArray a = slotArray(slotField(r, i));
        if (noBase(r, f, withoutBase))
            a = QJsonArray{QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue()};
        o[QLatin1String(f)] = a;
    }
    for (int i = 0; i < RecordTimeFieldCount; ++i) {
        const char *f = RecordTimeFields[i];
        o[QLatin1String(f)] = noBase(r, f, withoutBase) ? QJsonValue() : QJsonValue(timeField(r, i));
    }
    o[QStringLiteral("Err")] = r.Err;
    for (int i = 0; i < RecordMarkFieldCount; ++i)
        o[QLatin1String(RecordMarkFields[i])] = slotArray(markField(r, i));
    o[QStringLiteral("Shkap")] = QJsonArray{r.Shkap[0], r.Shkap[1]};
    return o;
}

QString recordCsvHeader()
{
    return (QStringList{QStringLiteral("index"), QStringLiteral("key")} + recordColumns()).join(u',');
}

QString recordCsvRow(uint32_t index, uint32_t key, const TRecData &r, bool withoutBase)
{
    QStringList row{QString::number(index), QString::number(key)};
    for (int i = 0; i < RecordSlotFieldCount; ++i)
        for (int k = 1; k <= 4; ++k)
            row << (noBase(r, RecordSlotFields[i], withoutBase) ? QString() : numberText(slotField(r, i)[k]));
    for (int i = 0; i < RecordTimeFieldCount; ++i)
        row << (noBase(r, RecordTimeFields[i], withoutBase) ? QString() : numberText(timeField(r, i)));
    row << csvField(r.Err);
    for (int i = 0; i < RecordMarkFieldCount; ++i)
        for (int k = 1; k <= 4; ++k)
            row << csvField(markField(r, i)[k]);
    row << QString::number(r.Shkap[0]) << QString::number(r.Shkap[1]);
    return row.join(u',');
}

QString recordTextLine(uint32_t index, uint32_t key, const TRecData &r, bool hourly)
{
    return QStringLiteral("%1\t%2\tQ=%3\tdQ=%4\tM1=%5\tdTnar=%6\tErr=%7")
        .arg(index)
        .arg(keyText(key, hourly), numberText(r.Energy[1]), numberText(r.dEnergy[1]), numberText(r.Mass[1]),
             numberText(r.dTnar), r.Err);
}

} // namespace kelvo::cli
