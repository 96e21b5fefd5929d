/*
 * Turns one ring of a statistics file into chart series for one system. planChartSeries decides
 * once which series exist and which TRecData array and slot each one reads. BuildChartData then
 * walks the ring in sorted order, decodes each valid record in the day range and appends exactly
 * one value or gap to every series, so every series stays as long as Index, Keys and Times.
 * ChartTitle and ChartAxisTitle supply the texts.
 */
#include "reports/ChartSeries.h"

#include "archive/ArchiveRings.h"
#include "archive/Families.h"
#include "archive/StatChild.h"
#include "base/BcdDate.h"
#include "reports/ReportFamily.h"
#include "reports/SheetValues.h"

namespace kelvo {

namespace {

// Systems that count volume only (the 386 "Расходомер V") chart volume.
bool chartsVolume(const StatChild &stat, const TSystemInfo &s)
{
    // With no family found, nothing counts as volume-only and mass is charted.
    const ReportFamily *f = ReportFamilyOf(stat.DevType());
    return f && f->volumeOnlyKind == s.Kind;
}

QDateTime chartRecordTime(uint32_t key, int recType)
{
    const QDate d = BcdKeyToDate(key);
    // The hour is the key's low byte read as two BCD digits: 0x14 gives 1·10 + 4 = 14, and 0x99
    // gives 99, clamped to 23. Non-hourly records sit at midnight.
    const int hour = recType == RecHour ? int(((key & 0xF0) >> 4) * 10 + (key & 0x0F)) : 0;
    return QDateTime(d, QTime(std::min(hour, 23), 0));
}

// Holds the series being filled together with a pointer to the TRecData array member and the slot
// it reads. `interval` marks values that need a previous record.
struct ChartSeriesPlan
{
    ChartSeries series;
    const std::array<double, 5> TRecData::*field;
    int slot;
    bool interval;
};

std::vector<ChartSeriesPlan> planChartSeries(const StatChild &stat, int sysNo)
{
    const TSystemInfo &s = stat.DevInfo().Systems[size_t(sysNo)];
    std::vector<ChartSeriesPlan> plan;
    const QString heatUnit = EnergyUnitName(stat.Options.QUnits);
    // Heat is always the first series and reads slot 1 of dEnergy.
    plan.push_back({{QStringLiteral("dEnergy1"), QStringLiteral("Тепло"), heatUnit, ChartAxis::Heat, {}},
                    &TRecData::dEnergy, 1, true});
    const bool volume = chartsVolume(stat, s);
    for (int k = 1; k <= 2; ++k) {
        // A flow slot whose G is 0 gets no series.
        if (s.G[size_t(k)] == 0)
            continue;
        const QString label = stat.Options.Names.flowLabel(stat.DevType(), s.Kind, k);
        const QString name = (volume ? QStringLiteral("V%1") : QStringLiteral("M%1")).arg(k);
        // The legend is the bare name when the label is blank or equals it; otherwise it reads
        // like "M1 (label)".
        plan.push_back({{(volume ? QStringLiteral("dVol%1") : QStringLiteral("dMass%1")).arg(k),
                         label.trimmed().isEmpty() || label.trimmed() == name ? name
                                                                              : name + QStringLiteral(" (") + label.trimmed() + u')',
                         volume ? QStringLiteral("м³") : QStringLiteral("т"), ChartAxis::Flow, {}},
                        volume ? &TRecData::dVol : &TRecData::dMass, k, true});
    }
    // Volume-only systems chart no temperatures.
    if (!volume) {
        for (int k = 1; k <= 2; ++k) {
            if (s.T[size_t(k)] == 0)
                continue;
            plan.push_back({{QStringLiteral("Temp%1").arg(k), QStringLiteral("T%1").arg(k), QStringLiteral("°C"),
                             ChartAxis::Temp, {}},
                            &TRecData::Temp, k, false});
        }
    }
    return plan;
}

} // namespace

ChartData BuildChartData(const StatChild &stat, int recType, int sysNo, uint32_t fromDayKey, uint32_t toDayKey)
{
    ChartData data;
    data.RecType = recType;
    data.SystemNo = sysNo;
    // Systems are numbered 1..8. An out-of-range or absent system returns data with only RecType
    // and SystemNo set.
    if (sysNo < 1 || sysNo > 8 || !stat.DevInfo().Systems[size_t(sysNo)].Present)
        return data;
    const RingRange ring = SortRing(stat.DevType(), stat.FLongArchive(), recType);
    std::vector<ChartSeriesPlan> plan = planChartSeries(stat, sysNo);
    const float threshold = ZeroThreshold(stat, sysNo);
    for (int p = ring.first; p <= ring.last; ++p) {
        const TStatRecord &rec = stat.Records()[size_t(p)];
        // Clearing the hour byte compares whole days, so an hourly record at any hour of the last
        // day still passes the upper bound.
        const uint32_t dayKey = rec.Key & 0xFFFFFF00u;
        if (!stat.ValidRecord(rec.Ofs) || dayKey < fromDayKey || dayKey > toDayKey)
            continue;
        const TRecData r = stat.DecodeRecord(recType, uint32_t(p), sysNo);
        data.Index.push_back(uint32_t(p));
        data.Keys.push_back(rec.Key);
        data.Times.push_back(chartRecordTime(rec.Key, recType));
        for (ChartSeriesPlan &sp : plan) {
            const double v = (r.*sp.field)[size_t(sp.slot)];
            // An interval value of the oldest record (one with no previous record) is a gap, as is
            // any value that counts as zero under the system's threshold.
            const bool gap = (sp.interval && !r.HasPrevious) || CountsAsZero(v, threshold);
            sp.series.Values.push_back(gap ? std::nullopt : std::optional<double>(v));
        }
    }
    for (ChartSeriesPlan &sp : plan)
        data.Series.push_back(std::move(sp.series));
    return data;
}

QString ChartTitle(const StatChild &stat, int sysNo)
{
    return QStringLiteral("%1 № %2, система %3")
        .arg(stat.ModelName().trimmed())
        .arg(stat.DevInfo().DevNumber, 8, 10, QLatin1Char('0'))
        .arg(sysNo);
}

QString ChartAxisTitle(const ChartData &data, ChartAxis axis)
{
    // The first series on the axis decides the title; with no series on that axis the result is
    // empty.
    for (const ChartSeries &s : data.Series) {
        if (s.Axis != axis)
            continue;
        switch (axis) {
        case ChartAxis::Heat: return QStringLiteral("Тепло, ") + s.Unit;
        case ChartAxis::Flow:
            // Only the unit "т" reads as mass; any other unit reads as volume.
            return (s.Unit == QStringLiteral("т") ? QStringLiteral("Масса, ") : QStringLiteral("Объем, ")) + s.Unit;
        case ChartAxis::Temp: return QStringLiteral("Температура, ") + s.Unit;
        }
    }
    return QString();
}

} // namespace kelvo
