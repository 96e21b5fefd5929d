#pragma once
// Per-family image writers of the synthesizer and what they share.

#include "sim/Synth.h"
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

// Newest hour, clock and start of a meter that has run for about spanDays.
Schedule makeSchedule(Rng &rng, int spanDays);
// Moves the power cut one hour back when its two records would straddle the ring's end.
void keepDuplicateTogether(Schedule &sch, int hourlyStart, int hourlyCapacity);

// Flips bits of one data byte of the record so its check fails while its date stays valid.
void corrupt(QByteArray &image, int recordOffset, int dataByte);

bool synth386(const QString &variant, quint32 seed, SynthImage &out);
bool synth382(quint32 seed, SynthImage &out);
bool synth102(quint32 seed, SynthImage &out);

} // namespace kelvo::sim::synth
