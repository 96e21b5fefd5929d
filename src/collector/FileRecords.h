#pragma once
// Every record of a saved statistics file as rows for the database: each
// valid record of the hourly, daily and monthly rings, decoded for each
// system the passport lists. Pure: reads the file, touches nothing else.
#include "archive/ArchiveOptions.h"
#include "collector/CollectorDb.h"

namespace kelvo {

struct FileRecords
{
    qint64 serial = 0;
    int family = 0;
    QList<RecordRow> rows;
};

// False with a Russian reason when the file cannot be opened or decoded.
bool decodeFileRecords(const QString &path, const ArchiveOptions &options, FileRecords &out, QString *error);

} // namespace kelvo
