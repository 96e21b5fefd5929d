/*
 * Reads the ФЛК-382's live values from fixed offsets of the timer image. Per-system blocks step by
 * q(k) = 4 bytes for registers and times, and by s(k) = 16 bytes for the float arrays, with 4
 * bytes per slot.
 */
#include "current/family382/Registers382.h"

#include "base/ByteOrder.h"

namespace kelvo::current {

namespace r382 {

namespace {
int q(int k) { return 4 * (k - 1); }
int s(int k) { return 16 * (k - 1); }
} // namespace

double Energy(const QByteArray &rtc, int k, float unitFactor)
{
    return RegisterAt(rtc, 600 + q(k), 552 + q(k)) * unitFactor;
}
double Mass(const QByteArray &rtc, int c) { return RegisterAt(rtc, 580 + 4 * c, 532 + 4 * c); }
double Volume(const QByteArray &rtc, int c) { return RegisterAt(rtc, 564 + 4 * c, 516 + 4 * c); }
// For example, system 3, slot 2 reads 1920 + 32 + 4 = 1956.
float MassFlow(const QByteArray &rtc, int k, int slot) { return BeFloatAt(rtc, 1920 + s(k) + 4 * (slot - 1)); }
float VolumeFlow(const QByteArray &rtc, int k, int slot) { return BeFloatAt(rtc, 1984 + s(k) + 4 * (slot - 1)); }
float Temperature(const QByteArray &rtc, int k, int slot) { return BeFloatAt(rtc, 1792 + s(k) + 4 * (slot - 1)); }
float Pressure(const QByteArray &rtc, int k, int slot) { return BeFloatAt(rtc, 1856 + s(k) + 4 * (slot - 1)); }

uint32_t Seconds(const QByteArray &rtc, int k, SystemTime t)
{
    static constexpr int base[] = {620, 652, 636, 668, 684};
    return BeU32At(rtc, base[int(t)] + q(k));
}

QString ErrorText(const QByteArray &rtc, int k)
{
    // Bits 0–2 give "1", bits 3–5 give "2", bit 6 gives "3", and any word bit in 0x81FF gives "4";
    // for example, e = 0x41 with w = 0 gives "13".
    const uint8_t e = ByteAt(rtc, 699 + k);
    const uint16_t w = BeU16At(rtc, 702 + 2 * k);
    QString t;
    if (e & 0x07)
        t += QLatin1Char('1');
    if (e & 0x38)
        t += QLatin1Char('2');
    if (e & 0x40)
        t += QLatin1Char('3');
    if (w & 0x81FF)
        t += QLatin1Char('4');
    return t;
}

} // namespace r382

} // namespace kelvo::current
