/*
 * Implements the collector's database calls on a Store: adding, changing and removing meters,
 * loading and claiming them, keeping leases, and storing one read. Meter rows are parsed through
 * one column list in loadMeters and claimMeter, so both yield MeterState values filled the same
 * way. storeRead puts the archive blocks, events, current values, the reads row and the meter's
 * new schedule into a single Store transaction. On PostgreSQL, claimMeter, renewLeases and
 * releaseLeases work on the claimed_by and lease_until columns, which storeRead also clears when a
 * meter's result is stored, whether the read succeeded or not.
 */
#include "collector/CollectorDb.h"

#include "archive/ArchiveRings.h"
#include "collector/StoredRecords.h"
#include "store/Migrations.h"

#include <QMap>
#include <QSet>

namespace kelvo {

namespace {

// Values are bound in the order of both the UPDATE's SET list and the INSERT's column list, with
// name last for the WHERE. The period is stored in seconds (24 h gives 86400), enabled as 1 or 0,
// and an empty group as NULL so that claimMeter's grp IS NULL test matches it.
QVariantList meterValues(const MeterEntry &e)
{
    return {e.link.text(), e.addr, e.read.join(u','), e.periodH * 3600, e.enabled ? 1 : 0,
            e.group.isEmpty() ? QVariant() : QVariant(e.group), e.name};
}

} // namespace

// Backoff covers failures 1 to 3 only: a second failure in a row gives 300 s. A fourth failure, a
// good read, or failures 0 with ok false all fall back to the period; for example, 24 h gives
// 86400 s.
qint64 retryDelayS(bool ok, int failures, int periodH)
{
    static const qint64 backoff[] = {60, 300, 1800};
    if (!ok && failures >= 1 && failures <= 3)
        return backoff[failures - 1];
    return qint64(periodH) * 3600;
}

// Each entry is updated first and inserted only when the update touched no row, so a name already
// listed is changed in place and counted as updated. The whole list is one transaction: on failure
// no entry is stored and added and updated are left untouched.
bool upsertMeters(Store &s, const QList<MeterEntry> &entries, int *added, int *updated)
{
    int a = 0, u = 0;
    const bool ok = s.transaction([&] {
        for (const MeterEntry &e : entries) {
            int n = 0;
            if (!s.exec(QStringLiteral("UPDATE meters SET link = ?, addr = ?, read_what = ?, period_s = ?, enabled = ?, "
                                       "grp = ? WHERE name = ?"),
                        meterValues(e), &n))
                return false;
            if (n > 0) {
                ++u;
                continue;
            }
            if (!s.exec(QStringLiteral("INSERT INTO meters (link, addr, read_what, period_s, enabled, grp, name) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        meterValues(e)))
                return false;
            ++a;
        }
        return true;
    });
    if (ok) {
        if (added)
            *added = a;
        if (updated)
            *updated = u;
    }
    return ok;
}

// found is written only when the delete succeeds and is dereferenced without a check.
bool removeMeter(Store &s, const QString &name, bool *found)
{
    int n = 0;
    if (!s.exec(QStringLiteral("DELETE FROM meters WHERE name = ?"), {name}, &n))
        return false;
    *found = n > 0;
    return true;
}

namespace {

// metersFromRows reads these columns by index, and claimMeter's RETURNING uses the same list, so
// the order here must match r[0]..r[12] there.
const char *const MeterColumns = "name, link, addr, read_what, period_s, enabled, serial, family, next_due, "
                                 "failures, last_file, replaced_serial, grp";

// Stops at the first row whose link no longer parses and fails the Store with that meter's name.
// The period is rounded down to whole hours with a floor of 1: 5400 s gives 1 and 0 s gives 1.
bool metersFromRows(Store &s, const QList<StoreRow> &rows, QList<MeterState> &meters)
{
    for (const StoreRow &r : rows) {
        MeterState m;
        m.entry.name = r[0].toString();
        if (const QString bad = parseMeterLink(r[1].toString(), m.entry.link); !bad.isEmpty()) {
            s.failWith(QStringLiteral("счетчик %1 в базе данных: %2").arg(m.entry.name, bad));
            return false;
        }
        m.entry.addr = r[2].toInt();
        parseReadWhat(r[3].toString(), m.entry.read);
        m.entry.periodH = qMax(1, r[4].toInt() / 3600);
        m.entry.enabled = r[5].toInt() != 0;
        m.serial = r[6].toLongLong();
        m.family = r[7].toInt();
        m.nextDue = r[8].toLongLong();
        m.failures = r[9].toInt();
        m.lastFile = r[10].toString();
        m.replacedSerial = r[11].toLongLong();
        m.entry.group = r[12].toString();
        meters << m;
    }
    return true;
}

} // namespace

// Rows come sorted by name; meters is cleared first, so it holds only the rows of this select.
bool loadMeters(Store &s, QList<MeterState> &meters)
{
    meters.clear();
    QList<StoreRow> rows;
    if (!s.select(QStringLiteral("SELECT %1 FROM meters ORDER BY name").arg(QLatin1String(MeterColumns)), {}, rows))
        return false;
    return metersFromRows(s, rows, meters);
}

bool claimMeter(Store &s, const MeterClaim &c, MeterState &m, bool *found)
{
    *found = false;
    // The longest due meter nobody holds, not yet read in this pass; SKIP
    // LOCKED passes over a row another collector is claiming this moment.
    // A collector of a group reads its group's meters and those of none.
    // Its own claims too: those a database failure left behind.
    QString where = QStringLiteral("(claimed_by IS NULL OR lease_until < ? OR claimed_by = ?) "
                                   "AND (last_pass IS NULL OR last_pass <> ?) AND (grp IS NULL OR grp = ?)");
    // These four values are bound in the order of the four placeholders above; the due-time and
    // name filters append theirs after them. nowS serves both to find expired leases and to find
    // due meters.
    QVariantList bind{c.nowS, c.collector, c.pass, c.group};
    if (!c.ignoreDue) {
        where += QStringLiteral(" AND enabled = 1 AND next_due <= ?");
        bind << c.nowS;
    }
    if (!c.only.isEmpty()) {
        QStringList marks;
        for (const QString &n : c.only) {
            marks << QStringLiteral("?");
            bind << n;
        }
        where += QStringLiteral(" AND name IN (%1)").arg(marks.join(QStringLiteral(", ")));
    }
    // One statement: the row lock is held until it has changed the row.
    QList<StoreRow> rows;
    // The SET placeholders come before the subquery's, so the claim values are put in front of
    // bind. The lease runs to nowS + leaseS; for example, 1000 + 600 = 1600. last_pass marks the
    // meter, so a later claim in the same pass skips it.
    if (!s.select(QStringLiteral("UPDATE meters SET claimed_by = ?, lease_until = ?, last_pass = ? WHERE name = "
                                 "(SELECT name FROM meters WHERE %1 ORDER BY next_due, name LIMIT 1 FOR UPDATE SKIP LOCKED) "
                                 "RETURNING %2")
                      .arg(where, QLatin1String(MeterColumns)),
                  QVariantList{c.collector, c.nowS + c.leaseS, c.pass} + bind, rows))
        return false;
    QList<MeterState> got;
    if (!metersFromRows(s, rows, got))
        return false;
    // LIMIT 1 leaves at most one row; none means no meter is free, due and chosen.
    if (!got.isEmpty()) {
        m = got.first();
        *found = true;
    }
    return true;
}

// Extends every lease this collector holds at once, not one meter's.
bool renewLeases(Store &s, const QString &collector, qint64 untilS)
{
    return s.exec(QStringLiteral("UPDATE meters SET lease_until = ? WHERE claimed_by = ?"), {untilS, collector});
}

// Leaves last_pass as it is, so a meter released in the middle of a pass is not claimed again
// under the same pass.
bool releaseLeases(Store &s, const QString &collector)
{
    return s.exec(QStringLiteral("UPDATE meters SET claimed_by = NULL, lease_until = NULL WHERE claimed_by = ?"), {collector});
}

namespace {

// Each record goes into the block of its ring and month (or year): a block
// is read, merged with what is new and written back; a block with nothing
// new is left as it is.
bool storeRecords(Store &s, const ReadResult &r, int *fresh)
{
    *fresh = 0;
    // Records are grouped by (ring, block start); QMap keeps the keys sorted by ring and then by
    // start, which the span loop below relies on.
    QMap<QPair<int, qint64>, QList<RawRecord>> incoming;
    for (const RecordRow &x : r.records)
        incoming[{x.ring, recordBlockStart(x.ring, x.stamp)}] << x.record;
    // Partition statements run only on PostgreSQL and only when there is something to store.
    if (s.url().engine == StoreUrl::Postgres && !incoming.isEmpty()) {
        // The months' partitions, one collector at a time (the lock ends
        // with the transaction).
        QSet<QString> months;
        // A set, so several blocks in one month need only one partition statement.
        for (auto it = incoming.cbegin(); it != incoming.cend(); ++it)
            months.insert(recordPartitionSql(QStringLiteral("record_blocks"), it.key().second));
        QList<StoreRow> locked;
        // The lock is scoped to the transaction, so it is held until storeRead's transaction ends.
        if (!s.select(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {qint64(0x4b454c5650)}, locked))
            return false;
        for (const QString &sql : months)
            if (!s.exec(sql))
                return false;
    }
    // The stored blocks of each ring's span, a statement per ring.
    QMap<int, QPair<qint64, qint64>> ringSpans;
    // Each ring's span runs from its first to its last block start, so one ranged select per ring
    // replaces one per block. For example, day blocks of March and May give a span covering April
    // too; a stored April block is read but, having no incoming key, is left alone.
    for (auto it = incoming.cbegin(); it != incoming.cend(); ++it) {
        const auto [ring, start] = it.key();
        auto span = ringSpans.find(ring);
        if (span == ringSpans.end())
            ringSpans.insert(ring, {start, start});
        else
            span->second = start; // keys come in order
    }
    // Keyed like incoming, so each incoming block finds its stored row directly.
    QMap<QPair<int, qint64>, StoreRow> stored;
    for (auto it = ringSpans.cbegin(); it != ringSpans.cend(); ++it) {
        QList<StoreRow> rows;
        if (!s.select(QStringLiteral("SELECT block_start, data FROM record_blocks "
                                     "WHERE serial = ? AND family = ? AND ring = ? AND block_start >= ? AND block_start <= ?"),
                      {r.serial, r.family, it.key(), it->first, it->second}, rows))
            return false;
        for (const StoreRow &row : rows)
            stored.insert({it.key(), row[0].toLongLong()}, row);
    }
    for (auto it = incoming.cbegin(); it != incoming.cend(); ++it) {
        QList<RawRecord> records;
        const auto old = stored.constFind(it.key());
        if (old != stored.cend()) {
            QString why;
            // A stored block that does not decode fails the whole transaction with the decoder's
            // reason instead of being overwritten.
            if (!decodeRecordBlock((*old)[1].toByteArray(), records, &why)) {
                s.failWith(why);
                return false;
            }
        }
        // mergeRecords returns how many records it added; 0 means all incoming records were
        // already stored, so the block is not rewritten.
        const int added = mergeRecords(records, it.value());
        if (added == 0)
            continue;
        *fresh += added;
        // Records are in the ring's order: the first and the last span the block.
        const int ring = it.key().first;
        // The stamps come from the merged list, so a block's first and last stamp widen as records
        // arrive.
        const qint64 first = recordStamp(ring, records.first().key), last = recordStamp(ring, records.last().key);
        const QVariantList values{first, last, int(records.size()), encodeRecordBlock(records),
                                  r.serial, r.family, ring, it.key().second};
        // Update when a stored row was found, insert otherwise; both statements bind the same
        // values in the same order.
        const bool written = old != stored.cend()
            ? s.exec(QStringLiteral("UPDATE record_blocks SET first_stamp = ?, last_stamp = ?, record_count = ?, data = ? "
                                    "WHERE serial = ? AND family = ? AND ring = ? AND block_start = ?"),
                     values)
            : s.exec(QStringLiteral("INSERT INTO record_blocks (first_stamp, last_stamp, record_count, data, serial, family, "
                                    "ring, block_start) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     values);
        if (!written)
            return false;
    }
    // A read without a timer image stores no timer row.
    if (r.timer.isEmpty())
        return true;
    // The newest read's passport decodes the records.
    return s.exec(QStringLiteral("INSERT INTO meter_timers (serial, family, read_at, data) VALUES (?, ?, ?, ?) "
                                 "ON CONFLICT (serial, family) DO UPDATE SET read_at = excluded.read_at, data = excluded.data "
                                 "WHERE excluded.read_at >= meter_timers.read_at"),
                  {r.serial, r.family, r.startedMs / 1000, r.timer});
}

} // namespace

bool storeRead(Store &s, const MeterState &m, const ReadResult &r, qint64 nowS, int *newRecords)
{
    int fresh = 0;
    const bool ok = s.transaction([&] {
        // Records, events and current values are written only for an ok outcome; a failed read
        // stores just its reads row and the meter's new due time and failure count.
        if (r.ok()) {
            if (!storeRecords(s, r, &fresh))
                return false;
            QList<QVariantList> rows;
            for (const StoredEvent &e : r.events)
                rows << QVariantList{r.serial, r.family, e.index, e.stamp, e.code, e.text};
            if (!s.insertRows(QStringLiteral("events"),
                              {QStringLiteral("serial"), QStringLiteral("family"), QStringLiteral("ev_index"),
                               QStringLiteral("stamp"), QStringLiteral("code"), QStringLiteral("text")},
                              rows))
                return false;
            // The list is reused for the current values.
            rows.clear();
            // Values are kept by the second: a second read within the same
            // second replaces the first one's values instead of being dropped.
            const qint64 readAt = r.startedMs / 1000;
            // The delete runs only when the read brought values, so a read without any leaves the
            // values already stored for that second in place.
            if (!r.current.isEmpty()
                && !s.exec(QStringLiteral("DELETE FROM current_values WHERE serial = ? AND read_at = ?"), {r.serial, readAt}))
                return false;
            for (const CurrentValue &v : r.current)
                rows << QVariantList{r.serial, readAt, v.name, v.value};
            if (!s.insertRows(QStringLiteral("current_values"),
                              {QStringLiteral("serial"), QStringLiteral("read_at"), QStringLiteral("name"), QStringLiteral("value")},
                              rows))
                return false;
        }
        // A reads row is written for every outcome; a zero serial is stored as NULL, and
        // records_new stays 0 unless records were stored.
        if (!s.exec(QStringLiteral("INSERT INTO reads (meter, started_ms, ended_ms, outcome, bytes, file, error, serial, "
                                   "records_new) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {r.meter, r.startedMs, r.endedMs, r.outcome, r.bytes, r.file, r.error,
                     r.serial ? QVariant(r.serial) : QVariant(), fresh}))
            return false;
        // The failure count restarts at 0 after a good read; a third failure in a row (m.failures
        // 2) gives 3 and a 1800 s delay.
        const int failures = r.ok() ? 0 : m.failures + 1;
        const qint64 due = nowS + retryDelayS(r.ok(), failures, m.entry.periodH);
        // On failure the serial, family and last file stay as they were; the lease is freed all
        // the same.
        if (!r.ok())
            return s.exec(QStringLiteral("UPDATE meters SET next_due = ?, failures = ?, claimed_by = NULL, lease_until = NULL "
                                         "WHERE name = ?"),
                          {due, failures, m.entry.name});
        // A new serial on the same link: a replaced meter. Its data stays
        // under the old serial; the list remembers which one it was.
        const qint64 replaced = (m.serial && m.serial != r.serial) ? m.serial : m.replacedSerial;
        // Only an archive read's file serves the next incremental read.
        const QString lastFile = r.archive ? r.file : m.lastFile;
        // replaced takes the old serial when a different one answered for this meter; for example,
        // stored 1001 and read 1002 give 1001. Otherwise the earlier replaced serial stays.
        // last_file changes only after an archive read. An empty last file and a zero replaced
        // serial are stored as NULL.
        return s.exec(QStringLiteral("UPDATE meters SET next_due = ?, failures = 0, serial = ?, family = ?, last_file = ?, "
                                     "replaced_serial = ?, claimed_by = NULL, lease_until = NULL WHERE name = ?"),
                      {due, r.serial, r.family, lastFile.isEmpty() ? QVariant() : QVariant(lastFile),
                       replaced ? QVariant(replaced) : QVariant(), m.entry.name});
    });
    // newRecords is optional and is set only when the transaction succeeded.
    if (ok && newRecords)
        *newRecords = fresh;
    return ok;
}

} // namespace kelvo
