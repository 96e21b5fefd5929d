// The list of days and months: entries, day keys, ring dates, "HideFirst".
#include "archive/StatChild.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvotest;

namespace {

// Tests the list of hours, days and months that a StatChild builds. load() sets the images and
// sorts once. Each test then calls FillList for one record kind and checks the entry texts, first
// indexes, RecDates, DayDates, RowKey and the flash label. Option changes made after the sort,
// such as HideFirst or FlashSizeOverride, take effect on the next FillList.
QStringList texts(const StatChild &c)
{
    QStringList l;
    for (const auto &e : c.ListEntries())
        l << e.Text;
    return l;
}

StatChild load(const QByteArray &stat, const QByteArray &rtc, int devType)
{
    StatChild c;
    // The sort must run before FillList. Tests that change Options call FillList again instead of
    // loading again.
    c.setImage(stat, rtc, devType);
    c.ISortStatData();
    return c;
}

QByteArray rtc386()
{
    QByteArray r(RTCBuffSize, '\0');
    // One system with flow channel 1. The write pointer 0x200000 at 1272 selects the short layout,
    // shown as "512K".
    put8(r, 0, 1);
    put8(r, 7, 1);
    put32(r, 1272, 0x200000); // short archive
    return r;
}

} // namespace

TEST(StatList, HourlyDaysOf386)
{
    QByteArray stat(StatBuffSize, '\0');
    stamp386(stat, 5, 15, 6, 19, 0);
    stamp386(stat, 6, 14, 6, 19, 22);
    stamp386(stat, 7, 14, 6, 19, 23);
    stamp386(stat, 8, 16, 6, 19, 1); // bad checksum: the 386 list skips it
    for (int p : {5, 6, 7})
        seal(stat, 386, p);
    StatChild c = load(stat, rtc386(), 386);
    ASSERT_TRUE(c.FillList(RecHour));
    EXPECT_EQ(texts(c), (QStringList{QStringLiteral("14.06.19"), QStringLiteral("15.06.19")}));
    // Each key packs year, month and day as hex digits, so 14.06.19 becomes 0x19061400.
    EXPECT_EQ(c.RecDates(), (std::vector<uint32_t>{0x19061400u, 0x19061500u}));
    EXPECT_EQ(c.ListEntries()[0].FirstIndex, 0);
    // The 15th starts at position 2 because both hours of the 14th sort before it.
    EXPECT_EQ(c.ListEntries()[1].FirstIndex, 2);
    EXPECT_EQ(c.LFlash(), QStringLiteral("512K"));
    EXPECT_FALSE(c.FirstHidden());
}

TEST(StatList, DailyWithHideFirst)
{
    QByteArray stat(StatBuffSize, '\0');
    // The daily records are written out of date order at 864 onwards and come out sorted.
    const int d0 = 864;
    stamp386(stat, d0 + 0, 3, 1, 20);
    stamp386(stat, d0 + 1, 1, 1, 20);
    stamp386(stat, d0 + 2, 2, 1, 20);
    for (int i = 0; i < 3; ++i)
        seal(stat, 386, d0 + i);
    StatChild c = load(stat, rtc386(), 386);
    ASSERT_TRUE(c.FillList(RecDay));
    EXPECT_EQ(texts(c), (QStringList{QStringLiteral("01.01.20"), QStringLiteral("02.01.20"), QStringLiteral("03.01.20")}));
    EXPECT_EQ(c.DayDates()[0], QDate(2020, 1, 1));
    EXPECT_EQ(c.DayDates()[2], QDate(2020, 1, 3));
    EXPECT_FALSE(c.DayDates()[3].isValid());

    c.Options.HideFirst = true;
    ASSERT_TRUE(c.FillList(RecDay));
    EXPECT_EQ(texts(c), (QStringList{QStringLiteral("02.01.20"), QStringLiteral("03.01.20")}));
    EXPECT_TRUE(c.FirstHidden());
    EXPECT_EQ(c.RecDates().size(), 3u);
    // With the oldest day hidden, row 0 maps to RecDates[1], and a row past the last shown entry
    // gives 0.
    EXPECT_EQ(c.RowKey(0), 0x20010200u); // the first row stands for the second-oldest day
    EXPECT_EQ(c.RowKey(2), 0u);
    // Hourly lists keep their first entry.
    ASSERT_TRUE(c.FillList(RecHour));
    EXPECT_FALSE(c.FirstHidden());
}

