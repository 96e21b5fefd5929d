#pragma once
// The event archive of a 386 meter: 256 records of 16 bytes in the upper half
// of the timer image (a reading of all pages brings it), listed in memory
// order as the event window's grid shows them.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <cstdint>

namespace kelvo {

struct EventArchive
{
    static constexpr int Offset = 4096;    // first record in the timer image
    static constexpr int RecordSize = 16;
    static constexpr int Count = 256;
    static constexpr int Columns = 10;     // №, date and eight event columns
};

// Header row of the grid.
QStringList EventHeader();

// True when bytes 0..14 of a record sum, complemented, to its byte 15.
bool EventRecordValid(const uint8_t *record);

// The ten texts of record `index` (0..255): its number, then the date and the
// event columns, or "---" and empty texts when the check byte does not fit.
// Bytes outside the image read as zeros.
QStringList EventRow(const QByteArray &rtc, int index);

// What a cell of the grid means, for its tooltip: the column's meaning, and
// for a record's codes what each stands for ("Обрыв датчика температуры:
// канал 7"). Empty for an empty cell.
QString EventCellHint(int column, const QString &text);
// What a header cell's column holds.
QString EventColumnHint(int column);

// Record `index` for storing: valid when its check byte fits; `when` is the
// meter's clock (invalid when its digits are no time), `code` the event bytes
// (channels, doors, system) as one number, `text` the nonempty event columns
// named by their header ("Tобрыв 7; Датч1 ОБР").
struct EventFacts
{
    bool valid = false;
    QDateTime when;
    qint64 code = 0;
    QString text;
};
EventFacts EventRecordFacts(const QByteArray &rtc, int index);

// The whole grid: the header row and 256 record rows.
QList<QStringList> EventGrid(const QByteArray &rtc);

// True when the image holds no event archive at all (every record byte zero):
// a reading by dates or of the newest records, or a family that keeps none.
bool EventAreaEmpty(const QByteArray &rtc);

// Why the image holds no event archive to show or export ("В файле нет
// архива событий: ..."): another family, an empty area, a device number no
// meter has, or not one record whose check byte fits. Empty when it holds one.
QString NoEventArchiveReason(const QByteArray &rtc, int devType);

} // namespace kelvo
