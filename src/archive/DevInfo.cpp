#include "archive/DevInfo.h"

#include "base/Settings.h"
#include "base/ByteOrder.h"
#include "archive/Families.h"

namespace kelvo {

DevInfoOptions DevInfoOptions::fromSettings()
{
    const Settings &s = settings();
    DevInfoOptions o;
    o.OneSystem = s.OneSystem;
    o.Old386 = s.Old386 != 0;
    o.Combine382 = s.Combine382;
    o.Combine386 = s.Combine386;
    o.Magistral3_386 = s.Magistral3_386;
    return o;
}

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

// Flow limits in single precision, as the meter computes them.
float gminOf(float nominal, uint8_t code)
{
    const float a = nominal * float(code);
    return a * 0.0005f;
}
float gmaxOf(float nominal, uint8_t code)
{
    const float a = nominal * float(code);
    return a * 0.01f;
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

// ---- 386 family

void decode386(QByteArray &rtc, const DevInfoOptions &opt, DevInfoResult &r)
{
    TDevInfo &d = r.info;
    d.DevNumber = BeU32At(rtc, 338);
    d.SoftVer = textField(rtc, 352, 16);
    const int n = ByteAt(rtc, 0);
    if (n < 1 || n > 6)
        return;

    const uint8_t maskA = ByteAt(rtc, 25);
    const uint8_t maskB = ByteAt(rtc, 30);
    auto pulseOf = [&](int bit) {
        const bool inA = maskA & (1u << bit);
        return opt.Old386 ? (inA && maskB != 0) : (inA && (maskB & (1u << bit)));
    };

    // "Р-Подача" + "Расходомер": link the flow meter to the first supply
    // system in memory, so a save keeps the link.
    if (opt.Combine382) {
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

    for (int i = 1; i <= n; ++i) {
        if (opt.OneSystem && i > 1)
            continue;
        TSystemInfo &s = d.Systems[i];
        s.Present = true;
        s.Kind = ByteAt(rtc, i);

        int used = 0;
        const uint8_t gmask = ByteAt(rtc, 6 + i);
        for (int k = 0; k < 8 && used < 4; ++k)
            if (gmask & (1u << k)) {
                ++used;
                s.G[used] = uint8_t(k + 1);
                s.Pulse[used] = pulseOf(k);
            }

        const uint8_t aux = ByteAt(rtc, 1159 + i);
        if (s.Kind != 5 && aux > 0) {
            s.AuxSystem = aux;
            const uint8_t auxMask = ByteAt(rtc, 6 + aux);
            if (used < 4 && auxMask != 0) {
                int k = 0;
                while (!(auxMask & (1u << k)))
                    ++k;
                ++used;
                s.G[used] = uint8_t(k + 1);
                s.Pulse[used] = pulseOf(k);
            }
        } else {
            s.AuxSystem = 0;
        }

        auto fillMask = [](std::array<uint8_t, 5> &slotsOut, uint8_t mask) {
            int used = 0;
            for (int k = 0; k < 8 && used < 4; ++k)
                if (mask & (1u << k))
                    slotsOut[++used] = uint8_t(k + 1);
        };
        fillMask(s.T, ByteAt(rtc, 12 + i));
        fillMask(s.P, ByteAt(rtc, 18 + i));

        for (int k = 1; k <= 3; ++k) {
            const int c = s.G[k];
            if (c == 0)
                continue;
            const float nominal = BeFloatAt(rtc, 304 + 4 * c);
            s.Gmin[k] = gminOf(nominal, ByteAt(rtc, 1213 + c));
            s.Gmax[k] = gmaxOf(nominal, ByteAt(rtc, 331 + c));
            s.Du[k] = BeU16At(rtc, 748 + 2 * c);
        }
        s.MinDeltaT = BeFloatAt(rtc, 64 + 4 * i);
    }

    // КЕЛВО-386/2: two flow meters on channels 7 and 8 after the configured systems.
    if (ByteAt(rtc, ModelCodeOffset) == 4 && ByteAt(rtc, ModCodeOffset) == 0x3E && !opt.OneSystem) {
        for (int e = 1; e <= 2; ++e) {
            TSystemInfo &s = d.Systems[n + e];
            s.Present = true;
            s.Sensor = uint8_t(e);
            s.Kind = 13;
            s.G[1] = uint8_t(6 + e);
            s.Pulse[1] = maskB & (1u << (5 + e));
            s.Du[1] = BeU16At(rtc, 760 + 2 * e);
            s.Gmax[1] = BeFloatAt(rtc, 236 + 4 * e);
        }
    }

    // Source = "Р-Подача" plus "Подача" as its third flow slot. The merge needs
    // system 2 to exist: merging an absent one would turn a lone supply
    // system into a source with an empty slot.
    if (opt.Combine386 && ByteAt(rtc, 1) == 2 && ByteAt(rtc, 2) == 0 && d.Systems[2].Present) {
        TSystemInfo &s1 = d.Systems[1];
        const TSystemInfo &s2 = d.Systems[2];
        s1.Kind = 12;
        copyFlowSlot(s1, 3, s2, 1);
        s1.T[3] = s2.T[2];
        s1.P[3] = s2.P[2];
        s1.Sources[3] = 2;
    }

    r.fMagistral = false;
    if (opt.Magistral3_386) {
        int first = 0, count = 0;
        for (int i = 1; i <= n; ++i)
            if (d.Systems[i].Present && d.Systems[i].Kind == 6) {
                if (!first)
                    first = i;
                ++count;
            }
        if (first && count >= 3) {
            r.fMagistral = true;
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
        }
    }

    for (int i = 1; i <= 6; ++i)
        if (d.Systems[i].Present && d.Systems[i].Kind == 9)
            d.TaSystemNo = i;
}

// ---- 382 family

void decode382(QByteArray &rtc, const DevInfoOptions &opt, DevInfoResult &r)
{
    TDevInfo &d = r.info;
    d.DevNumber = BeU32At(rtc, 124);
    d.SoftVer = textField(rtc, 2016, 16);
    const int n = ByteAt(rtc, 0);
    if (n < 1 || n > 4)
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
        for (int k = 1; k <= 3; ++k) {
            const int c = s.G[k];
            if (c == 0)
                continue;
            const float nominal = BeFloatAt(rtc, 200 + 4 * c);
            s.Gmin[k] = gminOf(nominal, ByteAt(rtc, 223 + c));
            s.Gmax[k] = gmaxOf(nominal, ByteAt(rtc, 219 + c));
            s.Du[k] = Du_382(rtc, c);
        }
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

bool parseDeviceNumber102(const QByteArray &rtc, uint32_t &number, QString &text)
{
    QByteArray raw;
    for (int i = 0; i < 7; ++i)
        raw += char(ByteAt(rtc, i));
    text = QString::fromLatin1(raw);
    // Blanks around the number; NULs and control bytes count as blanks.
    qsizetype from = 0, to = raw.size();
    while (from < to && uint8_t(raw[from]) <= ' ')
        ++from;
    while (to > from && uint8_t(raw[to - 1]) <= ' ')
        --to;
    const QByteArray digits = raw.mid(from, to - from);
    if (digits.isEmpty())
        return false;
    uint32_t v = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9')
            return false;
        v = v * 10 + uint32_t(ch - '0');
    }
    number = v;
    return true;
}

void decode102(QByteArray &rtc, DevInfoResult &r)
{
    TDevInfo &d = r.info;
    QString shown;
    if (!parseDeviceNumber102(rtc, d.DevNumber, shown)) {
        r.ok = false;
        QString printable;
        for (QChar ch : shown)
            printable += ch.unicode() < 32 ? QChar(u'?') : ch;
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
        s.Gmin[1] = gminOf(nominal, ByteAt(rtc, 36));
        s.Gmax[1] = gmaxOf(nominal, ByteAt(rtc, 37));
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

int32_t Du_382(const QByteArray &rtc, int channel)
{
    if (channel == 1 || channel == 2)
        return PipeDiameter(ByteAt(rtc, 195 + channel));
    if (channel >= 3)
        return BeU16At(rtc, 194 + 2 * channel);
    return 0;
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
