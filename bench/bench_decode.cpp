// Decoding figures on synthesized images: loading a statistics file (from a
// temporary file), sorting its rings and decoding every record of every
// present system in all three rings, for the 386 long image and the 382
// image (and the others for comparison). Prints the median and the best of
// N rounds per step.
// Usage: bench_decode [rounds, default 20]
#include "BenchFigures.h"
#include "archive/RecordIndex.h"
#include "archive/StatChild.h"
#include "archive/StatFile.h"
#include "sim/Synth.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kelvo;

namespace {

struct Figures
{
    std::vector<double> load, sort, decode, total;
};


} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QTemporaryDir dir;
    std::printf("%-11s %8s %8s %8s %8s %8s   (ms: median / best of %d)\n", "variant", "records", "load", "sort",
                "decode", "total", rounds);
    for (const QString &variant : sim::synthVariants()) {
        sim::SynthImage img;
        QString error;
        if (!sim::synthesize(variant, 1, img, &error)) {
            std::printf("%s: %s\n", qPrintable(variant), qPrintable(error));
            continue;
        }
        const QString path = dir.filePath(QStringLiteral("bench") + img.extension);
        if (!sim::writeStatFile(img, path, &error)) {
            std::printf("%s: %s\n", qPrintable(variant), qPrintable(error));
            continue;
        }
        Figures f;
        long decoded = 0;
        for (int r = 0; r < rounds; ++r) {
            StatChild c;
            QElapsedTimer all, t;
            all.start();
            t.start();
            // LoadStatFile sorts as part of loading; sort is timed again below on its own.
            if (LoadStatFile(path, c) != StatLoadStatus::Ok) {
                std::printf("%s: load failed\n", qPrintable(variant));
                return 1;
            }
            f.load.push_back(ms(t));
            t.restart();
            c.ISortStatData();
            f.sort.push_back(ms(t));
            t.restart();
            c.GetDevInfo();
            decoded = 0;
            for (int kind : {RecHour, RecDay, RecMonth}) {
                const RingRange ring = SortRing(c.DevType(), c.FLongArchive(), kind);
                for (int sys = 1; sys <= 8; ++sys) {
                    if (!c.DevInfo().Systems[sys].Present)
                        continue;
                    for (int p = ring.first; p <= ring.last; ++p) {
                        if (!c.ValidRecord(c.Records()[p].Ofs))
                            continue;
                        c.DecodeRecord(kind, uint32_t(p), sys);
                        ++decoded;
                    }
                }
            }
            f.decode.push_back(ms(t));
            f.total.push_back(ms(all));
        }
        std::printf("%-11s %8ld %4.2f/%-4.2f %4.2f/%-4.2f %4.2f/%-4.2f %4.2f/%-4.2f\n", qPrintable(variant), decoded,
                    median(f.load), best(f.load), median(f.sort), best(f.sort), median(f.decode), best(f.decode),
                    median(f.total), best(f.total));
    }
    return 0;
}
