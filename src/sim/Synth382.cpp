// ФЛК-382 images: 256-byte records with heat per system and temperatures per system slot;
// live values partly in timer memory, partly in four RAM blocks copied into the image.

#include "sim/SynthVariant.h"

#include <cmath>
#include <cstring>

namespace kelvo::sim::synth {

namespace {

// Records are 256 bytes; the same size converts next-page indices into the flash addresses at
// timer bytes 244..255.
constexpr int kPage382 = 256;

// Only the flow limit faults of channels 1 and 2 and the temperature sensor fault get bits; bits
// 0x04, 0x20 and 0x80 stay clear, and the heat fault goes into the separate word from heatWord382.
quint8 faultFlags382(quint8 f)
{
    quint8 b = 0;
    if (f & LowFlow1) b |= 0x01;
    if (f & LowFlow2) b |= 0x02;
    if (f & HighFlow1) b |= 0x08;
    if (f & HighFlow2) b |= 0x10;
    if (f & TempSensor) b |= 0x40;
    return b;
}

quint16 heatWord382(quint8 f) { return (f & HeatFault) ? 0x0001 : 0; }

// Rounds to the nearest hundredth as a signed 16-bit value, e.g. 45.67 becomes 4567, so the range
// is about ±327.67.
qint16 hundredths(double v) { return qint16(std::lround(v * 100)); }

// Layout: stamp at 0..7, volume and mass counters per channel, total at 104, per-system heat and
// time counters, fault bytes 188..191, heat words 192..199, temperature slots 200..223, pressure
// bytes 224..235 and the check byte at 255.
QByteArray record(const QVector<SystemDef> &sys, Hour stamp, const Totals &t, const Interval &in)
{
    QByteArray r(kPage382, 0);
    const Stamp s = stampOf(stamp);
    // The same stamp is written twice, at 0..3 and 4..7.
    for (int off : {0, 4}) {
        r[off] = char(bcd(s.hour));
        r[off + 1] = char(bcd(s.day));
        r[off + 2] = char(bcd(s.month));
        r[off + 3] = char(bcd(s.year));
    }
    // Channel c = 1 puts volume through offsets 56 and 8 and mass through 72 and 24; c = 4 ends at
    // 68/20 and 84/36.
    for (int c = 1; c <= 4; ++c) {
        putCounter(r, 52 + 4 * c, 4 + 4 * c, t.vol[c]);
        putCounter(r, 68 + 4 * c, 20 + 4 * c, t.mass[c]);
    }
    putBE32(r, 104, t.total);
    // Counters, fault bytes and heat words are written for all four system slots even when fewer
    // systems are defined.
    for (int i = 1; i <= 4; ++i) {
        putCounter(r, 84 + 4 * i, 36 + 4 * i, t.heatSys[i] * kGcalPerMWh);
        putBE32(r, 104 + 4 * i, t.tnar[i]);
        putBE32(r, 120 + 4 * i, t.tmin[i]);
        putBE32(r, 136 + 4 * i, t.tmax[i]);
        putBE32(r, 152 + 4 * i, t.tdt[i]);
        putBE32(r, 168 + 4 * i, t.ttn[i]);
        r[187 + i] = char(faultFlags382(in.faults[i]));
        putBE16(r, 190 + 2 * i, heatWord382(in.faults[i]));
        // Slots past sys.size() keep zero temperatures and pressures.
        if (i > sys.size())
            continue;
        const SystemDef &d = sys[i - 1];
        // Three 16-bit slots per system start at 200 + 6·(i − 1) and take values from the channels
        // the system lists, so system 2 listing channels {3, 5} writes channel 3 at 206 and
        // channel 5 at 208; a fourth listed channel is ignored.
        for (int j = 1; j <= 3 && j <= d.t.size(); ++j)
            putBE16(r, 200 + 6 * (i - 1) + 2 * (j - 1), quint16(hundredths(in.temp[d.t[j - 1]])));
        // Pressures take three bytes per system from 221 + 3·i: system 1 at 224..226, system 4 up
        // to 235.
        for (int j = 1; j <= 3 && j <= d.p.size(); ++j)
            r[220 + 3 * i + j] = char(quint8(std::lround(in.press[d.p[j - 1]] * 100)));
    }
    // Computed last, after all fields, so no later write may touch the record.
    r[255] = char(quint8(0xFF - byteSum(r, 0, 255)));
    return r;
}

} // namespace

bool synth382(quint32 seed, SynthImage &out, int aheadHours)
{
    // Substation: heating input with supply and return flows, network make-up, and a mass
    // flow meter whose temperature channel 6 measures the outdoor air.
    const QVector<SystemDef> systems = {
        {8, {1, 2}, {1, 2}, {1, 2}, HeatRule::Diff},
        {6, {3}, {3, 5}, {3, 4}, HeatRule::Diff},
        {1, {4}, {6}, {5}, HeatRule::None},
    };
    // Index 0 is unused; channels count from 1, and the same indexing holds for the code arrays.
    const std::array<float, 5> nominal = {0, 40, 40, 2.5f, 6};
    const std::array<quint8, 5> gmaxCode = {0, 100, 100, 100, 100}, gminCode = {0, 40, 40, 40, 40};
    // Minimum Δt per system 1..3, written at offset 40 of each system block.
    const quint8 minDt[4] = {0, 3, 2, 0};

    Rng rng((quint64(seed) << 8) ^ (6 * 0x51ED2701ull));
    const quint32 devNumber = 1000000u + quint32(rng.below(8999999));
    SiteModel site;
    site.systems = systems;
    // Channel 4: 6 × 40 × 0.0005 = 0.12 and 6 × 100 × 0.01 = 6.
    for (int c = 1; c <= 4; ++c) {
        site.gmin[c] = nominal[c] * gminCode[c] * 0.0005;
        site.gmax[c] = nominal[c] * gmaxCode[c] * 0.01;
    }
    site.sample = [](const Env &e, Rng &r, Sample &x) {
        x.flow[1] = e.heating ? 30 + noise(r, 0.5) : 10 + noise(r, 0.3);
        x.flow[2] = 0.985 * x.flow[1] + noise(r, 0.1);
        x.flow[3] = 0.8 + noise(r, 0.1);
        x.flow[4] = 2.0 + 0.8 * e.hotWaterLoad + noise(r, 0.1);
        // Per-channel density; index 0 and channels 5..8 stay zero.
        x.density = {0, 0.975, 0.988, 0.99, 0.995, 0, 0, 0, 0};
        x.temp[1] = e.supply + noise(r, 0.5);
        x.temp[2] = e.ret + noise(r, 0.5);
        x.temp[3] = e.ret - 1 + noise(r, 0.5);
        x.temp[5] = e.cold + noise(r, 0.3);
        x.temp[6] = e.outdoor;
        x.press[1] = 0.68 + noise(r, 0.01);
        x.press[2] = 0.45 + noise(r, 0.01);
        x.press[3] = 0.47 + noise(r, 0.01);
        x.press[4] = 0.30 + noise(r, 0.01);
        x.press[5] = 0.33 + noise(r, 0.01);
    };
    const Totals start = startTotals(rng, systems, 4, 30000, 9000);

    const kelvo::ArchiveLayout &rings = *kelvo::ArchiveLayoutOf(382, false);
    const ArchiveLayout layout{ringGeometry(rings.hour), ringGeometry(rings.day), ringGeometry(rings.month), kPage382, 200, 0};
    // The lambda holds systems by reference, which is valid because writeArchive runs entirely
    // inside this call.
    const WrittenArchive w = writeArchive(out.archive, rng, layout, 450, site, start,
                                          [&systems](Hour h, const Totals &t, const Interval &in) { return record(systems, h, t, in); },
                                          aheadHours);
    const LiveState &live = w.live;
    out.timer = QByteArray(8192, 0);

    QByteArray &tm = out.timer;
    // System count, 3 here.
    tm[0] = char(systems.size());
    putBE32(tm, 124, devNumber);
    tm[196] = 5; // Ду 80
    tm[197] = 5;
    // At 194 + 2·channel: channel 3 gets 20 at 200..201 and channel 4 gets 32 at 202..203; the
    // nominal floats below start at 204, so they do not overlap.
    putBE16(tm, 194 + 2 * 3, 20);
    putBE16(tm, 194 + 2 * 4, 32);
    for (int c = 1; c <= 4; ++c) {
        putBEFloat(tm, 200 + 4 * c, nominal[c]);
        tm[219 + c] = char(gmaxCode[c]);
        tm[223 + c] = char(gminCode[c]);
    }
    // Flash addresses: kFlashBase plus next page index times 256.
    putBE32(tm, 244, kFlashBase + quint32(w.nextPage[0] * kPage382));
    putBE32(tm, 248, kFlashBase + quint32(w.nextPage[1] * kPage382));
    putBE32(tm, 252, kFlashBase + quint32(w.nextPage[2] * kPage382));

    const Totals &t = live.totals;
    const Sample &x = live.sample;
    // Live volume counters go through 568..580 and 520..532, mass through 584..596 and 536..548.
    for (int c = 1; c <= 4; ++c) {
        putCounter(tm, 564 + 4 * c, 516 + 4 * c, t.vol[c]);
        putCounter(tm, 580 + 4 * c, 532 + 4 * c, t.mass[c]);
    }
    for (int k = 1; k <= 4; ++k) {
        const int q = 4 * (k - 1);
        putCounter(tm, 600 + q, 552 + q, t.heatSys[k] * kGcalPerMWh);
        putBE32(tm, 620 + q, t.tnar[k]);
        putBE32(tm, 636 + q, t.tmin[k]);
        putBE32(tm, 652 + q, t.tmax[k]);
        putBE32(tm, 668 + q, t.tdt[k]);
        putBE32(tm, 684 + q, t.ttn[k]);
    }
    // Clock memory 16..31.
    tm[1520] = char(bcd(live.clock.second));
    tm[1522] = char(bcd(live.clock.minute));
    tm[1524] = char(bcd(live.clock.hour));
    tm[1527] = char(bcd(live.clock.day));
    tm[1528] = char(bcd(live.clock.month));
    tm[1529] = char(bcd(live.clock.year));
    // One 64-byte block per defined system from 1536, with channel numbers stored zero-based:
    // system 2 (block 1600) listing flow channel 3 writes 2 at 1605.
    for (int i = 1; i <= systems.size(); ++i) {
        const SystemDef &d = systems[i - 1];
        const int b = 1536 + 64 * (i - 1);
        tm[b] = char(d.kind);
        for (int k = 0; k < d.g.size(); ++k)
            tm[b + 5 + k] = char(d.g[k] - 1);
        for (int k = 0; k < d.t.size(); ++k)
            tm[b + 13 + k] = char(d.t[k] - 1);
        for (int k = 0; k < d.p.size(); ++k)
            tm[b + 21 + k] = char(d.p[k] - 1);
        tm[b + 40] = char(minDt[i]);
    }
    tm[1536 + 64 + 17] = 1; // system 2: first pressure kept in steps of 0.1 MPa

    // RAM blocks of the systems, then the copies the reading session makes of them.
    for (int j = 0; j < 4; ++j) {
        QByteArray blk(128, 0);
        if (j < systems.size()) {
            const SystemDef &d = systems[j];
            for (int k = 0; k < 3; ++k) {
                if (k < d.t.size())
                    putBEFloat(blk, 4 * k, float(x.temp[d.t[k]]));
                if (k < d.p.size())
                    putBEFloat(blk, 16 + 4 * k, float(x.press[d.p[k]]));
                if (k < d.g.size()) {
                    const int c = d.g[k];
                    putBEFloat(blk, 64 + 4 * k, float(x.flow[c] / x.density[c]));
                    putBEFloat(blk, 80 + 4 * k, float(x.flow[c]));
                }
            }
            blk[112] = char(faultFlags382(live.faults[j + 1]));
            putBE16(blk, 114, heatWord382(live.faults[j + 1]));
        }
        std::memcpy(tm.data() + 2048 + 128 * j, blk.constData(), 128);
    }
    // Must follow the block loop because it copies out of the blocks already in tm: temperatures
    // to 1792 + 16·j, pressures to 1856, flows to 1920, volume rates to 1984, fault bytes to 700 +
    // j and heat words to 704 + 2·j; source and target ranges do not overlap.
    for (int j = 0; j < 4; ++j) {
        const char *blk = tm.constData() + 2048 + 128 * j;
        std::memmove(tm.data() + 1792 + 16 * j, blk, 16);
        std::memmove(tm.data() + 1856 + 16 * j, blk + 16, 16);
        std::memmove(tm.data() + 1920 + 16 * j, blk + 80, 16);
        std::memmove(tm.data() + 1984 + 16 * j, blk + 64, 16);
        tm[704 + 2 * j] = blk[114];
        tm[705 + 2 * j] = blk[115];
        tm[700 + j] = blk[112];
    }

    out.devType = 382;
    out.extension = QStringLiteral(".382");
    return true;
}

} // namespace kelvo::sim::synth
