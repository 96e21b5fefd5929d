// ФЛК-382 and ФЛК-382-1 synthesized images: passport, records and live values.

#include "sim/Synth.h"
#include "synth/SynthCheck.h"

#include <QDate>

#include <gtest/gtest.h>

using kelvo::sim::SynthImage;
using namespace synthcheck;

namespace {

// Channel counts per kind of the 382 family (kinds 0..13).
const int kFlowCount[14] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3};
// Temperature channels per kind, indexed like kFlowCount; these two tables bound the per-system
// loops below.
const int kTempCount[14] = {0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3};
// Maps the one-byte size code 0..7 of channels 1 and 2 to the diameter that the test requires to
// be non-zero.
const int kDuByCode[8] = {15, 25, 32, 40, 50, 80, 100, 150};

// A refused variant only records a failed expectation and still returns the image.
SynthImage make382(const char *variant, quint32 seed)
{
    SynthImage img;
    QString err;
    EXPECT_TRUE(kelvo::sim::synthesize(QString::fromLatin1(variant), seed, img, &err)) << err.toStdString();
    return img;
}

QDate dateOf(const QByteArray &a, int off) // BCD day, month, year at off
{
    return QDate(2000 + bcdVal(u8(a, off + 2)), bcdVal(u8(a, off + 1)), bcdVal(u8(a, off)));
}

// off is the record's byte offset in the archive; pos is its distance from the oldest slot at the
// write pointer.
struct Placed382 {
    int off, pos;
};

// Walks the ring oldest first, starting at next, and keeps records that are not erased and pass
// ok; skipped records leave a gap in pos. Example: first 1536, cap 384 and next 1600 give slots
// 1600..1919, then 1536..1599.
QVector<Placed382> ringInOrder(const QByteArray &a, int first, int cap, int size, int next, bool (*ok)(const QByteArray &, int))
{
    QVector<Placed382> out;
    for (int k = 0; k < cap; ++k) {
        const int off = (first + (next - first + k) % cap) * size;
        if (!erased(a, off, size) && ok(a, off))
            out.append({off, k});
    }
    return out;
}

// 382 seal: all 256 bytes sum to 0xFF modulo 256.
bool ok382(const QByteArray &a, int off) { return sum8(a, off, 256) == 0xFF; }
// 102 seal: byte 63 is the complement of the sum of bytes 0..62.
bool ok102(const QByteArray &a, int off) { return quint8(~sum8(a, off, 63)) == u8(a, off + 63); }

TEST(Synth382, PassportAndChannelLists)
{
    const SynthImage img = make382("382", 4);
    const QByteArray &tm = img.timer;
    // Byte 0 of the timer image holds the number of systems. System i has a 64-byte block at 1536
    // + 64·(i−1), whose first byte is its kind.
    const int n = u8(tm, 0);
    ASSERT_GE(n, 2);
    ASSERT_LE(n, 4);
    int outdoorSystem = 0;
    for (int i = 1; i <= n; ++i) {
        SCOPED_TRACE(i);
        const int b = 1536 + 64 * (i - 1);
        const int kind = u8(tm, b);
        ASSERT_LE(kind, 13);
        for (int k = 1; k <= kFlowCount[kind]; ++k) {
            // Channel numbers are stored from zero, so adding 1 gives 1..4 for the per-channel
            // offsets.
            const int c = u8(tm, b + 4 + k) + 1;
            ASSERT_GE(c, 1);
            ASSERT_LE(c, 4);
            const double nominal = beFloat(tm, 200 + 4 * c);
            // For every flow channel, both scaled products must be positive, and the 0.01-scaled
            // one must exceed the 0.0005-scaled one.
            EXPECT_GT(nominal * u8(tm, 223 + c) * 0.0005, 0.0);
            EXPECT_GT(nominal * u8(tm, 219 + c) * 0.01, nominal * u8(tm, 223 + c) * 0.0005);
            // Channels 1 and 2 store a code looked up in kDuByCode, and a code above 7 yields 0,
            // which fails. Channels 3 and 4 hold a two-byte value at 194 + 2·c, for example 200
            // for channel 3.
            const int du = c <= 2 ? (u8(tm, 195 + c) <= 7 ? kDuByCode[u8(tm, 195 + c)] : 0) : be16(tm, 194 + 2 * c);
            EXPECT_GT(du, 0) << "channel " << c;
        }
        for (int k = 1; k <= kTempCount[kind]; ++k)
            EXPECT_LE(u8(tm, b + 12 + k), 7);
        // A kind-1 system whose first temperature code is 5 (6 after adding 1) counts as the
        // outdoor one.
        if (kind == 1 && u8(tm, b + 13) + 1 == 6)
            outdoorSystem = i;
    }
    EXPECT_NE(outdoorSystem, 0) << "no system measures the outdoor air";
    EXPECT_NE(be32(tm, 124), 0u);
}

