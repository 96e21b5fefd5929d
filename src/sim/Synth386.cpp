// ФЛК-386 family images: КЕЛВО-386/2, ЖДК-09.07 and the ФЛК-382 built on the 386 layout
// share this memory layout and differ in passport, identification marks and sites.

#include "sim/SynthVariant.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelvo::sim::synth {

namespace {

// Records are 384 bytes; next-page indices times this size, plus kFlashBase, become the timer
// pointers.
constexpr int kPage386 = 384;

// Per-variant passport, site and sampling; arrays indexed by system or channel start at 1, index 0
// unused.
struct Variant386 {
    // Selects the long ring geometry and writes the mark at timer bytes 360..361.
    bool longArchive = false;
    // model goes to 1776 and, from 3 on, disables energy dividers; mod goes to 1777 and picks the
    // file extension; b32 and b35 go to timer bytes 32 and 35.
    quint8 model = 0, mod = 0, b32 = 0, b35 = 0;
    // At most 16 bytes are copied to timer byte 352; a long archive then overwrites 360..361.
    QByteArray version;
    // Passed to writeArchive as the archive span.
    int spanDays = 400;
    QVector<SystemDef> systems;
    quint8 pulseA = 0, pulseB = 0;
    // Written per system at timer byte 1159 + i.
    std::array<quint8, kSys> aux{};
    std::array<float, kSys> minDt{};
    std::array<float, kCh> nominal{};   // m³/h
    // dcode also scales the counters through massDivider and energyDivider.
    std::array<quint8, kCh> gmaxCode{}, gminCode{}, dcode{};
    std::array<quint16, kCh> du{};
    float programmedT8 = 0; // used when a system measures on channel 8
    bool flowMeters78 = false; // КЕЛВО-386/2: volume meters on channels 7 and 8
    // Written as floats at timer bytes 240 and 244 when flowMeters78 is set.
    std::array<float, 2> gmax78{};
    // Number and name pairs at timer bytes 976 and 928; names past the sixth would overwrite the
    // numbers.
    QVector<QPair<quint16, QByteArray>> apartments;
    std::function<void(const Env &, Rng &, Sample &)> sample;
};

Variant386 short386()
{
    // ФЛК-386 on a block of flats: hot water with circulation, heating with a make-up
    // flow meter attached as auxiliary, outdoor temperature.
    Variant386 v;
    v.model = 0;
    v.mod = 0;
    v.b32 = 16;
    v.b35 = 1;
    v.version = "FLK386 3.05";
    v.spanDays = 420;
    v.systems = {
        {7, {1, 2}, {1, 2, 8}, {1, 2}, HeatRule::Open},
        {0, {3}, {3, 4}, {3, 4}, HeatRule::Diff},
        {5, {4}, {}, {}, HeatRule::None},
        {9, {}, {7}, {}, HeatRule::None},
    };
    // System 2 gets aux value 3, timer byte 1161.
    v.aux[2] = 3;
    v.pulseA = 0x0C;
    v.pulseB = 0x08;
    v.minDt = {0, 3.0f, 3.0f, 0, 0, 0, 0};
    v.nominal = {0, 6, 6, 16, 1.6f, 0, 0, 0, 0};
    v.gmaxCode = {0, 100, 100, 100, 100, 0, 0, 0, 0};
    v.gminCode = {0, 40, 40, 40, 40, 0, 0, 0, 0};
    v.du = {0, 32, 32, 50, 15, 0, 0, 0, 0};
    v.dcode = {0, 4, 0, 0, 0, 0, 0, 0, 0};
    // Non-zero, so it is written as a float at timer bytes 64..67.
    v.programmedT8 = 5.0f;
    v.sample = [](const Env &e, Rng &r, Sample &x) {
        x.flow[1] = 1.2 + 2.5 * e.hotWaterLoad + noise(r, 0.1);
        x.flow[2] = 1.0 + noise(r, 0.05);
        x.flow[3] = e.heating ? 8.5 + noise(r, 0.15) : 1.5 + noise(r, 0.1);
        x.flow[4] = 0.1 + noise(r, 0.04);
        x.density = {0, 0.983, 0.987, 0.975, 0.999, 0, 0, 0, 0};
        x.temp[1] = e.hotWater + noise(r, 0.8);
        x.temp[2] = e.circulation + noise(r, 0.8);
        x.temp[3] = e.supply + noise(r, 0.5);
        x.temp[4] = e.ret + noise(r, 0.5);
        x.temp[7] = e.outdoor;
        x.press[1] = 0.55 + noise(r, 0.01);
        x.press[2] = 0.45 + noise(r, 0.01);
        x.press[3] = 0.62 + noise(r, 0.015);
        x.press[4] = 0.41 + noise(r, 0.015);
    };
    return v;
}

Variant386 long386()
{
    // ФЛК-386/300 at a boiler house: three mains (two supply, one return), an open
    // system with cold water, outdoor temperature; long archive.
    Variant386 v;
    v.longArchive = true;
    v.model = 3;
    v.mod = 0;
    v.b32 = 5;
    v.b35 = 0;
    v.version = "v3.30"; // short: bytes 360..361 hold the long-archive mark
    v.spanDays = 800;
    v.systems = {
        {6, {1}, {1}, {1}, HeatRule::Mh},
        {6, {2}, {2}, {2}, HeatRule::Mh},
        {6, {3}, {3}, {3}, HeatRule::Mh},
        {4, {4, 5}, {4, 5, 6}, {4, 5}, HeatRule::Open},
        {9, {}, {7}, {}, HeatRule::None},
    };
    v.pulseA = 0x10;
    v.pulseB = 0x10;
    v.minDt = {0, 0, 0, 0, 4.0f, 0, 0};
    v.nominal = {0, 100, 100, 160, 25, 25, 0, 0, 0};
    v.gmaxCode = {0, 100, 100, 100, 100, 100, 0, 0, 0};
    v.gminCode = {0, 40, 40, 40, 40, 40, 0, 0, 0};
    v.du = {0, 150, 150, 200, 65, 65, 0, 0, 0};
    v.dcode = {0, 0, 0, 3, 0, 0, 0, 0, 0};
    v.sample = [](const Env &e, Rng &r, Sample &x) {
        const double k = e.heating ? 1.0 : 0.35;
        x.flow[1] = 60 * k + noise(r, 1.0);
        x.flow[2] = 45 * k + noise(r, 0.8);
        x.flow[3] = 0.97 * (x.flow[1] + x.flow[2]) + noise(r, 0.5);
        x.flow[4] = 12 + 3 * e.hotWaterLoad + noise(r, 0.3);
        x.flow[5] = 0.75 * x.flow[4] + noise(r, 0.2);
        x.density = {0, 0.97, 0.97, 0.985, 0.975, 0.985, 0, 0, 0};
        x.temp[1] = e.supply + 2 + noise(r, 0.4);
        x.temp[2] = e.supply + noise(r, 0.4);
        x.temp[3] = e.ret + noise(r, 0.4);
        x.temp[4] = e.supply + noise(r, 0.5);
        x.temp[5] = e.ret + noise(r, 0.5);
        x.temp[6] = e.cold + noise(r, 0.3);
        x.temp[7] = e.outdoor;
        x.press[1] = 0.78 + noise(r, 0.01);
        x.press[2] = 0.76 + noise(r, 0.01);
        x.press[3] = 0.32 + noise(r, 0.01);
        x.press[4] = 0.6 + noise(r, 0.01);
        x.press[5] = 0.4 + noise(r, 0.01);
    };
    return v;
}

Variant386 kelvo2()
{
    // КЕЛВО-386/2 in a flat: two heating circuits and the cold and hot water meters on
    // channels 7 and 8; apartment names on.
    Variant386 v;
    v.model = 4;
    v.mod = 0x3E;
    v.b32 = 18;
    v.b35 = 0;
    v.version = "kelvo t1.4";
    v.spanDays = 400;
    v.systems = {
        {0, {1}, {1, 2}, {}, HeatRule::Diff},
        {0, {2}, {3, 4}, {}, HeatRule::Diff},
    };
    v.pulseA = 0x03;
    v.pulseB = 0xC3;
    v.minDt = {0, 2.0f, 2.0f, 0, 0, 0, 0};
    v.nominal = {0, 0.6f, 0.6f, 0, 0, 0, 0, 0, 0};
    v.gmaxCode = {0, 100, 100, 0, 0, 0, 0, 0, 0};
    v.gminCode = {0, 40, 40, 0, 0, 0, 0, 0, 0};
    v.du = {0, 15, 15, 0, 0, 0, 0, 15, 15};
    v.flowMeters78 = true;
    v.gmax78 = {1.5f, 1.5f};
    v.apartments = {{12, "Petrov"}, {47, "Sidorova"}};
    v.sample = [](const Env &e, Rng &r, Sample &x) {
        x.flow[1] = e.heating ? 0.25 + noise(r, 0.02) : 0.02;
        x.flow[2] = e.heating ? 0.18 + noise(r, 0.02) : 0.02;
        // Clamped at zero so the counters never run backwards.
        x.flow[7] = std::max(0.0, 0.02 * e.hotWaterLoad + noise(r, 0.004)); // m³/h
        x.flow[8] = std::max(0.0, 0.015 * e.hotWaterLoad + noise(r, 0.003));
        x.density = {0, 0.98, 0.98, 0, 0, 0, 0, 1, 1};
        x.temp[1] = e.heating ? e.supply - 8 + noise(r, 0.5) : 30 + noise(r, 0.5);
        x.temp[2] = e.heating ? e.ret - 3 + noise(r, 0.5) : 27 + noise(r, 0.5);
        x.temp[3] = x.temp[1] + noise(r, 0.3);
        x.temp[4] = x.temp[2] - 1 + noise(r, 0.3);
    };
    return v;
}

Variant386 zdk()
{
    // ЖДК-09.07 on a process line: two liquid flow meters with temperature and pressure,
    // ambient temperature; long archive.
    Variant386 v;
    v.longArchive = true;
    v.model = 4;
    v.mod = 0x48;
    v.b32 = 20;
    v.b35 = 0;
    v.version = "zdk t21";
    v.spanDays = 760;
    v.systems = {
        {5, {1}, {1}, {1}, HeatRule::None},
        {5, {2}, {2}, {2}, HeatRule::None},
        {9, {}, {3}, {}, HeatRule::None},
    };
    v.nominal = {0, 40, 16, 0, 0, 0, 0, 0, 0};
    v.gmaxCode = {0, 100, 100, 0, 0, 0, 0, 0, 0};
    v.gminCode = {0, 40, 40, 0, 0, 0, 0, 0, 0};
    v.du = {0, 80, 50, 0, 0, 0, 0, 0, 0};
    v.sample = [](const Env &e, Rng &r, Sample &x) {
        // Higher flows from 07:00 up to 19:59.
        const bool shift = e.at.hour >= 7 && e.at.hour < 20;
        x.flow[1] = (shift ? 18.0 : 6.0) + noise(r, 0.6);
        x.flow[2] = (shift ? 6.0 : 2.0) + noise(r, 0.3);
        x.density = {0, 0.998, 0.992, 0, 0, 0, 0, 0, 0};
        x.temp[1] = 15 + noise(r, 1.0);
        x.temp[2] = 40 + noise(r, 0.8);
        x.temp[3] = e.outdoor;
        x.press[1] = 0.35 + noise(r, 0.02);
        x.press[2] = 0.28 + noise(r, 0.02);
    };
    return v;
}

Variant386 flk382on386()
{
    // ФЛК-382 built on the 386 layout: a heating input with supply and return flows and a
    // make-up flow meter attached as auxiliary, and a second heating circuit.
    Variant386 v;
    v.model = 4;
    v.mod = 0x29;
    v.b32 = 18;
    v.b35 = 1;
    v.version = "v2.40";
    v.spanDays = 390;
    v.systems = {
        {2, {1, 2}, {1, 2}, {1, 2}, HeatRule::Diff},
        {0, {3}, {3, 4}, {3}, HeatRule::Diff},
        {5, {4}, {}, {}, HeatRule::None},
    };
    v.aux[1] = 3;
    v.minDt = {0, 3.0f, 3.0f, 0, 0, 0, 0};
    v.nominal = {0, 40, 40, 10, 2.5f, 0, 0, 0, 0};
    v.gmaxCode = {0, 100, 100, 100, 100, 0, 0, 0, 0};
    v.gminCode = {0, 40, 40, 40, 40, 0, 0, 0, 0};
    v.du = {0, 80, 80, 40, 20, 0, 0, 0, 0};
    v.sample = [](const Env &e, Rng &r, Sample &x) {
        x.flow[1] = e.heating ? 25 + noise(r, 0.4) : 8 + noise(r, 0.3);
        x.flow[2] = 0.98 * x.flow[1] + noise(r, 0.1);
        x.flow[3] = e.heating ? 6 + noise(r, 0.15) : 1.0;
        x.flow[4] = 0.3 + noise(r, 0.08);
        x.density = {0, 0.975, 0.987, 0.975, 0.999, 0, 0, 0, 0};
        x.temp[1] = e.supply + noise(r, 0.5);
        x.temp[2] = e.ret + noise(r, 0.5);
        x.temp[3] = e.supply - 5 + noise(r, 0.5);
        x.temp[4] = e.ret - 2 + noise(r, 0.5);
        x.press[1] = 0.65 + noise(r, 0.01);
        x.press[2] = 0.42 + noise(r, 0.01);
        x.press[3] = 0.6 + noise(r, 0.01);
    };
    return v;
}

// Mass and volume counters are multiplied by this: code 4 stores 12.5 as 1250.
double massDivider(quint8 code)
{
    switch (code) {
    case 3: return 10;
    case 4: return 100;
    case 5: return 1000;
    default: return 1;
    }
}

// As read with the default settings (decimal-point codes of energy ignored from model 3 on).
double energyDivider(quint8 model, quint8 code)
{
    if (model >= 3)
        return 1;
    switch (code) {
    case 1: case 2: return 10;
    case 3: return 100;
    case 4: return 1000;
    case 5: return 10000;
    case 6: return 100000;
    default: return 1;
    }
}

// Channels are 1-based bits: {1, 2, 8} gives 0x83.
quint8 mask(const QVector<int> &channels)
{
    quint8 m = 0;
    for (int c : channels)
        m |= quint8(1u << (c - 1));
    return m;
}

void putStamp(QByteArray &b, int off, const Stamp &s)
{
    b[off] = char(bcd(s.hour));
    b[off + 1] = char(bcd(s.day));
    b[off + 2] = char(bcd(s.month));
    b[off + 3] = char(bcd(s.year));
}

// Layout: stamps at 0 and 373, volume, mass and heat counters per channel 1..6, total at 156, five
// time counters per system 160..279, decimal codes 280..285, temperatures 286..313, pressures
// 314..337, channel 7/8 volumes 338..353, fault bytes 362..367, door bytes 368..369, check byte
// 383.
QByteArray record(const Variant386 &v, Hour stamp, const Totals &t, const Interval &in)
{
    QByteArray r(kPage386, 0);
    const Stamp s = stampOf(stamp);
    putStamp(r, 0, s);
    putStamp(r, 373, s);
    for (int c = 1; c <= 6; ++c) {
        const double md = massDivider(v.dcode[c]);
        // c = 1 writes volume through offsets 28 and 4, c = 6 through 48 and 24.
        putCounter(r, 24 + 4 * c, 4 * c, t.vol[c] * md);
        putCounter(r, 72 + 4 * c, 48 + 4 * c, t.mass[c] * md);
        putCounter(r, 120 + 4 * c, 96 + 4 * c, t.heatCh[c] * energyDivider(v.model, v.dcode[c]));
        r[279 + c] = char(v.dcode[c]);
        putBEFloat(r, 310 + 4 * c, float(in.press[c]));
    }
    putBE32(r, 156, t.total);
    for (int i = 1; i <= 6; ++i) {
        putBE32(r, 156 + 4 * i, t.tnar[i]);
        putBE32(r, 180 + 4 * i, t.tmin[i]);
        putBE32(r, 204 + 4 * i, t.tmax[i]);
        putBE32(r, 228 + 4 * i, t.tdt[i]);
        putBE32(r, 252 + 4 * i, t.ttn[i]);
        r[361 + i] = char(in.faults[i]);
    }
    for (int c = 1; c <= 7; ++c)
        putBEFloat(r, 282 + 4 * c, float(in.temp[c]));
    if (v.flowMeters78) {
        putCounter(r, 346, 338, t.vol[7]);
        putCounter(r, 350, 342, t.vol[8]);
    }
    r[368] = char(in.door[0]);
    r[369] = char(in.door[1]);
    // Truncated to a byte: a byteSum of 0x1237 gives 0xC9; it must stay the last write.
    r[383] = char(quint8(0x100 - byteSum(r, 0, 383)));
    return r;
}

void writeEvents(QByteArray &tm, const QVector<Event> &all)
{
    // The whole 4096..8191 area is set to 0xFF first; 256 slots of 16 bytes exist, and only the
    // last 200 events of all are written.
    std::memset(tm.data() + 4096, 0xFF, 4096);
    const int keep = std::min<int>(all.size(), 200); // the rest of the area stays erased
    const int first = all.size() - keep;
    for (int i = 0; i < keep; ++i) {
        const Event &e = all[first + i];
        // Bytes 0..5 are replaced by the BCD time and 15 by the check, so each event's bytes must
        // hold at least 16 bytes, as 16 are copied.
        QByteArray b = e.bytes;
        b[0] = char(bcd(e.at.day));
        b[1] = char(bcd(e.at.month));
        b[2] = char(bcd(e.at.year));
        b[3] = char(bcd(e.at.hour));
        b[4] = char(bcd(e.at.minute));
        b[5] = char(bcd(e.at.second));
        b[15] = char(quint8(~byteSum(b, 0, 15)));
        std::memcpy(tm.data() + 4096 + 16 * i, b.constData(), 16);
    }
    // From three events on, the middle slot (keep / 2, or the one before if its byte 14 has bit 7
    // set) gets byte 13 changed after its check byte was written, so that slot no longer matches
    // its check; keep ≥ 3 keeps the stepped-back index at 0 or above.
    if (keep >= 3) {
        int i = keep / 2;
        if (quint8(tm[4096 + 16 * i + 14]) & 0x80) // keep the power cut readable
            --i;
        const int off = 4096 + 16 * i;
        tm[off + 13] = char(quint8(tm[off + 13]) ^ 0x5A); // unshown byte: only the check tells
    }
}

// Fills passport, configuration, live registers, clock and pointers; it draws from rng last, so
// the random block depends on all earlier draws.
void writeTimer(QByteArray &tm, const Variant386 &v, const LiveState &live, quint32 devNumber,
                const std::array<quint32, 3> &pointers, int eventCount, Rng &rng)
{
    const int n = v.systems.size();
    tm[0] = char(n);
    for (int i = 1; i <= n; ++i) {
        const SystemDef &s = v.systems[i - 1];
        tm[i] = char(s.kind);
        tm[6 + i] = char(mask(s.g));
        tm[12 + i] = char(mask(s.t));
        tm[18 + i] = char(mask(s.p));
        putBEFloat(tm, 64 + 4 * i, v.minDt[i]);
        tm[1159 + i] = char(v.aux[i]);
    }
    tm[25] = char(v.pulseA);
    tm[30] = char(v.pulseB);
    tm[32] = char(v.b32);
    tm[35] = char(v.b35);
    // Offset 64 lies before the first minDt float at 68, so the two never overlap.
    if (v.programmedT8 != 0)
        putBEFloat(tm, 32 + 4 * 8, v.programmedT8);
    for (int c = 1; c <= 6; ++c) {
        putBEFloat(tm, 304 + 4 * c, v.nominal[c]);
        tm[331 + c] = char(v.gmaxCode[c]);
        tm[1213 + c] = char(v.gminCode[c]);
        putBE16(tm, 748 + 2 * c, v.du[c]);
        tm[761 + c] = char(v.dcode[c]);
    }
    putBE32(tm, 338, devNumber);
    std::memcpy(tm.data() + 352, v.version.constData(), size_t(std::min<int>(v.version.size(), 16)));
    if (v.longArchive) {
        tm[360] = char(0x1F);
        tm[361] = char(0x25);
    }

    // Live registers.
    const Totals &t = live.totals;
    const Sample &x = live.sample;
    for (int c = 1; c <= 7; ++c)
        putBEFloat(tm, 508 + 4 * c, float(x.temp[c]));
    for (int c = 1; c <= 6; ++c) {
        putBEFloat(tm, 560 + 4 * c, float(x.press[c]));
        const double md = massDivider(v.dcode[c]);
        // Unused channels have zero density in the variants; a zero flow writes 0 instead of
        // dividing.
        putBEFloat(tm, 644 + 4 * c, float(x.flow[c] > 0 ? x.flow[c] / x.density[c] : 0));
        putBEFloat(tm, 668 + 4 * c, float(x.flow[c]));
        putCounter(tm, 788 + 4 * c, 764 + 4 * c, t.vol[c] * md);
        putCounter(tm, 836 + 4 * c, 812 + 4 * c, t.mass[c] * md);
        putCounter(tm, 884 + 4 * c, 860 + 4 * c, t.heatCh[c] * energyDivider(v.model, v.dcode[c]));
    }
    if (v.flowMeters78) {
        putBEFloat(tm, 240, v.gmax78[0]);
        putBEFloat(tm, 244, v.gmax78[1]);
        // Ду of channels 7 and 8 share bytes 762..765 with the decimal-point codes of
        // channels 1..4; values below 256 keep those codes at "no divider".
        putBE16(tm, 748 + 2 * 7, v.du[7]);
        putBE16(tm, 748 + 2 * 8, v.du[8]);
        tm[449] = char(0xC0); // both channels counting
        tm[454] = char(live.door[0]);
        tm[455] = char(live.door[1]);
        for (int f = 7; f <= 8; ++f) {
            // Channels 7 and 8 land at 640 and 644, just below the volume rates from 648.
            putBEFloat(tm, 612 + 4 * f, float(x.flow[f]));
            putCounter(tm, 1224 + 4 * f, 1216 + 4 * f, t.vol[f]);
        }
    }
    if (!v.apartments.isEmpty()) {
        tm[990] = 1;
        for (int k = 1; k <= v.apartments.size(); ++k) {
            putBE16(tm, 976 + 2 * (k - 1), v.apartments[k - 1].first);
            const QByteArray &name = v.apartments[k - 1].second;
            // Names longer than 8 bytes are cut; shorter ones stay zero-padded.
            std::memcpy(tm.data() + 928 + 8 * (k - 1), name.constData(), size_t(std::min<int>(name.size(), 8)));
        }
    }
    putBE32(tm, 992, live.powerUps);
    // Matches the number of slots writeEvents fills.
    putBE32(tm, 996, quint32(eventCount));
    for (int k = 1; k <= n; ++k) {
        // Six 4-byte slots per counter kind, one per system.
        putBE32(tm, 1028 + 4 * (k - 1), t.tnar[k]);
        putBE32(tm, 1052 + 4 * (k - 1), t.tmin[k]);
        putBE32(tm, 1076 + 4 * (k - 1), t.tmax[k]);
        putBE32(tm, 1100 + 4 * (k - 1), t.tdt[k]);
        putBE32(tm, 1124 + 4 * (k - 1), t.ttn[k]);
    }
    tm[1154] = char(bcd(live.clock.second));
    tm[1155] = char(bcd(live.clock.minute));
    tm[1156] = char(bcd(live.clock.hour));
    tm[1157] = char(bcd(live.clock.day));
    tm[1158] = char(bcd(live.clock.month));
    // Year at 1159 sits just before the aux bytes at 1160.
    tm[1159] = char(bcd(live.clock.year));
    putBE32(tm, 1268, pointers[0]);
    putBE32(tm, 1272, pointers[1]);
    putBE32(tm, 1276, pointers[2]);
    tm[1776] = char(v.model);
    tm[1777] = char(v.mod);
    for (int k = 1; k <= 6; ++k) // clock memory 32..39: live fault bytes of the systems
        tm[1823 + k] = char(live.faults[k]);
    if (v.model < 3) // timer memory 1792..2047, read only from these models
        for (int i = 2048; i < 2304; ++i)
            tm[i] = char(rng.next() & 0xFF);
    // 512 bytes from 3328 are set to 0xFF.
    std::memset(tm.data() + 3328, 0xFF, 512);
}

} // namespace

