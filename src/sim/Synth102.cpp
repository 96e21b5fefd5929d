// ФЛК-382-1 images: one system, 64-byte records, 512 bytes of timer memory followed by
// clock memory 0..7 and RAM 184..207 in the image.

#include "sim/SynthVariant.h"

#include <QDate>

#include <cmath>
#include <cstring>

namespace kelvo::sim::synth {

namespace {

// Each archive record is 64 bytes; the same size turns ring page indices into the byte offsets
// stored at timer bytes 440..451.
constexpr int kPage102 = 64;

// Only the flow limit faults of channel 1 get bits here; other fault bits are dropped, and the
// heat fault goes to its own byte at 53 (record) or 373 (timer).
quint8 faultFlags102(quint8 f)
{
    quint8 b = 0;
    if (f & HighFlow1) b |= 0x01;
    if (f & LowFlow1) b |= 0x02;
    return b;
}

// Layout: BCD stamp at 0..3, volume, mass and heat counters through the offset pairs (4, 8), (12,
// 16) and (20, 24), five 32-bit time counters at 32..51, fault bytes at 52..53, two temperatures
// at 54..57, two pressures at 58..59 and the check byte at 63.
QByteArray record(Hour stamp, const Totals &t, const Interval &in)
{
    QByteArray r(kPage102, 0);
    const Stamp s = stampOf(stamp);
    r[0] = char(bcd(s.hour));
    r[1] = char(bcd(s.day));
    r[2] = char(bcd(s.month));
    r[3] = char(bcd(s.year));
    putCounter(r, 4, 8, t.vol[1]);
    putCounter(r, 12, 16, t.mass[1]);
    putCounter(r, 20, 24, t.heatSys[1] * kGcalPerMWh);
    putBE32(r, 32, t.tnar[1]);
    putBE32(r, 36, t.ttn[1]);
    putBE32(r, 40, t.tdt[1]);
    putBE32(r, 44, t.tmax[1]);
    putBE32(r, 48, t.tmin[1]);
    r[52] = char(faultFlags102(in.faults[1]));
    r[53] = char((in.faults[1] & HeatFault) ? 1 : 0);
    for (int j = 1; j <= 2; ++j) {
        // j = 1 writes at 54 and j = 2 at 56, as signed hundredths: 65.43 °C becomes 6543; a
        // negative temperature keeps its two's-complement bits through the qint16 cast.
        putBE16(r, 52 + 2 * j, quint16(qint16(std::lround(in.temp[j] * 100))));
        // One byte per pressure in hundredths, so 0.6 becomes 60 and only values up to 2.55 fit.
        r[57 + j] = char(quint8(std::lround(in.press[j] * 100)));
    }
    // The check byte is computed after every other field, so it must stay the last write to the
    // record.
    r[63] = char(quint8(~byteSum(r, 0, 63)));
    return r;
}

} // namespace

bool synth102(quint32 seed, SynthImage &out, int aheadHours)
{
    // A single heating input: supply flow, supply and return temperatures and pressures.
    const QVector<SystemDef> systems = {{3, {1}, {1, 2}, {1, 2}, HeatRule::Diff}};
    const quint8 duCode = 1; // Ду 25, nominal flow 16 m³/h
    const quint8 gminCode = 40, gmaxCode = 100;

    // The seed is shifted left 8 bits and mixed with a per-device salt (7 here, 6 in synth382,
    // 1..5 in synth386), so one seed gives different streams per device; the device number, start
    // totals and archive then draw from this Rng in that order, and reordering them changes every
    // value.
    Rng rng((quint64(seed) << 8) ^ (7 * 0x51ED2701ull));
    const quint32 devNumber = 1000000u + quint32(rng.below(8999999));
    SiteModel site;
    site.systems = systems;
    // Flow limits from the code bytes and the 16 m³/h nominal: 16 × 40 × 0.0005 = 0.32 and 16 ×
    // 100 × 0.01 = 16.
    site.gmin[1] = 16.0 * gminCode * 0.0005;
    site.gmax[1] = 16.0 * gmaxCode * 0.01;
    site.sample = [](const Env &e, Rng &r, Sample &x) {
        x.flow[1] = e.heating ? 1.8 + noise(r, 0.05) : 0.4 + noise(r, 0.03);
        x.density[1] = 0.975;
        x.temp[1] = e.supply + noise(r, 0.5);
        x.temp[2] = e.ret + noise(r, 0.5);
        x.press[1] = 0.6 + noise(r, 0.01);
        x.press[2] = 0.4 + noise(r, 0.01);
    };
    const Totals start = startTotals(rng, systems, 1, 8000, 900);

    // The daily record is written at midnight and stamped with that moment: the next day.
    const kelvo::ArchiveLayout &rings = *kelvo::ArchiveLayoutOf(102, false);
    const ArchiveLayout layout{ringGeometry(rings.hour), ringGeometry(rings.day), ringGeometry(rings.month), kPage102, 54, 24};
    // 450 sits where synth386 passes a variant's span in days; record is called with each stamp,
    // the running totals and that interval.
    const WrittenArchive w = writeArchive(out.archive, rng, layout, 450, site, start, record, aheadHours);
    const LiveState &live = w.live;
    // Fields not written below stay zero.
    out.timer = QByteArray(8192, 0);

    QByteArray &tm = out.timer;
    // rightJustified pads with leading zeros to seven characters; only the first seven are copied
    // to bytes 0..6.
    const QByteArray number = QByteArray::number(devNumber).rightJustified(7, '0');
    std::memcpy(tm.data(), number.constData(), 7);
    tm[10] = char(duCode);
    tm[36] = char(gminCode);
    tm[37] = char(gmaxCode);
    tm[51] = 1;
    tm[52] = 2;
    tm[61] = 3;
    tm[65] = char(systems[0].kind + 1);

    const Totals &t = live.totals;
    const Sample &x = live.sample;
    putCounter(tm, 324, 328, t.vol[1]);
    putCounter(tm, 332, 336, t.mass[1]);
    putCounter(tm, 340, 344, t.heatSys[1] * kGcalPerMWh);
    putBE32(tm, 352, t.tnar[1]);
    putBE32(tm, 356, t.ttn[1]);
    putBE32(tm, 360, t.tdt[1]);
    putBE32(tm, 364, t.tmax[1]);
    putBE32(tm, 368, t.tmin[1]);
    tm[372] = char(faultFlags102(live.faults[1]));
    tm[373] = char((live.faults[1] & HeatFault) ? 1 : 0);
    // Next-page indices times 64, with no flash base added, unlike synth382 and synth386.
    putBE32(tm, 440, quint32(w.nextPage[0] * kPage102));
    putBE32(tm, 444, quint32(w.nextPage[1] * kPage102));
    putBE32(tm, 448, quint32(w.nextPage[2] * kPage102));

    // Clock memory 0..7: second, minute, hour, day of week, day, month, year.
    const Stamp &c = live.clock;
    tm[512] = char(bcd(c.second));
    tm[513] = char(bcd(c.minute));
    tm[514] = char(bcd(c.hour));
    // QDate::dayOfWeek gives 1 for Monday through 7 for Sunday, stored as a plain byte rather than
    // BCD.
    tm[515] = char(QDate(c.year, c.month, c.day).dayOfWeek());
    tm[516] = char(bcd(c.day));
    tm[517] = char(bcd(c.month));
    tm[518] = char(bcd(c.year));
    // RAM 184..207.
    putBEFloat(tm, 520, float(x.flow[1] / x.density[1]));
    putBEFloat(tm, 524, float(x.flow[1]));
    putBEFloat(tm, 528, float(x.temp[1]));
    putBEFloat(tm, 532, float(x.temp[2]));
    putBEFloat(tm, 536, float(x.press[1]));
    putBEFloat(tm, 540, float(x.press[2]));

    out.devType = 102;
    out.extension = QStringLiteral(".391");
    return true;
}

} // namespace kelvo::sim::synth