TEST(StatList, Monthly386ListsTheFirst120SortedPositions)
{
    QByteArray stat(StatBuffSize, '\0');
    for (int i = 0; i < 128; ++i) {
        // These are 128 monthly records from 01.01.10, but the list stops after 120 entries, at i
        // = 119, which is 01.12.19.
        stamp386(stat, 1232 + i, 1, 1 + i % 12, 10 + i / 12);
        seal(stat, 386, 1232 + i);
    }
    StatChild c = load(stat, rtc386(), 386);
    ASSERT_TRUE(c.FillList(RecMonth));
    ASSERT_EQ(c.ListEntries().size(), 120u);
    EXPECT_EQ(c.ListEntries().front().Text, QStringLiteral("01.01.10"));
    EXPECT_EQ(c.ListEntries().back().Text, QStringLiteral("01.12.19"));
}

TEST(StatList, Family382And102Texts)
{
    QByteArray stat(StatBuffSize, '\0');
    QByteArray rtc(RTCBuffSize, '\0');
    put8(rtc, 0, 1);
    stamp382(stat, 1536, 15, 6, 19);
    seal(stat, 382, 1536);
    StatChild c = load(stat, rtc, 382);
    ASSERT_TRUE(c.FillList(RecDay));
    EXPECT_EQ(texts(c), QStringList{QStringLiteral("15/06/19")});
    EXPECT_EQ(c.LFlash(), QString());

    QByteArray s102(StatBuffSize, '\0');
    QByteArray r102(RTCBuffSize, '\0');
    putText(r102, 0, "1234567", 7);
    stamp102(s102, 1536, 1, 1, 20);
    seal(s102, 102, 1536);
    StatChild d = load(s102, r102, 102);
    ASSERT_TRUE(d.FillList(RecDay));
    EXPECT_EQ(texts(d), QStringList{QStringLiteral("31/12/19")}); // a day's sum is stamped the next morning

    // An unreadable device number: no list, a clear error.
    putText(r102, 0, "12?4567", 7);
    StatChild e = load(s102, r102, 102);
    EXPECT_FALSE(e.FillList(RecDay));
    EXPECT_TRUE(e.ListEntries().empty());
    EXPECT_FALSE(e.DevInfoError().isEmpty());
}

TEST(StatList, FlashSizeOptionChangedAfterTheSortResorts)
{
    QByteArray stat(StatBuffSize, '\0');
    QByteArray rtc = rtc386();
    put32(rtc, 1272, 0x200000); // short by the write pointer
    // The flash size bytes say long while the write pointer says short. The sort picks short, and
    // with FlashSizeOverride off the next FillList re-sorts as long and finds the record at 1800.
    put8(rtc, 360, 0x1F);
    put8(rtc, 361, 0x25); // long by the flash size bytes
    stamp386(stat, 1800, 5, 5, 21); // a daily record of the long layout
    seal(stat, 386, 1800);
    StatChild c = load(stat, rtc, 386);
    ASSERT_FALSE(c.FLongArchive());
    c.Options.FlashSizeOverride = false;
    ASSERT_TRUE(c.FillList(RecDay));
    EXPECT_TRUE(c.FLongArchive());
    EXPECT_EQ(c.LFlash(), QStringLiteral("1024K"));
    EXPECT_EQ(texts(c), QStringList{QStringLiteral("05.05.21")});
}

TEST(StatList, EmptyWindowListsNothing)
{
    StatChild c;
    // A child that was never loaded returns success with an empty list rather than failing.
    EXPECT_TRUE(c.FillList(RecDay));
    EXPECT_TRUE(c.ListEntries().empty());
}
