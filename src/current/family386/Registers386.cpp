/*
 * Reads the ФЛК-386's live values from the timer image by channel or system number. Totals are
 * scaled by dividers chosen from the point code at byte 761 + c and from the model code. Channel 0
 * reads as 0 for the divided registers, flows, temperature and pressure, but not for the kind 13
 * meter registers.
 */
#include "current/family386/Registers386.h"

#include "archive/Families.h"
#include "base/ByteOrder.h"

namespace kelvo::current {

namespace r386 {

namespace {
uint8_t pointCode(const QByteArray &rtc, int c) { return ByteAt(rtc, 761 + c); }
} // namespace

double Energy(const QByteArray &rtc, int c, float unitFactor, bool forceZpt)
{
    // An unused slot counts as no energy, so SystemEnergy can add E2 or E3 of a system that lacks
    // those mains.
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
    // Channels up to 7 lie in one array and later ones in another: c = 3 reads offset 520, and c =
    // 8 reads offset 64.
    return BeFloatAt(rtc, c <= 7 ? 508 + 4 * c : 32 + 4 * c);
}

float Pressure(const QByteArray &rtc, int c)
{
    if (c == 0)
        return 0.0f;
    // Pressures likewise split after channel 6: c = 7 reads offset 140.
    return BeFloatAt(rtc, c <= 6 ? 560 + 4 * c : 112 + 4 * c);
}

double MeterVolume(const QByteArray &rtc, int c) { return RegisterAt(rtc, 1224 + 4 * c, 1216 + 4 * c); }
float MeterFlow(const QByteArray &rtc, int c) { return BeFloatAt(rtc, 612 + 4 * c); }

uint32_t Seconds(const QByteArray &rtc, int k, SystemTime t)
{
    static constexpr int base[] = {1028, 1076, 1052, 1100, 1124};
    // For example, the time at index 1 for system 2 reads 1076 + 4 = 1080.
    return BeU32At(rtc, base[int(t)] + 4 * (k - 1));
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
    // For example, e = 0x14 gives "23": bit 2 sets the second group and bit 4 the third.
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

QString ApartmentLabel(const QByteArray &rtc, int k)
{
    if (!HasApartments(rtc, DevType386))
        return {};
    return QStringLiteral("Кв.") + QString::number(ApartmentNumber(rtc, k)) + QLatin1Char('-')
           + ApartmentName(rtc, k);
}

} // namespace kelvo::current
