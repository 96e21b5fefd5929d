/*
 * Turns BCD clock bytes into date and time texts, printing each nibble as one digit. Also adds a
 * meter counter's whole and fractional parts read from the RTC image.
 */
#include "reports/SheetReadings.h"

#include "base/ByteOrder.h"

namespace kelvo {

QString ClockDateText(uint8_t day, uint8_t month, uint8_t year)
{
    // For example, day 0x15, month 0x06 and year 0x19 print as 15.06.2019.
    return QString::asprintf("%.1d%.1d.%.1d%.1d.20%.1d%.1d", day >> 4, day & 15, month >> 4, month & 15,
                             year >> 4, year & 15);
}

QString ClockTimeText(uint8_t hour, uint8_t minute)
{
    return QString::asprintf("%.1d%.1d:%.1d%.1d", hour >> 4, hour & 15, minute >> 4, minute & 15);
}

double CounterValue(const QByteArray &rtc, int whole, int fraction)
{
    return double(BeU32At(rtc, whole)) + double(BeFloatAt(rtc, fraction));
}

} // namespace kelvo
