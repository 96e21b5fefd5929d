// Record checksums, the long archive decision and the sorted index.
#include "archive/Families.h"
#include "archive/family386/Family386.h"
#include "archive/RecordIndex.h"
#include "archive/StatChild.h"
#include "base/Settings.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvotest;

// Record 3 of each family is stamped, filled and sealed. Raising any one byte by one, at the
// start, in the middle or at the check byte, must break the checksum.
TEST(RecordIndex, ChecksumsOfEachFamily)
{
    struct Case
    {
        int devType, size;
        void (*stamp)(QByteArray &, int, int, int, int, int);
    } cases[] = {{386, 384, &stamp386}, {382, 256, &stamp382}, {102, 64, &stamp102}};
    for (const Case &c : cases) {
        QByteArray stat(StatBuffSize, '\0');
        c.stamp(stat, 3, 15, 6, 19, 0);
        for (int i = 8; i < 40; ++i)
            put8(stat, 3 * c.size + i, uint8_t(i * 7));
        seal(stat, c.devType, 3);
        const uint32_t ofs = uint32_t(3 * c.size);
        EXPECT_TRUE(ValidCS(stat, c.devType, ofs)) << c.devType;
        EXPECT_TRUE(ValidRecord(stat, c.devType, ofs)) << c.devType;
        for (int b : {0, 1, 20, c.size - 1}) {
            QByteArray bad = stat;
            put8(bad, int(ofs) + b, uint8_t(bad[int(ofs) + b] + 1));
            EXPECT_FALSE(ValidCS(bad, c.devType, ofs)) << c.devType << " byte " << b;
        }
        // A good checksum with an impossible date is still invalid.
        QByteArray badDate = stat;
        // This byte is patched and then resealed, so only the date check can reject the record.
        put8(badDate, int(ofs) + 2, 0x13);
        seal(badDate, c.devType, 3);
        EXPECT_TRUE(ValidCS(badDate, c.devType, ofs));
        EXPECT_FALSE(ValidRecord(badDate, c.devType, ofs));
    }
    // The 382 sum must be 0xFF, not 0.
    QByteArray zero(StatBuffSize, '\0');
    // An all-zero record fails for 382 (sum 0, needs 0xFF) and for 102 (needs 0xFF). It passes for
    // 386. ValidCS returns true for an unknown family.
    EXPECT_FALSE(ValidCS(zero, 382, 0));
    EXPECT_TRUE(ValidCS(zero, 386, 0));
    EXPECT_FALSE(ValidCS(zero, 102, 0)); // complement of 0 is 0xFF
    EXPECT_TRUE(ValidCS(zero, 0, 0));    // unknown family
}

// Without the override, the 0x1F 0x25 signature at 360/361 alone decides. With it, only the
// pointer at 1272 counts: a distance from 0x200000 below 1728·384 means short, and anything at or
// above that means long. For example, 1727·384 = 663168 is below 663552, so that archive is short.
TEST(RecordIndex, LongArchiveDecision)
{
    struct Case
    {
        uint32_t a;
        bool b1f25, override_, longArchive;
    } cases[] = {
        {0, true, false, true},          {0, false, false, false},
        {0x200000 + 1727 * 384, true, true, false}, {0x200000 + 1728 * 384, false, true, true},
        {0x1FFFFF, false, true, true},   {0x200000, true, true, false},
        // a zero pointer lies below the base: a huge unsigned distance
        {0, true, true, true},           {0x200000 + 1728 * 384, false, false, false},
    };
    for (const Case &c : cases) {
        QByteArray rtc(RTCBuffSize, '\0');
        put32(rtc, 1272, c.a);
        if (c.b1f25) {
            put8(rtc, 360, 0x1F);
            put8(rtc, 361, 0x25);
        }
        EXPECT_EQ(IsLongArchive386(rtc, c.override_), c.longArchive) << std::hex << c.a;
    }
}

// Daily records dated 01.06, 30.05, erased, 31.05 hour 7 and 31.05 hour 3 must sort to 30.05,
// 31.05 (pos 3), 31.05 (pos 4), 01.06, then erased. Each key packs year, month, day and hour as
// BCD bytes, so 31.05.19 gives 0x19053100.
TEST(RecordIndex, SortPutsErasedLastAndKeepsEqualKeysInOrder)
{
    QByteArray stat(StatBuffSize, '\0');
    // Daily ring of a short 386 archive: 864..1231.
    const int d0 = 864;
    stamp386(stat, d0 + 0, 1, 6, 19);
    stamp386(stat, d0 + 1, 30, 5, 19);
    std::memset(stat.data() + (d0 + 2) * 384, 0xFF, 384); // erased
    stamp386(stat, d0 + 3, 31, 5, 19, 7);                 // the hour of a daily key is dropped
    stamp386(stat, d0 + 4, 31, 5, 19, 3);
    for (int i = 0; i < 5; ++i)
        if (i != 2)
            seal(stat, 386, d0 + i);
    // The rest of the ring is erased, so every invalid slot sorts after the four valid ones.
    for (int i = 5; i < 368; ++i)
        std::memset(stat.data() + (d0 + i) * 384, 0xFF, 384);
    TRecordIndex idx;
    SortStatData(stat, 386, false, idx);
    EXPECT_EQ(idx[d0 + 0].Ofs, uint32_t((d0 + 1) * 384)); // 30.05
    EXPECT_EQ(idx[d0 + 1].Ofs, uint32_t((d0 + 3) * 384)); // 31.05, physical order kept
    EXPECT_EQ(idx[d0 + 2].Ofs, uint32_t((d0 + 4) * 384));
    EXPECT_EQ(idx[d0 + 3].Ofs, uint32_t((d0 + 0) * 384)); // 01.06
    EXPECT_EQ(idx[d0 + 1].Key, 0x19053100u);
    EXPECT_EQ(idx[d0 + 4].Ofs, uint32_t((d0 + 2) * 384)); // erased after all valid ones
    EXPECT_EQ(idx[d0 + 4].Key, InvalidRecordKey);
    // Hourly keys keep the hour; positions past the rings are indexed but unsorted.
    EXPECT_EQ(idx[1365].Ofs, 1365u * 384);
    EXPECT_EQ(idx[1366].Ofs, 0u);
}

