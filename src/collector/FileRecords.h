#pragma once
// What a saved statistics file holds, as rows for the database: the bytes of
// each valid record of the hourly, daily and monthly rings and the timer
// image they are decoded with; the event archive's valid records; the
// current values of its timer image. Pure: reads the file, touches nothing
// else.
#include "archive/ArchiveOptions.h"
#include "collector/CollectorDb.h"
#include "current/CurrentOptions.h"


namespace kelvo {

struct FileRecords
{
    qint64 serial = 0;
    int family = 0;
    QList<RecordRow> rows;
    QByteArray timer;
    QList<StoredEvent> events;
    QList<CurrentValue> current;
};

// What to take from the file (the meter list's "archive,events,current").
struct FileParts
{
    bool archive = true, events = false, current = false;
    current::CurrentOptions currentOptions; // units and rows of the current values
};

// False with a Russian reason when the file cannot be opened or decoded.
bool decodeFileRecords(const QString &path, const ArchiveOptions &options, FileRecords &out, QString *error,
                       FileParts parts = {});

} // namespace kelvo
