/*
 * Report family for device type 102, a single system whose readings lie at fixed offsets of the
 * RTC buffer. fillReadings writes the reading date, time, energy, mass, volume and operating hours
 * into the sheet's reading cells. Report102 registers it with the clock hour and day offsets it
 * reads.
 */
#include "reports/family102/Report102.h"

#include "archive/Families.h"
#include "archive/StatChild.h"
#include "base/ByteOrder.h"
#include "reports/SheetData.h"
#include "reports/SheetLayout.h"
#include "reports/SheetReadings.h"

namespace kelvo {

namespace r102 {
namespace {

// One system: its registers lie at fixed places.
void fillReadings(SheetData &d, const StatChild &stat, int, const TSystemInfo &)
{
    const QByteArray &rtc = stat.RTCBuff();
    // The date comes from bytes 516 to 518 and the time from 514 and 513, matching clockHourAt and
    // clockDayAt.
    d.setText(sheet::ReadingDate, ClockDateText(ByteAt(rtc, 516), ByteAt(rtc, 517), ByteAt(rtc, 518)));
    d.setText(sheet::ReadingTime, ClockTimeText(ByteAt(rtc, 514), ByteAt(rtc, 513)));
    // The energy unit of the 382 tables.
    d.setNumber(sheet::ReadingEnergy, CounterValue(rtc, 340, 344) * EnergyUnitFactor(DevType382, stat.Options.QUnits));
    // Mass is written one column to the right of the readings slot column.
    d.setNumber(sheet::ReadingMassRow, sheet::ReadingSlotCol + 1, CounterValue(rtc, 332, 336));
    d.setNumber(sheet::ReadingVolume1, CounterValue(rtc, 324, 328));
    // A big-endian count of seconds converted to hours: 7200 gives 2.0.
    d.setNumber(sheet::ReadingHours, double(BeU32At(rtc, 352)) / 3600.0);
}

} // namespace
} // namespace r102

const ReportFamily Report102{
    .devType = DevType102,
    .clockHourAt = 514,
    .clockDayAt = 516,
    .fineZeroKind = 6,
    .fillReadings = r102::fillReadings,
};

} // namespace kelvo
