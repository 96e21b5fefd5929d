// The collector on PostgreSQL (a throw-away cluster started by the test):
// the same farm collected into PostgreSQL and into SQLite stores the same
// records, events and current values; a repeat stores nothing; names are
// stored as text, never run; collectors sharing the database read each meter
// once, and a killed collector's meters are read by another after its lease.
#include "CollectFixture.h"
#include "archive/ArchiveRings.h"
#include "collector/FileRecords.h"
#include "collector/StoredRecords.h"
#include "store/Store.h"
#include "support/PgCluster.h"
#include "support/TestCli.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <limits>
#include <memory>

using namespace kelvo;
using namespace collecttest;

namespace {

// Finds the number after "новых записей" in the run's standard output, or -1 when the phrase is
// missing. Two runs that both lack it would compare equal at -1, which is why the first test also
// requires the count to be above zero.
qint64 newRecordsOf(const CliRun &r)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("новых записей (\\d+)")).match(r.out);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// Rows of a query as text, for comparing two databases.
QStringList rowsOf(Store &s, const QString &sql)
{
    QList<StoreRow> rows;
    // A failed select only records a non-fatal expectation, so the function still returns, with an
    // empty list. Two failed queries would then compare equal, which is why the tests first check
    // that the SQLite side is not empty.
    EXPECT_TRUE(s.select(sql, {}, rows)) << s.error().toStdString();
    QStringList out;
    for (const StoreRow &r : rows) {
        // Each row becomes one string: cells joined by '|', with SQL NULL written as the literal
        // "NULL" so it differs from an empty text. Callers split on '|' to get the columns back,
        // so a cell containing '|' would shift the columns.
        QStringList cells;
        for (const QVariant &v : r)
            cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        out << cells.join(u'|');
    }
    return out;
}

} // namespace

