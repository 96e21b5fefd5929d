/*
 * Turns one decoded record into a JSON object, a CSV row or a tab-separated text line. The JSON
 * and CSV forms walk the same field tables in the same order: slot fields, time fields, Err, mark
 * fields, then the two Shkap values. The CSV header takes its columns from recordColumns(), so a
 * row is only aligned while that list follows this walk. Interval fields of a record without a
 * predecessor become JSON null or an empty CSV cell.
 */
#include "cli/RecordsOut.h"

#include "archive/RecordFields.h"
#include "cli/JsonOut.h"
#include "reports/ReportNumbers.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>

namespace kelvo::cli {

namespace {

// dEnergy, dMass, dVol and dTall .. dTtn: absent for a record without a predecessor.
bool noBase(const TRecData &r, const char *field)
{
    // True only for an interval field of a record without a predecessor; every other field is
    // always written.
    return !r.HasPrevious && isIntervalField(field);
}

// A CSV file is plain text: the marks as characters, not HTML references.
QString markText(const QString &mark)
{
    // Only these two numeric references are turned back into characters; any other text in the
    // mark passes unchanged.
    QString t = mark;
    t.replace(QLatin1String("&#60;"), QLatin1String("<"));
    t.replace(QLatin1String("&#62;"), QLatin1String(">"));
    return t;
}

QString intervalText(const TRecData &r, double v)
{
    return r.HasPrevious ? numberText(v) : NoValueText;
}

// "15.06.19 13" from a key (hour shown for hourly records only).
QString keyText(uint32_t key, bool hourly)
{
    // hex2 prints the low byte of its argument as two upper-case hex digits. For example, key
    // 0x19061513 gives the bytes 0x15, 0x06 and 0x19, which make "15.06.19", and the low byte 0x13
    // adds " 13".
    auto hex2 = [](uint32_t b) { return QStringLiteral("%1").arg(b & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); };
    QString s = hex2(key >> 8) + u'.' + hex2(key >> 16) + u'.' + hex2(key >> 24);
    if (hourly)
        s += u' ' + hex2(key);
    return s;
}

} // namespace

QJsonObject recordJson(uint32_t index, uint32_t key, const TRecData &r)
{
    QJsonObject o;
    o[QStringLiteral("index")] = double(index);
    o[QStringLiteral("key")] = double(key);
    for (int i = 0; i < RecordSlotFieldCount; ++i) {
        const char *f = RecordSlotFields[i];
        // Each slot field becomes a JSON array, or null when it has no base.
        o[QLatin1String(f)] = noBase(r, f) ? QJsonValue() : QJsonValue(slotArray(slotField(r, i)));
    }
    for (int i = 0; i < RecordTimeFieldCount; ++i) {
        const char *f = RecordTimeFields[i];
        o[QLatin1String(f)] = noBase(r, f) ? QJsonValue() : QJsonValue(timeField(r, i));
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

QString recordCsvRow(uint32_t index, uint32_t key, const TRecData &r)
{
    QStringList row{QString::number(index), QString::number(key)};
    for (int i = 0; i < RecordSlotFieldCount; ++i)
        for (int k = 1; k <= 4; ++k)
            row << (noBase(r, RecordSlotFields[i]) ? QString() : numberText(slotField(r, i)[k]));
    for (int i = 0; i < RecordTimeFieldCount; ++i)
        row << (noBase(r, RecordTimeFields[i]) ? QString() : numberText(timeField(r, i)));
    row << csvField(r.Err);
    for (int i = 0; i < RecordMarkFieldCount; ++i)
        for (int k = 1; k <= 4; ++k)
            row << csvField(markText(markField(r, i)[k]));
    row << QString::number(r.Shkap[0]) << QString::number(r.Shkap[1]);
    return row.join(u',');
}

QString recordTextLine(uint32_t index, uint32_t key, const TRecData &r, bool hourly)
{
    // The index fills %1 alone, and the six texts fill %2 to %7 in a single multi-argument call.
    return QStringLiteral("%1\t%2\tQ=%3\tdQ=%4\tM1=%5\tdTnar=%6\tErr=%7")
        .arg(index)
        .arg(keyText(key, hourly), numberText(r.Energy[1]), intervalText(r, r.dEnergy[1]), numberText(r.Mass[1]),
             intervalText(r, r.dTnar), r.Err);
}

} // namespace kelvo::cli
