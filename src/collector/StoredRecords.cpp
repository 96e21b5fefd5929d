/*
 * Reads a meter's stored archive records back from the store and decodes them with the archive
 * decoder (StatChild). loadStoredMeter gets the newest timer image and family for a serial, which
 * every later call needs. loadStoredRecords collects the records of a period from the blocks that
 * overlap it and can add the newest record before the period as a counting base.
 * decodeStoredRecords and storedImage use prepare to build a device from the timer image, and
 * place to lay the records into its ring in order. decodeStoredRecords then decodes record by
 * record, ring-sized runs at a time.
 */
#include "collector/StoredRecords.h"

#include "archive/ArchiveRings.h"
#include "archive/Families.h"
#include "archive/StatChild.h"
#include "base/BcdDate.h"

#include <QDateTime>
#include <cstring>

namespace kelvo {

// Example: in an hourly ring a low key byte of 0x13 gives 13:00 UTC on the key's date; hours are
// clamped to 0..23, other rings use midnight, and an invalid date gives 0.
qint64 recordStamp(int ring, uint32_t key)
{
    const QDate d = BcdKeyToDate(key);
    const int hour = ring == RecHour ? qBound(0, int(BcdToBin(uint8_t(key & 0xFF))), 23) : 0;
    return d.isValid() ? QDateTime(d, QTime(hour, 0), Qt::UTC).toSecsSinceEpoch() : 0;
}

// found is set only when a timer row exists; false is returned only when the query fails.
bool loadStoredMeter(Store &s, qint64 serial, StoredMeter &m, bool *found)
{
    *found = false;
    QList<StoreRow> rows;
    if (!s.select(QStringLiteral("SELECT family, data FROM meter_timers WHERE serial = ? ORDER BY read_at DESC LIMIT 1"),
                  {serial}, rows))
        return false;
    if (rows.isEmpty())
        return true;
    m = StoredMeter{serial, rows[0][0].toInt(), rows[0][1].toByteArray()};
    *found = true;
    return true;
}

namespace {

// A block that does not decode puts its reason into the store and stops; records of the blocks
// before it stay in the caller's list.
bool decodeBlocks(Store &s, const QList<StoreRow> &rows, QList<RawRecord> &records)
{
    for (const StoreRow &row : rows) {
        QList<RawRecord> block;
        QString why;
        if (!decodeRecordBlock(row[0].toByteArray(), block, &why)) {
            s.failWith(why);
            return false;
        }
        records += block;
    }
    return true;
}

} // namespace

bool loadStoredRecords(Store &s, const StoredMeter &m, int ring, qint64 from, qint64 to, bool predecessor,
                       QList<RawRecord> &records, bool *hasPredecessor)
{
    records.clear();
    *hasPredecessor = false;
    QList<StoreRow> rows;
    QList<RawRecord> all;
    // Only blocks that overlap [from, to] are fetched, in order of block start.
    if (!s.select(QStringLiteral("SELECT data FROM record_blocks WHERE serial = ? AND family = ? AND ring = ? "
                                 "AND block_start <= ? AND last_stamp >= ? ORDER BY block_start"),
                  {m.serial, m.family, ring, to, from}, rows)
        || !decodeBlocks(s, rows, all))
        return false;
    // This ends as the last record before from in the fetched order: the base if one lies in these
    // blocks.
    const RawRecord *before = nullptr;
    for (const RawRecord &r : all) {
        const qint64 t = recordStamp(ring, r.key);
        if (t < from)
            before = &r;
        else if (t <= to)
            records << r;
    }
    // Without a predecessor request, hasPredecessor stays false.
    if (!predecessor)
        return true;
    if (before) {
        records.prepend(*before);
        *hasPredecessor = true;
        return true;
    }
    // The newest record before the period lies in an earlier block.
    QList<RawRecord> earlier;
    // The newest block starting before from is scanned from its end for the last record before
    // from; if it has none, no base is added.
    if (!s.select(QStringLiteral("SELECT data FROM record_blocks WHERE serial = ? AND family = ? AND ring = ? "
                                 "AND first_stamp < ? ORDER BY block_start DESC LIMIT 1"),
                  {m.serial, m.family, ring, from}, rows)
        || !decodeBlocks(s, rows, earlier))
        return false;
    for (auto it = earlier.crbegin(); it != earlier.crend(); ++it)
        if (recordStamp(ring, it->key) < from) {
            records.prepend(*it);
            *hasPredecessor = true;
            break;
        }
    return true;
}

namespace {

// The image with the timer image and its passport; ring gets where the
// records of the kind lie.
bool prepare(const StoredMeter &m, const ArchiveOptions &options, int ring, StatChild &c, RingRange &range, QString *error)
{
    // Options are set before the image so that the passport is read with them.
    c.Options = options;
    c.setImage(QByteArray(), m.timer, m.family);
    if (!c.GetDevInfo()) {
        *error = c.DevInfoError();
        return false;
    }
    c.ISortStatData(); // decides the long archive
    // The ring's first position and count depend on the long-archive choice made just above.
    range = SortRing(m.family, c.FLongArchive(), ring);
    if (range.count() <= 0) {
        *error = QStringLiteral("нет архива такого вида у прибора семейства %1").arg(m.family);
        return false;
    }
    return true;
}

// Records from the ring's first position on, in their order: sorting the
// image keeps that order, so position first + k is records[k].
bool place(StatChild &c, const RingRange &range, const QList<RawRecord> &records, int from, int count, QString *error)
{
    // The image keeps its other contents; only this ring's slots are rewritten.
    const int size = RecordSize(c.DevType());
    QByteArray stat = c.StatBuff();
    char *image = stat.data();
    // The whole ring is zeroed first, so that slots past count keep no records from a previous
    // run.
    std::memset(image + qsizetype(range.first) * size, 0, size_t(range.count()) * size_t(size));
    for (int k = 0; k < count; ++k) {
        const QByteArray &bytes = records.at(from + k).bytes;
        // Every record must have the device's record size; a mismatch stops placing with a reason.
        if (bytes.size() != size) {
            *error = QStringLiteral("запись в базе данных длиной %1 байт, у прибора %2").arg(bytes.size()).arg(size);
            return false;
        }
        std::memcpy(image + qsizetype(range.first + k) * size, bytes.constData(), size_t(size));
    }
    c.setArchive(stat);
    return true;
}

} // namespace

// Lists the systems 1..8 that the passport marks present; a passport that does not decode gives an
// empty list.
QList<int> storedSystems(const StoredMeter &m, const ArchiveOptions &options)
{
    StatChild c;
    c.Options = options;
    c.setImage(QByteArray(), m.timer, m.family);
    QList<int> systems;
    if (c.GetDevInfo())
        for (int sys = 1; sys <= 8; ++sys)
            if (c.DevInfo().Systems[size_t(sys)].Present)
                systems << sys;
    return systems;
}

bool decodeStoredRecords(const StoredMeter &m, const ArchiveOptions &options, int ring, const QList<RawRecord> &records,
                         bool firstIsBase, int system, const StoredRecordSink &sink, QString *error)
{
    StatChild c;
    RingRange range;
    if (!prepare(m, options, ring, c, range, error))
        return false;
    // A ring's worth at a time; the last record of one run is the base of
    // the next one's first.
    const int n = int(records.size());
    // Example: with a ring of 100 and 250 records, the runs are 0..99, 99..198 and 198..249; each
    // later run repeats the last record of the run before, as a base that is not passed to sink.
    for (int start = 0; start < n;) {
        const int take = qMin(range.count(), n - start);
        if (!place(c, range, records, start, take, error))
            return false;
        for (int k = 0; k < take; ++k) {
            // Record 0 is skipped only when the caller marked it as a predecessor.
            if ((k == 0 && start > 0) || (start + k == 0 && firstIsBase))
                continue;
            sink(records.at(start + k), c.DecodeRecord(ring, uint32_t(range.first + k), system));
        }
        // A run of one record would not move start forward, so it ends the loop.
        if (start + take >= n || take < 2)
            break;
        start += take - 1;
    }
    return true;
}

bool storedImage(const StoredMeter &m, const ArchiveOptions &options, int ring, const QList<RawRecord> &records,
                 StatChild &image, QString *error)
{
    RingRange range;
    if (!prepare(m, options, ring, image, range, error))
        return false;
    // The whole period must fit in one ring; this function does not split it into runs.
    if (records.size() > range.count()) {
        *error = QStringLiteral("период не помещается в архив прибора: записей %1, архив вмещает %2")
                     .arg(records.size())
                     .arg(range.count());
        return false;
    }
    return place(image, range, records, 0, int(records.size()), error);
}

} // namespace kelvo
