// Workbook report figures on synthesized 386 images: one hourly workbook of a
// day (24 hours), written the fast way (the whole block at once) and the
// compatibility way (SlowExport, cell by cell), median and worst of N runs.
// Goal: under 100 ms. Usage: bench_report_xlsx [runs, default 20]
#include "BenchReportHost.h"
#include "app/Settings.h"
#include "sim/Synth.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kelvo;

namespace {

void measure(const char *label, StatChild &stat, int kind, QDate b, QDate e, int runs, const QString &out)
{
    stat.FillList(kind);
    std::vector<double> ms;
    qint64 bytes = 0;
    for (int i = 0; i < runs; ++i) {
        BenchHost host(stat, kind, b, e);
        TReportLaunch launch(host);
        launch.outputFolder = out;
        QElapsedTimer t;
        t.start();
        launch.ButtonMakeReportClick(TReportLaunch::Button::Excel);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        if (launch.lastReportPath().isEmpty()) {
            std::printf("%s: no workbook made\n", label);
            return;
        }
        bytes = QFileInfo(launch.lastReportPath()).size();
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s %7lld bytes  median %7.2f ms  worst %7.2f ms  (%d runs)\n", label, (long long)bytes,
                ms[ms.size() / 2], ms.back(), runs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QTemporaryDir home;
    QString err;
    startProgram(home.path(), {}, &err);
    const QString out = home.path() + QStringLiteral("/out");

    for (const char *variant : {"386-short", "386-long"}) {
        sim::SynthImage img;
        if (!sim::synthesize(QString::fromLatin1(variant), 1, img, &err)) {
            std::printf("synth %s: %s\n", variant, qPrintable(err));
            return 1;
        }
        StatChild stat;
        stat.setImage(img.archive, img.timer, img.devType);
        stat.ISortStatData();
        stat.FillList(RecHour);
        const QDate day = keyDate(stat.ListEntries[stat.ListEntries.size() / 2].DayKey);
        std::printf("%s:\n", variant);
        settings().SlowExport = false;
        measure("  hourly workbook, fast", stat, RecHour, day, day, runs, out);
        settings().SlowExport = true;
        measure("  hourly workbook, cell by cell", stat, RecHour, day, day, runs, out);
        settings().SlowExport = false;
    }
    return 0;
}
