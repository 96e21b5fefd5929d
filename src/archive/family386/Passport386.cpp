#include "archive/family386/Family386.h"

#include "archive/Families.h"
#include "archive/PassportFields.h"
#include "base/ByteOrder.h"

namespace kelvo::f386 {

namespace {

// Pulse inputs: a channel is one when its bit is set in mask A and in mask B
// ("Old386": in mask A while mask B is not empty).
struct PulseMasks386
{
    uint8_t a = 0, b = 0;
    bool old = false;
    bool of(int bit) const
    {
        const bool inA = a & (1u << bit);
        return old ? (inA && b != 0) : (inA && (b & (1u << bit)));
    }
};

// Channels of a mask into the slots from slot used + 1 on, at most four in all.
void fillSlots(std::array<uint8_t, 5> &channels, int &used, uint8_t mask)
{
    for (int k = 0; k < 8 && used < 4; ++k)
        if (mask & (1u << k))
            channels[++used] = uint8_t(k + 1);
}

// "Р-Подача" + "Расходомер" (the "Combine382" option): link the flow meter to
// the first supply system in memory, so a save keeps the link.
void linkFlowMeter386(QByteArray &rtc, int n)
{
    int supply = 0, meter = 0;
    for (int i = 1; i <= n && !supply; ++i)
        if (ByteAt(rtc, i) == 2)
            supply = i;
    if (supply)
        for (int i = 1; i <= n && !meter; ++i)
            if (ByteAt(rtc, i) == 5)
                meter = i;
    if (supply && meter && InBounds(rtc, 1159 + supply, 1))
        rtc[1159 + supply] = char(meter);
}

// Flow slots from the flow mask, plus the first channel of the auxiliary
// system when a slot is still free.
void flowSlots386(const QByteArray &rtc, int i, const PulseMasks386 &pulse, TSystemInfo &s)
{
    int used = 0;
    fillSlots(s.G, used, ByteAt(rtc, 6 + i));
    for (int k = 1; k <= used; ++k)
        s.Pulse[k] = pulse.of(s.G[k] - 1);

    const uint8_t aux = ByteAt(rtc, 1159 + i);
    if (s.Kind == 5 || aux == 0) {
        s.AuxSystem = 0;
        return;
    }
    s.AuxSystem = aux;
    const uint8_t auxMask = ByteAt(rtc, 6 + aux);
    if (used < 4 && auxMask != 0) {
        int k = 0;
        while (!(auxMask & (1u << k)))
            ++k;
        ++used;
        s.G[used] = uint8_t(k + 1);
        s.Pulse[used] = pulse.of(k);
    }
}

int32_t du386(const QByteArray &rtc, int channel)
{
    return BeU16At(rtc, 748 + 2 * channel);
}

void system386(const QByteArray &rtc, int i, const PulseMasks386 &pulse, TSystemInfo &s)
{
    s.Present = true;
    s.Kind = ByteAt(rtc, i);
    flowSlots386(rtc, i, pulse, s);
    int used = 0;
    fillSlots(s.T, used, ByteAt(rtc, 12 + i));
    used = 0;
    fillSlots(s.P, used, ByteAt(rtc, 18 + i));
    flowLimits(rtc, {304, 1213, 331}, du386, s);
    s.MinDeltaT = BeFloatAt(rtc, 64 + 4 * i);
}

// КЕЛВО-386/2: two flow meters on channels 7 and 8 after the n configured systems.
void kelvo2FlowMeters(const QByteArray &rtc, int n, const PulseMasks386 &pulse, TDevInfo &d)
{
    for (int e = 1; e <= 2; ++e) {
        TSystemInfo &s = d.Systems[n + e];
        s.Present = true;
        s.Sensor = uint8_t(e);
        s.Kind = 13;
        s.G[1] = uint8_t(6 + e);
        s.Pulse[1] = pulse.b & (1u << (5 + e));
        s.Du[1] = BeU16At(rtc, 760 + 2 * e);
        s.Gmax[1] = BeFloatAt(rtc, 236 + 4 * e);
    }
}

// Source = "Р-Подача" plus "Подача" as its third flow slot ("Combine386").
// The merge needs system 2 to exist: merging an absent one would turn a lone
// supply system into a source with an empty slot.
void combineSupply386(const QByteArray &rtc, TDevInfo &d)
{
    if (ByteAt(rtc, 1) != 2 || ByteAt(rtc, 2) != 0 || !d.Systems[2].Present)
        return;
    TSystemInfo &s1 = d.Systems[1];
    const TSystemInfo &s2 = d.Systems[2];
    s1.Kind = 12;
    copyFlowSlot(s1, 3, s2, 1);
    s1.T[3] = s2.T[2];
    s1.P[3] = s2.P[2];
    s1.Sources[3] = 2;
}

// Three mains ("3Magistral386"): the first system of kind 6 becomes a source
// made of it and the next two mains. True when merged (fMagistral).
bool mergeMains386(int n, TDevInfo &d)
{
    int first = 0, count = 0;
    for (int i = 1; i <= n; ++i)
        if (d.Systems[i].Present && d.Systems[i].Kind == 6) {
            if (!first)
                first = i;
            ++count;
        }
    if (!first || count < 3)
        return false;
    TSystemInfo &m = d.Systems[first];
    m.Kind = 12;
    m.Sources[1] = uint8_t(first);
    int slot = 2;
    for (int i = first + 1; i <= n && slot <= 3; ++i) {
        const TSystemInfo &o = d.Systems[i];
        if (!o.Present || o.Kind != 6)
            continue;
        copyFlowSlot(m, slot, o, 1);
        m.T[slot] = o.T[1];
        m.P[slot] = o.P[1];
        m.Sources[slot] = uint8_t(i);
        ++slot;
    }
    return true;
}

} // namespace

void decodePassport(QByteArray &rtc, const DevInfoOptions &opt, DevInfoResult &r)
{
    TDevInfo &d = r.info;
    const int n = passportHead(rtc, Family386, 352, d);
    if (n == 0)
        return;

    const PulseMasks386 pulse{ByteAt(rtc, 25), ByteAt(rtc, 30), opt.Old386};
    if (opt.Combine382)
        linkFlowMeter386(rtc, n);
    for (int i = 1; i <= n; ++i)
        if (!opt.OneSystem || i == 1)
            system386(rtc, i, pulse, d.Systems[i]);
    if (ByteAt(rtc, ModelCodeOffset) == 4 && ByteAt(rtc, ModCodeOffset) == 0x3E && !opt.OneSystem)
        kelvo2FlowMeters(rtc, n, pulse, d);
    if (opt.Combine386)
        combineSupply386(rtc, d);
    r.fMagistral = opt.Magistral3_386 && mergeMains386(n, d);

    for (int i = 1; i <= 6; ++i)
        if (d.Systems[i].Present && d.Systems[i].Kind == 9)
            d.TaSystemNo = i;
}

} // namespace kelvo::f386
