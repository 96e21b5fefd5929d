#include "archive/DevInfo.h"

#include "base/ByteOrder.h"
#include "archive/Families.h"

#include <algorithm>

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
        s += QChar(b);
    }
    return s;
}

// Where a family keeps the limits of flow channel c: nominal flow (single)
// at nominalAt + 4c, Gmin code at gminAt + c, Gmax code at gmaxAt + c.
struct LimitMap
{
    int nominalAt, gminAt, gmaxAt;
};

// Flow limits and Ду of the flow slots 1..3 that hold a channel.
void flowLimits(const QByteArray &rtc, const LimitMap &m, int32_t (*du)(const QByteArray &, int), TSystemInfo &s)
{
    for (int k = 1; k <= 3; ++k) {
        const int c = s.G[k];
        if (c == 0)
            continue;
        const float nominal = BeFloatAt(rtc, m.nominalAt + 4 * c);
        s.Gmin[k] = GminOf(nominal, ByteAt(rtc, m.gminAt + c));
        s.Gmax[k] = GmaxOf(nominal, ByteAt(rtc, m.gmaxAt + c));
        s.Du[k] = du(rtc, c);
    }
}

// Copies slot `from` of system src into slot `to` of dst (flow part only).
void copyFlowSlot(TSystemInfo &dst, int to, const TSystemInfo &src, int from)
{
    dst.G[to] = src.G[from];
    dst.Pulse[to] = src.Pulse[from];
    dst.Du[to] = src.Du[from];
    dst.Gmin[to] = src.Gmin[from];
    dst.Gmax[to] = src.Gmax[from];
}

// Device number and version text; the count of configured systems (byte 0),
// 0 when it lies outside 1..the family's most.
int passportHead(const QByteArray &rtc, int devType, int versionAt, TDevInfo &d)
{
    ReadDevNumber(rtc, devType, d.DevNumber);
    d.SoftVer = textField(rtc, versionAt, 16);
    const int n = ByteAt(rtc, 0);
    return n >= 1 && n <= MaxSystems(devType) ? n : 0;
}

// ---- 386 family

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

void decode386(QByteArray &rtc, const DevInfoOptions &opt, DevInfoResult &r)
{
    TDevInfo &d = r.info;
    const int n = passportHead(rtc, DevType386, 352, d);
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

// ---- 382 family

void decode382(QByteArray &rtc, const DevInfoOptions &opt, DevInfoResult &r)
{
    TDevInfo &d = r.info;
    const int n = passportHead(rtc, DevType382, 2016, d);
    if (n == 0)
        return;
    for (int i = 1; i <= n; ++i) {
        const int b = 1536 + 64 * (i - 1);
        TSystemInfo &s = d.Systems[i];
        s.Present = true;
        s.Kind = ByteAt(rtc, b);
        // Channels are stored from 0; 0xFF + 1 does not fit a channel byte and
        // leaves the slot unused.
        const int fc = FlowChannelCount382(s.Kind);
        const int tc = TempChannelCount382(s.Kind);
        for (int k = 1; k <= fc; ++k)
            s.G[k] = uint8_t(ByteAt(rtc, b + 4 + k) + 1);
        for (int k = 1; k <= tc; ++k) {
            s.T[k] = uint8_t(ByteAt(rtc, b + 12 + k) + 1);
            s.P[k] = uint8_t(ByteAt(rtc, b + 20 + k) + 1);
        }
        flowLimits(rtc, {200, 223, 219}, Du_382, s);
        s.MinDeltaT = float(ByteAt(rtc, b + 40));
    }

    if (opt.Combine382 && d.Systems[1].Present && d.Systems[2].Present && d.Systems[1].Kind == 8
        && (d.Systems[2].Kind == 1 || d.Systems[2].Kind == 6)) {
        TSystemInfo &s1 = d.Systems[1];
        TSystemInfo &s2 = d.Systems[2];
        s1.Kind = 13;
        copyFlowSlot(s1, 3, s2, 1);
        if (s2.Kind == 6)
            s1.T[3] = s2.T[2];
        s2.Present = false;
    }

    for (int i = 1; i <= 4; ++i)
        if (d.Systems[i].Present && d.Systems[i].Kind == 1 && d.Systems[i].T[1] == 6)
            d.TaSystemNo = i;
}

// ---- ФЛК-382-1

void decode102(QByteArray &rtc, DevInfoResult &r)
{
    TDevInfo &d = r.info;
    if (!ReadDevNumber(rtc, DevType102, d.DevNumber)) {
        r.ok = false;
        QString printable;
        for (int i = 0; i < DevNumberChars102; ++i) {
            const uint8_t b = ByteAt(rtc, i);
            printable += b < 32 ? QChar(u'?') : QChar(b);
        }
        r.error = QStringLiteral("Номер прибора ФЛК-382-1 \"%1\" не является десятичным числом").arg(printable);
        return;
    }
    TSystemInfo &s = d.Systems[1];
    s.Present = true;
    s.Kind = uint8_t(ByteAt(rtc, 65) - 1);
    if (FlowChannelCount382(s.Kind) != 0)
        s.G[1] = 1;
    const int tc = TempChannelCount382(s.Kind);
    for (int k = 1; k <= tc; ++k) {
        s.T[k] = ByteAt(rtc, 50 + k);
        s.P[k] = ByteAt(rtc, 50 + k);
    }
    if (s.G[1]) {
        const uint8_t code = ByteAt(rtc, 10);
        const float nominal = float(NominalFlow102(code));
        s.Du[1] = PipeDiameter(code);
        s.Gmin[1] = GminOf(nominal, ByteAt(rtc, 36));
        s.Gmax[1] = GmaxOf(nominal, ByteAt(rtc, 37));
    }
    s.MinDeltaT = float(ByteAt(rtc, 61));
}

} // namespace

