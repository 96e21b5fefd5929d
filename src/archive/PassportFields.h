#pragma once
// Passport pieces the families' passport decoders share.
#include "archive/DevInfo.h"

#include <QByteArray>

namespace kelvo {

struct FamilyDescriptor;

// Where a family keeps the limits of flow channel c: nominal flow (single)
// at nominalAt + 4c, Gmin code at gminAt + c, Gmax code at gmaxAt + c.
struct LimitMap
{
    int nominalAt, gminAt, gmaxAt;
};

// Flow limits and Ду of the flow slots 1..3 that hold a channel.
void flowLimits(const QByteArray &rtc, const LimitMap &m, int32_t (*du)(const QByteArray &, int), TSystemInfo &s);
// Copies slot `from` of system src into slot `to` of dst (flow part only).
void copyFlowSlot(TSystemInfo &dst, int to, const TSystemInfo &src, int from);
// Device number and version text (16 characters at versionAt); the count of
// configured systems (byte 0), 0 when it lies outside 1..the family's most.
int passportHead(const QByteArray &rtc, const FamilyDescriptor &family, int versionAt, TDevInfo &d);

} // namespace kelvo
