#pragma once
// What the chart of a statistics window shows, as plain data: the records of
// one ring and system within a period, and per record the interval heat, the
// interval mass (or volume) of flow slots 1-2 and the temperatures T1/T2.
// A value the reports show as a dash (no channel reading, a zero interval)
// and the interval values of the oldest record of a ring are gaps. The
// window and the command line draw the same data.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvo {

class StatChild;

enum class ChartAxis { Heat, Flow, Temp };

struct ChartSeries
{
    QString Id;     // "dEnergy1", "dMass1", "dVol2", "Temp1": the records field and slot
    QString Name;   // legend text
    QString Unit;   // "Гкал", "т", "м³", "°C"
    ChartAxis Axis = ChartAxis::Heat;
    std::vector<std::optional<double>> Values; // one per record; empty = gap
};

struct ChartData
{
    int RecType = 0;
    int SystemNo = 0;
    std::vector<uint32_t> Index;   // position of each record in the sorted index
    std::vector<uint32_t> Keys;    // its time stamp key
    std::vector<QDateTime> Times;  // its time (local), hour for hourly records
    std::vector<ChartSeries> Series; // heat first, then flow, then temperatures
    int count() const { return int(Index.size()); }
};

// The valid records of the ring of recType for system sysNo whose day key
// (hour byte cleared) lies in [fromDayKey, toDayKey], in sorted order.
// Decodes through stat (its RecData and ArchiveStart change).
ChartData BuildChartData(const StatChild &stat, int recType, int sysNo, uint32_t fromDayKey, uint32_t toDayKey);

// Title of a chart: "ФЛК-386 № 00012345, система 1".
QString ChartTitle(const StatChild &stat, int sysNo);

// Axis title of a kind of series: "Тепло, Гкал".
QString ChartAxisTitle(const ChartData &data, ChartAxis axis);

} // namespace kelvo
