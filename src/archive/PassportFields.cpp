/*
 * Helpers the families' passport decoders share to fill device and system fields from the timer
 * image: a zero-ended text reader, flow limits per configured channel, copying one flow slot
 * between systems, and the passport head, which reads serial number and version text and returns
 * the system count.
 */
#include "archive/PassportFields.h"

#include "archive/Family.h"
#include "base/ByteOrder.h"

namespace kelvo {

namespace {

// Characters of a fixed text field up to the first zero byte, one per byte.
QString textField(const QByteArray &rtc, int offset, int length)
{
    QString s;
    for (int i = 0; i < length; ++i) {
        const uint8_t b = ByteAt(rtc, offset + i);
        if (b == 0)
            break;
        // Each byte becomes the character with the same code, one per byte.
        s += QChar(b);
    }
    return s;
}

} // namespace

void flowLimits(const QByteArray &rtc, const LimitMap &m, int32_t (*du)(const QByteArray &, int), TSystemInfo &s)
{
    for (int k = 1; k <= 3; ++k) {
        const int c = s.G[k];
        // Channel code 0 marks an unused slot; its fields are left untouched.
        if (c == 0)
            continue;
        // Nominal values are four bytes per channel, so channel 2 sits at nominalAt + 8; the min
        // and max codes are one byte per channel.
        const float nominal = BeFloatAt(rtc, m.nominalAt + 4 * c);
        s.Gmin[k] = GminOf(nominal, ByteAt(rtc, m.gminAt + c));
        s.Gmax[k] = GmaxOf(nominal, ByteAt(rtc, m.gmaxAt + c));
        s.Du[k] = du(rtc, c);
    }
}

void copyFlowSlot(TSystemInfo &dst, int to, const TSystemInfo &src, int from)
{
    dst.G[to] = src.G[from];
    dst.Pulse[to] = src.Pulse[from];
    dst.Du[to] = src.Du[from];
    dst.Gmin[to] = src.Gmin[from];
    dst.Gmax[to] = src.Gmax[from];
}

int passportHead(const QByteArray &rtc, const FamilyDescriptor &family, int versionAt, TDevInfo &d)
{
    family.readDevNumber(rtc, d.DevNumber);
    d.SoftVer = textField(rtc, versionAt, 16);
    const int n = ByteAt(rtc, 0);
    // A count outside 1..maxSystems gives 0, e.g. 7 for a six-system family.
    return n >= 1 && n <= family.maxSystems ? n : 0;
}

} // namespace kelvo
