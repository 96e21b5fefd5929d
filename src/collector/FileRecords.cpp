#include "collector/FileRecords.h"

#include "archive/ArchiveRings.h"
#include "archive/EventArchive.h"
#include "archive/Families.h"
#include "archive/RecordFields.h"
#include "archive/StatChild.h"
#include "archive/StatFile.h"
#include "base/BcdDate.h"
#include "current/CurrentGrid.h"
#include "reading/DumpSave.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace kelvo {

namespace {

// The meter's clock time of a key, counted as if it were UTC (meters keep
// local time and know no zone).
qint64 keyStamp(uint32_t key, bool hourly)
{
    const QDate d = BcdKeyToDate(key);
    const int hour = hourly ? qBound(0, int(BcdToBin(uint8_t(key & 0xFF))), 23) : 0;
    return d.isValid() ? QDateTime(d, QTime(hour, 0), Qt::UTC).toSecsSinceEpoch() : 0;
}

// The first 8 bytes of the record's MD5: the same record in every file that
// holds it, another record under the same time stamp apart.
qint64 recordHash(const QByteArray &image, uint32_t ofs, int size)
{
    const QByteArray md5 = QCryptographicHash::hash(QByteArrayView(image).sliced(ofs, size), QCryptographicHash::Md5);
    qint64 h = 0;
    for (int i = 0; i < 8; ++i)
        h = (h << 8) | uint8_t(md5[i]);
    return h;
}

void takeEvents(const StatChild &c, QList<StoredEvent> &rows)
{
    if (!NoEventArchiveReason(c.RTCBuff, c.DevType).isEmpty())
        return; // no event archive in this family or file: nothing to store
    for (int i = 0; i < EventArchive::Count; ++i) {
        const EventFacts f = EventRecordFacts(c.RTCBuff, i);
        if (f.valid && f.code != 0)
            rows << StoredEvent{i, f.when.isValid() ? f.when.toSecsSinceEpoch() : 0, f.code, f.text};
    }
}

// Every value cell of the grid the current readings window shows, named by
// its row label and its column's system ("Q, Гкал / система 1").
void takeCurrent(const StatChild &c, const current::CurrentOptions &o, QList<CurrentValue> &values)
{
    using current::CurrentGrid;
    if (!current::NoCurrentValuesReason(c.RTCBuff, c.DevType).isEmpty())
        return;
    CurrentGrid g(o);
    g.UpdateInfo(c.RTCBuff, c.DevType, o);
    for (int r = 1; r < CurrentGrid::RowCount; ++r) {
        const QString label = g.Cell(r, 0).trimmed();
        if (label.isEmpty())
            continue;
        for (int col = 1; col < CurrentGrid::ColCount; ++col) {
            const QString text = g.Cell(r, col).trimmed();
            if (text.isEmpty() || text == current::EmptyCellText)
                continue; // no value there (an absent system, a dead channel)
            values << CurrentValue{label + QStringLiteral(" / система ") + QString::number(col), text};
        }
    }
}

} // namespace

size_t qHash(const RecordId &id, size_t seed)
{
    return ::qHash(qint64(id.key) << 8 | id.ring << 4 | id.system, seed) ^ ::qHash(id.hash, seed);
}

bool decodeFileRecords(const QString &path, const ArchiveOptions &options, FileRecords &out, QString *error,
                       const KnownLookup &lookup, FileParts parts)
{
    out = FileRecords{};
    StatChild c;
    c.Options = options;
    switch (LoadStatFile(path, c)) {
    case StatLoadStatus::OpenFailed:
        *error = OpenFailedMessage(path);
        return false;
    case StatLoadStatus::WrongSize:
        *error = WrongSizeMessage(path);
        return false;
    case StatLoadStatus::Ok:
        break;
    }
    if (!c.GetDevInfo()) {
        *error = c.DevInfoError;
        return false;
    }
    out.family = c.DevType;
    out.serial = DumpSerial(uint16_t(c.DevType), c.RTCBuff);
    if (parts.events)
        takeEvents(c, out.events);
    if (parts.current)
        takeCurrent(c, parts.currentOptions, out.current);
    if (!parts.archive)
        return true;
    KnownRecords known;
    if (lookup && !lookup(out.serial, out.family, known))
        known.clear();
    const int size = RecordSize(c.DevType);
    for (int ring : {RecHour, RecDay, RecMonth}) {
        const RingRange range = SortRing(c.DevType, c.FLongArchive, ring);
        for (int p = range.first; p <= range.last; ++p) {
            const TStatRecord &rec = c.Records[p];
            if (!c.ValidRecord(rec.Ofs) || qsizetype(rec.Ofs) + size > c.StatBuff.size())
                continue;
            const qint64 hash = recordHash(c.StatBuff, rec.Ofs, size);
            for (int sys = 1; sys <= 8; ++sys) {
                if (!c.DevInfo.Systems[sys].Present || known.contains(RecordId{ring, sys, rec.Key, hash}))
                    continue;
                out.rows << RecordRow{ring, sys, rec.Key, hash, p, keyStamp(rec.Key, ring == RecHour),
                                      recordColumnValues(c.DecodeRecord(ring, uint32_t(p), sys))};
            }
        }
    }
    return true;
}

} // namespace kelvo
