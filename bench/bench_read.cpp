// Reading-session figures: a full read of a 386-long meter with every archive
// page written, over loopback TCP without pacing and over a pseudo-terminal
// paced at 115200 bit/s, and a newest-N read (100 hourly, 31 daily) at 9600.
// Wire bytes are counted from the simulator's exchange log of an unpaced run
// of the same plan; the timed runs go without the log (writing it costs the
// simulator about a millisecond per exchange).
//   bench_read [tcp] [pty115200] [last9600]   (default: all three)
#include "base/ProgramFolders.h"
#include "base/Settings.h"
#include "reading/ReadHost.h"
#include "reading/UReadThread.h"
#include "sim/Synth.h"
#include "QuietReadHost.h"
#include "SimWire.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using namespace kelvo;

namespace {

struct Run
{
    double seconds = 0;
    qint64 wire = 0;
    qint64 replies = 0;
    bool ok = false;
    int pages = 0;
};

Run runSession(const QString &statFile, bool pty, int baud, bool last, const QString &logPath)
{
    Run r;
    QProcess sim;
    const QString first = startBenchMeter(
        sim, pty ? baud : 0, {QStringLiteral("--file"), statFile, QStringLiteral("--idle-exit"), QStringLiteral("60")},
        logPath);
    if (first.isEmpty())
        return r;
    QuietHost host;
    TReadThread s;
    ReadRequest req;
    req.session.save.dataFolder = dataFolder();
    s.setHost(&host);
    linkToBenchMeter(req, first, pty ? baud : 0);
    if (last) {
        req.readLast = true;
        req.rHour = true;
        req.rDay = true;
        req.lastCounter = 100;
        req.lastCounterD = 31;
    } else {
        req.readAll = true;
    }
    QElapsedTimer t;
    t.start();
    s.setRequest(req);
    s.Execute();
    r.seconds = t.nsecsElapsed() / 1e9;
    r.ok = s.Outcome() == ReadOutcome::Success;
    for (int p = 0; p < 2720; ++p)
        r.pages += s.StatImage().mid(p * 384, 384) != QByteArray(384, '\0');
    sim.terminate();
    sim.waitForFinished(3000);
    if (!logPath.isEmpty())
        r.wire = wireBytes(logPath, 32, &r.replies);
    if (!r.ok)
        std::fprintf(stderr, "session failed: %s\n", qPrintable(host.last));
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList which = app.arguments().mid(1);
    if (which.isEmpty())
        which = {QStringLiteral("tcp"), QStringLiteral("pty115200"), QStringLiteral("last9600")};

    QTemporaryDir tmp;
    setProgramFolders(resolveProgramFolders(FolderInputs::fromEnvironment(tmp.path()))); // as --home

    // A 386-long meter with every archive page written.
    sim::SynthImage img;
    QString error;
    if (!sim::synthesize(QStringLiteral("386-long"), 1, img, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    for (int p = 0; p < 2720; ++p)
        if (img.archive.mid(p * 384, 4) == QByteArray(4, '\xFF'))
            for (int i = 0; i < 384; ++i)
                img.archive[p * 384 + i] = char((p * 7 + i) & 0x7F);
    const QString file = tmp.path() + QStringLiteral("/full.386");
    if (!sim::writeStatFile(img, file, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    // efficiency: wire bytes × 10 ÷ baud ÷ seconds; "replies only" counts the
    // bytes the simulator paces (requests reach it without a wire delay).
    std::printf("%-12s %8s %10s %12s %10s %12s %s\n", "case", "pages", "seconds", "wire bytes", "efficiency",
                "replies only", "result");
    for (const QString &w : which) {
        const bool pty = w != QLatin1String("tcp");
        const int baud = w == QLatin1String("last9600") ? 9600 : 115200;
        const bool last = w == QLatin1String("last9600");
        const Run counted = runSession(file, false, 0, last, tmp.path() + QStringLiteral("/%1.log").arg(w));
        Run r = runSession(file, pty, baud, last, QString());
        r.wire = counted.wire;
        r.replies = counted.replies;
        r.ok = r.ok && counted.ok;
        const double eff = pty && r.seconds > 0 ? (double(r.wire) * 10 / baud) / r.seconds : 0;
        const double effRep = pty && r.seconds > 0 ? (double(r.replies) * 10 / baud) / r.seconds : 0;
        std::printf("%-12s %8d %10.2f %12lld %10s %12s %s\n", qPrintable(w), r.pages, r.seconds,
                    static_cast<long long>(r.wire), pty ? qPrintable(QString::number(eff, 'f', 3)) : "-",
                    pty ? qPrintable(QString::number(effRep, 'f', 3)) : "-", r.ok ? "ok" : "FAILED");
        std::fflush(stdout);
    }
    return 0;
}
