/*
 * Turns the 256 event records of a 386 timer image into grid rows, tooltips and stored facts. A
 * record's complemented sum must fit before anything but its number is shown. EventRow formats one
 * record, EventGrid stacks the header and every row, and EventRecordFacts reuses EventRow's texts
 * to name the events of one record. NoEventArchiveReason and EventAreaEmpty say why an image has
 * nothing to show.
 */
#include "archive/EventArchive.h"

#include "base/BcdDate.h"
#include "base/ByteOrder.h"
#include "archive/DevInfo.h"
#include "archive/Family.h"
#include "archive/Families.h"

#include <array>

namespace kelvo {

namespace {

// Each record has 16 bytes: 0..5 hold the date, 6..10 five channel bit masks, 11 and 12 the two
// door bytes, 14 the system bits, and 15 the check byte. Byte 13 is not shown in the grid.
constexpr int DateBytes = 6;        // day, month, year, hour, minute, second (BCD)
constexpr int FirstChannelByte = 6; // Tкз, Tобрыв, Gкз, Gобрыв, Поток
constexpr int ChannelBytes = 5;
constexpr int Door1Byte = 11;
constexpr int Door2Byte = 12;
constexpr int SystemByte = 14;
constexpr int CheckByte = 15;

// Set bits from the highest down: "8 " .. "2 ", and "1" without a blank.
QString channelsText(uint8_t bits)
{
    QString s;
    // 0x05 gives "3 1". 0x80 gives "8 " with a trailing blank, which EventRecordFacts trims and
    // EventCellHint skips.
    for (int k = 7; k >= 0; --k)
        if (bits & (1u << k)) {
            s += QString::number(k + 1);
            if (k > 0)
                s += QLatin1Char(' ');
        }
    return s;
}

QString doorText(uint8_t bits)
{
    QString s;
    // Only bits 0 and 4 are read, and each word keeps a trailing blank.
    if (bits & 0x01)
        s += QStringLiteral("КЗ ");
    if (bits & 0x10)
        s += QStringLiteral("ОБР ");
    return s;
}

QString systemText(uint8_t bits)
{
    QString s;
    // Only the top three bits are named, and the last word has no trailing blank.
    if (bits & 0x80)
        s += QStringLiteral("ПИТ ");
    if (bits & 0x40)
        s += QStringLiteral("АРХ ");
    if (bits & 0x20)
        s += QStringLiteral("КОНФ");
    return s;
}

// The stored digits as they are: a byte that is no BCD shows its hex digits.
QString dateText(const uint8_t *r)
{
    // 0x25 shows as 25 and a non-BCD byte 0x3A as 3A, so a damaged date stays visible.
    return QString::asprintf("%02X.%02X.%02X %02X:%02X:%02X", r[0], r[1], r[2], r[3], r[4], r[5]);
}

} // namespace

QStringList EventHeader()
{
    return {QStringLiteral("№"),     QStringLiteral("Дата/время"), QStringLiteral("Tкз"),
            QStringLiteral("Tобрыв"), QStringLiteral("Gкз"),        QStringLiteral("Gобрыв"),
            QStringLiteral("Поток"),  QStringLiteral("Датч1"),      QStringLiteral("Датч2"),
            QStringLiteral("Системные")};
}

bool EventRecordValid(const uint8_t *record)
{
    // The bytes are summed modulo 256. A sum of 0x1234 leaves 0x34, so byte 15 must be 0xCB. An
    // all-zero record fails, because ~0 is 0xFF.
    uint8_t sum = 0;
    for (int k = 0; k < CheckByte; ++k)
        sum = uint8_t(sum + record[k]);
    return uint8_t(~sum) == record[CheckByte];
}

QStringList EventRow(const QByteArray &rtc, int index)
{
    // Copying through ByteAt lets an index past the image read zeros, which fail the check and
    // show "---".
    std::array<uint8_t, EventArchive::RecordSize> r{};
    const int base = EventArchive::Offset + EventArchive::RecordSize * index;
    for (int k = 0; k < EventArchive::RecordSize; ++k)
        r[k] = ByteAt(rtc, base + k);

    QStringList row(EventArchive::Columns);
    row[0] = QString::number(index);
    if (!EventRecordValid(r.data())) {
        row[1] = QStringLiteral("---");
        return row;
    }
    static_assert(DateBytes == 6);
    row[1] = dateText(r.data());
    for (int k = 0; k < ChannelBytes; ++k)
        row[2 + k] = channelsText(r[FirstChannelByte + k]);
    row[7] = doorText(r[Door1Byte]);
    row[8] = doorText(r[Door2Byte]);
    row[9] = systemText(r[SystemByte]);
    return row;
}

EventFacts EventRecordFacts(const QByteArray &rtc, int index)
{
    EventFacts f;
    const qsizetype at = EventArchive::Offset + qsizetype(index) * EventArchive::RecordSize;
    // Unlike EventRow, this refuses a record outside 0..255 or past the image's end instead of
    // reading it as zeros.
    if (index < 0 || index >= EventArchive::Count || !InBounds(rtc, at, EventArchive::RecordSize)
        || !EventRecordValid(BytePtr(rtc, at)))
        return f;
    const uint8_t *r = BytePtr(rtc, at);
    f.valid = true;
    bool digits = true;
    // Every nibble of the six date bytes must be 0..9 before the BCD conversions are used. r[2],
    // r[1] and r[0] supply year, month and day.
    for (int k = 0; k < DateBytes; ++k)
        digits = digits && (r[k] & 0x0F) <= 9 && (r[k] >> 4) <= 9;
    const QDate d = BcdKeyToDate(MakeBcdKey(r[2], r[1], r[0]));
    const QTime t(BcdToBin(r[3]), BcdToBin(r[4]), BcdToBin(r[5]));
    if (digits && d.isValid() && t.isValid())
        f.when = QDateTime(d, t, Qt::UTC); // the meter's clock, no zone
    // Bytes 6..14, byte 13 included, are shifted in one byte at a time, with the system byte last.
    for (int k = FirstChannelByte; k < SystemByte; ++k)
        f.code = (f.code << 8) | r[k];
    f.code = (f.code << 8) | r[SystemByte];
    const QStringList row = EventRow(rtc, index);
    const QStringList head = EventHeader();
    QStringList named;
    // Only columns 2..9 are used, and empty cells are left out, so a record with no events gives
    // an empty text.
    for (int c = 2; c < EventArchive::Columns; ++c)
        if (!row[c].trimmed().isEmpty())
            named << head[c] + QLatin1Char(' ') + row[c].trimmed();
    // Without a usable time the raw date text comes first, for example "дата 3A.01.24 00:00:00;
    // Tобрыв 7".
    if (!f.when.isValid())
        named.prepend(QStringLiteral("дата ") + row[1]);
    f.text = named.join(QStringLiteral("; "));
    return f;
}

QString EventColumnHint(int column)
{
    static const char *const hints[EventArchive::Columns] = {
        "Номер записи в архиве событий (0–255, в порядке записей в памяти прибора)",
        "Дата и время события (ДД.ММ.ГГ чч:мм:сс); \"---\" - запись пуста или повреждена",
        "Короткое замыкание датчика температуры (номера каналов температуры)",
        "Обрыв датчика температуры (номера каналов температуры)",
        "Короткое замыкание цепи датчика расхода (номера каналов расхода)",
        "Обрыв цепи датчика расхода (номера каналов расхода)",
        "Неисправность потока (номера каналов расхода)",
        "Датчик двери 1: КЗ - короткое замыкание, ОБР - обрыв",
        "Датчик двери 2: КЗ - короткое замыкание, ОБР - обрыв",
        "Системные события: ПИТ - питание, АРХ - архив, КОНФ - конфигурация"};
    // A column outside 0..9 gets an empty hint.
    return column >= 0 && column < EventArchive::Columns ? QString::fromUtf8(hints[column]) : QString();
}

QString EventCellHint(int column, const QString &text)
{
    const QString codes = text.trimmed();
    // An empty cell gets no hint, even in the number or date column.
    if (codes.isEmpty() || column < 0 || column >= EventArchive::Columns)
        return {};
    if (column < 2)
        return EventColumnHint(column);
    static const char *const what[] = {"Короткое замыкание датчика температуры", "Обрыв датчика температуры",
                                       "Короткое замыкание цепи датчика расхода", "Обрыв цепи датчика расхода",
                                       "Неисправность потока"};
    const QStringList parts = codes.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Columns 2..6 list channels: text "7 3" gives "...: каналы 7, 3", and a single number uses
    // the singular "канал".
    if (column < 2 + ChannelBytes)
        return QString::fromUtf8(what[column - 2])
               + (parts.size() == 1 ? QStringLiteral(": канал ") : QStringLiteral(": каналы "))
               + parts.join(QStringLiteral(", "));
    static const QList<std::pair<QString, QString>> named = {
        {QStringLiteral("КЗ"), QStringLiteral("короткое замыкание")},
        {QStringLiteral("ОБР"), QStringLiteral("обрыв")},
        {QStringLiteral("ПИТ"), QStringLiteral("питание")},
        {QStringLiteral("АРХ"), QStringLiteral("архив")},
        {QStringLiteral("КОНФ"), QStringLiteral("конфигурация")}};
    QStringList meanings;
    // Unknown words are dropped, so a cell holding only unknown words gets just the prefix.
    for (const QString &p : parts)
        for (const auto &[code, meaning] : named)
            if (p == code)
                meanings << code + QStringLiteral(" - ") + meaning;
    const QString prefix = column == 7   ? QStringLiteral("Датчик двери 1: ")
                           : column == 8 ? QStringLiteral("Датчик двери 2: ")
                                         : QStringLiteral("Системные события: ");
    return prefix + meanings.join(QStringLiteral("; "));
}

QList<QStringList> EventGrid(const QByteArray &rtc)
{
    QList<QStringList> grid;
    // One header row plus 256 record rows makes 257 rows.
    grid.reserve(EventArchive::Count + 1);
    grid.append(EventHeader());
    for (int i = 0; i < EventArchive::Count; ++i)
        grid.append(EventRow(rtc, i));
    return grid;
}

QString NoEventArchiveReason(const QByteArray &rtc, int devType)
{
    const QString head = QStringLiteral("В файле нет архива событий: ");
    const FamilyDescriptor *family = FamilyOf(devType);
    // The checks run in this order, and the first that applies is returned: another family, an
    // all-zero area, an impossible device number, then no record with a fitting check byte.
    if (!family || !family->eventArchive)
        return head + QStringLiteral("он есть только у приборов ФЛК-386");
    if (EventAreaEmpty(rtc))
        return head + QStringLiteral("его область пуста");
    if (const QString bad = DevNumberProblem(rtc, devType); !bad.isEmpty())
        return head + bad;
    for (int i = 0; i < EventArchive::Count; ++i) {
        const qsizetype at = EventArchive::Offset + qsizetype(i) * EventArchive::RecordSize;
        // InBounds keeps a short image from being read past its end. One valid record is enough to
        // return an empty reason.
        if (InBounds(rtc, at, EventArchive::RecordSize) && EventRecordValid(BytePtr(rtc, at)))
            return {};
    }
    return head + QStringLiteral("ни одна запись не сходится с контрольной суммой");
}

bool EventAreaEmpty(const QByteArray &rtc)
{
    // This covers bytes 4096..8191. Bytes past the image's end read as zero, so an image of 4096
    // bytes or fewer counts as empty.
    const int end = EventArchive::Offset + EventArchive::RecordSize * EventArchive::Count;
    for (int k = EventArchive::Offset; k < end; ++k)
        if (ByteAt(rtc, k) != 0)
            return false;
    return true;
}

} // namespace kelvo
