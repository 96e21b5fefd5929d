// Collector figures: a farm of simulated meters paced like modems on slow
// lines, read incrementally H hours after a full collection, with 1, 8 and 32
// workers. Prints per run the wall time, the sum of the single reads' times,
// the efficiency sum / (wall × workers) (goal at 32 workers: 0.9 or more), and
// the collecting process's CPU time and peak memory.
//   bench_collect [--count N] [--baud N] [--hours H] [--workers 1,8,32]
#include "BenchProcess.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using namespace kelvo;
using namespace kelvobench;

namespace {

// Sum of the single reads' times and the count of good ones since startedMs.
void readTimes(const QString &db, qint64 startedMs, double &sumS, int &good, int &all)
{
    Store s;
    QList<StoreRow> rows;
    sumS = 0;
    good = all = 0;
    if (!s.open(sqliteStoreUrl(db))
        || !s.select(QStringLiteral("SELECT ended_ms - started_ms, outcome FROM reads WHERE started_ms >= ?"), {startedMs}, rows))
        return;
    for (const StoreRow &r : rows) {
        sumS += r[0].toDouble() / 1000;
        good += r[1].toString() == QLatin1String("ok");
        ++all;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const int count = intOption(a, "--count", 200), baud = intOption(a, "--baud", 9600), hours = intOption(a, "--hours", 24);
    const QList<int> workers = listOption(a, "--workers", {1, 8, 32});
    QTemporaryDir dir;
    const QString home = dir.path();
    const QString csv = dir.filePath(QStringLiteral("meters.csv"));
    const QString baseDb = dir.filePath(QStringLiteral("Data/kelvostat.sqlite"));
    QStringList names{QStringLiteral("collect"), QStringLiteral("--once"), QStringLiteral("--only")};
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("farm-%1").arg(i, 3, 10, QLatin1Char('0'));
    const QStringList farmBase{QStringLiteral("--count"), QString::number(count), QStringLiteral("--synth"),
                               QStringLiteral("386-long,386-short,382,102"), QStringLiteral("--seed"), QStringLiteral("1"),
                               QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--meters-csv"), csv};
    const QStringList homeArgs{QStringLiteral("--home"), home};

    // The full reads the incremental ones start from, unpaced.
    {
        QProcess farm;
        if (!startFarm(farm, farmBase)) {
            fprintf(stderr, "bench_collect: the farm did not start\n");
            return 1;
        }
        runMeasured(cliPath(), homeArgs + QStringList{QStringLiteral("meters"), QStringLiteral("import"), csv});
        QElapsedTimer t;
        t.start();
        const Child full = runMeasured(cliPath(), homeArgs + QStringList{QStringLiteral("collect"), QStringLiteral("--once"),
                                                                        QStringLiteral("--workers"), QStringLiteral("32")});
        printf("full reads of %d meters, unpaced, 32 workers: %.1f s (exit %d)\n", count, t.nsecsElapsed() / 1e9, full.rc);
        stopFarm(farm);
    }

    QProcess farm;
    if (!startFarm(farm, farmBase + QStringList{QStringLiteral("--advance"), QString::number(hours), QStringLiteral("--baud"),
                                                QString::number(baud)})) {
        fprintf(stderr, "bench_collect: the farm did not start\n");
        return 1;
    }
    printf("incremental reads %d h later, replies paced at %d bit/s\n", hours, baud);
    printf("%8s %10s %12s %10s %9s %10s %8s\n", "workers", "wall s", "sum reads s", "efficiency", "CPU s", "peak MiB", "good");
    for (int w : workers) {
        const QString db = dir.filePath(QStringLiteral("run-%1.sqlite").arg(w));
        QFile::remove(db);
        QFile::copy(baseDb, db);
        const QStringList dbArgs{QStringLiteral("--db"), QStringLiteral("sqlite:") + db};
        runMeasured(cliPath(), homeArgs + QStringList{QStringLiteral("meters"), QStringLiteral("import"), csv} + dbArgs);
        const qint64 started = QDateTime::currentMSecsSinceEpoch();
        QElapsedTimer t;
        t.start();
        const Child c = runMeasured(cliPath(), homeArgs + names + QStringList{QStringLiteral("--workers"), QString::number(w)} + dbArgs);
        const double wall = t.nsecsElapsed() / 1e9;
        double sum = 0;
        int good = 0, all = 0;
        readTimes(db, started, sum, good, all);
        printf("%8d %10.1f %12.1f %10.3f %9.2f %10.1f %5d/%d\n", w, wall, sum, sum / (wall * w), c.cpuS,
               c.maxRssKb / 1024.0, good, all);
        fflush(stdout);
    }
    stopFarm(farm);
    return 0;
}
