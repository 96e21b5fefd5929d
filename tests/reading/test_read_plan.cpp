// Archive geometry of the read plans, newest-N walks and page dates.
#include "reading/ReadPlan.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace kelvo;

static QByteArray rtcWithPointers(int hourAt, uint32_t hour, int dayAt, uint32_t day)
{
    QByteArray rtc(8192, '\0');
    auto put = [&](int at, uint32_t v) {
        rtc[at] = char(v >> 24);
        rtc[at + 1] = char(v >> 16);
        rtc[at + 2] = char(v >> 8);
        rtc[at + 3] = char(v);
    };
    put(hourAt, hour);
    put(dayAt, day);
    return rtc;
}

TEST(ReadPlan, GeometryFitsTheImage)
{
    for (auto [fam, lng] : {std::pair{386, false}, {386, true}, {382, false}, {102, false}}) {
        const ArchiveGeometry g = archiveGeometry(uint16_t(fam), lng);
        EXPECT_LE(uint64_t(g.scanLast + 1) * g.pageSize, 1048576u) << fam;
        EXPECT_EQ(g.progressMax, g.scanLast + 1) << fam;
        EXPECT_EQ(uint32_t(g.last[0] - g.first[0] + 1), g.capHour) << fam;
        EXPECT_LE(g.capDay, uint32_t(g.last[1] - g.first[1] + 1)) << fam;
    }
    EXPECT_EQ(archiveGeometry(386, false).capDay, 368u);
    EXPECT_EQ(archiveGeometry(386, true).last[2], 2719);
    EXPECT_EQ(archiveGeometry(102, false).pageSize, 64u);
    EXPECT_EQ(archiveGeometry(382, false).dateOffset, 4u);
}

TEST(ReadPlan, NewestPagesWalkBackAroundTheRing)
{
    const ArchiveGeometry shortG = archiveGeometry(386, false);
    // Pointer in the first page: start at the last page, go down.
    const QByteArray first = rtcWithPointers(1268, 0x200000, 1272, 0x200000 + 864 * 384);
    const QVector<int> h = NewestPages(shortG, first, ArchiveKind::Hour, 24);
    ASSERT_EQ(h.size(), 24);
    EXPECT_EQ(h.front(), 863);
    EXPECT_EQ(h.back(), 840);

    // Pointer at page 3: pages 2, 1, 0, then 863, 862.
    const QByteArray mid = rtcWithPointers(1268, 0x200000 + 3 * 384, 1272, 0x200000 + 866 * 384);
    EXPECT_EQ(NewestPages(shortG, mid, ArchiveKind::Hour, 5), (QVector<int>{2, 1, 0, 863, 862}));
    // Daily pointer at region page 866: 865, 864, then the daily last page 1231.
    EXPECT_EQ(NewestPages(shortG, mid, ArchiveKind::Day, 4), (QVector<int>{865, 864, 1231, 1230}));
    // Daily pointer at the region's first page wraps too.
    const QByteArray d0 = rtcWithPointers(1268, 0x200000, 1272, 0x200000 + 864 * 384);
    EXPECT_EQ(NewestPages(shortG, d0, ArchiveKind::Day, 1), (QVector<int>{1231}));

    // Above the cap: exactly the cap, every page of the ring once.
    const ArchiveGeometry longG = archiveGeometry(386, true);
    const QVector<int> all = NewestPages(longG, mid, ArchiveKind::Hour, 100000);
    EXPECT_EQ(all.size(), 1728);
    EXPECT_EQ(QSet<int>(all.begin(), all.end()).size(), 1728);
    EXPECT_EQ(NewestPages(longG, mid, ArchiveKind::Day, 5000).size(), 736);
    EXPECT_TRUE(NewestPages(longG, mid, ArchiveKind::Month, 5).isEmpty());
}

TEST(ReadPlan, PointerOutsideItsRegionStaysInside)
{
    // A corrupt pointer must never lead the plan outside the ring (or the image).
    const ArchiveGeometry g = archiveGeometry(382, false);
    for (uint32_t ptr : {0u, 0x1FFFFFu, 0x200000u + 5000u * 256u, 0xFFFFFFFFu}) {
        const QByteArray rtc = rtcWithPointers(244, ptr, 248, ptr);
        for (ArchiveKind k : {ArchiveKind::Hour, ArchiveKind::Day}) {
            const QVector<int> pages = NewestPages(g, rtc, k, 10);
            ASSERT_EQ(pages.size(), 10);
            for (int p : pages) {
                EXPECT_GE(p, g.first[ArchiveGeometry::at(k)]) << ptr;
                EXPECT_LE(p, g.last[ArchiveGeometry::at(k)]) << ptr;
            }
            EXPECT_EQ(pages.front(), g.last[ArchiveGeometry::at(k)]) << ptr;
        }
    }
    // Family 102 pointers have no base.
    const ArchiveGeometry g102 = archiveGeometry(102, false);
    const QByteArray r102 = rtcWithPointers(440, 10 * 64, 444, 1600 * 64);
    EXPECT_EQ(NewestPages(g102, r102, ArchiveKind::Hour, 2), (QVector<int>{9, 8}));
    EXPECT_EQ(NewestPages(g102, r102, ArchiveKind::Day, 2), (QVector<int>{1599, 1598}));
}

TEST(ReadPlan, PageDateComparesWithBcdBounds)
{
    // Bytes: (ignored), day, month, year → 0xYYMMDD00.
    const uint8_t d[4] = {0x77, 0x15, 0x03, 0x24};
    EXPECT_EQ(PageDate(d), 0x24031500u);
    const uint8_t blank[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_GT(PageDate(blank), 0xA0000000u); // erased pages fall outside any range
}

TEST(ReadPlan, ArchivePieceSize)
{
    EXPECT_EQ(ArchivePiece(386, 256), 128u);
    EXPECT_EQ(ArchivePiece(386, 64), 64u);
    EXPECT_EQ(ArchivePiece(382, 256), 256u);
    EXPECT_EQ(ArchivePiece(102, 128), 64u);
    EXPECT_EQ(ArchivePiece(102, 32), 32u);
}
