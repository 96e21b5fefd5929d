// kelvostat-cli db init | db records: the collector's database.
#include "archive/ArchiveRings.h"
#include "archive/RecordFields.h"
#include "cli/CliCommand.h"
#include "cli/DbOption.h"
#include "cli/JsonOut.h"
#include "cli/RecordsOut.h"
#include "collector/StoredRecords.h"
#include "options/FromSettings.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QSet>
#include <algorithm>

namespace {

using namespace kelvo;
using namespace kelvo::cli;

// The "--db" option is taken out first, and any word left after that is refused. The store is
// opened for writing, and on success the database name and schema version are printed.
int dbInit(QStringList args)
{
    StoreUrl url;
    if (const QString bad = takeDbOption(args, url); !bad.isEmpty())
        return usageError(bad);
    if (!args.isEmpty())
        return usageError(QStringLiteral("db init: неверный аргумент %1").arg(args.first()));
    Store store;
    if (!openDb(store, url, DbUse::Write))
        return 1;
    out() << "База данных " << dbName(url) << ": схема версии " << store.schemaVersion() << Qt::endl;
    return 0;
}

// "YYYY-MM-DD" → the stamp of its first second; false when it is no date.
bool dateStamp(const QString &text, qint64 &stamp)
{
    const QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid())
        return false;
    // The stamp is midnight UTC, not local midnight. For example, "YYYY-MM-DD" becomes the seconds
    // since the epoch at 00:00:00 UTC of that day.
    stamp = QDateTime(d, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    return true;
}

// The defaults serial -1, kind 0 and system 0 mean "not given", and parseRecordsArgs refuses them
// after parsing. from and to default to the widest range, so an absent "--from" or "--to" drops no
// rows.
struct RecordsQuery
{
    qint64 serial = -1;
    int kind = 0, system = 0;
    qint64 from = 0, to = std::numeric_limits<qint64>::max();
    bool json = false, csv = false;
};

QString parseRecordsArgs(QStringList args, RecordsQuery &q)
{
    // Every option other than "--json" and "--csv" consumes the next word as its value. An option
    // with no word after it is reported as an invalid argument, not as a bad value.
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--json")) {
            q.json = true;
            continue;
        }
        if (a == QLatin1String("--csv")) {
            q.csv = true;
            continue;
        }
        if (args.isEmpty())
            return QStringLiteral("db records: неверный аргумент %1").arg(a);
        const QString v = args.takeFirst();
        bool ok = true;
        if (a == QLatin1String("--meter"))
            q.serial = v.toLongLong(&ok);
        else if (a == QLatin1String("--kind"))
            ok = (q.kind = recTypeFromName(v)) != 0;
        else if (a == QLatin1String("--system"))
            ok = (q.system = v.toInt()) >= 1 && q.system <= 8;
        else if (a == QLatin1String("--from"))
            ok = dateStamp(v, q.from);
        else if (a == QLatin1String("--to")) {
            ok = dateStamp(v, q.to);
            // This moves the bound to the last second of that day: midnight plus 86399. The SQL
            // condition "stamp <= ?" then includes the whole day. When dateStamp fails, the
            // addition is harmless because the error return follows.
            q.to += 86400 - 1; // the whole last day
        } else
            return QStringLiteral("db records: неверный аргумент %1").arg(a);
        if (!ok)
            return QStringLiteral("db records: неверное значение %1 %2").arg(a, v);
    }
    // Required options are checked only after the loop, so options may come in any order.
    if (q.serial < 0)
        return QStringLiteral("db records: не задан --meter ЗАВОДСКОЙ_НОМЕР");
    if (q.kind == 0)
        return QStringLiteral("db records: --kind должен быть hour, day или month");
    if (q.system == 0)
        return QStringLiteral("db records: --system должен быть от 1 до 8");
    if (q.json && q.csv)
        return QStringLiteral("db records: --json и --csv вместе не допускаются");
    return QString();
}

