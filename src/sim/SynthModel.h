#pragma once
// The physical side of a synthesized meter: weather, flows, temperatures, faults and the
// counters they drive, stepped hour by hour as a meter lives. Family writers turn the
// emitted intervals into their own record and timer layouts.

#include <QByteArray>
#include <QVector>

#include <array>
#include <functional>

namespace kelvo::sim::synth {

constexpr int kCh = 9;  // channels 1..8 (index 0 unused)
constexpr int kSys = 7; // systems 1..6 (index 0 unused)

// splitmix64: the same sequence on every platform, unlike the standard distributions.
class Rng {
public:
    explicit Rng(quint64 seed) : m_s(seed) { next(); }
    quint64 next();
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double a, double b) { return a + (b - a) * uniform(); }
    int below(int n) { return int(next() % quint64(n)); }

private:
    quint64 m_s;
};

// A value in -a..a.
inline double noise(Rng &r, double a) { return r.range(-a, a); }

constexpr double kGcalPerMWh = 1.0 / 1.163;

// The address the meters' ring pointers count from (386 and 382 alike).
constexpr quint32 kFlashBase = 0x200000;

// Hours since 2000-01-01 00:00 (meter time, no daylight saving).
using Hour = qint64;

struct Stamp {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
Stamp stampOf(Hour h);
Hour hourOf(int year, int month, int day, int hour = 0);
quint8 bcd(int v); // 0..99

struct Env {
    Stamp at;
    int dayOfYear = 1;
    double outdoor = 0;  // °C
    bool heating = true; // heating season
    double supply = 0, ret = 0, hotWater = 0, circulation = 0, cold = 0; // °C
    double hotWaterLoad = 1; // hot-water draw relative to the day mean
};

struct Sample {
    std::array<double, kCh> flow{};    // mass flow, t/h (volume flow m³/h for volume-only channels)
    std::array<double, kCh> density{}; // t/m³
    std::array<double, kCh> temp{};    // °C
    std::array<double, kCh> press{};   // MPa
};

// Fault bits as a 386 record stores them; the other families map them onto their own.
enum Fault : quint8 {
    LowFlow1 = 1, LowFlow2 = 2, HighFlow1 = 4, HighFlow2 = 8,
    SmallDt = 16, TempSensor = 32, PressSensor = 64, HeatFault = 128
};

enum class HeatRule { None, Diff, Mh, Open };

struct SystemDef {
    int kind = 0;
    QVector<int> g, t, p; // channel numbers from 1; g holds the system's own flow channels
    HeatRule heat = HeatRule::None;
};

struct Totals {
    std::array<double, kCh> vol{}, mass{}, heatCh{}; // heat in MWh, kept on the system's first flow channel
    std::array<double, kSys> heatSys{};                // heat in MWh per system
    quint32 total = 0;
    std::array<quint32, kSys> tnar{}, tmin{}, tmax{}, tdt{}, ttn{};
};

// Means and flags of one archive interval.
struct Interval {
    std::array<double, kCh> temp{}, press{};
    std::array<quint8, kSys> faults{};
    std::array<quint8, 2> door{};
};

struct Event {
    Stamp at;
    QByteArray bytes; // 16 bytes with date and check byte filled by the writer
};

struct SiteModel {
    QVector<SystemDef> systems; // [0] is system 1
    std::array<double, kCh> gmin{}, gmax{}; // flow limits, t/h; 0 = none
    std::function<void(const Env &, Rng &, Sample &)> sample;
};

struct Schedule {
    Hour start = 0;  // first hour the meter counts (midnight of the 1st of a month)
    Hour newest = 0; // stamp of the newest hourly record
    Hour outage = 0; // hour with the power cut and the duplicated stamp
    int clockMinute = 0, clockSecond = 0; // clock = newest + ahead + 1 h + these
    // Hours the meter runs on after its image time: the faults fixed relative to
    // `newest` stay where they were, the records after it are new.
    Hour ahead = 0;
    Hour last() const { return newest + ahead; } // stamp of the newest hourly record written
};

struct Emit {
    std::function<void(Hour, const Totals &, const Interval &)> hourly, daily, monthly;
};

struct LiveState {
    Stamp clock;
    Totals totals;
    Sample sample;
    std::array<quint8, kSys> faults{};
    std::array<quint8, 2> door{};
    quint32 powerUps = 0;
};

// Runs the meter from schedule.start to the newest hour and on to its clock time.
// The power cut writes an extra hourly record stamped with the same hour; faults are
// random (a few a month) plus two fixed ones: low flow on system 1 for the 2 hours
// starting 30 hours before the newest, and a temperature sensor fault on the last
// system with temperatures for the 3 hours starting 75 hours before the newest.
LiveState runMeter(const SiteModel &site, const Schedule &sch, const Totals &initial, Rng &rng,
                   const Emit &sink, QVector<Event> *events);

// Count of hourly, daily and monthly records runMeter emits (up to sch.last()).
int hourlyCount(const Schedule &sch);
int dailyCount(const Schedule &sch);
int monthlyCount(const Schedule &sch);

// Common weather and temperature curves of a heating site.
Env makeEnv(Hour h, double weather);

// Places records of one ring as a meter does: from a start position, wrapping, only the
// ones that survive are encoded.
class Ring {
public:
    Ring(QByteArray &image, int firstPage, int capacity, int pageSize, int startPos, int total)
        : m_img(image), m_first(firstPage), m_cap(capacity), m_size(pageSize), m_start(startPos), m_total(total) {}
    bool survives() const { return m_written >= m_total - m_cap; }
    void put(const QByteArray &rec);
    void skip() { ++m_written; }
    int newestPos() const { return (m_start + m_written - 1) % m_cap; }
    int nextPage() const { return m_first + (newestPos() + 1) % m_cap; }
    int offsetOfBack(int back) const; // image offset of the record `back` writes before the newest

private:
    QByteArray &m_img;
    int m_first, m_cap, m_size, m_start, m_total;
    int m_written = 0;
};

// Start position for a ring: inside it, so that the records wrap at least once.
int ringStart(Rng &rng, int capacity, int total);

void putBE32(QByteArray &b, int off, quint32 v);
void putBE16(QByteArray &b, int off, quint16 v);
void putBEFloat(QByteArray &b, int off, float v);
// A counter as a meter stores it: whole part (BE unsigned) and single fraction.
void putCounter(QByteArray &b, int wholeOff, int fracOff, double v);
quint8 byteSum(const QByteArray &b, int from, int count);

} // namespace kelvo::sim::synth
