// Collectors sharing one PostgreSQL database (a throw-away cluster started
// here): a farm of N meters paced like modems on slow lines, read
// incrementally H hours after a full collection by 1, 2 and 4 collector
// processes at once (W workers each). Prints per run the wall time, meters
// per minute, the efficiency per worker (sum of the single reads' times /
// (wall × processes × workers)), records stored per second, and the size the
// records take per 1,000 meter-months of hourly records (goal: under 50 MB).
//   bench_collect_pg [--count 400] [--baud 9600] [--hours 24] [--collectors 1,2,4] [--workers 8]
#include "BenchProcess.h"
#include "store/Store.h"
#include "support/PgCluster.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace kelvo;
using namespace kelvobench;

namespace {

qint64 scalar(Store &s, const QString &sql, const QVariantList &bind = {})
{
    QList<StoreRow> rows;
    return s.select(sql, bind, rows) ? rows.value(0).value(0).toLongLong() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const int count = intOption(a, "--count", 400), baud = intOption(a, "--baud", 9600), hours = intOption(a, "--hours", 24);
    const int workers = intOption(a, "--workers", 8);
    const QList<int> collectors = listOption(a, "--collectors", {1, 2, 4});
    kelvotest::PgCluster pg;
    QString why;
    if (!pg.start(&why)) {
        fprintf(stderr, "bench_collect_pg: %s\n", qPrintable(why));
        return 1;
    }
    StoreUrl url;
    parseStoreUrl(pg.url(), url);
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("meters.csv"));
    const QStringList home{QStringLiteral("--home"), dir.path()};
    const QStringList db{QStringLiteral("--db"), pg.url()};
    const QStringList farmBase{QStringLiteral("--count"), QString::number(count), QStringLiteral("--synth"),
                               QStringLiteral("386-long,386-short,382,102"), QStringLiteral("--seed"), QStringLiteral("1"),
                               QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--meters-csv"), csv};

    // The full reads the incremental ones start from, unpaced.
    {
        QProcess farm;
        if (!startFarm(farm, farmBase)) {
            fprintf(stderr, "bench_collect_pg: the farm did not start\n");
            return 1;
        }
        runMeasured(cliPath(), home + QStringList{QStringLiteral("db"), QStringLiteral("init")} + db);
        runMeasured(cliPath(), home + QStringList{QStringLiteral("meters"), QStringLiteral("import"), csv} + db);
        QElapsedTimer t;
        t.start();
        const Child full = runMeasured(cliPath(), home + QStringList{QStringLiteral("collect"), QStringLiteral("--once"),
                                                                    QStringLiteral("--workers"), QStringLiteral("32")} + db);
        printf("full reads of %d meters, unpaced, one collector of 32 workers: %.1f s (exit %d)\n", count,
               t.nsecsElapsed() / 1e9, full.rc);
        stopFarm(farm);
    }
    Store s;
    if (!s.open(url)) {
        fprintf(stderr, "bench_collect_pg: %s\n", qPrintable(s.error()));
        return 1;
    }
    // What each run starts from: the meters' files and the stored records.
    QList<StoreRow> files;
    s.select(QStringLiteral("SELECT name, last_file FROM meters"), {}, files);
    s.exec(QStringLiteral("CREATE TABLE bench_blocks AS SELECT * FROM record_blocks"));

    QProcess farm;
    if (!startFarm(farm, farmBase + QStringList{QStringLiteral("--advance"), QString::number(hours), QStringLiteral("--baud"),
                                                QString::number(baud)})) {
        fprintf(stderr, "bench_collect_pg: the farm did not start\n");
        return 1;
    }
    // The farm's new ports.
    runMeasured(cliPath(), home + QStringList{QStringLiteral("meters"), QStringLiteral("import"), csv} + db);
    printf("incremental reads %d h later, replies paced at %d bit/s, %d workers per collector\n", hours, baud, workers);
    printf("%10s %8s %10s %12s %10s %10s %10s\n", "collectors", "wall s", "meters/min", "sum reads s", "efficiency",
           "rows/s", "good");
    for (int n : collectors) {
        s.transaction([&] {
            for (const StoreRow &f : files)
                if (!s.exec(QStringLiteral("UPDATE meters SET next_due = 0, failures = 0, last_file = ? WHERE name = ?"), {f[1], f[0]}))
                    return false;
            return s.exec(QStringLiteral("DELETE FROM record_blocks"))
                && s.exec(QStringLiteral("INSERT INTO record_blocks SELECT * FROM bench_blocks"));
        });
        const qint64 started = QDateTime::currentMSecsSinceEpoch();
        QElapsedTimer t;
        t.start();
        QList<pid_t> running;
        for (int i = 0; i < n; ++i)
            running << spawnQuiet(cliPath(), home + QStringList{QStringLiteral("collect"), QStringLiteral("--once"),
                                                               QStringLiteral("--workers"), QString::number(workers)} + db);
        for (pid_t p : running)
            waitMeasured(p);
        const double wall = t.nsecsElapsed() / 1e9;
        QList<StoreRow> rows;
        s.select(QStringLiteral("SELECT COALESCE(SUM(ended_ms - started_ms), 0), COUNT(*), "
                                "SUM(CASE WHEN outcome = 'ok' THEN 1 ELSE 0 END), SUM(records_new) FROM reads WHERE started_ms >= ?"),
                 {started}, rows);
        const double sum = rows.value(0).value(0).toDouble() / 1000;
        const qint64 stored = rows.value(0).value(3).toLongLong();
        printf("%10d %8.1f %10.1f %12.1f %10.3f %10.0f %5lld/%lld\n", n, wall, rows.value(0).value(1).toDouble() / wall * 60, sum,
               sum / (wall * n * workers), stored / wall, rows.value(0).value(2).toLongLong(), rows.value(0).value(1).toLongLong());
        fflush(stdout);
    }
    stopFarm(farm);

    // Size: the record blocks' partitions with their index and out-of-line
    // storage, shared out by the bytes of each ring's blocks; the hourly
    // share per 730 hourly records is a meter-month.
    s.exec(QStringLiteral("VACUUM FULL record_blocks"));
    const qint64 bytes = scalar(s, QStringLiteral("SELECT SUM(pg_total_relation_size(inhrelid)) FROM pg_inherits "
                                                  "WHERE inhparent = 'record_blocks'::regclass"));
    const qint64 timers = scalar(s, QStringLiteral("SELECT pg_total_relation_size('meter_timers')"));
    const qint64 data = scalar(s, QStringLiteral("SELECT SUM(octet_length(data)) FROM record_blocks"));
    const qint64 hourData = scalar(s, QStringLiteral("SELECT SUM(octet_length(data)) FROM record_blocks WHERE ring = 1"));
    const qint64 hourly = scalar(s, QStringLiteral("SELECT SUM(record_count) FROM record_blocks WHERE ring = 1"));
    const qint64 all = scalar(s, QStringLiteral("SELECT SUM(record_count) FROM record_blocks"));
    const qint64 blocks = scalar(s, QStringLiteral("SELECT COUNT(*) FROM record_blocks"));
    if (hourly > 0 && data > 0) {
        const double hourBytes = double(bytes) * double(hourData) / double(data);
        printf("records: %lld (%lld hourly) in %lld blocks: %.1f MB (%.0f bytes a record); timer images %.1f MB\n", all, hourly,
               blocks, bytes / 1e6, double(bytes) / double(all), timers / 1e6);
        printf("per 1,000 meter-months of hourly records: %.1f MB (goal under 50); per meter-year: %.2f MB\n",
               hourBytes / hourly * 730 * 1000 / 1e6, hourBytes / hourly * 8760 / 1e6);
    }
    return 0;
}
