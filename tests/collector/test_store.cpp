// The collector's database: the schema comes from its migrations once,
// storing a read twice inserts nothing twice, a failed read touches no
// record, and a database that cannot be written says so and loses nothing.
#include "archive/ArchiveRings.h"
#include "collector/CollectorDb.h"
#include "collector/StoredRecords.h"
#include "store/Migrations.h"
#include "store/Store.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvo;

namespace {

struct DbFixture
{
    QTemporaryDir dir;
    StoreUrl url;
    DbFixture() { url = sqliteStoreUrl(dir.filePath(QStringLiteral("sub/k.sqlite"))); }
};

MeterEntry tcpMeter(const QString &name, int port)
{
    MeterEntry e;
    e.name = name;
    parseMeterLink(QStringLiteral("tcp:127.0.0.1:%1").arg(port), e.link);
    return e;
}

ReadResult goodRead(const QString &meter, qint64 startedMs, int records)
{
    ReadResult r;
    r.meter = meter;
    r.startedMs = startedMs;
    r.endedMs = startedMs + 10;
    r.outcome = QStringLiteral("ok");
    r.serial = 12345678;
    r.family = 386;
    for (int i = 0; i < records; ++i) {
        QByteArray bytes(384, char(i));
        bytes[0] = char(0xA5);
        const uint32_t key = 0x26120000u + uint32_t(i + 1) * 0x100; // 01.12.26 on, daily
        r.records << RecordRow{RecDay, recordStamp(RecDay, key), RawRecord{key, 864 + i, bytes}};
    }
    r.timer = QByteArray(8192, '\0');
    return r;
}

const QString StoredCount = QStringLiteral("SELECT COALESCE(SUM(record_count), 0) FROM record_blocks");

qint64 count(Store &s, const QString &sql)
{
    QList<StoreRow> rows;
    EXPECT_TRUE(s.select(sql, {}, rows)) << s.error().toStdString();
    return rows.value(0).value(0).toLongLong();
}

MeterState meterNamed(Store &s, const QString &name)
{
    QList<MeterState> all;
    EXPECT_TRUE(loadMeters(s, all));
    for (const MeterState &m : all)
        if (m.entry.name == name)
            return m;
    return {};
}

} // namespace

TEST(Store, MigratesOnceAndKeepsTheVersion)
{
    DbFixture f;
    Store s;
    ASSERT_TRUE(s.open(f.url)) << s.error().toStdString();
    EXPECT_EQ(s.schemaVersion(), 0);
    EXPECT_EQ(s.migrate(), int(storeMigrations().size()));
    EXPECT_EQ(s.migrate(), int(storeMigrations().size()));
    EXPECT_EQ(count(s, QStringLiteral("SELECT COUNT(*) FROM schema_version")), storeMigrations().size());
    QList<StoreRow> mode;
    ASSERT_TRUE(s.select(QStringLiteral("PRAGMA journal_mode"), {}, mode));
    EXPECT_EQ(mode.value(0).value(0).toString(), QStringLiteral("wal"));
}

TEST(Store, ImportAddsAndUpdatesByName)
{
    DbFixture f;
    Store s;
    ASSERT_TRUE(s.open(f.url) && s.migrate() > 0);
    int added = 0, updated = 0;
    ASSERT_TRUE(upsertMeters(s, {tcpMeter(QStringLiteral("a"), 1), tcpMeter(QStringLiteral("b"), 2)}, &added, &updated));
    EXPECT_EQ(added, 2);
    EXPECT_EQ(updated, 0);
    ASSERT_TRUE(upsertMeters(s, {tcpMeter(QStringLiteral("b"), 5), tcpMeter(QStringLiteral("c"), 3)}, &added, &updated));
    EXPECT_EQ(added, 1);
    EXPECT_EQ(updated, 1);
    EXPECT_EQ(meterNamed(s, QStringLiteral("b")).entry.link.port, 5);
    bool found = false;
    ASSERT_TRUE(removeMeter(s, QStringLiteral("a"), &found));
    EXPECT_TRUE(found);
    ASSERT_TRUE(removeMeter(s, QStringLiteral("a"), &found));
    EXPECT_FALSE(found);
}

