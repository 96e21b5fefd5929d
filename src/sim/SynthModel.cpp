/*
 * Simulates a heat meter hour by hour and feeds its intervals to the family writers. Each hour,
 * runMeter's step draws weather, asks the site model for a sample, clamps flows and starts or
 * continues faults. advance then adds mass, volume, heat and time counters to the totals. Hourly,
 * daily and monthly Acc accumulators average each sample and emit it through the Emit callbacks.
 * Every value comes from one Rng, so the same seed gives the same meter only if the order of draws
 * stays the same. Ring and the big-endian writers place the encoded records into the image.
 */
#include "sim/SynthModel.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelvo::sim::synth {

namespace {

const QDate kEpoch(2000, 1, 1);
constexpr double kPi = 3.14159265358979323846;

double enthalpy(double t) { return 4.187 * t; } // kJ/kg, good enough for water below 150 °C

// Sums temperatures and pressures and ORs fault and door flags over one interval. Index 0 of each
// array is skipped, as channels and systems count from 1.
struct Acc {
    std::array<double, kCh> temp{}, press{};
    int n = 0;
    std::array<quint8, kSys> faults{};
    std::array<quint8, 2> door{};

    void add(const Sample &s, const std::array<quint8, kSys> &f, const std::array<quint8, 2> &d)
    {
        for (int c = 1; c < kCh; ++c) {
            temp[c] += s.temp[c];
            press[c] += s.press[c];
        }
        ++n;
        for (int i = 1; i < kSys; ++i)
            faults[i] |= f[i];
        door[0] |= d[0];
        door[1] |= d[1];
    }
    // Turns the sums into means, 0 when nothing was added, and resets itself, so the next interval
    // starts empty.
    Interval take()
    {
        Interval r;
        for (int c = 1; c < kCh; ++c) {
            r.temp[c] = n ? temp[c] / n : 0;
            r.press[c] = n ? press[c] / n : 0;
        }
        r.faults = faults;
        r.door = door;
        *this = Acc();
        return r;
    }
};

struct FaultState {
    quint8 kind = 0;
    int left = 0;
};

// Picks only faults the system can show: flow faults need a flow channel, a small difference needs
// two temperatures and a heat rule. Returns 0 when none fit.
quint8 faultChoice(const SystemDef &s, Rng &rng)
{
    QVector<quint8> can;
    if (!s.g.isEmpty()) {
        can << LowFlow1 << HighFlow1;
    }
    if (s.t.size() >= 2 && s.heat != HeatRule::None)
        can << SmallDt;
    if (!s.t.isEmpty())
        can << quint8(TempSensor | HeatFault);
    if (can.isEmpty())
        return 0;
    return can[rng.below(can.size())];
}

void applyFault(const SiteModel &site, const SystemDef &s, quint8 f, Sample &x)
{
    if (!s.g.isEmpty()) {
        const int c = s.g[0];
        if (f & LowFlow1)
            x.flow[c] = site.gmin[c] > 0 ? site.gmin[c] * 0.5 : x.flow[c] * 0.05;
        if (f & HighFlow1)
            x.flow[c] = site.gmax[c] > 0 ? site.gmax[c] * 1.08 : x.flow[c] * 1.5;
    }
    if ((f & SmallDt) && s.t.size() >= 2)
        x.temp[s.t[1]] = x.temp[s.t[0]] - 0.7;
}

void advance(const SiteModel &site, const Sample &x, const std::array<quint8, kSys> &faults, int secs, Totals &t)
{
    // Fraction of an hour: flows are per hour, so 1200 s adds a third of an hour's mass.
    const double f = secs / 3600.0;
    for (int c = 1; c < kCh; ++c) {
        if (x.flow[c] <= 0)
            continue;
        t.mass[c] += x.flow[c] * f;
        // A density of 0 or less counts as 1, so no division by zero.
        t.vol[c] += x.flow[c] * f / (x.density[c] > 0 ? x.density[c] : 1.0);
    }
    t.total += quint32(secs);
    for (int i = 1; i <= site.systems.size() && i < kSys; ++i) {
        const SystemDef &s = site.systems[i - 1];
        const quint8 fl = faults[i];
        // Each second goes to one time counter only, in this order of priority; tnar takes the
        // seconds with no fault.
        if (fl & TempSensor)
            t.ttn[i] += quint32(secs);
        else if (fl & LowFlow1)
            t.tmin[i] += quint32(secs);
        else if (fl & HighFlow1)
            t.tmax[i] += quint32(secs);
        else if (fl & SmallDt)
            t.tdt[i] += quint32(secs);
        else
            t.tnar[i] += quint32(secs);
        if (fl & TempSensor)
            continue; // no heat is counted without valid temperatures
        double q = 0;
        auto M = [&](int k) { return k < s.g.size() ? x.flow[s.g[k]] * f : 0.0; };
        auto H = [&](int k) { return k < s.t.size() ? enthalpy(x.temp[s.t[k]]) : 0.0; };
        switch (s.heat) {
        case HeatRule::None: break;
        case HeatRule::Diff: q = M(0) * (H(0) - H(1)); break;
        case HeatRule::Mh: q = M(0) * H(0); break;
        case HeatRule::Open: q = M(0) * (H(0) - H(2)) - M(1) * (H(1) - H(2)); break;
        }
        // Example: 10 t/h for 3600 s at 70 and 40 °C gives 10 · 4.187 · 30 = 1256.1, which is
        // 0.349 MWh. A negative result is counted as 0.
        q = std::max(0.0, q / 3600.0); // t·kJ/kg → MWh
        t.heatSys[i] += q;
        if (!s.g.isEmpty())
            t.heatCh[s.g[0]] += q;
    }
}

Event makeEvent(Hour h, Rng &rng, int byteNo, quint8 bits)
{
    Event e;
    e.at = stampOf(h);
    e.at.minute = rng.below(60);
    e.at.second = rng.below(60);
    // A 16-byte record with one flag byte set; the writer fills in the date and check byte.
    e.bytes = QByteArray(16, 0);
    e.bytes[byteNo] = char(bits);
    return e;
}

void monthOf(Hour h, int &y, int &m)
{
    const Stamp s = stampOf(h);
    y = s.year;
    m = s.month;
}

} // namespace

