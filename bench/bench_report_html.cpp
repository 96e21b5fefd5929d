// HTML protocol report figures on synthesized 386 images: one hourly report
// (24 hours) and one 31-day daily report, each written to a temporary folder,
// median and worst of N runs. Usage: bench_report_html [runs, default 30]
#include "base/Settings.h"
#include "archive/RecordIndex.h"
#include "archive/StatChild.h"
#include "archive/StatFile.h"
#include "BenchReportHost.h"
#include "sim/Synth.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kelvo;

namespace {

// Times `runs` HTML reports of `kind` over b..e. The record figure is the count of "<RECORD>" tags
// in the last report written; an empty path means no report was made.
void measure(const char *label, StatChild &stat, int kind, QDate b, QDate e, int runs, const QString &out)
{
    const ReportTimes t = timeReports(stat, kind, b, e, runs, out, TReportLaunch::Button::Html);
    if (t.lastPath.isEmpty()) {
        std::printf("%s: no report made\n", label);
        return;
    }
    QFile f(t.lastPath);
    f.open(QIODevice::ReadOnly);
    const int records = int(f.readAll().count("<RECORD>"));
    std::printf("%-34s records %3d  median %7.2f ms  worst %7.2f ms  (%d runs)\n", label, records, t.median(),
                t.worst(), runs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The default locale is set before any report is made, so every QLocale built without
    // arguments in the reports formats in Russian.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // A missing or non-numeric count still gives at least one run, because atoi yields 0 and max
    // raises it to 1.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    QTemporaryDir home;
    QString err;
    startProgram(home.path(), {}, &err);

    for (const char *variant : {"386-short", "386-long"}) {
        StatChild stat;
        if (!synthStat(variant, stat, &err)) {
            std::printf("synth %s: %s\n", variant, qPrintable(err));
            return 1;
        }
        const QDate day = middleDay(stat, RecHour);
        const QDate first = middleDay(stat, RecDay);
        std::printf("%s:\n", variant);
        // The hourly report covers the single day chosen by middleDay; the daily one covers 31
        // days from the day it chooses for daily records.
        measure("  hourly, 24 hours", stat, RecHour, day, day, runs, home.path() + QStringLiteral("/out"));
        measure("  daily, 31 days", stat, RecDay, first, first.addDays(31), runs, home.path() + QStringLiteral("/out"));
    }
    return 0;
}
