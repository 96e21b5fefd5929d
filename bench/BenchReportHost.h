#pragma once
// The statistics window as the report benchmarks play it: the period
// selects the list rows, the destination is "Файл".
#include "archive/StatChild.h"
#include "options/FromSettings.h"
#include "reports/ReportLaunch.h"
#include "reports/ReportPeriod.h"
#include "sim/Synth.h"

#include <QDate>
#include <QElapsedTimer>
#include <algorithm>
#include <vector>

namespace kelvo {

class BenchHost final : public ReportHost
{
public:
    BenchHost(StatChild &s, int kind, QDate b, QDate e) : stat(s), kind(kind), begin(b), end(e) {}
    StatChild &statData() override { return stat; }
    ReportOptions reportOptions() const override { return reportOptionsFromSettings(); }
    int recType() const override { return kind; }
    int systemNo() const override { return sys; }
    ReportDestination destination() const override { return ReportDestination::File; }
    QDate beginDate() const override { return begin; }
    QDate endDate() const override { return end; }
    void setEndDate(const QDate &d) override { end = d; }
    void beginDateChanged() override { rows = PeriodRows(stat, kind, begin, end); }
    QList<int> selectedRows() const override { return rows; }
    void logLine(const QString &) override {}
    StatChild &stat;
    int kind;
    int sys = 1;
    QDate begin, end;
    QList<int> rows;
};

inline QDate keyDate(uint32_t k)
{
    auto bcd = [](uint32_t b) { return int((b >> 4) * 10 + (b & 15)); };
    return QDate(2000 + bcd((k >> 24) & 0xFF), bcd((k >> 16) & 0xFF), bcd((k >> 8) & 0xFF));
}

// A synthesized image of the variant in the window's data, sorted.
inline bool synthStat(const char *variant, StatChild &stat, QString *error)
{
    sim::SynthImage img;
    if (!sim::synthesize(QString::fromLatin1(variant), 1, img, error))
        return false;
    stat.setImage(img.archive, img.timer, img.devType);
    stat.ISortStatData();
    return true;
}

// The day of the middle entry of the kind's list (the list is left filled).
inline QDate middleDay(StatChild &stat, int kind)
{
    stat.FillList(kind);
    return keyDate(stat.ListEntries()[stat.ListEntries().size() / 2].DayKey);
}

// Makes the report `runs` times through the launch; the times sorted (ms)
// and the last file made (empty when none was made).
struct ReportTimes
{
    std::vector<double> ms;
    QString lastPath;
    double median() const { return ms.empty() ? 0 : ms[ms.size() / 2]; }
    double worst() const { return ms.empty() ? 0 : ms.back(); }
};
inline ReportTimes timeReports(StatChild &stat, int kind, QDate b, QDate e, int runs, const QString &out,
                               TReportLaunch::Button button, int sys = 1)
{
    stat.FillList(kind);
    ReportTimes r;
    for (int i = 0; i < runs; ++i) {
        BenchHost host(stat, kind, b, e);
        host.sys = sys;
        TReportLaunch launch(host);
        launch.outputFolder = out;
        QElapsedTimer t;
        t.start();
        launch.ButtonMakeReportClick(button);
        r.ms.push_back(double(t.nsecsElapsed()) / 1e6);
        r.lastPath = launch.lastReportPath();
        if (r.lastPath.isEmpty())
            break;
    }
    std::sort(r.ms.begin(), r.ms.end());
    return r;
}

} // namespace kelvo
