// What a 386-family synthesized image tells a reader: identification marks, archive length,
// passport, plausible counters, live registers and the event archive.

#include "sim/Synth.h"
#include "synth/SynthCheck.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <map>
#include <set>

using kelvo::sim::SynthImage;
using namespace synthcheck;

namespace {

// Each 386-family variant in k386 is synthesized with a fixed seed, and the resulting timer memory
// and archive are checked for agreement at fixed byte offsets. The checks cover identification
// bytes 1776/1777 against the identify and fillIn rules, the long-archive mark against the daily
// write pointer, the passport, hourly counter growth, live registers, the event archive and the
// daily records. hourlyPlaced and hourlyInOrder rebuild the hourly ring from the pointer at 1268,
// and several tests share them. Each test first calls make. Expect386 holds a row's expected byte
// 1776, byte 1777 and long-archive flag.
struct Expect386 {
    const char *variant;
    int model, mod;
    bool longArchive;
};

// Every TEST_P runs once per row. The kelvo2 row, with mod 0x3E, is the case several tests treat
// specially.
const Expect386 k386[] = {
    {"386-short", 0, 0, false},
    {"386-long", 3, 0, true},
    {"386-kelvo2", 4, 0x3E, false},
    {"386-zdk", 4, 0x48, true},
    {"386-382", 4, 0x29, false},
};

// A failed synthesis is recorded through EXPECT_TRUE, not ASSERT, so the test goes on with
// whatever synthesize left in img, and the error text is printed.
SynthImage make(const char *variant, quint32 seed)
{
    SynthImage img;
    QString err;
    EXPECT_TRUE(kelvo::sim::synthesize(QString::fromLatin1(variant), seed, img, &err)) << err.toStdString();
    return img;
}

// Model and modification codes from bytes 32, 35 and the version text, as identification
// of a meter without the adapter derives them (no clock mark).
std::pair<int, int> identify(const QByteArray &version, quint8 b32, quint8 b35)
{
    // An empty version text returns {0, 0} before any byte is looked at.
    int model = 0, mod = 0;
    const QByteArray v = version.toLower();
    if (v.isEmpty())
        return {model, mod};
    // The later blocks can overwrite this: b35 == 0 always resets the model to 3.
    if (v.contains("v7"))
        model = 5;
    if (b35 == 0) {
        model = 3;
        if (b32 == 17) mod = 61;
        if (b32 == 18) mod = 62;
        if (b32 == 20) mod = 72;
    } else if (b35 == 1) {
        // Maps byte 32 to {model, mod}, where a mod of -1 leaves mod unchanged. For example, b32 =
        // 18 gives model 4 and mod 41 (0x29).
        static const std::map<int, std::pair<int, int>> t = {{0, {7, -1}}, {1, {8, -1}}, {2, {9, -1}}, {3, {6, -1}},
                                                             {4, {5, -1}}, {17, {3, -1}}, {18, {4, 41}}};
        const auto it = t.find(b32);
        if (it != t.end()) {
            model = it->second.first;
            if (it->second.second >= 0)
                mod = it->second.second;
        }
    }
    // The order of steps decides the result: the v8 and 't' rules run after the table and override
    // it. For example, a 't' version with b35 = 0 and b32 = 18 ends as {4, 62}, and 62 equals the
    // expected 0x3E.
    if (v.contains("v8"))
        model = 6;
    if (v.contains('t')) {
        if (b35 == 0) {
            if (b32 == 17) { model = 3; mod = 61; }
            if (b32 == 18) { model = 4; mod = 62; }
            if (b32 == 20) { model = 4; mod = 72; }
        } else {
            if (b32 == 17) { model = 3; mod = 41; }
            if (b32 == 18) { model = 4; mod = 41; }
        }
    }
    return {model, mod};
}

// Model code fill-in of a loaded file whose byte 1776 is 0.
std::pair<int, int> fillIn(quint8 b32, quint8 b35)
{
    // Decimal and hex agree with identify: 0x3D is 61 and 0x29 is 41.
    if (b35 != 0 && b32 == 17) return {3, 0x29};
    if (b35 != 0 && b32 == 18) return {4, 0x29};
    if (b35 == 0 && b32 == 17) return {3, 0x3D};
    if (b35 == 0 && b32 == 18) return {4, 0x3E};
    if (b35 == 0 && b32 == 20) return {4, 0x48};
    // {0, 0} means no rule matched, and the caller then skips the comparison.
    return {0, 0};
}

QByteArray versionText(const QByteArray &tm)
{
    // The version text is 16 bytes at 352, cut at the first NUL. With no NUL, all 16 bytes are
    // kept.
    QByteArray v = tm.mid(352, 16);
    const int z = v.indexOf('\0');
    return z >= 0 ? v.left(z) : v;
}

class Synth386 : public ::testing::TestWithParam<Expect386> {};

TEST_P(Synth386, IdentificationMarksAndArchiveLength)
{
    const Expect386 &e = GetParam();
    const SynthImage img = make(e.variant, 17);
    const QByteArray &tm = img.timer;
    EXPECT_EQ(u8(tm, 1776), e.model);
    EXPECT_EQ(u8(tm, 1777), e.mod);
    const auto id = identify(versionText(tm), u8(tm, 32), u8(tm, 35));
    EXPECT_EQ(id.first, e.model);
    EXPECT_EQ(id.second, e.mod);
    // Older files without a model code must come out the same when their marks are used.
    const auto filled = fillIn(u8(tm, 32), u8(tm, 35));
    if (filled.first != 0) {
        EXPECT_EQ(filled.first, e.model);
        EXPECT_EQ(filled.second, e.mod);
    }
    // Both long-archive rules agree: the mark at 360..361 and the daily write pointer.
    const bool mark = u8(tm, 360) == 0x1F && u8(tm, 361) == 0x25;
    // The pointer is turned into a 384-byte slot index above base 0x200000. For example, 0x200000
    // + 1728*384 is slot 1728, which counts as long.
    const bool byPointer = (be32(tm, 1272) - 0x200000u) / 384u >= 1728u;
    EXPECT_EQ(mark, e.longArchive);
    EXPECT_EQ(byPointer, e.longArchive);
    // Only models below 3 have timer memory 1792..2047 copied to 2048..2303.
    bool upper = false;
    // Checks the 256 bytes 2048..2303, which must all be zero for models 3 and up.
    for (int i = 2048; i < 2304; ++i)
        upper |= u8(tm, i) != 0;
    EXPECT_EQ(upper, e.model < 3);
}

TEST_P(Synth386, PassportDescribesSeveralSystems)
{
    const SynthImage img = make(GetParam().variant, 8);
    const QByteArray &tm = img.timer;
    // Byte 0 is the system count n, and bytes 1..n hold each system's kind.
    const int n = u8(tm, 0);
    ASSERT_GE(n, 2);
    ASSERT_LE(n, 6);
    std::set<int> kinds;
    for (int i = 1; i <= n; ++i) {
        SCOPED_TRACE(i);
        const int kind = u8(tm, i);
        EXPECT_LE(kind, 13);
        kinds.insert(kind);
        // Byte 6+i is the system's flow-channel bitmask, where bit c-1 selects channel c. Byte
        // 12+i must be nonzero when the mask is empty.
        const quint8 g = u8(tm, 6 + i), t = u8(tm, 12 + i);
        EXPECT_TRUE(g != 0 || t != 0);
        for (int c = 1; c <= 6; ++c) {
            if (!(g & (1 << (c - 1))))
                continue;
            const double nominal = beFloat(tm, 304 + 4 * c);
            // Limits are percentages of the nominal. For example, nominal 10, min byte 20 and max
            // byte 100 give gmin 0.1 and gmax 10.
            const double gmin = nominal * u8(tm, 1213 + c) * 0.0005, gmax = nominal * u8(tm, 331 + c) * 0.01;
            EXPECT_GT(gmin, 0) << "channel " << c;
            EXPECT_GT(gmax, gmin) << "channel " << c;
            EXPECT_GT(be16(tm, 748 + 2 * c), 0) << "Ду of channel " << c;
        }
        EXPECT_GE(beFloat(tm, 64 + 4 * i), 0.0f);
        const int aux = u8(tm, 1159 + i);
        // A nonzero aux value is a system index, and that system must have a flow channel.
        if (aux) {
            EXPECT_LE(aux, n);
            EXPECT_NE(u8(tm, 6 + aux), 0) << "auxiliary system without a flow channel";
        }
    }
    if (u8(tm, 1776) == 4 && u8(tm, 1777) == 0x3E)
        kinds.insert(13); // the flow meters on channels 7 and 8 join as systems of their own
    EXPECT_GE(kinds.size(), 2u);
    EXPECT_EQ(be32(tm, 338) >= 10000000u, true);
}

struct Placed {
    int off, pos; // record offset and position counted from the oldest
};

// Hourly records in the order the meter wrote them, valid ones only.
QVector<Placed> hourlyPlaced(const SynthImage &img)
{
    // Uses the same long-archive rule as IdentificationMarksAndArchiveLength, so the ring size
    // agrees with it.
    const bool lng = (be32(img.timer, 1272) - 0x200000u) / 384u >= 1728u;
    const int cap = lng ? 1728 : 864;
    // The slot after the last write is the oldest one. Walking from it with wraparound gives write
    // order: with cap 864 and next 860, the order is 860..863, then 0..859.
    const int next = int((be32(img.timer, 1268) - 0x200000u) / 384u);
    QVector<Placed> out;
    for (int k = 0; k < cap; ++k) {
        const int off = ((next + k) % cap) * 384;
        // A record is kept only if it is not erased and its 8-bit byte sum is zero. pos keeps k,
        // so skipped slots show as gaps.
        if (!erased(img.archive, off, 384) && sum8(img.archive, off, 384) == 0)
            out.append({off, k});
    }
    return out;
}

QVector<int> hourlyInOrder(const SynthImage &img)
{
    QVector<int> out;
    for (const Placed &p : hourlyPlaced(img))
        out << p.off;
    return out;
}

// Codes 3, 4 and 5 divide by 10, 100 and 1000. Any other code divides by 1.
double massDivider(quint8 code) { return code == 3 ? 10 : code == 4 ? 100 : code == 5 ? 1000 : 1; }

TEST_P(Synth386, CountersGrowPlausibly)
{
    const SynthImage img = make(GetParam().variant, 21);
    const QByteArray &a = img.archive, &tm = img.timer;
    const int n = u8(tm, 0);
    const QVector<Placed> placed = hourlyPlaced(img);
    ASSERT_GT(placed.size(), 800);
    int faulty = 0, checkedFlows = 0;
    for (int k = 1; k < placed.size(); ++k) {
        const int p = placed[k - 1].off, r = placed[k].off;
        const quint32 dt = be32(a, r + 156) - be32(a, p + 156);
        // Each slot gap allows at most one hour. Two records three slots apart may differ by up to
        // 10800 seconds.
        ASSERT_LE(dt, 3600u * quint32(placed[k].pos - placed[k - 1].pos)); // a corrupt record may lie between
        ASSERT_GT(dt, 0u);
        for (int c = 1; c <= 6; ++c) {
            // Three register groups per channel must never decrease from one record to the next.
            EXPECT_GE(counter(a, r + 72 + 4 * c, r + 48 + 4 * c), counter(a, p + 72 + 4 * c, p + 48 + 4 * c));
            EXPECT_GE(counter(a, r + 24 + 4 * c, r + 4 * c), counter(a, p + 24 + 4 * c, p + 4 * c));
            EXPECT_GE(counter(a, r + 120 + 4 * c, r + 96 + 4 * c), counter(a, p + 120 + 4 * c, p + 96 + 4 * c));
        }
        for (int s = 1; s <= n; ++s) {
            // Every second of the interval is counted in exactly one of the system's times.
            quint32 parts = 0;
            // The five time bases per system, differenced over the interval, must sum to dt.
            for (int base : {156, 180, 204, 228, 252})
                parts += be32(a, r + base + 4 * s) - be32(a, p + base + 4 * s);
            EXPECT_EQ(parts, dt) << "system " << s;
            const quint8 flags = u8(a, r + 361 + s);
            faulty += flags != 0;
            const quint8 g = u8(tm, 6 + s);
            // Flow is checked only for fault-free full hours of systems that have a flow channel.
            if (flags || dt != 3600 || !g)
                continue;
            int c = 1;
            // Picks the lowest set bit of the mask. For example, g = 0b0100 gives c = 3. The loop
            // ends because g is nonzero here.
            while (!(g & (1 << (c - 1))))
                ++c;
            const double div = massDivider(u8(a, r + 279 + c));
            const double flow = (counter(a, r + 72 + 4 * c, r + 48 + 4 * c) - counter(a, p + 72 + 4 * c, p + 48 + 4 * c)) / div;
            const double nominal = beFloat(tm, 304 + 4 * c);
            // Both limits are widened by 0.1% to absorb float rounding.
            EXPECT_GE(flow, nominal * u8(tm, 1213 + c) * 0.0005 * 0.999) << "system " << s;
            EXPECT_LE(flow, nominal * u8(tm, 331 + c) * 0.01 * 1.001) << "system " << s;
            ++checkedFlows;
        }
        for (int t = 1; t <= 7; ++t) {
            const float v = beFloat(a, r + 282 + 4 * t);
            EXPECT_TRUE(v > -50 && v < 150) << "temperature " << t << " = " << v;
        }
    }
    EXPECT_GT(checkedFlows, 500);
    EXPECT_GT(faulty, 0);                    // occasional fault flags...
    // Integer division: with 860 records and n = 3, the count must stay below 258.
    EXPECT_LT(faulty, placed.size() * n / 10); // ...but not many
}

TEST_P(Synth386, LiveRegistersFollowTheNewestRecord)
{
    const SynthImage img = make(GetParam().variant, 33);
    const QByteArray &a = img.archive, &tm = img.timer;
    const QVector<int> recs = hourlyInOrder(img);
    const int last = recs.last();
    for (int c = 1; c <= 6; ++c) {
        // The decimal-point codes of channels 1..4 share bytes with the Ду of channels 7 and 8.
        if (c > 4 || u8(tm, 1777) != 0x3E) {
            EXPECT_EQ(u8(tm, 761 + c), u8(a, last + 279 + c)) << "decimal-point code " << c;
        }
        // Live counters may have advanced past the newest hourly record but must never be behind
        // it.
        EXPECT_GE(counter(tm, 836 + 4 * c, 812 + 4 * c), counter(a, last + 72 + 4 * c, last + 48 + 4 * c)) << c;
        EXPECT_GE(counter(tm, 884 + 4 * c, 860 + 4 * c), counter(a, last + 120 + 4 * c, last + 96 + 4 * c)) << c;
    }
    const int n = u8(tm, 0);
    for (int k = 1; k <= n; ++k)
        EXPECT_GE(be32(tm, 1028 + 4 * (k - 1)), be32(a, last + 156 + 4 * k)) << "operating time " << k;
    // The live clock date is BCD at 1157..1159. The two BCD fields at 1155 and 1154 must stay
    // below 60.
    EXPECT_TRUE(validBcdDate(u8(tm, 1157), u8(tm, 1158), u8(tm, 1159)));
    EXPECT_LT(bcdVal(u8(tm, 1155)), 60);
    EXPECT_LT(bcdVal(u8(tm, 1154)), 60);
}

TEST_P(Synth386, EventArchiveHasValidErasedAndOneCorruptRecord)
{
    const SynthImage img = make(GetParam().variant, 5);
    const QByteArray &tm = img.timer;
    int valid = 0, empty = 0, bad = 0;
    std::set<QDateTime> power;
    for (int i = 0; i < 256; ++i) {
        // The event archive is 256 entries of 16 bytes starting at 4096.
        const int off = 4096 + 16 * i;
        if (erased(tm, off, 16)) {
            ++empty;
            continue;
        }
        // Byte 15 must be the bitwise complement of the 8-bit sum of bytes 0..14.
        if (quint8(~sum8(tm, off, 15)) != u8(tm, off + 15)) {
            ++bad;
            continue;
        }
        ++valid;
        EXPECT_TRUE(validBcdDate(u8(tm, off), u8(tm, off + 1), u8(tm, off + 2))) << "event " << i;
        // Bit 0x80 of byte 14 marks a power event. Its stamp is BCD day, month, two-digit year and
        // hour in bytes 0..3.
        if (u8(tm, off + 14) & 0x80)
            power.insert(QDateTime(QDate(2000 + bcdVal(u8(tm, off + 2)), bcdVal(u8(tm, off + 1)), bcdVal(u8(tm, off))),
                                   QTime(bcdVal(u8(tm, off + 3)), 0), Qt::UTC));
    }
    EXPECT_GT(valid, 10);
    EXPECT_GT(empty, 0);
    EXPECT_EQ(bad, 1);

    // The power cut is the hour whose stamp the hourly ring holds twice.
    std::map<quint32, int> seen;
    QDateTime twice;
    for (int off : hourlyInOrder(img)) {
        // The four raw stamp bytes serve only as an identity key. If several stamps repeat, the
        // last one seen wins.
        const quint32 key = be32(img.archive, off + 373);
        if (++seen[key] == 2)
            twice = QDateTime(QDate(2000 + bcdVal(u8(img.archive, off + 376)), bcdVal(u8(img.archive, off + 375)),
                                    bcdVal(u8(img.archive, off + 374))),
                              QTime(bcdVal(u8(img.archive, off + 373)), 0), Qt::UTC);
    }
    ASSERT_TRUE(twice.isValid());
    EXPECT_TRUE(power.count(twice)) << twice.toString().toStdString();
}

// Stamp of a record as hour, day, month, year: the key with the year leading.
quint32 stampKey(const QByteArray &a, int off)
{
    // Day key = stampKey & 0xFFFFFF00, which drops the hour byte.
    return quint32(u8(a, off + 376)) << 24 | quint32(u8(a, off + 375)) << 16 | quint32(u8(a, off + 374)) << 8 | u8(a, off + 373);
}

TEST_P(Synth386, DailyRecordsCloseTheirDaysHours)
{
    const SynthImage img = make(GetParam().variant, 27);
    const QByteArray &a = img.archive;
    const bool lng = (be32(img.timer, 1272) - 0x200000u) / 384u >= 1728u;
    std::map<quint32, int> lastHourOfDay; // day key (hour byte 0) -> offset of the record of 23 h
    std::map<quint32, std::pair<double, int>> meanT1;
    for (int off : hourlyInOrder(img)) {
        const quint32 key = stampKey(a, off);
        meanT1[key & 0xFFFFFF00u].first += beFloat(a, off + 286);
        meanT1[key & 0xFFFFFF00u].second += 1;
        // The hour byte is BCD, so 23 h is 0x23.
        if ((key & 0xFF) == 0x23)
            lastHourOfDay[key & 0xFFFFFF00u] = off;
    }
    // The daily area directly follows the hourly ring: slots 864..1231 in short archives, or
    // 1728..2463 in long ones.
    const int first = lng ? 1728 : 864, cap = lng ? 736 : 368;
    int compared = 0;
    for (int p = first; p < first + cap; ++p) {
        const int off = p * 384;
        if (erased(a, off, 384) || sum8(a, off, 384) != 0)
            continue;
        const quint32 day = stampKey(a, off) & 0xFFFFFF00u;
        const auto h = lastHourOfDay.find(day);
        if (h == lastHourOfDay.end() || meanT1[day].second != 24)
            continue; // only whole days inside the hourly ring (the power-cut day has 25 records)
        // Counters at the end of the day are those at the end of its last hour.
        EXPECT_EQ(a.mid(off + 4, 152), a.mid(h->second + 4, 152)) << "volume, mass and heat registers";
        EXPECT_EQ(a.mid(off + 156, 124), a.mid(h->second + 156, 124)) << "time counters";
        // A day record's temperature 1 is the mean of its 24 hourly values, within 0.01.
        EXPECT_NEAR(beFloat(a, off + 286), meanT1[day].first / 24, 0.01) << "day mean of temperature 1";
        ++compared;
    }
    EXPECT_GT(compared, 25);
}

INSTANTIATE_TEST_SUITE_P(All, Synth386, ::testing::ValuesIn(k386), [](const auto &info) {
    // gtest parameter names allow only letters, digits and underscores, so "386-short" becomes
    // "386_short".
    return QString::fromLatin1(info.param.variant).replace('-', '_').toStdString();
});

TEST(SynthKelvo2, FlowMetersOnChannels7And8)
{
    const SynthImage img = make("386-kelvo2", 9);
    const QByteArray &a = img.archive, &tm = img.timer;
    // Bits 6 and 7 of byte 30 must both be set.
    EXPECT_EQ(u8(tm, 30) & 0xC0, 0xC0);         // both pulse inputs
    EXPECT_GT(beFloat(tm, 240), 0.0f);          // Gmax of channel 7
    EXPECT_GT(beFloat(tm, 244), 0.0f);          // and of channel 8
    EXPECT_GT(be16(tm, 762), 0);                // Ду of channel 7
    EXPECT_GT(be16(tm, 764), 0);                // and of channel 8
    EXPECT_NE(u8(tm, 990), 0);                  // apartment names on
    EXPECT_EQ(tm.mid(928, 6), QByteArray("Petrov"));
    EXPECT_EQ(be16(tm, 976), 12);
    const QVector<int> recs = hourlyInOrder(img);
    const int first = recs.first(), last = recs.last();
    // Each pair is the whole and fraction offsets of channel 7's and channel 8's counters in an
    // hourly record.
    for (auto [whole, frac] : {std::pair{346, 338}, std::pair{350, 342}}) {
        const double v0 = counter(a, first + whole, first + frac), v1 = counter(a, last + whole, last + frac);
        EXPECT_GT(v1, v0);
        // The bound is 24*36*1.5 = 1296.
        EXPECT_LT(v1 - v0, 24 * 36 * 1.5); // under Gmax all the time
        // The live registers of channel 7 are at 1252/1244, and those of channel 8 at 1256/1248.
        EXPECT_GE(counter(tm, 1224 + 4 * (whole == 346 ? 7 : 8), 1216 + 4 * (whole == 346 ? 7 : 8)), v1);
    }
}

} // namespace
