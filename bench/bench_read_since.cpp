// Incremental read figures: a 386-long meter 24 hours after a full read of it,
// on a pseudo-terminal paced at 4800 bit/s: the time of the incremental read
// (read --since the earlier file) and of a full read, and their ratio (goal:
// under 2 %). The paced full read takes about 50 minutes; with --estimate-full
// its time is the wire time of its bytes instead (counted from an unpaced run).
//   bench_read_since [--baud N] [--hours H] [--estimate-full]
#include "base/ProgramFolders.h"
#include "base/Settings.h"
#include "reading/ReadHost.h"
#include "reading/UReadThread.h"
#include "QuietReadHost.h"
#include "SimWire.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using namespace kelvo;

namespace {

struct Run
{
    double seconds = 0;
    qint64 wire = 0;
    bool ok = false;
    QByteArray file;
};

// One session against `kelvostat-sim meter --synth 386-long --advance hours`.
Run session(int hours, int baud, const QString &since, const QString &out, const QString &logPath)
{
    Run r;
    QProcess sim;
    const QString first = startBenchMeter(sim, baud, {QStringLiteral("--synth"), QStringLiteral("386-long"), QStringLiteral("--seed"), QStringLiteral("1"),
                                    QStringLiteral("--advance"), QString::number(hours), QStringLiteral("--idle-exit"),
                                    QStringLiteral("120")}, logPath);
    if (first.isEmpty())
        return r;
    QuietHost host;
    TReadThread s;
    ReadRequest req;
    req.session.save.dataFolder = dataFolder();
    s.setHost(&host);
    linkToBenchMeter(req, first, baud);
    req.readAll = req.rHour = req.rDay = req.rMonth = true;
    req.sinceFile = since;
    req.outFile = out;
    QElapsedTimer t;
    t.start();
    s.setRequest(req);
    s.Execute();
    r.seconds = t.nsecsElapsed() / 1e9;
    r.ok = s.Outcome() == ReadOutcome::Success;
    QFile f(out);
    if (f.open(QIODevice::ReadOnly))
        r.file = f.readAll();
    sim.terminate();
    sim.waitForFinished(3000);
    qint64 replies = 0;
    if (!logPath.isEmpty())
        r.wire = wireBytes(logPath, 32, &replies);
    if (!r.ok)
        std::fprintf(stderr, "session failed: %s\n", qPrintable(host.last));
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    int baud = 4800, hours = 24;
    if (a.indexOf(QStringLiteral("--baud")) > 0)
        baud = a.value(a.indexOf(QStringLiteral("--baud")) + 1).toInt();
    if (a.indexOf(QStringLiteral("--hours")) > 0)
        hours = a.value(a.indexOf(QStringLiteral("--hours")) + 1).toInt();
    const bool estimate = a.contains(QStringLiteral("--estimate-full"));

    QTemporaryDir tmp;
    setProgramFolders(resolveProgramFolders(FolderInputs::fromEnvironment(tmp.path()))); // as --home
    const QString base = tmp.filePath(QStringLiteral("earlier.386"));
    if (!session(0, 0, QString(), base, QString()).ok)
        return 1;

    const Run inc = session(hours, baud, base, tmp.filePath(QStringLiteral("since.386")),
                            tmp.filePath(QStringLiteral("since.log")));
    Run full;
    if (estimate) {
        full = session(hours, 0, QString(), tmp.filePath(QStringLiteral("full.386")), tmp.filePath(QStringLiteral("full.log")));
        full.seconds = double(full.wire) * 10 / baud;
    } else {
        full = session(hours, baud, QString(), tmp.filePath(QStringLiteral("full.386")), QString());
    }
    const bool same = inc.ok && full.ok && inc.file == full.file;
    std::printf("%-26s %10s %12s\n", "case", "seconds", "wire bytes");
    std::printf("%-26s %10.2f %12lld\n", qPrintable(QStringLiteral("incremental %1 h @%2").arg(hours).arg(baud)),
                inc.seconds, static_cast<long long>(inc.wire));
    std::printf("%-26s %10.2f %12lld%s\n", qPrintable(QStringLiteral("full @%1").arg(baud)), full.seconds,
                static_cast<long long>(full.wire), estimate ? "  (wire time of an unpaced run)" : "");
    std::printf("ratio %.2f %% (goal < 2 %%), files %s\n", full.seconds > 0 ? 100.0 * inc.seconds / full.seconds : 0.0,
                same ? "identical" : "DIFFER");
    return same ? 0 : 1;
}
