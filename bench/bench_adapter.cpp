// Wire-time efficiency of an adapter download on a paced pseudo-terminal:
// request and reply time on the wire (10 bits a byte) over elapsed time, for
// a few units of a file at 9600 bit/s and a whole file at 115200 bit/s.
#include "adapter/UnvPlan.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using namespace kelvo;

// Synthesizes a variant-102 statistics file with the simulator, then for each run starts the
// simulator as an adapter on a paced pseudo-terminal serving that file, downloads the blocks of a
// plan through UnvRunner and times the download. Wire time counts 6 + 258 bytes per plan step at
// 10 bits a byte, and efficiency is that time divided by the elapsed time. A run whose outcome is
// not Done is still printed, marked as failed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("0000001-2024-01-02@03-04.391"));
    {
        QProcess synth;
        synth.start(QStringLiteral(KELVO_SIM), {QStringLiteral("synth"), QStringLiteral("102"), QStringLiteral("--out"), file});
        if (!synth.waitForFinished(60000) || synth.exitCode() != 0) {
            std::fprintf(stderr, "synth failed\n");
            return 1;
        }
    }
    struct Run { int baud; int units; };
    // The first run's unit count comes from the first argument, or 1 when none is given; atoi
    // yields 0 for non-numeric text.
    const Run runs[] = {{9600, argc > 1 ? std::atoi(argv[1]) : 1}, {115200, 4}};
    std::printf("%8s %6s %7s %10s %10s %10s\n", "baud", "units", "blocks", "wire_s", "elapsed_s", "efficiency");
    for (const Run &r : runs) {
        QProcess sim;
        sim.start(QStringLiteral(KELVO_SIM), {QStringLiteral("adapter"), QStringLiteral("--pty"), QStringLiteral("--baud"),
                                              QString::number(r.baud), QStringLiteral("--file"), file});
        // Waits until a whole first line is buffered, or until 10 s pass with no new output.
        while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
        }
        const QString first = QString::fromLatin1(sim.readLine()).trimmed();
        if (!first.startsWith(QLatin1String("PTY "))) {
            std::fprintf(stderr, "simulator: %s\n", sim.readAllStandardError().constData());
            return 1;
        }
        UnvEndpoint ep;
        ep.device = first.mid(4);
        ep.baud = uint32_t(r.baud);
        UnvEntry e;
        e.kind = 1;
        e.firstBlock = 256;
        e.units = uint8_t(r.units);
        const UnvPlan plan = UnvDownloadPlan(e);
        UniUnv link;
        UnvRunner runner(link);
        QByteArray dst;
        QElapsedTimer t;
        t.start();
        const UnvRunResult res = runner.run(ep, plan, dst);
        const double elapsed = t.nsecsElapsed() / 1e9;
        // For example, 10 steps at 9600 bit/s give 10 × 264 × 10 / 9600 = 2.75 s.
        const double wire = double(plan.steps.size()) * (6 + 258) * 10.0 / r.baud;
        std::printf("%8d %6d %7d %10.3f %10.3f %10.3f%s\n", r.baud, r.units, int(plan.steps.size()), wire, elapsed,
                    wire / elapsed, res.outcome == UnvOutcome::Done ? "" : "  (failed)");
        // Each run stops its simulator, and the next run starts a new one at its own baud.
        sim.terminate();
        sim.waitForFinished(5000);
    }
    return 0;
}