// The same five-meter farm is collected twice, once with --db pointing at the cluster and once
// into the home's SQLite database. The two stores are then compared through the CLI and through
// direct queries.
TEST(CollectPg, PostgresStoresWhatSqliteStores)
{
    // With no PostgreSQL binaries found, the test skips instead of failing, so the suite still
    // runs on machines without PostgreSQL.
    if (kelvotest::PgCluster::binDir().isEmpty())
        GTEST_SKIP() << "PostgreSQL is not installed (scripts/install-deps.sh installs it)";
    kelvotest::PgCluster pg;
    QString why;
    ASSERT_TRUE(pg.start(&why)) << why.toStdString();
    // Appending onPg to a command sends it to the cluster. Commands without it use the home's
    // SQLite database at h.db(), which is opened directly below.
    const QStringList onPg{QStringLiteral("--db"), pg.url()};

    Home h;
    Farm farm;
    ASSERT_TRUE(farm.start({QStringLiteral("--count"), QStringLiteral("5"), QStringLiteral("--synth"),
                            QStringLiteral("386-short,386-long,382,102,386-kelvo2"), QStringLiteral("--seed"),
                            QStringLiteral("31"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                            QStringLiteral("--meters-csv"), h.csv(), QStringLiteral("--idle-exit"), QStringLiteral("300")},
                           &why))
        << why.toStdString();
    QMap<QString, QString> all;
    // Every meter is asked for archive, events and current values, so the record, event and
    // current-value tables compared below all get rows.
    for (const QString &n : meterNames(5))
        all.insert(n, QStringLiteral("archive,events,current"));
    setReadColumn(h.csv(), all);

    // The cluster is brand new, so its schema is created before the meter list is imported into
    // it.
    const CliRun init = h.cli(QStringList{QStringLiteral("db"), QStringLiteral("init")} + onPg);
    ASSERT_EQ(init.rc, 0) << init.err.toStdString();
    // The same CSV is imported into both stores, the first time with onPg and the second time
    // without, so both collections poll an identical meter list.
    ASSERT_EQ(h.cli(QStringList{QStringLiteral("meters"), QStringLiteral("import"), h.csv()} + onPg).rc, 0);
    ASSERT_EQ(h.cli({QStringLiteral("meters"), QStringLiteral("import"), h.csv()}).rc, 0);
    const CliRun first = h.cli(QStringList{QStringLiteral("collect"), QStringLiteral("--once")} + onPg);
    ASSERT_EQ(first.rc, 0) << first.out.toStdString() << first.err.toStdString();
    // Checks the summary line: five polled out of five, with zero errors.
    EXPECT_TRUE(first.out.contains(QStringLiteral("Опрошено 5 из 5, ошибок 0"))) << first.out.toStdString();
    const CliRun lite = h.cli({QStringLiteral("collect"), QStringLiteral("--once")});
    ASSERT_EQ(lite.rc, 0) << lite.err.toStdString();
    EXPECT_GT(newRecordsOf(first), 0);
    // The SQLite run reads the same farm after the PostgreSQL run. Equal new-record counts are the
    // first sign that both stores took the same records.
    EXPECT_EQ(newRecordsOf(first), newRecordsOf(lite));

    // db records prints the same for every meter, ring and system.
    Store l;
    ASSERT_TRUE(l.open(sqliteStoreUrl(h.db())));
    int compared = 0;
    // The SQLite side decides which (serial, ring) pairs exist. The constant 1 travels as a third
    // column and becomes the --system argument, so each key reads "serial|ring|1".
    for (const QString &key : rowsOf(l, QStringLiteral("SELECT DISTINCT serial, ring, 1 FROM record_blocks ORDER BY 1, 2"))) {
        const QStringList k = key.split(u'|');
        // Rings 1, 2 and 3 map to hour, day and month by position; ring 2 gives index 1, which is
        // "day". An out-of-range ring yields an empty kind, because QStringList::value returns a
        // default string.
        const QString kind = QStringList{QStringLiteral("hour"), QStringLiteral("day"), QStringLiteral("month")}.value(k[1].toInt() - 1);
        const QStringList args{QStringLiteral("db"), QStringLiteral("records"), QStringLiteral("--meter"), k[0], QStringLiteral("--kind"),
                               kind, QStringLiteral("--system"), k[2], QStringLiteral("--json")};
        // The same db records query runs against both stores, and the raw JSON bytes are compared.
        // Field order and number formatting must therefore match as well as the values. The
        // non-empty check keeps two empty outputs from passing.
        const CliRun a = h.cli(args + onPg);
        const CliRun b = h.cli(args);
        ASSERT_EQ(a.rc, 0) << a.err.toStdString();
        EXPECT_FALSE(QJsonDocument::fromJson(a.outBytes).array().isEmpty()) << key.toStdString();
        EXPECT_EQ(a.outBytes, b.outBytes) << key.toStdString();
        ++compared;
    }
    // Requires at least five (meter, ring) pairs, so the loop cannot pass by comparing almost
    // nothing.
    EXPECT_GE(compared, 5);
    StoreUrl pgUrl;
    // parseStoreUrl reports success as an empty error text. The parsed URL then opens a second,
    // direct connection to the cluster.
    ASSERT_TRUE(parseStoreUrl(pg.url(), pgUrl).isEmpty());
    Store p;
    ASSERT_TRUE(p.open(pgUrl)) << p.error().toStdString();
    // Ordering by serial, event index and stamp gives both databases the same row order, whatever
    // order the rows were inserted in.
    const QString events = QStringLiteral("SELECT serial, family, ev_index, stamp, code, text FROM events ORDER BY 1, 3, 4");
    EXPECT_FALSE(rowsOf(l, events).isEmpty());
    EXPECT_EQ(rowsOf(p, events), rowsOf(l, events));
    const QString current = QStringLiteral("SELECT serial, name, value FROM current_values ORDER BY 1, 2");
    EXPECT_FALSE(rowsOf(l, current).isEmpty());
    EXPECT_EQ(rowsOf(p, current), rowsOf(l, current));

    // The records lie in partitions by month of their blocks' start.
    const QStringList parts =
        rowsOf(p, QStringLiteral("SELECT tableoid::regclass::text, MIN(block_start), MAX(block_start) FROM record_blocks GROUP BY 1"));
    // tableoid::regclass::text names the partition each row physically lies in. Grouping by it
    // yields one row per partition with its earliest and latest block start. More than five
    // partitions are expected because the farm's archives span years of monthly records.
    EXPECT_GT(parts.size(), 5) << "years of monthly records";
    for (const QString &part : parts) {
        const QStringList c = part.split(u'|');
        // Both block starts are turned into a yyyy_MM text in UTC. A partition must be named
        // record_blocks_ plus its earliest start's month, and its latest start must fall in the
        // same month. For example, a block starting in March of year Y must sit in
        // record_blocks_Y_03.
        const QString first = QDateTime::fromSecsSinceEpoch(c[1].toLongLong(), Qt::UTC).toString(QStringLiteral("yyyy_MM"));
        const QString last = QDateTime::fromSecsSinceEpoch(c[2].toLongLong(), Qt::UTC).toString(QStringLiteral("yyyy_MM"));
        EXPECT_EQ(c[0], QStringLiteral("record_blocks_") + first) << part.toStdString();
        EXPECT_EQ(first, last) << part.toStdString();
    }

    // A repeat stores nothing new.
    const CliRun again = h.cli(QStringList{QStringLiteral("collect"), QStringLiteral("--once"), QStringLiteral("--only")} + meterNames(5) + onPg);
    ASSERT_EQ(again.rc, 0) << again.err.toStdString();
    EXPECT_EQ(newRecordsOf(again), 0) << again.out.toStdString();

    // A name that looks like SQL is a name.
    const QString hostile = QStringLiteral("x'); DROP TABLE meters; --");
    // Port 1 on the loopback is given only so the link parses. The meter is listed, never read.
    ASSERT_EQ(h.cli(QStringList{QStringLiteral("meters"), QStringLiteral("add"), hostile, QStringLiteral("--tcp"),
                                QStringLiteral("127.0.0.1:1")} + onPg)
                  .rc,
              0);
    const CliRun list = h.cli(QStringList{QStringLiteral("meters"), QStringLiteral("list"), QStringLiteral("--json")} + onPg);
    ASSERT_EQ(list.rc, 0) << list.err.toStdString();
    // The name comes back verbatim, and the list holds six entries: the five farm meters plus this
    // one. So the text was stored as a value and the meters table is still there.
    EXPECT_TRUE(list.out.contains(QStringLiteral("DROP TABLE meters"))) << list.out.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(list.outBytes).array().size(), 6);
}

