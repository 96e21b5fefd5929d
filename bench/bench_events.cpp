// Decoding figures of the event archive (256 records to the grid texts) and
// of the setup table, on synthesized timer images of every variant. Prints the
// median and the best of N rounds.
// Usage: bench_events [rounds, default 200]
#include "BenchFigures.h"
#include "archive/EventArchive.h"
#include "archive/SetupTable.h"
#include "sim/Synth.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kelvo;

namespace {


} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    std::printf("%-11s %16s %16s   (ms: median / best of %d)\n", "variant", "events (256)", "setup table", rounds);
    for (const QString &variant : sim::synthVariants()) {
        sim::SynthImage img;
        QString error;
        if (!sim::synthesize(variant, 1, img, &error)) {
            std::printf("%s: %s\n", qPrintable(variant), qPrintable(error));
            continue;
        }
        std::vector<double> events, setup;
        qsizetype sink = 0;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer t;
            t.start();
            sink += EventGrid(img.timer).size();
            events.push_back(double(t.nsecsElapsed()) / 1e6);
            t.restart();
            sink += DecodeSetupTable(img.timer, img.devType).ColCount;
            setup.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        std::printf("%-11s %7.3f / %6.3f %7.3f / %6.3f\n", qPrintable(variant), median(events), best(events),
                    median(setup), best(setup));
        if (sink == 0)
            std::printf("(nothing decoded)\n");
    }
    return 0;
}
