// The chart's data: which records of a period, which series, and where the
// gaps are (the oldest record of a ring, values the reports show as dashes).
#include "ReportFixture.h"
#include "base/BcdDate.h"
#include "reports/ChartSeries.h"
#include "support/StatChildAccess.h"

#include <gtest/gtest.h>
#include <optional>

using namespace kelvo;
using namespace kelvotest;

namespace {

// Ids are collected in the order of d.Series, so the comparisons below check the order of the
// series as well as which ones are present.
std::vector<QString> seriesIds(const ChartData &d)
{
    std::vector<QString> ids;
    for (const ChartSeries &s : d.Series)
        ids.push_back(s.Id);
    return ids;
}

// Returns a pointer into d.Series for the first series with the given id, or nullptr when none
// matches; the pointer is valid only while d lives.
const ChartSeries *seriesOf(const ChartData &d, const QString &id)
{
    for (const ChartSeries &s : d.Series)
        if (s.Id == id)
            return &s;
    return nullptr;
}

// Temperature 1 of hourly record p set to 0: the reports show a dash for it.
void clearTemp1(StatChild &c, int p)
{
    // Record p starts at p * 384 in the stat data, and the value sits at a fixed offset inside the
    // record; a stored 0.0f is what the reports show as a dash.
    putF(kelvotest::edit::stat(c), p * 384 + 282 + 4, 0.0f);
    // After the write, the record is passed to seal and the data is re-sorted, both before any
    // BuildChartData call reads it.
    seal(kelvotest::edit::stat(c), 386, p);
    c.ISortStatData();
}

} // namespace

TEST(ChartSeries, RecordsOfThePeriodWithGapsForDashesAndTheOldestRecord)
{
    ReportHome home;
    StatChild c;
    // Hourly 14.06.19 10..13 h and 15.06.19 00 h; mass counters +2 t, temperatures 51/52 °C per record.
    build386(c, 12345, {{14, 6, 19, 10}, {14, 6, 19, 11}, {14, 6, 19, 12}, {14, 6, 19, 13}, {15, 6, 19, 0}}, {});
    // Record 2 is 14.06.19 12 h: in the one-day case Temp1 at record 2 becomes a gap while Temp2
    // there keeps 52.
    clearTemp1(c, 2);
    // The day keys serve as inclusive period bounds: d14..d14 yields the four records of the 14th,
    // and d14..d15 adds the midnight record of the 15th.
    const uint32_t d14 = DateToBcdKey(QDate(2019, 6, 14)), d15 = DateToBcdKey(QDate(2019, 6, 15));

    // One spot check: the expected value of a named series at one record index, where nullopt
    // means a gap.
    struct Cell
    {
        const char *series;
        int record;
        std::optional<double> value; // nullopt: a gap
    };
    // One period, with the record count it must yield and the cells to check inside it.
    struct Case
    {
        const char *name;
        uint32_t from, to;
        int count;
        std::vector<Cell> cells;
    } cases[] = {
        {"one day, oldest record first", d14, d14, 4,
         {{"dMass1", 0, std::nullopt}, {"dMass2", 0, std::nullopt}, {"dEnergy1", 0, std::nullopt},
          {"Temp1", 0, 51.0}, {"Temp2", 0, 52.0},  // a counter-free value stays
          {"dMass1", 1, 2.0}, {"dMass2", 1, 2.0}, {"Temp1", 1, 51.0},
          {"Temp1", 2, std::nullopt}, {"Temp2", 2, 52.0}, {"dMass1", 2, 2.0},
          {"dMass1", 3, 2.0}}},
        {"two days", d14, d15, 5, {{"dMass1", 0, std::nullopt}, {"dMass1", 4, 2.0}, {"Temp1", 4, 51.0}}},
        {"second day only: its record has a predecessor", d15, d15, 1, {{"dMass1", 0, 2.0}}},
        {"no records", DateToBcdKey(QDate(2019, 6, 16)), DateToBcdKey(QDate(2019, 6, 20)), 0, {}},
    };
    for (const Case &k : cases) {
        // Hourly records of system 1 between the two keys of the case.
        const ChartData d = BuildChartData(c, RecHour, 1, k.from, k.to);
        // A fatal assertion, so a wrong count stops the case before Values is indexed by record.
        ASSERT_EQ(d.count(), k.count) << k.name;
        // The series list and its order stay the same for every period, even the empty one: energy
        // first, then the masses, then the temperatures.
        EXPECT_EQ(seriesIds(d), (std::vector<QString>{QStringLiteral("dEnergy1"), QStringLiteral("dMass1"),
                                                      QStringLiteral("dMass2"), QStringLiteral("Temp1"),
                                                      QStringLiteral("Temp2")}))
            << k.name;
        // Every series has one slot per record, with gaps held as nullopt, so the indices line up
        // with d.Times.
        for (const ChartSeries &s : d.Series)
            EXPECT_EQ(int(s.Values.size()), k.count) << k.name << " " << s.Id.toStdString();
        for (const Cell &cell : k.cells) {
            const ChartSeries *s = seriesOf(d, QLatin1String(cell.series));
            ASSERT_TRUE(s) << k.name << " " << cell.series;
            const auto &v = s->Values[size_t(cell.record)];
            // Presence is compared first, so a gap against a value is reported without
            // dereferencing an empty optional.
            ASSERT_EQ(v.has_value(), cell.value.has_value()) << k.name << " " << cell.series << " " << cell.record;
            if (v) {
                EXPECT_NEAR(*v, *cell.value, 1e-5) << k.name << " " << cell.series << " " << cell.record;
            }
        }
    }
    // The heat bars: equal steps after the oldest record, in the energy unit.
    const ChartData d = BuildChartData(c, RecHour, 1, d14, d15);
    // front() is dEnergy1, by the series order checked above.
    const ChartSeries &heat = d.Series.front();
    EXPECT_EQ(heat.Unit, QStringLiteral("Гкал"));
    // Index 1 is the first record after the oldest one, and index 0 is a gap.
    ASSERT_TRUE(heat.Values[1].has_value());
    EXPECT_GT(*heat.Values[1], 0);
    // Record 4 (15.06 00 h) steps as much as record 1 even though hours 14..23 of the 14th are
    // missing, so a step covers one record, not one hour.
    EXPECT_DOUBLE_EQ(*heat.Values[4], *heat.Values[1]);
    // Times follow the records one to one: there are no slots for the hours between 13 h on the
    // 14th and midnight on the 15th.
    EXPECT_EQ(d.Times[4], QDateTime(QDate(2019, 6, 15), QTime(0, 0)));
    EXPECT_EQ(d.Times[3], QDateTime(QDate(2019, 6, 14), QTime(13, 0)));
}