TEST(Synth382, RamBlocksAndTheirCopiesAgree)
{
    const SynthImage img = make382("382", 6);
    const QByteArray &tm = img.timer;
    // Each of the four 128-byte blocks at 2048 must be mirrored. Its slices at 0, 16, 80 and 64
    // appear at 1792, 1856, 1920 and 1984 plus 16·j. Byte 112 appears at 700 + j, and bytes
    // 114..115 at 704 + 2·j.
    for (int j = 0; j < 4; ++j) {
        const QByteArray blk = tm.mid(2048 + 128 * j, 128);
        EXPECT_EQ(tm.mid(1792 + 16 * j, 16), blk.mid(0, 16)) << j;
        EXPECT_EQ(tm.mid(1856 + 16 * j, 16), blk.mid(16, 16)) << j;
        EXPECT_EQ(tm.mid(1920 + 16 * j, 16), blk.mid(80, 16)) << j;
        EXPECT_EQ(tm.mid(1984 + 16 * j, 16), blk.mid(64, 16)) << j;
        EXPECT_EQ(u8(tm, 700 + j), u8(blk, 112)) << j;
        EXPECT_EQ(tm.mid(704 + 2 * j, 2), blk.mid(114, 2)) << j;
    }
    // System 1 is running: its first temperature and mass flow are live numbers.
    EXPECT_GT(beFloat(tm, 1792), 30.0f);
    EXPECT_GT(beFloat(tm, 1920), 0.0f);
    EXPECT_TRUE(validBcdDate(u8(tm, 1527), u8(tm, 1528), u8(tm, 1529)));
}

TEST(Synth382, CountersGrowAndTimesAddUp)
{
    const SynthImage img = make382("382", 8);
    const QByteArray &a = img.archive, &tm = img.timer;
    const int n = u8(tm, 0);
    // The hourly write pointer at 244 is an address counted from 0x200000 in 256-byte steps, so
    // this turns it into a slot number.
    const int next = int((be32(tm, 244) - 0x200000u) / 256u);
    const QVector<Placed382> recs = ringInOrder(a, 0, 1536, 256, next, ok382);
    ASSERT_GT(recs.size(), 1500);
    for (int k = 1; k < recs.size(); ++k) {
        const int p = recs[k - 1].off, r = recs[k].off;
        const quint32 dt = be32(a, r + 104) - be32(a, p + 104);
        ASSERT_GT(dt, 0u);
        // When one corrupt record between two kept ones is skipped, the pos gap doubles, so up to
        // 7200 seconds are allowed there.
        ASSERT_LE(dt, 3600u * quint32(recs[k].pos - recs[k - 1].pos));
        for (int c = 1; c <= 4; ++c) {
            EXPECT_GE(counter(a, r + 68 + 4 * c, r + 20 + 4 * c), counter(a, p + 68 + 4 * c, p + 20 + 4 * c));
            EXPECT_GE(counter(a, r + 52 + 4 * c, r + 4 + 4 * c), counter(a, p + 52 + 4 * c, p + 4 + 4 * c));
        }
        for (int s = 1; s <= n; ++s) {
            EXPECT_GE(counter(a, r + 84 + 4 * s, r + 36 + 4 * s), counter(a, p + 84 + 4 * s, p + 36 + 4 * s));
            quint32 parts = 0;
            for (int base : {104, 120, 136, 152, 168})
                parts += be32(a, r + base + 4 * s) - be32(a, p + base + 4 * s);
            EXPECT_EQ(parts, dt) << "system " << s;
            const int kind = u8(tm, 1536 + 64 * (s - 1));
            for (int j = 1; j <= kTempCount[kind]; ++j) {
                // Signed hundredths: a stored 5000 reads as 50.00.
                const double t = qint16(be16(a, r + 200 + 6 * (s - 1) + 2 * (j - 1))) / 100.0;
                EXPECT_TRUE(t > -50 && t < 150) << "system " << s << " temperature " << j << " = " << t;
                EXPECT_GT(u8(a, r + 220 + 3 * s + j), 0) << "pressure";
            }
        }
    }
    const int last = recs.last().off;
    // The live counter in the timer image must not be below the one in the newest kept record.
    EXPECT_GE(counter(tm, 600, 552), counter(a, last + 88, last + 40)); // live heat of system 1
}

