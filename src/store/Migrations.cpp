#include "store/Migrations.h"

#include "archive/RecordFields.h"

#include <QDateTime>

namespace kelvo {

namespace {

// Every decoded value of a record is a column; names as in the records output.
QString recordValueColumns()
{
    QStringList cols;
    for (const QString &c : recordColumns()) {
        const bool text = c == QLatin1String("Err") || c.startsWith(QLatin1String("ErrQ")) || c.startsWith(QLatin1String("ErrG"))
                          || c.startsWith(QLatin1String("ErrT")) || c.startsWith(QLatin1String("ErrP"));
        const bool whole = c.startsWith(QLatin1String("Shkap"));
        cols << QStringLiteral("%1 %2").arg(c, text ? QStringLiteral("TEXT") : whole ? QStringLiteral("INTEGER")
                                                                                     : QStringLiteral("DOUBLE PRECISION"));
    }
    return cols.join(QStringLiteral(", "));
}

QList<QStringList> buildMigrations(bool postgres)
{
    // Times are seconds since 1970 (UTC) in BIGINT: the same in both engines.
    QStringList v1{
        QStringLiteral("CREATE TABLE meters ("
                       "name TEXT PRIMARY KEY, link TEXT NOT NULL, addr INTEGER NOT NULL DEFAULT 0, "
                       "read_what TEXT NOT NULL DEFAULT 'archive', period_s INTEGER NOT NULL DEFAULT 86400, "
                       "enabled INTEGER NOT NULL DEFAULT 1, serial BIGINT, family INTEGER, "
                       "next_due BIGINT NOT NULL DEFAULT 0, failures INTEGER NOT NULL DEFAULT 0, "
                       "last_file TEXT, replaced_serial BIGINT)"),
        QStringLiteral("CREATE TABLE reads ("
                       "meter TEXT NOT NULL, started_ms BIGINT NOT NULL, ended_ms BIGINT NOT NULL, "
                       "outcome TEXT NOT NULL, bytes BIGINT NOT NULL DEFAULT 0, file TEXT, error TEXT, "
                       "serial BIGINT, records_new INTEGER NOT NULL DEFAULT 0, "
                       "PRIMARY KEY (meter, started_ms))"),
        // The time stamp follows from the key: in the key on PostgreSQL, whose
        // partitions need it there, it changes nothing of what is unique.
        QStringLiteral("CREATE TABLE records ("
                       "serial BIGINT NOT NULL, family INTEGER NOT NULL, ring INTEGER NOT NULL, "
                       "system INTEGER NOT NULL, rec_key BIGINT NOT NULL, rec_hash BIGINT NOT NULL, rec_index INTEGER NOT NULL, "
                       "stamp BIGINT NOT NULL, %1, "
                       "PRIMARY KEY (serial, family, ring, system, rec_key, rec_hash%2))%3")
            .arg(recordValueColumns(), postgres ? QStringLiteral(", stamp") : QString(),
                 postgres ? QStringLiteral(" PARTITION BY RANGE (stamp)") : QString()),
        QStringLiteral("CREATE TABLE events ("
                       "serial BIGINT NOT NULL, family INTEGER NOT NULL, ev_index INTEGER NOT NULL, "
                       "stamp BIGINT NOT NULL, code BIGINT NOT NULL, text TEXT, "
                       "PRIMARY KEY (serial, family, stamp, ev_index))"),
        QStringLiteral("CREATE TABLE current_values ("
                       "serial BIGINT NOT NULL, read_at BIGINT NOT NULL, name TEXT NOT NULL, value TEXT, "
                       "PRIMARY KEY (serial, read_at, name))"),
        QStringLiteral("CREATE INDEX reads_by_time ON reads (started_ms)"),
    };
    // Leases: several collectors share one PostgreSQL database; a meter is
    // read by the one that claimed it until its lease runs out.
    QStringList v2{
        QStringLiteral("ALTER TABLE meters ADD COLUMN claimed_by TEXT"),
        QStringLiteral("ALTER TABLE meters ADD COLUMN lease_until BIGINT"),
        QStringLiteral("ALTER TABLE meters ADD COLUMN last_pass TEXT"),
        QStringLiteral("ALTER TABLE meters ADD COLUMN grp TEXT"),
    };
    // Records as the meter wrote them, many to a row (collector/RecordBlock):
    // a meter-month of hourly records in one row, not 700 rows of decoded
    // values. Decoding happens on the way out. The decoded table of version
    // 1 stays for what it holds; nothing new goes there.
    QStringList v3{
        QStringLiteral("CREATE TABLE record_blocks ("
                       "serial BIGINT NOT NULL, family INTEGER NOT NULL, ring INTEGER NOT NULL, "
                       "block_start BIGINT NOT NULL, first_stamp BIGINT NOT NULL, last_stamp BIGINT NOT NULL, "
                       "record_count INTEGER NOT NULL, data %1 NOT NULL, "
                       "PRIMARY KEY (serial, family, ring, block_start))%2")
            .arg(postgres ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"),
                 postgres ? QStringLiteral(" PARTITION BY RANGE (block_start)") : QString()),
        // The timer image of the meter's last archive read: its passport
        // decodes the stored records.
        QStringLiteral("CREATE TABLE meter_timers ("
                       "serial BIGINT NOT NULL, family INTEGER NOT NULL, read_at BIGINT NOT NULL, data %1 NOT NULL, "
                       "PRIMARY KEY (serial, family))")
            .arg(postgres ? QStringLiteral("BYTEA") : QStringLiteral("BLOB")),
    };
    return {v1, v2, v3};
}

} // namespace

const QList<QStringList> &storeMigrations(bool postgres)
{
    static const QList<QStringList> lite = buildMigrations(false);
    static const QList<QStringList> pg = buildMigrations(true);
    return postgres ? pg : lite;
}

QString recordPartitionSql(const QString &table, qint64 stamp)
{
    const QDate d = QDateTime::fromSecsSinceEpoch(stamp, Qt::UTC).date();
    const QDate first(d.year(), d.month(), 1);
    const qint64 from = QDateTime(first, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    const qint64 to = QDateTime(first.addMonths(1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    // Names and bounds are our own and numbers we compute, never outside text.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1_%2 PARTITION OF %1 FOR VALUES FROM (%3) TO (%4)")
        .arg(table, first.toString(QStringLiteral("yyyy_MM")))
        .arg(from)
        .arg(to);
}

} // namespace kelvo
