/*
 * Thin passport helpers over the family descriptors: decoding, the device number and its sanity
 * check, flow limits, pipe diameters, and the 386 apartment texts read from fixed timer-image
 * offsets.
 */
#include "archive/DevInfo.h"

#include "archive/Family.h"
#include "archive/Families.h"
#include "base/ByteOrder.h"

#include <algorithm>

namespace kelvo {

DevInfoResult DecodeDevInfo(QByteArray &rtc, int devType, const DevInfoOptions &opt)
{
    DevInfoResult r;
    // An unknown family skips decoding and leaves ok true with an empty passport. A failed decode
    // keeps its error but has its info cleared.
    if (const FamilyDescriptor *f = FamilyOf(devType))
        f->decodePassport(rtc, opt, r);
    if (!r.ok)
        r.info = TDevInfo{};
    return r;
}

QString DevNumberProblem(const QByteArray &rtc, int devType)
{
    uint32_t number = 0;
    if (!ReadDevNumber(rtc, devType, number))
        return QStringLiteral("номер прибора не прочитан");
    // A number has at most eight digits: 99999999 passes, while 100000000 and 0 are refused.
    if (number == 0 || number > 99999999u)
        return QStringLiteral("номер прибора %1 не может быть номером прибора этого семейства").arg(number);
    return {};
}

bool ReadDevNumber(const QByteArray &rtc, int devType, uint32_t &number)
{
    const FamilyDescriptor *f = FamilyOf(devType);
    return f && f->readDevNumber(rtc, number);
}

QString SoftVerText(const QString &softVer)
{
    // An empty string counts as unprintable and also gives the dash.
    const bool printable = !softVer.isEmpty() && std::all_of(softVer.begin(), softVer.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() <= 0x7E;
    });
    return printable ? softVer : QStringLiteral("—");
}

int32_t Du_382(const QByteArray &rtc, int channel)
{
    // Channels 1 and 2 map a code at byte 196 or 197 through PipeDiameter. Channel 3 reads a
    // big-endian 16-bit value at byte 200, and channel 4 at byte 202. Channel 0 and below give 0.
    if (channel == 1 || channel == 2)
        return PipeDiameter(ByteAt(rtc, 195 + channel));
    if (channel >= 3)
        return BeU16At(rtc, 194 + 2 * channel);
    return 0;
}

// Single precision, as the meter computes them.
float GminOf(float nominal, uint8_t code)
{
    // A nominal of 10 m³/h with code 4 gives 40 × 0.0005 = 0.02 m³/h; GmaxOf gives 40 × 0.01 =
    // 0.4.
    const float a = nominal * float(code);
    return a * 0.0005f;
}
float GmaxOf(float nominal, uint8_t code)
{
    const float a = nominal * float(code);
    return a * 0.01f;
}

bool HasApartments(const QByteArray &rtc, int devType)
{
    const FamilyDescriptor *f = FamilyOf(devType);
    return f && f->apartments && ByteAt(rtc, 990) != 0;
}

int ApartmentNumber(const QByteArray &rtc, int sysNo)
{
    // System 1 reads bytes 976..977.
    return BeU16At(rtc, 974 + 2 * sysNo);
}

namespace {
// Text bytes up to `max` characters, ending at the first byte below 32.
QString timerText(const QByteArray &rtc, int offset, int max)
{
    QString text;
    for (int i = 0; i < max; ++i) {
        const uint8_t b = ByteAt(rtc, offset + i);
        // A name that fills all of its bytes has no terminator, so it stops at max characters.
        if (b < 32)
            break;
        text += QChar(b);
    }
    return text;
}
} // namespace

QString ApartmentName(const QByteArray &rtc, int sysNo)
{
    // Each system has eight bytes; system 1 starts at byte 928.
    return timerText(rtc, 920 + 8 * sysNo, 8);
}

QString ApartmentAddress(const QByteArray &rtc)
{
    return timerText(rtc, 2176, 32);
}

QString ApartmentCaption(const QByteArray &rtc, int devType, int sysNo)
{
    if (!HasApartments(rtc, devType))
        return {};
    return QStringLiteral(" Система %1 - Кв.%2 - %3").arg(sysNo).arg(ApartmentNumber(rtc, sysNo)).arg(ApartmentName(rtc, sysNo));
}

} // namespace kelvo
