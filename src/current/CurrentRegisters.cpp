#include "current/CurrentRegisters.h"

#include "base/ByteOrder.h"
#include "archive/Families.h"

namespace kelvo::current {

double RegisterAt(const QByteArray &rtc, int wholeAt, int fracAt)
{
    return double(BeU32At(rtc, wholeAt)) + double(BeFloatAt(rtc, fracAt));
}

QString SecondsText(uint32_t seconds)
{
    return QString::asprintf("%u:%.2u:%.2u", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

QString BcdDigits(uint8_t b)
{
    return QString::number(b >> 4) + QString::number(b & 0x0F);
}

namespace {
int timeIndex(SystemTime t) { return int(t); }
} // namespace

// ---- 386

namespace r386 {

namespace {
uint8_t pointCode(const QByteArray &rtc, int c) { return ByteAt(rtc, 761 + c); }
} // namespace

double Energy(const QByteArray &rtc, int c, float unitFactor, bool forceZpt)
{
    if (c == 0)
        return 0.0;
    const double raw = RegisterAt(rtc, 884 + 4 * c, 860 + 4 * c);
    return raw * unitFactor / EnergyDivider(ByteAt(rtc, ModelCodeOffset), pointCode(rtc, c), forceZpt);
}

double Mass(const QByteArray &rtc, int c)
{
    if (c == 0)
        return 0.0;
    return RegisterAt(rtc, 836 + 4 * c, 812 + 4 * c) / MassDivider(pointCode(rtc, c));
}

double Volume(const QByteArray &rtc, int c)
{
    if (c == 0)
        return 0.0;
    return RegisterAt(rtc, 788 + 4 * c, 764 + 4 * c) / MassDivider(pointCode(rtc, c));
}

float MassFlow(const QByteArray &rtc, int c) { return c ? BeFloatAt(rtc, 668 + 4 * c) : 0.0f; }
float VolumeFlow(const QByteArray &rtc, int c) { return c ? BeFloatAt(rtc, 644 + 4 * c) : 0.0f; }

float Temperature(const QByteArray &rtc, int c)
{
    if (c == 0)
        return 0.0f;
    return BeFloatAt(rtc, c <= 7 ? 508 + 4 * c : 32 + 4 * c);
}

float Pressure(const QByteArray &rtc, int c)
{
    if (c == 0)
        return 0.0f;
    return BeFloatAt(rtc, c <= 6 ? 560 + 4 * c : 112 + 4 * c);
}

double MeterVolume(const QByteArray &rtc, int c) { return RegisterAt(rtc, 1224 + 4 * c, 1216 + 4 * c); }
float MeterFlow(const QByteArray &rtc, int c) { return BeFloatAt(rtc, 612 + 4 * c); }

uint32_t Seconds(const QByteArray &rtc, int k, SystemTime t)
{
    static constexpr int base[] = {1028, 1076, 1052, 1100, 1124};
    return BeU32At(rtc, base[timeIndex(t)] + 4 * (k - 1));
}

uint8_t ErrorByte(const QByteArray &rtc, int k) { return ByteAt(rtc, 1823 + k); }

double SystemEnergy(const QByteArray &rtc, const TSystemInfo &s, bool fMagistral, float unitFactor,
                    bool forceZpt)
{
    const double e1 = Energy(rtc, s.G[1], unitFactor, forceZpt);
    if (s.Kind != 12)
        return e1;
    if (fMagistral)
        return e1 + Energy(rtc, s.G[2], unitFactor, forceZpt) - Energy(rtc, s.G[3], unitFactor, forceZpt);
    return e1 + Energy(rtc, s.G[3], unitFactor, forceZpt);
}

QString ErrorText(uint8_t e)
{
    QString t;
    if (e & 0x03)
        t += QLatin1Char('1');
    if (e & 0x0C)
        t += QLatin1Char('2');
    if (e & 0x10)
        t += QLatin1Char('3');
    if (e & 0xE0)
        t += QLatin1Char('4');
    return t;
}

} // namespace r386

// ---- 382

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
float MassFlow(const QByteArray &rtc, int k, int slot) { return BeFloatAt(rtc, 1920 + s(k) + 4 * (slot - 1)); }
float VolumeFlow(const QByteArray &rtc, int k, int slot) { return BeFloatAt(rtc, 1984 + s(k) + 4 * (slot - 1)); }
float Temperature(const QByteArray &rtc, int k, int slot) { return BeFloatAt(rtc, 1792 + s(k) + 4 * (slot - 1)); }
float Pressure(const QByteArray &rtc, int k, int slot) { return BeFloatAt(rtc, 1856 + s(k) + 4 * (slot - 1)); }

uint32_t Seconds(const QByteArray &rtc, int k, SystemTime t)
{
    static constexpr int base[] = {620, 652, 636, 668, 684};
    return BeU32At(rtc, base[timeIndex(t)] + q(k));
}

QString ErrorText(const QByteArray &rtc, int k)
{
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

// ---- ФЛК-382-1

namespace r102 {

double Energy(const QByteArray &rtc, float unitFactor) { return RegisterAt(rtc, 340, 344) * unitFactor; }
double Mass(const QByteArray &rtc) { return RegisterAt(rtc, 332, 336); }
double Volume(const QByteArray &rtc) { return RegisterAt(rtc, 324, 328); }
float MassFlow(const QByteArray &rtc) { return BeFloatAt(rtc, 524); }
float VolumeFlow(const QByteArray &rtc) { return BeFloatAt(rtc, 520); }
float Temperature(const QByteArray &rtc, int slot) { return BeFloatAt(rtc, 528 + 4 * (slot - 1)); }
float Pressure(const QByteArray &rtc, int slot) { return BeFloatAt(rtc, 536 + 4 * (slot - 1)); }

uint32_t Seconds(const QByteArray &rtc, SystemTime t)
{
    static constexpr int at[] = {352, 364, 368, 360, 356};
    return BeU32At(rtc, at[timeIndex(t)]);
}

QString ErrorText(const QByteArray &rtc)
{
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

QString ApartmentLabel(const QByteArray &rtc, int k)
{
    if (!HasApartments(rtc, DevType386))
        return {};
    return QStringLiteral("Кв.") + QString::number(ApartmentNumber(rtc, k)) + QLatin1Char('-')
           + ApartmentName(rtc, k);
}

} // namespace kelvo::current
