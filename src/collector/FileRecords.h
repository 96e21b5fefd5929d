#pragma once
// What a saved statistics file holds, as rows for the database: each valid
// record of the hourly, daily and monthly rings, decoded for each system the
// passport lists; the event archive's valid records; the current values of
// its timer image. Pure: reads the file, touches nothing else.
#include "archive/ArchiveOptions.h"
#include "collector/CollectorDb.h"
#include "current/CurrentOptions.h"

#include <QSet>
#include <functional>

namespace kelvo {

struct FileRecords
{
    qint64 serial = 0;
    int family = 0;
    QList<RecordRow> rows;
    QList<StoredEvent> events;
    QList<CurrentValue> current;
};

// What to take from the file (the meter list's "archive,events,current").
struct FileParts
{
    bool archive = true, events = false, current = false;
    current::CurrentOptions currentOptions; // units and rows of the current values
};

// Records already stored: ring, system, key and the record's bytes' hash.
struct RecordId
{
    int ring = 0, system = 0;
    uint32_t key = 0;
    qint64 hash = 0;
    bool operator==(const RecordId &o) const { return ring == o.ring && system == o.system && key == o.key && hash == o.hash; }
};
size_t qHash(const RecordId &id, size_t seed = 0);
using KnownRecords = QSet<RecordId>;
// Given the file's serial and family, fills what is stored of that meter
// already; false when it cannot tell (then nothing is skipped).
using KnownLookup = std::function<bool(qint64 serial, int family, KnownRecords &known)>;

// False with a Russian reason when the file cannot be opened or decoded.
// Records `known` names are left out: an incremental read decodes and hands
// over only what is new.
bool decodeFileRecords(const QString &path, const ArchiveOptions &options, FileRecords &out, QString *error,
                       const KnownLookup &known = {}, FileParts parts = {});

} // namespace kelvo