TEST(Synth102, PassportAndDailyStamps)
{
    const SynthImage img = make382("102", 12);
    const QByteArray &a = img.archive, &tm = img.timer;
    bool digits = true;
    // The first seven timer bytes must all be ASCII digits.
    for (int i = 0; i < 7; ++i)
        digits &= tm[i] >= '0' && tm[i] <= '9';
    EXPECT_TRUE(digits) << tm.left(7).toStdString();
    // The 102 stores its kind counted from one, unlike the 382 system blocks.
    const int kind = u8(tm, 65) - 1;
    ASSERT_GE(kind, 0);
    ASSERT_LE(kind, 13);
    EXPECT_LE(u8(tm, 10), 7);
    EXPECT_GT(u8(tm, 37), u8(tm, 36) / 20);
    for (int k = 1; k <= kTempCount[kind]; ++k)
        EXPECT_GE(u8(tm, 50 + k), 1);

    // Daily records follow each other day by day (a corrupt one leaves a gap of two).
    const int next = int(be32(tm, 444) / 64u);
    // The 102 pointers have no base address, so the byte offset divided by 64 is the slot. The
    // daily ring spans slots 1536..1919.
    const QVector<Placed382> days = ringInOrder(a, 1536, 384, 64, next, ok102);
    ASSERT_GT(days.size(), 300);
    for (int k = 1; k < days.size(); ++k)
        EXPECT_EQ(dateOf(a, days[k - 1].off + 1).daysTo(dateOf(a, days[k].off + 1)), days[k].pos - days[k - 1].pos);
    // Stamped at the midnight that closes the day.
    EXPECT_EQ(u8(a, days.last().off), 0);
}

TEST(Synth102, CountersGrowAndLiveValuesFollow)
{
    const SynthImage img = make382("102", 13);
    const QByteArray &a = img.archive, &tm = img.timer;
    // Hourly pointer at 440, using the same base-free addressing as the daily one at 444.
    const int next = int(be32(tm, 440) / 64u);
    const QVector<Placed382> recs = ringInOrder(a, 0, 1536, 64, next, ok102);
    ASSERT_GT(recs.size(), 1500);
    for (int k = 1; k < recs.size(); ++k) {
        const int p = recs[k - 1].off, r = recs[k].off;
        // Three counters, each a whole part with a float fraction, must not decrease between kept
        // records.
        for (auto [w, f] : {std::pair{4, 8}, std::pair{12, 16}, std::pair{20, 24}})
            EXPECT_GE(counter(a, r + w, r + f), counter(a, p + w, p + f));
        quint32 parts = 0;
        for (int base : {32, 36, 40, 44, 48})
            parts += be32(a, r + base) - be32(a, p + base);
        EXPECT_GT(parts, 0u);
        EXPECT_LE(parts, 3600u * quint32(recs[k].pos - recs[k - 1].pos));
        // Two temperatures in hundredths; the second must stay below the first.
        const double t1 = qint16(be16(a, r + 54)) / 100.0, t2 = qint16(be16(a, r + 56)) / 100.0;
        EXPECT_TRUE(t1 > 20 && t1 < 150) << t1;
        EXPECT_TRUE(t2 > 10 && t2 < t1) << t2;
    }
    const int last = recs.last().off;
    // Live counters in the timer image must be at least the newest record's matching counters.
    EXPECT_GE(counter(tm, 340, 344), counter(a, last + 20, last + 24));
    EXPECT_GE(counter(tm, 332, 336), counter(a, last + 12, last + 16));
    EXPECT_GE(be32(tm, 352), be32(a, last + 32));
    EXPECT_TRUE(validBcdDate(u8(tm, 516), u8(tm, 517), u8(tm, 518)));
    EXPECT_GT(beFloat(tm, 524), 0.0f); // mass flow
}

} // namespace
