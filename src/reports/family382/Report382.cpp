/*
 * Fills the header readings of a 382-family report sheet from a statistics file's clock buffer and
 * gives each slot's flow weight. The Report382 record below exposes both functions through its
 * fields. Every value is read at a fixed byte offset of that buffer, and the system number s
 * selects the energy and hours counters.
 */
#include "reports/family382/Report382.h"

#include "archive/Families.h"
#include "archive/StatChild.h"
#include "base/ByteOrder.h"
#include "reports/SheetData.h"
#include "reports/SheetLayout.h"
#include "reports/SheetReadings.h"

namespace kelvo {

namespace r382 {
namespace {

void fillReadings(SheetData &d, const StatChild &stat, int s, const TSystemInfo &)
{
    const QByteArray &rtc = stat.RTCBuff();
    const auto b = [&](int ofs) { return ByteAt(rtc, ofs); };
    // The clock fields are BCD, so the bounds are hex. A day byte passes for 0x01..0x31 and a
    // month for 0x01..0x12; the year may be up to 0x99 and the hour up to 0x23.
    const auto validDate = [&](int day, int month, int year, int hour) {
        return b(day) >= 1 && b(day) <= 0x31 && b(month) >= 1 && b(month) <= 0x12 && b(year) <= 0x99
               && b(hour) <= 0x23;
    };
    // The block at 1522..1529 is preferred when it is valid and its byte 1522 is at most 0x59.
    // Otherwise the block at 512..515 is used, and if neither passes, placeholder words go into
    // both cells.
    if (validDate(1527, 1528, 1529, 1524) && b(1522) <= 0x59) {
        d.setText(sheet::ReadingDate, ClockDateText(b(1527), b(1528), b(1529)));
        // Each nibble of the BCD hour becomes one digit, so 0x23 gives "23:00"; the minutes are
        // always 00.
        d.setText(sheet::ReadingTime, QString::asprintf("%.1d%.1d:00", b(1524) >> 4, b(1524) & 15));
    } else if (validDate(513, 514, 515, 512)) {
        d.setText(sheet::ReadingDate, ClockDateText(b(513), b(514), b(515)));
        d.setText(sheet::ReadingTime, QString::asprintf("%.1d%.1d:00", b(512) >> 4, b(512) & 15));
    } else {
        d.setText(sheet::ReadingDate, QStringLiteral("дату/время"));
        d.setText(sheet::ReadingTime, QStringLiteral("текущую"));
    }
    const double qFactor = EnergyUnitFactor(DevType382, stat.Options.QUnits);
    // s picks the counter pair: s = 2 reads offsets 604 and 556.
    d.setNumber(sheet::ReadingEnergy, CounterValue(rtc, 596 + 4 * s, 548 + 4 * s) * qFactor);
    // Slots 1..3 whatever their channel numbers.
    for (int c = 1; c <= 3; ++c) {
        // Mass pairs start at 584/536 and volume pairs at 568/520 for c = 1, stepping by 4 per
        // channel.
        d.setNumber(sheet::ReadingMassRow, sheet::ReadingSlotCol + c, CounterValue(rtc, 580 + 4 * c, 532 + 4 * c));
        d.setNumber(sheet::ReadingVolumeRow, sheet::ReadingSlotCol + c, CounterValue(rtc, 564 + 4 * c, 516 + 4 * c));
    }
    // The 32-bit big-endian count is divided by 3600, so 7200 shows as 2.0 hours.
    d.setNumber(sheet::ReadingHours, double(BeU32At(rtc, 616 + 4 * s)) / 3600.0);
}

// Only pulse channels (3 on) have a weight; timer byte 1 tells pulses from litres.
std::optional<SlotWeight> weight(const QByteArray &rtc, const TSystemInfo &S, int k)
{
    // Slot k maps to channel c through S.G. For c = 3, a pulse weight is read at 236; otherwise
    // the value at 228 is divided by 1000.
    const int c = S.G[size_t(k)];
    if (c < 3)
        return std::nullopt;
    if (ByteAt(rtc, 1) == 1)
        return SlotWeight{true, BeFloatAt(rtc, 224 + 4 * c)};
    return SlotWeight{false, BeFloatAt(rtc, 216 + 4 * c) / 1000.0f};
}

} // namespace
} // namespace r382

// One weight function serves both the sheet and the protocol for this family.
const ReportFamily Report382{
    .devType = DevType382,
    .clockHourAt = 512,
    .clockDayAt = 513,
    .fineZeroKind = 6,
    .fillReadings = r382::fillReadings,
    .sheetWeight = r382::weight,
    .protocolWeight = r382::weight,
};

} // namespace kelvo
