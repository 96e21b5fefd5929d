#pragma once
// Where each value lies on the data sheet "Данные" of a workbook report
// (rows and columns from 1, block A1:CB80). The report sheets fill these
// cells and the templates' "Отчет" sheets read them, so both take the numbers
// from here. Plain C++: the template generator includes it without Qt.

namespace kelvo::sheet {

struct Cell
{
    int row;
    int col;
};

constexpr int Rows = 80;
constexpr int Cols = 80;

// ---- header block: passport, system, period, meter readings
constexpr Cell ModelName{1, 2};
constexpr Cell Consumption{1, 3};    // "теплопотребления" (ЖДК-09.07: its own text)
constexpr Cell DevNumber{2, 2};
constexpr Cell Representative{2, 3}; // the heat supplier's signature line
constexpr Cell SystemName{3, 2};
constexpr Cell SystemNo{4, 2};
constexpr Cell Formula{5, 2};
constexpr Cell SoftVer{6, 2};
constexpr int ChannelRow = 6;        // channel labels of slot 1..3: column base + slot
constexpr int FlowLabelCol = 9;
constexpr int TempLabelCol = 13;
constexpr int PressLabelCol = 17;
constexpr Cell EnergyUnit{6, 22};
constexpr Cell EnergyFactor{6, 23};
constexpr Cell DoorSensor1{7, 2};
constexpr Cell DoorSensor2{7, 3};
constexpr Cell PeriodFrom{8, 1};     // hourly: the day's list text
constexpr Cell PeriodTo{8, 2};
constexpr Cell FirstHour{8, 2};      // hourly: "HH:00" before the first reported hour
constexpr Cell LastHour{9, 2};       // hourly: "HH:00" of the last reported hour
constexpr Cell MissingHours{11, 1};  // hourly: hours without a record
constexpr Cell RecordsFrom{8, 3};    // daily, monthly: the reported records' span
constexpr Cell RecordsTo{8, 4};
constexpr Cell ReadingDate{8, 5};    // meter readings at the time of reading
constexpr Cell ReadingTime{8, 6};
constexpr Cell ReadingEnergy{9, 5};
constexpr int ReadingMassRow = 10;   // slot 1..3: ReadingSlotCol + slot
constexpr int ReadingVolumeRow = 12;
constexpr int ReadingSlotCol = 4;
constexpr Cell ReadingVolume1{12, 5};
constexpr Cell ReadingVolume1Copy{10, 53};
constexpr Cell ReadingHours{11, 5};
constexpr Cell VersionTag{10, 1};
constexpr Cell Abonent{10, 2};
constexpr Cell Address{11, 2};
constexpr Cell AverageLabel{13, 1};  // "Среднесуточные" / "Среднемесчные"
// Flow slot 1..3 settings: row WeightRow + slot.
constexpr int WeightRow = 1;
constexpr int DuCol = 6;
constexpr int GminCol = 7;
constexpr int GmaxCol = 8;
constexpr int PulseWeightCol = 9;    // pulse output weight
constexpr int LitreWeightCol = 22;   // litres per pulse / 1000

// ---- records: hour, day or month i (1..31) on row RecordRow + i
constexpr int RecordRow = 14;
constexpr int ReportedCol = 1;       // hourly: 1 when reported; daily, monthly: its date text
constexpr int HoursCol = 2;          // hourly: 1 for a past hour, dTall when reported
// Slot values: column base + slot 1..4.
constexpr int EnergyCol = 2;
constexpr int DEnergyCol = 6;
constexpr int MassCol = 10;
constexpr int DMassCol = 14;
constexpr int TempCol = 18;
constexpr int TempCopyCol = 22;      // the temperatures again
constexpr int PressCol = 26;
constexpr int VolCol = 62;
constexpr int DVolCol = 67;
constexpr int OutdoorSlot = 4;       // outdoor air temperature in both temperature groups
// Times Tall, Tnar, Tmin, Tmax, Tdt, Ttn and their intervals: column base + 0..5.
constexpr int TimeCol = 31;
constexpr int DTimeCol = 37;
constexpr int DTnarCol = DTimeCol + 1;
constexpr int FlagsCol = 43;         // hourly: Err
constexpr int WorkHoursCol = 43;     // daily: hours of normal work
constexpr int LabelCol = 44;         // daily "DD.MM", monthly "MM.YYYY"
constexpr int PeriodHoursCol = 45;   // hours of the day or month
constexpr int HourlyDayCol = 46;     // "DD"
constexpr int HourlyHourCol = 47;    // "HH"
constexpr int DailyMonthCol = 46;    // "MM"
constexpr int DailyDayCol = 47;      // "DD"
constexpr int MassDiffCol = 50;      // dMass slot 1 against slot 2: two columns
constexpr int Vol1Col = 53;
constexpr int DVol1Col = 54;
constexpr int VolDiffCol = 73;       // dVol slot 1 against slot 2: two columns
constexpr int DoorCol = 75;          // door sensors 1, 2
constexpr int MonthNoCol = 78;       // monthly: i

} // namespace kelvo::sheet