DevInfoResult DecodeDevInfo(QByteArray &rtc, int devType, const DevInfoOptions &opt)
{
    DevInfoResult r;
    switch (devType) {
    case DevType386: decode386(rtc, opt, r); break;
    case DevType382: decode382(rtc, opt, r); break;
    case DevType102: decode102(rtc, r); break;
    default: break;
    }
    if (!r.ok)
        r.info = TDevInfo{};
    return r;
}

QString DevNumberProblem(const QByteArray &rtc, int devType)
{
    uint32_t number = 0;
    if (!ReadDevNumber(rtc, devType, number))
        return QStringLiteral("номер прибора не прочитан");
    if (number == 0 || number > 99999999u)
        return QStringLiteral("номер прибора %1 не может быть номером прибора этого семейства").arg(number);
    return {};
}

bool ReadDevNumber(const QByteArray &rtc, int devType, uint32_t &number)
{
    switch (devType) {
    case DevType386: number = BeU32At(rtc, DevNumberAt386); return true;
    case DevType382: number = BeU32At(rtc, DevNumberAt382); return true;
    case DevType102: break;
    default: return false;
    }
    // Blanks around the number; NULs and control bytes count as blanks.
    int from = 0, to = DevNumberChars102;
    while (from < to && ByteAt(rtc, from) <= ' ')
        ++from;
    while (to > from && ByteAt(rtc, to - 1) <= ' ')
        --to;
    if (from == to)
        return false;
    uint32_t v = 0;
    for (int i = from; i < to; ++i) {
        const uint8_t ch = ByteAt(rtc, i);
        if (ch < '0' || ch > '9')
            return false;
        v = v * 10 + uint32_t(ch - '0');
    }
    number = v;
    return true;
}

QString SoftVerText(const QString &softVer)
{
    const bool printable = !softVer.isEmpty() && std::all_of(softVer.begin(), softVer.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() <= 0x7E;
    });
    return printable ? softVer : QStringLiteral("—");
}

int32_t Du_382(const QByteArray &rtc, int channel)
{
    if (channel == 1 || channel == 2)
        return PipeDiameter(ByteAt(rtc, 195 + channel));
    if (channel >= 3)
        return BeU16At(rtc, 194 + 2 * channel);
    return 0;
}

// Single precision, as the meter computes them.
float GminOf(float nominal, uint8_t code)
{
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
    return devType == DevType386 && ByteAt(rtc, 990) != 0;
}

int ApartmentNumber(const QByteArray &rtc, int sysNo)
{
    return BeU16At(rtc, 974 + 2 * sysNo);
}

namespace {
// Text bytes up to `max` characters, ending at the first byte below 32.
QString timerText(const QByteArray &rtc, int offset, int max)
{
    QString text;
    for (int i = 0; i < max; ++i) {
        const uint8_t b = ByteAt(rtc, offset + i);
        if (b < 32)
            break;
        text += QChar(b);
    }
    return text;
}
} // namespace

QString ApartmentName(const QByteArray &rtc, int sysNo)
{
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