TEST(RecordIndex, Daily102KeyIsTheDayBefore)
{
    QByteArray stat(StatBuffSize, '\0');
    // 01.03.24 becomes the key of 29.02.24, because 2024 is a leap year.
    stamp102(stat, 1536, 1, 3, 24, 0);
    seal(stat, 102, 1536);
    // The hourly record at physical 100 sorts to the front of the hourly ring, which is index 0.
    stamp102(stat, 100, 1, 3, 24, 5);
    seal(stat, 102, 100);
    TRecordIndex idx;
    SortStatData(stat, 102, false, idx);
    EXPECT_EQ(idx[1536].Key, 0x24022900u); // 29.02.24
    EXPECT_EQ(idx[0].Key, 0x24030105u);    // hourly keeps its day and hour
}

TEST(RecordIndex, RingsAndRegionStarts)
{
    // The short 386 monthly ring sorts over 1232..1359 but lists only up to 1351. The long archive
    // lists months up to 2703, and its daily ring starts at 1728.
    EXPECT_EQ(SortRing(386, false, RecMonth).first, 1232);
    EXPECT_EQ(SortRing(386, false, RecMonth).last, 1359);
    EXPECT_EQ(ListRing(386, false, RecMonth).last, 1351);
    EXPECT_EQ(ListRing(386, true, RecMonth).last, 2703);
    EXPECT_EQ(SortRing(386, true, RecDay).first, 1728);
    EXPECT_EQ(ListRing(382, false, RecMonth).last, 2039);
    EXPECT_EQ(ArchiveRegionStart(386, RecDay), 864u);
    EXPECT_EQ(ArchiveRegionStart(102, RecMonth), 1920u);
    EXPECT_EQ(ArchiveRegionStart(382, RecHour), 0u);
    // An unknown family gets an empty ring.
    EXPECT_EQ(SortRing(0, false, RecDay).count(), 0);
}

TEST(RecordIndex, LongImageUsesTheWholeMegabyte)
{
    StatChild c;
    QByteArray rtc(RTCBuffSize, '\0');
    // The pointer is 2000·384 past 0x200000, which is beyond 1728·384, so the archive reads as
    // long.
    put32(rtc, 1272, 0x200000 + 2000 * 384);
    QByteArray stat(StatBuffSize, '\0');
    stamp386(stat, 2500, 1, 1, 20);
    seal(stat, 386, 2500);
    c.setImage(stat, rtc, 386);
    c.ISortStatData();
    EXPECT_TRUE(c.FLongArchive());
    // The only valid monthly record sorts to the front of the long monthly ring.
    EXPECT_EQ(c.Records()[2464].Ofs, 2500u * 384);
    EXPECT_EQ(c.Records()[2464].Key, 0x20010100u);
}

// For every layout, the rings run hour, day, month, back to back from page 0, with listed ≤
// records ≤ pages. The last page must fit both the index and the buffer. The trace value packs
// family and flag, so 3861 is the long 386.
TEST(ArchiveRings, RingsLieBackToBackInsideTheImage)
{
    for (auto [fam, lng] : {std::pair{386, false}, {386, true}, {382, false}, {102, false}}) {
        SCOPED_TRACE(fam * 10 + lng);
        const ArchiveLayout *l = ArchiveLayoutOf(fam, lng);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->recordSize, RecordSize(fam));
        EXPECT_EQ(l->hour.first, 0);
        EXPECT_EQ(l->day.first, l->hour.first + l->hour.pages);
        EXPECT_EQ(l->month.first, l->day.first + l->day.pages);
        for (ArchiveKind k : {ArchiveKind::Hour, ArchiveKind::Day, ArchiveKind::Month}) {
            const ArchiveRing &r = l->ring(k);
            EXPECT_EQ(ArchiveRingOf(fam, lng, int(k)), &r);
            EXPECT_LE(r.listed, r.records);
            EXPECT_LE(r.records, r.pages);
        }
        EXPECT_LE(l->month.region().last, l->lastPage);
        EXPECT_LT(l->lastPage, int(TRecordIndex{}.size()));
        EXPECT_LE((l->lastPage + 1) * l->recordSize, StatBuffSize);
        EXPECT_LE(l->stampOffset + 4, l->recordSize);
    }
    // Family 0 has no layout, and ring kind 4 is out of range, so both return nullptr.
    EXPECT_EQ(ArchiveLayoutOf(0, false), nullptr);
    EXPECT_EQ(ArchiveRingOf(386, false, 4), nullptr);
    EXPECT_EQ(ArchiveLayoutOf(382, true), ArchiveLayoutOf(382, false)); // the long archive is the 386's
}
