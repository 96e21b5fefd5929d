// Workbook report figures on synthesized 386 images: one hourly workbook of a
// day (24 hours), written the fast way (the whole block at once) and the
// compatibility way (SlowExport, cell by cell), and a 31-day daily workbook,
// median and worst of N runs; then what a report job "-AHD" costs over the
// systems 1..6 of the image (total). Goals: hourly under 100 ms, daily under
// 150 ms. Usage: bench_report_xlsx [runs, default 20]
#include "BenchReportHost.h"
#include "base/Settings.h"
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
    const ReportTimes t = timeReports(stat, kind, b, e, runs, out, TReportLaunch::Button::Excel);
    if (t.lastPath.isEmpty()) {
        std::printf("%s: no workbook made\n", label);
        return;
    }
    std::printf("%-34s %7lld bytes  median %7.2f ms  worst %7.2f ms  (%d runs)\n", label,
                (long long)QFileInfo(t.lastPath).size(), t.median(), t.worst(), runs);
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
        StatChild stat;
        if (!synthStat(variant, stat, &err)) {
            std::printf("synth %s: %s\n", variant, qPrintable(err));
            return 1;
        }
        const QDate day = middleDay(stat, RecHour);
        std::printf("%s:\n", variant);
        settings().SlowExport = false;
        measure("  hourly workbook, fast", stat, RecHour, day, day, runs, out);
        settings().SlowExport = true;
        measure("  hourly workbook, cell by cell", stat, RecHour, day, day, runs, out);
        settings().SlowExport = false;
        const QDate first = middleDay(stat, RecDay);
        measure("  daily workbook, 31 days", stat, RecDay, first, first.addDays(31), runs, out);

        // A job -AHD: hourly and daily reports of every present system 1..6.
        double total = 0;
        int reports = 0;
        for (int sys = 1; sys <= 6; ++sys) {
            if (!stat.DevInfo().Systems[size_t(sys)].Present)
                continue;
            total += timeReports(stat, RecHour, day, day, 1, out, TReportLaunch::Button::Excel, sys).median();
            total += timeReports(stat, RecDay, first, first.addDays(31), 1, out, TReportLaunch::Button::Excel, sys)
                         .median();
            reports += 2;
        }
        std::printf("  job -AHD over the systems: %d workbooks, total %7.2f ms\n", reports, total);
    }
    return 0;
}
