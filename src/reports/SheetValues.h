#pragma once
// The value columns of one reported record in a data-sheet row, shared by
// the hourly, daily and monthly workbook reports (each with its own dash
// texts for values that count as zero).
#include "archive/RecordDecoder.h"
#include "reports/SheetData.h"

namespace kelvo {

class StatChild;

struct DashTexts
{
    QString energy; // dEnergy
    QString mass;   // dMass, mass and volume differences, dVol
    QString temp;   // Temp
    QString press;  // Press
};
DashTexts HourDashTexts();  // "---", "---    ", "---    ", "---"
DashTexts DayDashTexts();   // "---       ", "---       ", "---     ", "---"

// The zero threshold of a system: 0.000000999 for kind 6 of the ФЛК-382
// family and the ФЛК-382-1, else 0.000999 (single precision).
float ZeroThreshold(const StatChild &stat, int sysNo);
bool CountsAsZero(double value, float threshold);

// The value columns of `row` (EnergyCol + k .. DTimeCol + 5, MassDiffCol ..
// DVol1Col, VolCol + k .. DoorCol + 1 of SheetLayout.h; not ReportedCol,
// HoursCol, FlagsCol .. DailyDayCol); the door sensors only when `shkap`
// (setting "Shkap"). A record without a
// predecessor gets dash texts in every interval column (the times with
// dash.energy).
void FillValueColumns(SheetData &d, int row, const TRecData &r, const DashTexts &dash, float threshold,
                      bool outdoorTemp, bool shkap);

} // namespace kelvo
