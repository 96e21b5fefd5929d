#pragma once
// Per-family image writers of the synthesizer and what they share.

#include "sim/Synth.h"
#include "archive/ArchiveRings.h"
#include "sim/SynthModel.h"

namespace kelvo::sim::synth {

// Record positions fixed for every variant (counted in writes back from the newest record
// of the ring): the corrupt record and, in the hourly ring, the first of the two records
// with the same time stamp.
constexpr int kCorruptBackHourly = 100;
constexpr int kCorruptBackDaily = 40;
constexpr int kCorruptBackMonthly = 3;
constexpr int kOutageBack = 300; // hours before the newest hourly stamp

struct RingGeometry {
    int firstPage, capacity;
};
// A ring of the archive ring table: its first page and the records it holds.
RingGeometry ringGeometry(const kelvo::ArchiveRing &r);

struct ArchiveLayout {
    RingGeometry hourly, daily, monthly;
    int pageSize;
    int corruptByte;      // data byte changed in the corrupt records
    int dailyStampShift;  // hours added to a daily record's stamp (the moment it is written)
};

using RecordEncoder = std::function<QByteArray(Hour stamp, const Totals &, const Interval &)>;

struct WrittenArchive {
    LiveState live;
    std::array<int, 3> nextPage{}; // hourly, daily, monthly: page the meter writes next
    QVector<Event> events;
};

// Counters of a meter that has been in service for a while before its archive begins.
Totals startTotals(Rng &rng, const QVector<SystemDef> &systems, int channels, double massMax, double heatMax);

// Runs the meter for about spanDays and writes its three rings into the archive image
// (erased beforehand), with the corrupt records and the duplicated stamp; then, for
// aheadHours more, as the same meter goes on writing them.
WrittenArchive writeArchive(QByteArray &archive, Rng &rng, const ArchiveLayout &layout, int spanDays,
                            const SiteModel &site, const Totals &start, const RecordEncoder &encode,
                            int aheadHours);

bool synth386(const QString &variant, quint32 seed, SynthImage &out, int aheadHours);
bool synth382(quint32 seed, SynthImage &out, int aheadHours);
bool synth102(quint32 seed, SynthImage &out, int aheadHours);

} // namespace kelvo::sim::synth