namespace {

// A cluster, its address as --db arguments, and a farm of `count` meters
// whose timer memory alone is read (8 KiB: quick, and slow enough when
// paced), or of ФЛК-382-1 meters whose (small) archive is read.
struct SharedFarm
{
    kelvotest::PgCluster pg;
    Home h;
    Farm farm;
    // The --db pair that collect() appends last to every collector command.
    QStringList onPg;
    // Parsed from the same cluster URL, for the direct Store connections in goodReads and in the
    // checks below.
    StoreUrl url;
    // Steps run in a fixed order: cluster, then farm, then the CSV's read column, then the import
    // into the cluster. The function returns false at the first failing step. A baud of 0 or less
    // adds no --baud, so the farm answers unpaced. On the last step, why receives the import's
    // stderr whether or not the import succeeded.
    bool start(int count, int baud, QString *why, bool archive = false)
    {
        if (!pg.start(why))
            return false;
        onPg = QStringList{QStringLiteral("--db"), pg.url()};
        parseStoreUrl(pg.url(), url);
        QStringList args{QStringLiteral("--count"), QString::number(count), QStringLiteral("--synth"),
                         archive ? QStringLiteral("102") : QStringLiteral("386-short,382"), QStringLiteral("--seed"),
                         QStringLiteral("12"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--meters-csv"),
                         h.csv(), QStringLiteral("--idle-exit"), QStringLiteral("300")};
        if (baud > 0)
            args << QStringLiteral("--baud") << QString::number(baud);
        if (!farm.start(args, why))
            return false;
        QMap<QString, QString> what;
        for (const QString &n : meterNames(count))
            what.insert(n, archive ? QStringLiteral("archive") : QStringLiteral("events,current"));
        setReadColumn(h.csv(), what);
        const CliRun imp = h.cli(QStringList{QStringLiteral("meters"), QStringLiteral("import"), h.csv()} + onPg);
        *why = imp.err;
        return imp.rc == 0;
    }
    // Extra arguments come before onPg, so --db is always last. Callers that run the list through
    // h.cli drop the leading --home pair with mid(2); CliProcess gets the whole list.
    QStringList collect(const QStringList &extra) const
    {
        return QStringList{QStringLiteral("--home"), h.dir.path(), QStringLiteral("collect"), QStringLiteral("--once")} + extra + onPg;
    }
    // Good reads per meter.
    QMap<QString, int> goodReads()
    {
        // Each call opens a fresh connection, so it sees what every collector has committed so
        // far. Meters with no 'ok' read are absent from the map, so size() counts the meters read
        // successfully at least once. A value above 1 means a meter was read more than once.
        Store s;
        QMap<QString, int> n;
        EXPECT_TRUE(s.open(url)) << s.error().toStdString();
        QList<StoreRow> rows;
        EXPECT_TRUE(s.select(QStringLiteral("SELECT meter, COUNT(*) FROM reads WHERE outcome = 'ok' GROUP BY meter"), {}, rows));
        for (const StoreRow &r : rows)
            n.insert(r[0].toString(), r[1].toInt());
        return n;
    }
};

// The stored records of every meter are those of its file.
void expectRecordsOfTheFiles(SharedFarm &f)
{
    // Every meter's last_file is decoded with default archive options, and its stored meter is
    // looked up by the file's serial. For each of the hour, day and month rings, the file's
    // records are then compared with everything stored over the whole time range, 0 to the largest
    // qint64. An ASSERT failure here only returns from this helper; the calling test goes on.
    Store s;
    ASSERT_TRUE(s.open(f.url)) << s.error().toStdString();
    QList<StoreRow> meters;
    ASSERT_TRUE(s.select(QStringLiteral("SELECT name, last_file FROM meters ORDER BY name"), {}, meters));
    for (const StoreRow &m : meters) {
        SCOPED_TRACE(m[0].toString().toStdString());
        FileRecords file;
        QString why;
        ASSERT_TRUE(decodeFileRecords(m[1].toString(), ArchiveOptions{}, file, &why)) << why.toStdString();
        StoredMeter stored;
        bool found = false, base = false;
        ASSERT_TRUE(loadStoredMeter(s, file.serial, stored, &found) && found);
        for (int ring : {RecHour, RecDay, RecMonth}) {
            QList<RawRecord> inFile, inDb;
            for (const RecordRow &r : file.rows)
                if (r.ring == ring)
                    inFile << r.record;
            ASSERT_TRUE(loadStoredRecords(s, stored, ring, 0, std::numeric_limits<qint64>::max(), false, inDb, &base));
            // Only the file's list is sorted, so the comparison relies on loadStoredRecords
            // returning records already in the order sortRecords gives. Every ring must have
            // stored records.
            sortRecords(inFile);
            EXPECT_FALSE(inDb.isEmpty());
            EXPECT_EQ(inDb, inFile) << ring;
        }
    }
}

// Reads the number after "Опрошено" in the summary line, or -1 if it is absent. A -1 would throw
// off the sums the tests build from it.
int readCountOf(const CliRun &r)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Опрошено (\\d+) из")).match(r.out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

// Two collectors with two workers each start against the same twelve meters before either
// finishes. Their polled counts must add up to exactly 12, and each meter must have exactly one
// 'ok' read. A meter taken by both collectors would show 2.
TEST(CollectPg, TwoCollectorsAtOnceReadEachMeterOnce)
{
    if (kelvotest::PgCluster::binDir().isEmpty())
        GTEST_SKIP() << "PostgreSQL is not installed (scripts/install-deps.sh installs it)";
    SharedFarm f;
    QString why;
    ASSERT_TRUE(f.start(12, 115200, &why)) << why.toStdString();
    kelvotest::CliProcess a(f.collect({QStringLiteral("--workers"), QStringLiteral("2")}));
    kelvotest::CliProcess b(f.collect({QStringLiteral("--workers"), QStringLiteral("2")}));
    const CliRun ra = a.finish(300000);
    const CliRun rb = b.finish(300000);
    ASSERT_EQ(ra.rc, 0) << ra.out.toStdString() << ra.err.toStdString();
    ASSERT_EQ(rb.rc, 0) << rb.out.toStdString() << rb.err.toStdString();
    EXPECT_EQ(readCountOf(ra) + readCountOf(rb), 12) << ra.out.toStdString() << rb.out.toStdString();
    const QMap<QString, int> reads = f.goodReads();
    EXPECT_EQ(reads.size(), 12);
    for (auto it = reads.begin(); it != reads.end(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
}

TEST(CollectPg, TwoOrFourCollectorsReadAHundredMetersOnceAndStoreTheirFiles)
{
    if (kelvotest::PgCluster::binDir().isEmpty())
        GTEST_SKIP() << "PostgreSQL is not installed (scripts/install-deps.sh installs it)";
    // Each round builds a fresh SharedFarm, with a new cluster, farm and home, so the 4-collector
    // round starts from nothing the 2-collector round stored.
    for (const int collectors : {2, 4}) {
        SCOPED_TRACE(collectors);
        SharedFarm f;
        QString why;
        // One hundred archive meters, unpaced (baud 0), so the round is bounded by the sharing
        // between collectors rather than by link speed.
        ASSERT_TRUE(f.start(100, 0, &why, true)) << why.toStdString();
        std::vector<std::unique_ptr<kelvotest::CliProcess>> running;
        for (int i = 0; i < collectors; ++i)
            running.push_back(std::make_unique<kelvotest::CliProcess>(f.collect({QStringLiteral("--workers"), QStringLiteral("2")})));
        int done = 0;
        for (auto &p : running) {
            const CliRun r = p->finish(600000);
            ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
            // Besides the exact total, each collector must have polled at least one meter, so the
            // work is shared rather than taken by whoever starts first.
            EXPECT_GT(readCountOf(r), 0) << "every collector takes a share";
            done += readCountOf(r);
        }
        EXPECT_EQ(done, 100);
        const QMap<QString, int> reads = f.goodReads();
        EXPECT_EQ(reads.size(), 100);
        for (auto it = reads.begin(); it != reads.end(); ++it)
            EXPECT_EQ(it.value(), 1) << it.key().toStdString();
        // Beyond "read once", what each meter stored must equal the records of the file it was
        // read into.
        expectRecordsOfTheFiles(f);
    }
}

TEST(CollectPg, AKilledCollectorsMetersAreReadAfterItsLease)
{
    if (kelvotest::PgCluster::binDir().isEmpty())
        GTEST_SKIP() << "PostgreSQL is not installed (scripts/install-deps.sh installs it)";
    SharedFarm f;
    QString why;
    // Paced: a timer memory takes seconds, so the collector dies mid-read.
    ASSERT_TRUE(f.start(4, 19200, &why)) << why.toStdString();
    {
        // The first collector is given --lease 2. Once it is killed, its claims are left to lapse
        // instead of being released.
        kelvotest::CliProcess dying(f.collect({QStringLiteral("--workers"), QStringLiteral("2"), QStringLiteral("--lease"),
                                               QStringLiteral("2")}));
        Store s;
        ASSERT_TRUE(s.open(f.url)) << s.error().toStdString();
        int held = 0;
        // Polls every 50 ms, at most 200 times, until two meters are claimed at once, one per
        // worker. Then both reads are in progress when the kill lands. rows.value(0).value(0)
        // gives 0 if the query returns no row.
        for (int i = 0; i < 200 && held < 2; ++i) {
            QThread::msleep(50);
            QList<StoreRow> rows;
            ASSERT_TRUE(s.select(QStringLiteral("SELECT COUNT(*) FROM meters WHERE claimed_by IS NOT NULL"), {}, rows));
            held = rows.value(0).value(0).toInt();
        }
        ASSERT_EQ(held, 2);
        // SIGKILL gives the collector no chance to clear claimed_by or store a partial read.
        // finish only reaps the process.
        ASSERT_TRUE(dying.signal(SIGKILL));
        dying.finish(10000);
    }
    EXPECT_TRUE(f.goodReads().isEmpty()); // it died before storing anything
    QThread::msleep(2500); // its leases run out; nobody renews them
    // The new collector has four workers, so it can take all four meters in one pass, including
    // the two whose claims have lapsed. Exactly one 'ok' read per meter shows those two were read
    // again, and only once.
    const CliRun next = f.h.cli(f.collect({QStringLiteral("--workers"), QStringLiteral("4")}).mid(2));
    ASSERT_EQ(next.rc, 0) << next.out.toStdString() << next.err.toStdString();
    const QMap<QString, int> reads = f.goodReads();
    EXPECT_EQ(reads.size(), 4);
    for (auto it = reads.begin(); it != reads.end(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
}

TEST(CollectPg, AGroupsMetersAreReadOnlyByItsCollectors)
{
    if (kelvotest::PgCluster::binDir().isEmpty())
        GTEST_SKIP() << "PostgreSQL is not installed (scripts/install-deps.sh installs it)";
    SharedFarm f;
    QString why;
    ASSERT_TRUE(f.start(4, 0, &why)) << why.toStdString();
    // The depot's meters 1 and 2, by the list's "group" column.
    QFile csv(f.h.csv());
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(csv.readAll()).split(u'\n', Qt::SkipEmptyParts);
    csv.close();
    lines[0] += QStringLiteral(";group");
    for (qsizetype i = 1; i < lines.size(); ++i)
        lines[i] += i <= 2 ? QStringLiteral(";depot-1") : QStringLiteral(";");
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly | QIODevice::Truncate));
    csv.write(lines.join(u'\n').toUtf8());
    csv.close();
    ASSERT_EQ(f.h.cli(QStringList{QStringLiteral("meters"), QStringLiteral("import"), f.h.csv()} + f.onPg).rc, 0);

    const CliRun plain = f.h.cli(f.collect({}).mid(2));
    ASSERT_EQ(plain.rc, 0) << plain.err.toStdString();
    // A collector started without --group reads only meters with no group. QMap keys come back
    // sorted, so the check does not depend on the order of the reads.
    EXPECT_EQ(f.goodReads().keys(), (QList<QString>{QStringLiteral("farm-003"), QStringLiteral("farm-004")}));
    const CliRun depot = f.h.cli(f.collect({QStringLiteral("--group"), QStringLiteral("depot-1")}).mid(2));
    ASSERT_EQ(depot.rc, 0) << depot.err.toStdString();
    const QMap<QString, int> reads = f.goodReads();
    // The depot run adds farm-001 and farm-002. Together with the one-read check below, this shows
    // it did not read farm-003 and farm-004 again.
    EXPECT_EQ(reads.keys(), meterNames(4));
    for (auto it = reads.begin(); it != reads.end(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    // A group name containing a space is refused with exit code 2. This run uses the home's SQLite
    // database, not the cluster.
    EXPECT_EQ(f.h.cli({QStringLiteral("collect"), QStringLiteral("--group"), QStringLiteral("a b")}).rc, 2);
}

TEST(CollectPg, AServiceOutlivesADatabaseRestartAndLosesNoRead)
{
    if (kelvotest::PgCluster::binDir().isEmpty())
        GTEST_SKIP() << "PostgreSQL is not installed (scripts/install-deps.sh installs it)";
    SharedFarm f;
    QString why;
    // Paced: each read takes seconds, so one finishes while the server is down.
    ASSERT_TRUE(f.start(4, 19200, &why)) << why.toStdString();
    // Without --once the collector runs as a service until signalled. One worker at 19200 baud
    // keeps the reads slow and sequential.
    kelvotest::CliProcess service(QStringList{QStringLiteral("--home"), f.h.dir.path(), QStringLiteral("collect"),
                                              QStringLiteral("--workers"), QStringLiteral("1")}
                                  + f.onPg);
    // Polls every 200 ms, seconds × 5 times, reconnecting through goodReads each time. It is only
    // called while the server is up.
    auto waitForReads = [&f](int n, int seconds) {
        for (int i = 0; i < seconds * 5; ++i) {
            QThread::msleep(200);
            if (f.goodReads().size() >= n)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(waitForReads(1, 60));
    // Stops the server while a later read is in progress, then waits up to a minute for the
    // service to report "Повтор через" on stderr before restarting the server.
    ASSERT_TRUE(f.pg.stopServer(&why)) << why.toStdString();
    ASSERT_TRUE(service.waitForErr(QStringLiteral("Повтор через"), 60000));
    ASSERT_TRUE(f.pg.startServer(&why)) << why.toStdString();
    // All four meters must end with an 'ok' read. That includes the one whose read finished during
    // the outage and could only be written afterwards.
    EXPECT_TRUE(waitForReads(4, 120));
    // SIGTERM is the orderly stop. The service must exit with 0 and print "Сбор остановлен"
    // instead of dying.
    ASSERT_TRUE(service.signal(SIGTERM));
    const CliRun r = service.finish(30000);
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Сбор остановлен"))) << r.err.toStdString();
    // The read that ended while the server was down was kept, and stored once it was back.
    EXPECT_TRUE(r.err.contains(QStringLiteral("Прочитано и ждет записи в базу данных: 1"))) << r.err.toStdString();
    const QMap<QString, int> reads = f.goodReads();
    EXPECT_EQ(reads.keys(), meterNames(4));
    for (auto it = reads.begin(); it != reads.end(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
}
