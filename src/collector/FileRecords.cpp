/*
 * Loads one saved statistics file into a StatChild and turns it into FileRecords. The serial and
 * family are always taken; then, as FileParts asks, the event rows, the current-value cells, and
 * the archive records with their timer image. Nothing is taken unless the file loads and passes
 * GetDevInfo. Events and current values are skipped without error when the family or file has
 * none.
 */
#include "collector/FileRecords.h"

#include "archive/ArchiveRings.h"
#include "archive/EventArchive.h"
#include "archive/Families.h"
#include "archive/StatChild.h"
#include "archive/StatFile.h"
#include "collector/StoredRecords.h"
#include "current/CurrentGrid.h"
#include "reading/DumpSave.h"

namespace kelvo {

namespace {

// Walks every slot of the event archive; only valid records with a nonzero code become rows. The
// slot number is kept as the index, and an invalid time gives stamp 0.
void takeEvents(const StatChild &c, QList<StoredEvent> &rows)
{
    if (!NoEventArchiveReason(c.RTCBuff(), c.DevType()).isEmpty())
        return; // no event archive in this family or file: nothing to store
    for (int i = 0; i < EventArchive::Count; ++i) {
        const EventFacts f = EventRecordFacts(c.RTCBuff(), i);
        if (f.valid && f.code != 0)
            rows << StoredEvent{i, f.when.isValid() ? f.when.toSecsSinceEpoch() : 0, f.code, f.text};
    }
}

// Every value cell of the grid the current readings window shows, named by
// its row label and its column's system ("Q, Гкал / система 1").
void takeCurrent(const StatChild &c, const current::CurrentOptions &o, QList<CurrentValue> &values)
{
    using current::CurrentGrid;
    if (!current::NoCurrentValuesReason(c.RTCBuff(), c.DevType()).isEmpty())
        return;
    CurrentGrid g(o);
    g.UpdateInfo(c.RTCBuff(), c.DevType(), o);
    // Row 0 is skipped and column 0 holds the row's label. For example, a row labelled "Q, Гкал"
    // with text in column 2 gives the name "Q, Гкал / система 2".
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

bool decodeFileRecords(const QString &path, const ArchiveOptions &options, FileRecords &out, QString *error,
                       FileParts parts)
{
    // out is reset first, so no values from an earlier call survive.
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
        *error = c.DevInfoError();
        return false;
    }
    out.family = c.DevType();
    out.serial = DumpSerial(uint16_t(c.DevType()), c.RTCBuff());
    if (parts.events)
        takeEvents(c, out.events);
    if (parts.current)
        takeCurrent(c, parts.currentOptions, out.current);
    // Without the archive part, neither the timer image nor any record is taken.
    if (!parts.archive)
        return true;
    out.timer = c.RTCBuff();
    const int size = RecordSize(c.DevType());
    // Each ring is walked in the range SortRing gives, and each record keeps its position p. A
    // record is skipped when its offset is invalid or its bytes would run past the buffer; for
    // example, offset 1000 with size 64 needs at least 1064 bytes.
    for (int ring : {RecHour, RecDay, RecMonth}) {
        const RingRange range = SortRing(c.DevType(), c.FLongArchive(), ring);
        for (int p = range.first; p <= range.last; ++p) {
            const TStatRecord &rec = c.Records()[p];
            if (!c.ValidRecord(rec.Ofs) || qsizetype(rec.Ofs) + size > c.StatBuff().size())
                continue;
            out.rows << RecordRow{ring, recordStamp(ring, rec.Key), RawRecord{rec.Key, p, c.StatBuff().mid(rec.Ofs, size)}};
        }
    }
    return true;
}

} // namespace kelvo
