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

// Columns 2+k .. 42, 50..54, 62..76 of `row` (not 1, 2, 43..47); the door
// sensors (75, 76) only when `shkap` (setting "Shkap"). A record without a
// predecessor gets dash texts in every interval column (the times with
// dash.energy).
void FillValueColumns(SheetData &d, int row, const TRecData &r, const DashTexts &dash, float threshold,
                      bool outdoorTemp, bool shkap);

} // namespace kelvo
