// Current readings figures: the time to fill the grid (and the export sheet)
// from a timer image of each variant; and cyclic current-values reads at
// 9600 bit/s on a paced pseudo-terminal: the share of each read's time spent
// on the wire (bytes × 10 ÷ baud, counted from the simulator's log), how close
// each read starts to one interval after the last ended, and the longest stall
// of the main thread, which takes every new image and refills the grid.
//   bench_current [reads N] [interval MS]
#include "SimWire.h"
#include "base/ProgramFolders.h"
#include "base/Settings.h"
#include "current/CurrentCycle.h"
#include "current/CurrentGrid.h"
#include "current/CurrentSheet.h"
#include "reading/ReadHost.h"
#include "reports/SheetWriter.h"
#include "sim/Synth.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

using namespace kelvo;

namespace {

// Hands each image to the main thread and waits, as the window's host does.
struct GridHost : QObject, ReadHost
{
    current::CurrentGrid grid{current::CurrentOptions{}};
    void AddLogEvent(const QString &t) override { last = t; }
    void HandOverCurrent(ReadSession &s) override
    {
        QMetaObject::invokeMethod(
            this, [&] { grid.UpdateInfo(s.RTCImage(), s.DevType(), current::CurrentOptions{}); },
            Qt::BlockingQueuedConnection);
    }
    QString last;
};

void gridFigures()
{
    std::printf("%-12s %14s %14s\n", "variant", "grid, ms", "sheet, ms");
    for (const QString &v : sim::synthVariants()) {
        sim::SynthImage img;
        QString error;
        if (!sim::synthesize(v, 1, img, &error))
            continue;
        const current::CurrentOptions o;
        current::CurrentGrid g(o);
        const int n = 2000;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i)
            g.UpdateInfo(img.timer, img.devType, o);
        const double gridMs = t.nsecsElapsed() / 1e6 / n;
        t.restart();
        for (int i = 0; i < 200; ++i) {
            SheetWriter w;
            current::BuildCurrentSheet(img.timer, img.devType, o, w, &error);
        }
        const double sheetMs = t.nsecsElapsed() / 1e6 / 200;
        std::printf("%-12s %14.4f %14.4f\n", qPrintable(v), gridMs, sheetMs);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const int reads = a.indexOf(QStringLiteral("reads")) > 0 ? a.at(a.indexOf(QStringLiteral("reads")) + 1).toInt() : 4;
    const int interval = a.indexOf(QStringLiteral("interval")) > 0 ? a.at(a.indexOf(QStringLiteral("interval")) + 1).toInt() : 1000;
    QTemporaryDir tmp;
    setProgramFolders(resolveProgramFolders(FolderInputs::fromEnvironment(tmp.path()))); // as --home

    gridFigures();

    const int baud = 9600;
    const QString log = tmp.path() + QStringLiteral("/sim.log");
    QProcess sim;
    sim.start(QStringLiteral(KELVO_SIM),
              {QStringLiteral("meter"), QStringLiteral("--pty"), QStringLiteral("--baud"), QString::number(baud),
               QStringLiteral("--synth"), QStringLiteral("386-short"), QStringLiteral("--addr"), QStringLiteral("1"),
               QStringLiteral("--log"), log, QStringLiteral("--idle-exit"), QStringLiteral("60")});
    if (!sim.waitForStarted() || !sim.waitForReadyRead(10000)) {
        std::fprintf(stderr, "simulator did not start\n");
        return 1;
    }
    const QString pty = QString::fromUtf8(sim.readLine()).trimmed().mid(4);

    GridHost host;
    ReadRequest link;
    link.serialDevice = pty;
    link.serialBaudRate = uint32_t(baud);
    current::CurrentCycle cycle;
    cycle.setInterval(interval);
    QList<qint64> starts, ends;
    QList<ReadOutcome> outcomes;
    QElapsedTimer clock;
    clock.start();
    cycle.makeSession = [&] {
        auto *s = new current::CurrentSession(1, link);
        s->setHost(&host);
        starts << clock.nsecsElapsed();
        return s;
    };
    QObject::connect(&cycle, &current::CurrentCycle::readEnded, [&](ReadOutcome o) {
        ends << clock.nsecsElapsed();
        outcomes << o;
        if (outcomes.size() >= reads) {
            cycle.setCyclic(false);
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        }
    });
    // The main thread's longest pause between two ticks of a 2 ms timer.
    qint64 lastTick = 0, stall = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastTick)
            stall = qMax(stall, now - lastTick);
        lastTick = now;
    });
    tick.start(2);
    cycle.readNow();
    cycle.setCyclic(true);
    app.exec();
    sim.terminate();
    sim.waitForFinished(3000);

    qint64 replies = 0;
    const qint64 wire = wireBytes(log, 32, &replies);
    double readSeconds = 0, worstLate = 0;
    for (int i = 0; i < ends.size(); ++i) {
        readSeconds += (ends[i] - starts[i]) / 1e9;
        if (i > 0)
            worstLate = qMax(worstLate, std::abs((starts[i] - ends[i - 1]) / 1e6 - interval));
    }
    int ok = 0;
    for (ReadOutcome o : outcomes)
        ok += o == ReadOutcome::Success;
    std::printf("\ncyclic reads at %d bit/s: %d of %d ok, %.3f s per read, %lld wire bytes per read\n", baud, ok,
                int(outcomes.size()), readSeconds / qMax<qsizetype>(1, ends.size()),
                static_cast<long long>(wire / qMax<qsizetype>(1, ends.size())));
    std::printf("wire-time share: %.3f (replies only %.3f)\n", (double(wire) * 10 / baud) / readSeconds,
                (double(replies) * 10 / baud) / readSeconds);
    std::printf("interval %d ms: worst start off by %.1f ms\n", interval, worstLate);
    std::printf("longest main-thread stall: %.1f ms\n", stall / 1e6);
    return 0;
}