TEST(Store, StoringTheSameRecordsTwiceInsertsThemOnce)
{
    DbFixture f;
    Store s;
    ASSERT_TRUE(s.open(f.url) && s.migrate() > 0);
    ASSERT_TRUE(upsertMeters(s, {tcpMeter(QStringLiteral("a"), 1)}, nullptr, nullptr));
    int fresh = -1;
    ASSERT_TRUE(storeRead(s, meterNamed(s, QStringLiteral("a")), goodRead(QStringLiteral("a"), 1000, 5), 100, &fresh));
    EXPECT_EQ(fresh, 5);
    ASSERT_TRUE(storeRead(s, meterNamed(s, QStringLiteral("a")), goodRead(QStringLiteral("a"), 2000, 7), 200, &fresh));
    EXPECT_EQ(fresh, 2); // only the two it had not seen
    EXPECT_EQ(count(s, StoredCount), 7);
    // Out as they went in, in the ring's order.
    StoredMeter stored;
    bool found = false, base = true;
    ASSERT_TRUE(loadStoredMeter(s, 12345678, stored, &found) && found);
    EXPECT_EQ(stored.family, 386);
    QList<RawRecord> back;
    ASSERT_TRUE(loadStoredRecords(s, stored, RecDay, 0, std::numeric_limits<qint64>::max(), true, back, &base));
    EXPECT_FALSE(base);
    QList<RawRecord> sent;
    for (const RecordRow &x : goodRead(QStringLiteral("a"), 2000, 7).records)
        sent << x.record;
    EXPECT_EQ(back, sent);
    EXPECT_EQ(back.last().index, 864 + 6);
    // A period's first record comes with the one before it.
    ASSERT_TRUE(loadStoredRecords(s, stored, RecDay, recordStamp(RecDay, sent[3].key),
                                  recordStamp(RecDay, sent[4].key), true, back, &base));
    ASSERT_TRUE(base);
    EXPECT_EQ(back, sent.mid(2, 3));
    const MeterState m = meterNamed(s, QStringLiteral("a"));
    EXPECT_EQ(m.serial, 12345678);
    EXPECT_EQ(m.nextDue, 200 + 24 * 3600);
}

TEST(Store, TwoRecordsUnderOneTimeStampAreBothKept)
{
    DbFixture f;
    Store s;
    ASSERT_TRUE(s.open(f.url) && s.migrate() > 0);
    ASSERT_TRUE(upsertMeters(s, {tcpMeter(QStringLiteral("a"), 1)}, nullptr, nullptr));
    ReadResult r = goodRead(QStringLiteral("a"), 1000, 3);
    r.records[2].record.key = r.records[1].record.key; // the clock was set back an hour
    int fresh = 0;
    ASSERT_TRUE(storeRead(s, meterNamed(s, QStringLiteral("a")), r, 100, &fresh));
    EXPECT_EQ(fresh, 3);
    r.startedMs = 2000;
    ASSERT_TRUE(storeRead(s, meterNamed(s, QStringLiteral("a")), r, 100, &fresh));
    EXPECT_EQ(fresh, 0);
}

TEST(Store, CurrentValuesOfTwoReadsInOneSecondAreTheLaterOnes)
{
    DbFixture f;
    Store s;
    ASSERT_TRUE(s.open(f.url) && s.migrate() > 0);
    ASSERT_TRUE(upsertMeters(s, {tcpMeter(QStringLiteral("a"), 1)}, nullptr, nullptr));
    const QString q = QStringLiteral("Q, Гкал / система 1");
    ReadResult first = goodRead(QStringLiteral("a"), 7000, 1);
    first.current = {{q, QStringLiteral("10.5")}, {QStringLiteral("T1 / система 1"), QStringLiteral("70.1")}};
    ReadResult later = goodRead(QStringLiteral("a"), 7900, 1);
    later.current = {{q, QStringLiteral("10.6")}};
    ASSERT_TRUE(storeRead(s, meterNamed(s, QStringLiteral("a")), first, 100, nullptr));
    ASSERT_TRUE(storeRead(s, meterNamed(s, QStringLiteral("a")), later, 100, nullptr)) << s.error().toStdString();
    QList<StoreRow> rows;
    ASSERT_TRUE(s.select(QStringLiteral("SELECT read_at, name, value FROM current_values"), {}, rows));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toLongLong(), 7);
    EXPECT_EQ(rows[0][1].toString(), q);
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("10.6"));
    // A failed read in the same second keeps them.
    ReadResult bad;
    bad.meter = QStringLiteral("a");
    bad.startedMs = 7950;
    bad.outcome = QStringLiteral("link");
    ASSERT_TRUE(storeRead(s, meterNamed(s, QStringLiteral("a")), bad, 100, nullptr));
    EXPECT_EQ(count(s, QStringLiteral("SELECT COUNT(*) FROM current_values")), 1);
}

TEST(Store, FailedReadsBackOffAndTouchNoRecord)
{
    DbFixture f;
    Store s;
    ASSERT_TRUE(s.open(f.url) && s.migrate() > 0);
    ASSERT_TRUE(upsertMeters(s, {tcpMeter(QStringLiteral("a"), 1)}, nullptr, nullptr));
    ASSERT_TRUE(storeRead(s, meterNamed(s, QStringLiteral("a")), goodRead(QStringLiteral("a"), 1000, 3), 100, nullptr));
    ReadResult bad;
    bad.meter = QStringLiteral("a");
    bad.outcome = QStringLiteral("open");
    bad.error = QStringLiteral("нет соединения");
    const qint64 delays[] = {60, 300, 1800, 24 * 3600};
    for (int i = 0; i < 4; ++i) {
        bad.startedMs = 5000 + i;
        ASSERT_TRUE(storeRead(s, meterNamed(s, QStringLiteral("a")), bad, 1000, nullptr));
        EXPECT_EQ(meterNamed(s, QStringLiteral("a")).nextDue, 1000 + delays[i]) << i;
    }
    EXPECT_EQ(count(s, StoredCount), 3);
    EXPECT_EQ(count(s, QStringLiteral("SELECT COUNT(*) FROM reads WHERE outcome = 'open'")), 4);
    EXPECT_EQ(meterNamed(s, QStringLiteral("a")).serial, 12345678);
}