int dbRecords(QStringList args)
{
    StoreUrl url;
    if (const QString bad = takeDbOption(args, url); !bad.isEmpty())
        return usageError(bad);
    RecordsQuery q;
    if (const QString bad = parseRecordsArgs(args, q); !bad.isEmpty())
        return usageError(bad);
    Store store;
    if (!openDb(store, url, DbUse::Read))
        return 1;
    // Each stored record decoded as from a file; rows a database of the
    // first version holds decoded, for records no block has, fill the gaps.
    struct Line
    {
        uint32_t index = 0, key = 0;
        TRecData r;
    };
    QList<Line> lines;
    // Holds a (record key, legacyRecordHash of raw bytes) pair for each decoded record. A table
    // row with the same key and rec_hash is skipped as already shown.
    QSet<QPair<uint32_t, qint64>> have;
    StoredMeter meter;
    bool found = false;
    if (!loadStoredMeter(store, q.serial, meter, &found)) {
        err() << store.error() << Qt::endl;
        return 1;
    }
    // When no stored meter has this serial, the decoding step is skipped, but the records table is
    // still queried below.
    if (found) {
        QList<RawRecord> records;
        bool base = false;
        QString why;
        if (!loadStoredRecords(store, meter, q.kind, q.from, q.to, true, records, &base)) {
            err() << store.error() << Qt::endl;
            return 1;
        }
        // Each decoded record is added as a line, and its key and hash are remembered, so its copy
        // in the records table is not printed twice.
        const auto take = [&](const RawRecord &raw, const TRecData &r) {
            lines << Line{uint32_t(raw.index), raw.key, r};
            have.insert({raw.key, legacyRecordHash(raw.bytes)});
        };
        if (!decodeStoredRecords(meter, archiveOptionsFromSettings(), q.kind, records, base, q.system, take, &why)) {
            err() << why << Qt::endl;
            return 1;
        }
    }
    QList<StoreRow> rows;
    // Columns 0 to 2 are index, key and hash. Columns from 3 on follow recordColumns(), and
    // row.mid(3) passes exactly those to recordFromColumnValues.
    const QString sql = QStringLiteral("SELECT rec_index, rec_key, rec_hash, %1 FROM records WHERE serial = ? AND ring = ? "
                                       "AND system = ? AND stamp >= ? AND stamp <= ? ORDER BY rec_key, rec_index")
                            .arg(recordColumns().join(QStringLiteral(", ")));
    if (!store.select(sql, {q.serial, q.kind, q.system, q.from, q.to}, rows)) {
        err() << store.error() << Qt::endl;
        return 1;
    }
    for (const StoreRow &row : rows) {
        const uint32_t key = uint32_t(row[1].toLongLong());
        if (have.contains({key, row[2].toLongLong()}))
            continue;
        Line l{row[0].toUInt(), key, {}};
        recordFromColumnValues(row.mid(3), l.r);
        lines << l;
    }
    // The sort is by key alone and is stable. Lines with equal keys keep their order: decoded
    // records first, then table rows in rec_index order.
    std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) { return a.key < b.key; });
    QJsonArray arr;
    if (q.csv)
        out() << recordCsvHeader() << '\n';
    for (const Line &l : lines) {
        if (q.json)
            arr.append(recordJson(l.index, l.key, l.r));
        else if (q.csv)
            out() << recordCsvRow(l.index, l.key, l.r) << '\n';
        else
            out() << recordTextLine(l.index, l.key, l.r, q.kind == RecHour) << '\n';
    }
    // The JSON array is printed once, at the end. With no lines it is an empty array.
    if (q.json)
        printJson(arr);
    return 0;
}

int runDb(const QStringList &args)
{
    // args.value(0) gives an empty string for no arguments, which falls to the usage error.
    const QString sub = args.value(0);
    if (sub == QLatin1String("init"))
        return dbInit(args.mid(1));
    if (sub == QLatin1String("records"))
        return dbRecords(args.mid(1));
    return usageError(QStringLiteral("db: ожидается init или records"));
}

} // namespace

const kelvo::cli::Command kelvo::cli::cmdDb = {
    "db", "db init [--db URL] | db records --meter SERIAL --kind hour|day|month --system N [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--json|--csv] [--db URL]",
    &runDb};