// Unknown variant names return false before out is touched.
bool synth386(const QString &variant, quint32 seed, SynthImage &out, int aheadHours)
{
    Variant386 v;
    quint64 salt = 0;
    if (variant == QLatin1String("386-short")) {
        v = short386();
        salt = 1;
    } else if (variant == QLatin1String("386-long")) {
        v = long386();
        salt = 2;
    } else if (variant == QLatin1String("386-kelvo2")) {
        v = kelvo2();
        salt = 3;
    } else if (variant == QLatin1String("386-zdk")) {
        v = zdk();
        salt = 4;
    } else if (variant == QLatin1String("386-382")) {
        v = flk382on386();
        salt = 5;
    } else {
        return false;
    }
    // Salt 1..5 keeps the variants' streams apart for one seed.
    Rng rng((quint64(seed) << 8) ^ (salt * 0x51ED2701ull));

    const kelvo::ArchiveLayout &rings = *kelvo::ArchiveLayoutOf(386, v.longArchive);
    const RingGeometry hourly = ringGeometry(rings.hour);
    const RingGeometry daily = ringGeometry(rings.day);
    const RingGeometry monthly = ringGeometry(rings.month);

    // Eight-digit device numbers, versus seven for 102 and 382.
    const quint32 devNumber = 10000000u + quint32(rng.below(89999999));
    SiteModel site;
    site.systems = v.systems;
    for (int c = 1; c <= 6; ++c) {
        site.gmin[c] = v.nominal[c] * v.gminCode[c] * 0.0005;
        site.gmax[c] = v.nominal[c] * v.gmaxCode[c] * 0.01;
    }
    site.sample = v.sample;
    const Totals start = startTotals(rng, v.systems, 8, 30000, 9000);

    // Span and record function come from the variant; the lambda holds v by reference only during
    // the call.
    const ArchiveLayout layout{hourly, daily, monthly, kPage386, 286, 0};
    const WrittenArchive w = writeArchive(out.archive, rng, layout, v.spanDays, site, start,
                                          [&v](Hour h, const Totals &t, const Interval &in) { return record(v, h, t, in); },
                                          aheadHours);
    const std::array<quint32, 3> pointers = {kFlashBase + quint32(w.nextPage[0] * kPage386),
                                             kFlashBase + quint32(w.nextPage[1] * kPage386),
                                             kFlashBase + quint32(w.nextPage[2] * kPage386)};
    out.timer = QByteArray(8192, 0);
    const QVector<Event> &events = w.events;
    const LiveState &live = w.live;
    // writeTimer and writeEvents touch separate ranges, and both cap the event count at 200.
    writeTimer(out.timer, v, live, devNumber, pointers, std::min<int>(events.size(), 200), rng);
    writeEvents(out.timer, events);

    out.devType = 386;
    // mod 0x29 (ФЛК-382 on 386) gives .3k2, 0x48 (ЖДК) gives .3m9, any other .386.
    out.extension = v.mod == 0x29 ? QStringLiteral(".3k2") : v.mod == 0x48 ? QStringLiteral(".3m9") : QStringLiteral(".386");
    return true;
}

} // namespace kelvo::sim::synth