quint64 Rng::next()
{
    // The state advances on every call, so the sequence depends only on the seed and the number of
    // draws.
    quint64 z = (m_s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

namespace {

// Calendar conversion is the costly part of stepping hour by hour: keep the last day.
struct DayCache {
    qint64 day = -1;
    int year = 2000, month = 1, dom = 1, doy = 1;
};
thread_local DayCache t_day;

const DayCache &dayOf(qint64 day)
{
    // Only a change of day goes through QDate; the 24 hours of one day reuse the cache, which is
    // kept per thread.
    if (t_day.day != day) {
        const QDate d = kEpoch.addDays(day);
        t_day = {day, d.year(), d.month(), d.day(), d.dayOfYear()};
    }
    return t_day;
}

} // namespace

Stamp stampOf(Hour h)
{
    const DayCache &d = dayOf(h / 24);
    Stamp s;
    s.year = d.year;
    s.month = d.month;
    s.day = d.dom;
    // Minute and second stay 0; callers set them where needed.
    s.hour = int(h % 24);
    return s;
}

Hour hourOf(int year, int month, int day, int hour)
{
    return kEpoch.daysTo(QDate(year, month, day)) * 24 + hour;
}

quint8 bcd(int v)
{
    // Wraps any value into 0..99 first: -1 becomes 99 and is stored as 0x99; 42 becomes 0x42.
    v = ((v % 100) + 100) % 100;
    return quint8(((v / 10) << 4) | (v % 10));
}

Env makeEnv(Hour h, double weather)
{
    Env e;
    e.at = stampOf(h);
    e.dayOfYear = dayOf(h / 24).doy;
    // Day 20 gives 1. Outdoor temperature is then about 5 - 14 = -9 °C, plus a daily swing that
    // peaks at hour 15.
    const double season = std::cos(2 * kPi * (e.dayOfYear - 20) / 365.25); // 1 in January
    e.outdoor = 5.0 - 14.0 * season + 3.0 * std::cos(2 * kPi * (e.at.hour - 15) / 24.0) + weather;
    e.heating = e.outdoor < 10.0;
    if (e.heating) {
        // At -9 °C: supply is 66 + 19 · 1.35 = 91.65, and the return is 91.65 - 12 - 8.55 = 71.1.
        e.supply = std::clamp(66.0 + (10.0 - e.outdoor) * 1.35, 66.0, 115.0);
        e.ret = std::max(38.0, e.supply - 12.0 - (10.0 - e.outdoor) * 0.45);
    } else {
        e.supply = 68.0;
        e.ret = 46.0;
    }
    e.cold = 8.0 - 4.0 * std::cos(2 * kPi * (e.dayOfYear - 50) / 365.25);
    e.hotWater = 60.0;
    e.circulation = 51.0;
    static const double load[24] = {0.3, 0.25, 0.2, 0.2, 0.3, 0.6, 1.5, 2.0, 1.8, 1.1, 0.9, 0.9,
                                    1.0, 0.9, 0.8, 0.8, 0.9, 1.2, 1.6, 1.9, 1.8, 1.4, 0.9, 0.5};
    e.hotWaterLoad = load[e.at.hour];
    return e;
}

// One record per hour from start to last, plus the second record written in the outage hour.
int hourlyCount(const Schedule &sch) { return int(sch.last() - sch.start + 1) + 1; }
// Whole days only; the daily record is emitted after the last hour of a day.
int dailyCount(const Schedule &sch) { return int((sch.last() + 1 - sch.start) / 24); }
int monthlyCount(const Schedule &sch)
{
    int y1, m1, y2, m2;
    monthOf(sch.start, y1, m1);
    monthOf(sch.last() + 1, y2, m2);
    // Months from the start month up to the month of the hour after last. A month whose last hour
    // is last counts.
    return (y2 * 12 + m2) - (y1 * 12 + m1);
}

LiveState runMeter(const SiteModel &site, const Schedule &sch, const Totals &initial, Rng &rng,
                   const Emit &sink, QVector<Event> *events)
{
    Totals tot = initial;
    Acc hourAcc, dayAcc, monAcc;
    std::array<FaultState, kSys> fs{};
    int doorLeft = 0;
    double weather = 0;
    quint32 powerUps = 1;
    // Systems beyond the fixed arrays are ignored.
    const int nsys = std::min<int>(site.systems.size(), kSys - 1);
    int lastWithTemps = 0;
    for (int i = 1; i <= nsys; ++i)
        if (!site.systems[i - 1].t.isEmpty())
            lastWithTemps = i;

    if (events)
        events->append(makeEvent(sch.start, rng, 14, 0x60)); // archive cleared, configuration set

    std::array<quint8, kSys> faults{};
    std::array<quint8, 2> door{};
    auto step = [&](Hour h, Sample &x) {
        // The weather drifts, decaying by 3 % an hour, so it stays bounded but keeps a few days of
        // memory.
        weather = 0.97 * weather + rng.range(-0.7, 0.7);
        const Env env = makeEnv(h, weather);
        site.sample(env, rng, x);
        for (int c = 1; c < kCh; ++c)
            if (site.gmax[c] > 0 && x.flow[c] > 0)
                x.flow[c] = std::clamp(x.flow[c], site.gmin[c] * 1.2, site.gmax[c] * 0.9);
        for (int i = 1; i <= nsys; ++i) {
            const SystemDef &s = site.systems[i - 1];
            FaultState &f = fs[i];
            quint8 forced = 0;
            int forcedLen = 0;
            // Forced faults are placed relative to newest, not last, so running on after the image
            // time keeps them where they were.
            if (i == 1 && h == sch.newest - 30 && !s.g.isEmpty()) {
                forced = LowFlow1;
                forcedLen = 2;
            } else if (i == lastWithTemps && h == sch.newest - 75) {
                forced = TempSensor | HeatFault;
                forcedLen = 3;
            }
            bool starts = false;
            if (forced) {
                f.kind = forced;
                f.left = forcedLen;
                starts = true;
            } else if (f.left == 0 && rng.below(700) == 0) {
                f.kind = faultChoice(s, rng);
                f.left = f.kind ? 1 + rng.below(4) : 0;
                starts = f.left > 0;
            }
            // Flags are read before the countdown, so a fault with left = 2 covers exactly two
            // hours.
            faults[i] = f.left > 0 ? f.kind : 0;
            if (f.left > 0) {
                --f.left;
                applyFault(site, s, f.kind, x);
                if (starts && events) {
                    if ((f.kind & TempSensor) && !s.t.isEmpty())
                        events->append(makeEvent(h, rng, 7, quint8(1u << (s.t[0] - 1))));
                    else if ((f.kind & (LowFlow1 | HighFlow1)) && !s.g.isEmpty())
                        events->append(makeEvent(h, rng, 10, quint8(1u << (s.g[0] - 1))));
                }
            }
        }
        // Door open with chance 1/300 an hour, for one or two hours including this one.
        if (doorLeft > 0) {
            --doorLeft;
        } else if (rng.below(300) == 0) {
            doorLeft = 1 + rng.below(2);
            if (events)
                events->append(makeEvent(h, rng, 11, 0x10));
        }
        door[0] = doorLeft > 0 ? 16 : 0;
        door[1] = 0;
    };

    for (Hour h = sch.start; h <= sch.last(); ++h) {
        Sample x;
        step(h, x);
        // advance runs twice, 1200 s then 1500 s, so the outage hour counts 2700 s, not 3600. The
        // partial record is taken from a copy, so hourAcc still gets the full hour below. That
        // writes a second record with the same stamp.
        if (h == sch.outage) {
            // Power cut from :20 to :35; on power-up the meter writes the hour it is in.
            advance(site, x, faults, 1200, tot);
            Acc part = hourAcc;
            part.add(x, faults, door);
            if (sink.hourly)
                sink.hourly(h, tot, part.take());
            advance(site, x, faults, 1500, tot);
            ++powerUps;
            if (events) {
                Event e = makeEvent(h, rng, 14, 0x80);
                e.at.minute = 20;
                events->append(e);
            }
        } else {
            advance(site, x, faults, 3600, tot);
        }
        hourAcc.add(x, faults, door);
        dayAcc.add(x, faults, door);
        monAcc.add(x, faults, door);
        if (sink.hourly)
            sink.hourly(h, tot, hourAcc.take());
        else
            hourAcc.take();
        // The last hour of a day: the daily record is stamped with that day's midnight. When the
        // next hour is the 1st, the month closes and is stamped with the first of the month.
        if ((h + 1) % 24 == 0) {
            const Interval d = dayAcc.take();
            if (sink.daily)
                sink.daily(h + 1 - 24, tot, d);
            const Stamp next = stampOf(h + 1);
            if (next.day == 1) {
                const Interval m = monAcc.take();
                const Stamp cur = stampOf(h);
                if (sink.monthly)
                    sink.monthly(hourOf(cur.year, cur.month, 1), tot, m);
            }
        }
    }

    LiveState live;
    Sample x;
    // The hour after last is sampled and advanced only up to the clock. For example, 12 min 5 s is
    // 725 s.
    step(sch.last() + 1, x);
    advance(site, x, faults, sch.clockMinute * 60 + sch.clockSecond, tot);
    live.clock = stampOf(sch.last() + 1);
    live.clock.minute = sch.clockMinute;
    live.clock.second = sch.clockSecond;
    live.totals = tot;
    live.sample = x;
    live.faults = faults;
    live.door = door;
    live.powerUps = powerUps;
    return live;
}

void Ring::put(const QByteArray &rec)
{
    // Only the last capacity writes are encoded. With 1000 writes and a capacity of 700, writes
    // 0..299 are only counted.
    if (survives()) {
        const int pos = (m_start + m_written) % m_cap;
        std::memcpy(m_img.data() + qsizetype(m_first + pos) * m_size, rec.constData(), size_t(m_size));
    }
    ++m_written;
}

int Ring::offsetOfBack(int back) const
{
    // Double modulo keeps a negative position in range: with capacity 10, newest 2 and back 5, it
    // gives 7.
    const int pos = ((newestPos() - back) % m_cap + m_cap) % m_cap;
    return (m_first + pos) * m_size;
}

int ringStart(Rng &rng, int capacity, int total)
{
    if (total >= capacity)
        return 1 + rng.below(capacity - 1);
    // Fewer records than capacity: a start of 71..99 in a ring of 100 with 30 records puts the
    // last record past the end, so it wraps.
    return capacity - 1 - rng.below(std::max(1, total - 1));
}

void putBE32(QByteArray &b, int off, quint32 v)
{
    b[off] = char(v >> 24);
    b[off + 1] = char(v >> 16);
    b[off + 2] = char(v >> 8);
    b[off + 3] = char(v);
}

void putBE16(QByteArray &b, int off, quint16 v)
{
    b[off] = char(v >> 8);
    b[off + 1] = char(v);
}

void putBEFloat(QByteArray &b, int off, float v)
{
    quint32 u;
    // Copies the float's bit pattern and stores it as a big-endian 32-bit word.
    std::memcpy(&u, &v, 4);
    putBE32(b, off, u);
}

void putCounter(QByteArray &b, int wholeOff, int fracOff, double v)
{
    // Negative counters are stored as 0. 1234.75 becomes 1234 and 0.75.
    if (v < 0)
        v = 0;
    const double whole = std::floor(v);
    putBE32(b, wholeOff, quint32(whole));
    putBEFloat(b, fracOff, float(v - whole));
}

quint8 byteSum(const QByteArray &b, int from, int count)
{
    quint8 s = 0;
    // Sum modulo 256.
    for (int i = 0; i < count; ++i)
        s = quint8(s + quint8(b[from + i]));
    return s;
}

} // namespace kelvo::sim::synth
