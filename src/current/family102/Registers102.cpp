/*
 * Reads the single system's live values from fixed offsets of the timer image; flows, temperatures
 * and pressures are floats, and the totals are registers.
 */
#include "current/family102/Registers102.h"

#include "base/ByteOrder.h"

namespace kelvo::current {

namespace r102 {

double Energy(const QByteArray &rtc, float unitFactor) { return RegisterAt(rtc, 340, 344) * unitFactor; }
double Mass(const QByteArray &rtc) { return RegisterAt(rtc, 332, 336); }
double Volume(const QByteArray &rtc) { return RegisterAt(rtc, 324, 328); }
float MassFlow(const QByteArray &rtc) { return BeFloatAt(rtc, 524); }
float VolumeFlow(const QByteArray &rtc) { return BeFloatAt(rtc, 520); }
// Slot 2 is read 4 bytes past slot 1, giving temperature at 532 and pressure at 540.
float Temperature(const QByteArray &rtc, int slot) { return BeFloatAt(rtc, 528 + 4 * (slot - 1)); }
float Pressure(const QByteArray &rtc, int slot) { return BeFloatAt(rtc, 536 + 4 * (slot - 1)); }

uint32_t Seconds(const QByteArray &rtc, SystemTime t)
{
    static constexpr int at[] = {352, 364, 368, 360, 356};
    return BeU32At(rtc, at[int(t)]);
}

QString ErrorText(const QByteArray &rtc)
{
    // Each bit group adds its digit in the order 1, 2, 3, 4. For example, byte 372 = 0x03 with
    // byte 373 = 0 gives "13".
    const uint8_t e = ByteAt(rtc, 372);
    QString t;
    if (e & 0x02)
        t += QLatin1Char('1');
    if (e & 0x04)
        t += QLatin1Char('2');
    if (e & 0x01)
        t += QLatin1Char('3');
    if (ByteAt(rtc, 373) != 0)
        t += QLatin1Char('4');
    return t;
}

int KindNumber(const QByteArray &rtc) { return int(ByteAt(rtc, 65)) - 1; }

} // namespace r102

} // namespace kelvo::current
