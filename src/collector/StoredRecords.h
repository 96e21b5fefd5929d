#pragma once
// Archive records back out of the database: the records of a ring and
// period, decoded with the meter's stored timer image exactly as the same
// records of a statistics file are, and a statistics image rebuilt from them
// for the reports. Read-only.
#include "archive/ArchiveOptions.h"
#include "archive/RecordDecoder.h"
#include "collector/RecordBlock.h"
#include "store/Store.h"

#include <functional>

namespace kelvo {

class StatChild;

// The meter's clock time of a record key, counted as if it were UTC (meters
// keep local time and know no zone); 0 for a key that is no date.
qint64 recordStamp(int ring, uint32_t key);

struct StoredMeter
{
    qint64 serial = 0;
    int family = 0;
    QByteArray timer; // the timer image of the newest archive read
};
// The meter with this serial (the newest read's family when two share it).
// found false when the database holds no records of it.
bool loadStoredMeter(Store &s, qint64 serial, StoredMeter &m, bool *found);

// The ring's records with stamps in [from, to], in the ring's order; with
// predecessor the newest record before `from` comes first (its values are
// the base of the first one's interval values) when there is one.
bool loadStoredRecords(Store &s, const StoredMeter &m, int ring, qint64 from, qint64 to, bool predecessor,
                       QList<RawRecord> &records, bool *hasPredecessor);

// Systems 1..8 the stored timer image's passport lists (empty when it
// cannot be decoded).
QList<int> storedSystems(const StoredMeter &m, const ArchiveOptions &options);

// Decodes records (one ring, in order) for a system, each with the one
// before it as its base; the first one has none unless firstIsBase, when it
// only serves as the base and is not handed out. False with a reason when
// the timer image's passport cannot be decoded.
using StoredRecordSink = std::function<void(const RawRecord &, const TRecData &)>;
bool decodeStoredRecords(const StoredMeter &m, const ArchiveOptions &options, int ring, const QList<RawRecord> &records,
                         bool firstIsBase, int system, const StoredRecordSink &sink, QString *error);

// A statistics image holding the records (one ring, in order) with the
// meter's timer image: what the reports and windows take from a file. False
// with a reason when they do not fit the ring or the passport is unreadable.
bool storedImage(const StoredMeter &m, const ArchiveOptions &options, int ring, const QList<RawRecord> &records,
                 StatChild &image, QString *error);

} // namespace kelvo