TEST(Store, ANewSerialOnTheSameLinkKeepsTheOldOnesData)
{
    DbFixture f;
    Store s;
    ASSERT_TRUE(s.open(f.url) && s.migrate() > 0);
    ASSERT_TRUE(upsertMeters(s, {tcpMeter(QStringLiteral("a"), 1)}, nullptr, nullptr));
    ASSERT_TRUE(storeRead(s, meterNamed(s, QStringLiteral("a")), goodRead(QStringLiteral("a"), 1000, 3), 100, nullptr));
    ReadResult other = goodRead(QStringLiteral("a"), 2000, 2);
    other.serial = 87654321;
    int fresh = 0;
    ASSERT_TRUE(storeRead(s, meterNamed(s, QStringLiteral("a")), other, 200, &fresh));
    EXPECT_EQ(fresh, 2);
    const MeterState m = meterNamed(s, QStringLiteral("a"));
    EXPECT_EQ(m.serial, 87654321);
    EXPECT_EQ(m.replacedSerial, 12345678);
    EXPECT_EQ(count(s, StoredCount + QStringLiteral(" WHERE serial = 12345678")), 3);
}

TEST(Store, ALockedDatabaseFailsClearlyAndKeepsEverything)
{
    DbFixture f;
    Store a, b;
    ASSERT_TRUE(a.open(f.url) && a.migrate() > 0);
    ASSERT_TRUE(upsertMeters(a, {tcpMeter(QStringLiteral("a"), 1)}, nullptr, nullptr));
    const MeterState m = meterNamed(a, QStringLiteral("a"));
    ASSERT_TRUE(b.open(f.url, 200));
    // a holds the write lock; b's whole transaction fails and leaves nothing.
    ASSERT_TRUE(a.exec(QStringLiteral("BEGIN IMMEDIATE")));
    int fresh = -1;
    EXPECT_FALSE(storeRead(b, m, goodRead(QStringLiteral("a"), 1000, 3), 100, &fresh));
    EXPECT_TRUE(b.error().contains(QStringLiteral("Ошибка базы данных"))) << b.error().toStdString();
    ASSERT_TRUE(a.exec(QStringLiteral("COMMIT")));
    EXPECT_EQ(count(a, StoredCount), 0);
    EXPECT_EQ(count(a, QStringLiteral("SELECT COUNT(*) FROM reads")), 0);
    // Once free, the same read goes in whole.
    ASSERT_TRUE(storeRead(b, m, goodRead(QStringLiteral("a"), 1000, 3), 100, &fresh)) << b.error().toStdString();
    EXPECT_EQ(fresh, 3);
}

TEST(Store, AReadOnlyDatabaseRefusesWritesWithAReason)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes read-only files";
    DbFixture f;
    {
        Store s;
        ASSERT_TRUE(s.open(f.url) && s.migrate() > 0);
    }
    ASSERT_EQ(chmod(QFile::encodeName(f.url.path).constData(), 0444), 0);
    Store s;
    if (s.open(f.url)) {
        int added = 0;
        EXPECT_FALSE(upsertMeters(s, {tcpMeter(QStringLiteral("a"), 1)}, &added, nullptr));
    }
    EXPECT_FALSE(s.error().isEmpty());
}

TEST(StoreUrl, ParsesBothEnginesAndRefusesOthers)
{
    StoreUrl u;
    EXPECT_TRUE(parseStoreUrl(QStringLiteral("sqlite:/tmp/x.sqlite"), u).isEmpty());
    EXPECT_EQ(u.engine, StoreUrl::Sqlite);
    EXPECT_EQ(u.path, QStringLiteral("/tmp/x.sqlite"));
    EXPECT_TRUE(parseStoreUrl(QStringLiteral("postgresql://kelvo@db.local:5433/heat"), u).isEmpty());
    EXPECT_EQ(u.engine, StoreUrl::Postgres);
    EXPECT_EQ(u.port, 5433);
    EXPECT_EQ(u.database, QStringLiteral("heat"));
    EXPECT_EQ(u.text(), QStringLiteral("postgresql://kelvo@db.local:5433/heat"));
    for (const char *bad : {"sqlite:", "mysql://x/y", "/tmp/x.sqlite", "postgresql://", "postgresql://db/a/b"})
        EXPECT_FALSE(parseStoreUrl(QString::fromLatin1(bad), u).isEmpty()) << bad;
    // A password never travels in the address (command line, settings, logs).
    const QString pw = parseStoreUrl(QStringLiteral("postgresql://kelvo:secret@db.local/heat"), u);
    EXPECT_TRUE(pw.contains(QStringLiteral(".pgpass"))) << pw.toStdString();
    EXPECT_FALSE(pw.contains(QStringLiteral("secret")));
}
