#pragma once
// The schema in numbered steps: step N brings a database from version N-1 to
// N. Steps are only ever added, never changed once released.
#include <QStringList>
#include <QList>

namespace kelvo {

// Statements of every step, in order, for the engine. The steps are the same
// for both; on PostgreSQL the record tables are partitioned by month of their
// time stamp (partitions made as records come, recordPartitionSql).
const QList<QStringList> &storeMigrations(bool postgres = false);

// PostgreSQL: the statement that makes the partition of `table` (records,
// record_blocks) holding the month of the time stamp (seconds since 1970),
// if it is not there yet.
QString recordPartitionSql(const QString &table, qint64 stamp);

} // namespace kelvo