TEST(ChartSeries, DailyRingAndVolumeMetersAndAbsentSystems)
{
    ReportHome home;
    StatChild c;
    // Three daily records and no hourly ones, built with the optional flag set.
    build386(c, 1, {}, {QDate(2019, 6, 1), QDate(2019, 6, 2), QDate(2019, 6, 3)}, true);
    // The period is the whole of June, but only three daily records exist, so the count is 3.
    const uint32_t from = DateToBcdKey(QDate(2019, 6, 1)), to = DateToBcdKey(QDate(2019, 6, 30));

    const ChartData day = BuildChartData(c, RecDay, 2, from, to);
    ASSERT_EQ(day.count(), 3);
    // System 2 has one flow and one temperature channel.
    EXPECT_EQ(seriesIds(day), (std::vector<QString>{QStringLiteral("dEnergy1"), QStringLiteral("dMass1"),
                                                    QStringLiteral("Temp1")}));
    // Series[1] is dMass1: the oldest daily record is a gap, and the third one carries the +2 t
    // step.
    EXPECT_FALSE(day.Series[1].Values[0].has_value());
    EXPECT_NEAR(*day.Series[1].Values[2], 2.0, 1e-9);
    EXPECT_EQ(day.Times[0], QDateTime(QDate(2019, 6, 1), QTime(0, 0)));
    // Axis titles come from the series that are present: system 2 has mass flow and temperature.
    EXPECT_EQ(ChartAxisTitle(day, ChartAxis::Flow), QStringLiteral("Масса, т"));
    EXPECT_EQ(ChartAxisTitle(day, ChartAxis::Temp), QStringLiteral("Температура, °C"));

    // An absent system yields an empty result rather than an error.
    EXPECT_EQ(BuildChartData(c, RecDay, 3, from, to).count(), 0); // system 3 is not present

    // "Расходомер V" counts volume: its flow series are volumes.
    StatChild v;
    // The trailing arguments build a file whose system 1 is the volume meter named in the comment
    // above.
    build386(v, 1, {}, {QDate(2019, 6, 1), QDate(2019, 6, 2)}, false, 13);
    const ChartData vol = BuildChartData(v, RecDay, 1, from, to);
    ASSERT_EQ(vol.count(), 2);
    ASSERT_GE(vol.Series.size(), 2u);
    // Series[1] is the first flow series after dEnergy1; its id takes the dVol prefix in place of
    // dMass.
    EXPECT_TRUE(vol.Series[1].Id.startsWith(QStringLiteral("dVol"))) << vol.Series[1].Id.toStdString();
    EXPECT_EQ(vol.Series[1].Unit, QStringLiteral("м³"));
}
