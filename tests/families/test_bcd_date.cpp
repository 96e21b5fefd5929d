// Packed BCD dates: validity, key conversion and day steps across month,
// year and century ends.
#include "base/BcdDate.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {
// "dd.mm.yy" of a 4-byte record (bytes 1..3 = day, month, year).
std::string text(const uint8_t r[4])
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X.%02X.%02X", r[1], r[2], r[3]);
    return buf;
}
} // namespace

TEST(BcdBytes, ConversionBothWays)
{
    // BcdToBin takes the high nibble times 10 plus the low one: 0xA0 gives 10*10+0 = 100 and 0x1F
    // gives 1*10+15 = 25.
    EXPECT_EQ(BcdToBin(0x00), 0);
    EXPECT_EQ(BcdToBin(0x19), 19);
    EXPECT_EQ(BcdToBin(0x99), 99);
    EXPECT_EQ(BcdToBin(0xA0), 100); // nibbles are not checked
    EXPECT_EQ(BcdToBin(0x1F), 25);
    // For 0..99 the conversion from binary and back gives the same number.
    for (int v = 0; v < 100; ++v)
        EXPECT_EQ(BcdToBin(BinToBcd(uint8_t(v))), v);
}

TEST(ValidBcdDate, Table)
{
    struct Case { uint8_t d, m, y; bool valid; };
    // Day must be 1..31, month 1..12 and year 0..99 after conversion; 0xA0 as a year gives 100 and
    // fails.
    const Case cases[] = {
        {0x31, 0x02, 0x19, true},  // the day is not checked against the month
        {0x01, 0x01, 0x00, true},  {0x31, 0x12, 0x99, true},
        {0x00, 0x01, 0x19, false}, {0x01, 0x13, 0x19, false}, {0x01, 0x00, 0x19, false},
        {0x32, 0x01, 0x19, false}, {0x01, 0x01, 0xA0, false}, {0xFF, 0xFF, 0xFF, false},
        {0x1A, 0x01, 0x19, true},  // 1*10+10 = 20: the nibbles are taken as they are
    };
    for (const Case &c : cases)
        EXPECT_EQ(ValidBcdDate(c.d, c.m, c.y), c.valid)
            << std::hex << int(c.d) << "." << int(c.m) << "." << int(c.y);
}

TEST(BcdKey, ToDateAndBack)
{
    // The key holds year, month and day from the highest byte down; the low byte is ignored and
    // the year is read as 20yy.
    EXPECT_EQ(BcdKeyToDate(0x24020300u), QDate(2024, 2, 3));
    EXPECT_EQ(BcdKeyToDate(0x99123177u), QDate(2099, 12, 31)); // low byte ignored
    EXPECT_EQ(BcdKeyToDate(0x00010100u), QDate(2000, 1, 1));
    // 30 February is no calendar date, so the result is an invalid QDate.
    EXPECT_FALSE(BcdKeyToDate(0x23023000u).isValid());
    EXPECT_FALSE(BcdKeyToDate(0xFFFFFFFFu).isValid());
    EXPECT_EQ(DateToBcdKey(QDate(2024, 2, 3)), 0x24020300u);
    // An invalid QDate gives key 0.
    EXPECT_EQ(DateToBcdKey(QDate()), 0u);
    // Arguments go in the order year, month, day.
    EXPECT_EQ(MakeBcdKey(0x24, 0x02, 0x03), 0x24020300u);
}

TEST(BcdSteps, Table)
{
    struct Case { uint8_t d, m, y; const char *next, *prev; };
    const Case cases[] = {
        {0x31, 0x12, 0x99, "01.01.00", "30.12.99"},
        {0x28, 0x02, 0x04, "29.02.04", "27.02.04"},
        {0x28, 0x02, 0x05, "01.03.05", "27.02.05"},
        {0x01, 0x03, 0x04, "02.03.04", "29.02.04"},
        {0x01, 0x03, 0x05, "02.03.05", "28.02.05"},
        {0x01, 0x01, 0x00, "02.01.00", "31.12.99"},
        {0x29, 0x02, 0x00, "01.03.00", "28.02.00"}, // 00 is a leap year
        {0x30, 0x04, 0x24, "01.05.24", "29.04.24"},
        {0x09, 0x10, 0x24, "10.10.24", "08.10.24"}, // BCD carry 09 -> 10
        {0x10, 0x10, 0x24, "11.10.24", "09.10.24"},
    };
    for (const Case &c : cases) {
        // Byte 0 holds a marker that the step must leave alone; bytes 1..3 hold the date.
        uint8_t r[4] = {0x5A, c.d, c.m, c.y};
        BcdNextDay(r);
        EXPECT_EQ(text(r), c.next);
        EXPECT_EQ(r[0], 0x5A); // byte 0 untouched
        uint8_t p[4] = {0xA5, c.d, c.m, c.y};
        BcdPrevDay(p);
        EXPECT_EQ(text(p), c.prev);
        EXPECT_EQ(p[0], 0xA5);
    }
}

TEST(BcdSteps, WalkAWholeCenturyAgainstTheCalendar)
{
    // Steps every day from 2000 to 2099 (36525 steps) and checks each key against the calendar.
    uint32_t key = DateToBcdKey(QDate(2000, 1, 1));
    QDate day(2000, 1, 1);
    while (day.year() < 2100) {
        ASSERT_EQ(BcdKeyToDate(key), day);
        BcdNextDay(key);
        day = day.addDays(1);
    }
    // After 31.12.99 the two-digit year wraps to 00, so the key is 01.01.00 again.
    EXPECT_EQ(key, 0x00010100u); // wrapped to 01.01.00
    // The bound is more than a century of days; the loop stops once it passes the start of 2000,
    // since the key has wrapped and the calendar has not.
    for (int i = 0; i < 366 * 100 + 10; ++i) {
        BcdPrevDay(key);
        day = day.addDays(-1);
        if (day.year() < 2000)
            break;
        ASSERT_EQ(BcdKeyToDate(key), day);
    }
}

TEST(BcdSteps, GarbageDatesStillMove)
{
    // A corrupt date must not trap a loop that steps towards a bound.
    const uint8_t garbage[][3] = {{0x45, 0x13, 0x24}, {0x00, 0x00, 0x24}, {0xFF, 0xFF, 0xFF}, {0x15, 0x13, 0xA0}};
    for (auto &g : garbage) {
        uint32_t key = MakeBcdKey(g[2], g[1], g[0]);
        for (int i = 0; i < 40; ++i)
            BcdNextDay(key);
        // After 40 steps forward the date must be valid again.
        EXPECT_TRUE(ValidBcdDate(uint8_t(key >> 8), uint8_t(key >> 16), uint8_t(key >> 24)))
            << std::hex << key;
        uint32_t back = MakeBcdKey(g[2], g[1], g[0]);
        for (int i = 0; i < 40; ++i)
            BcdPrevDay(back);
        EXPECT_TRUE(ValidBcdDate(uint8_t(back >> 8), uint8_t(back >> 16), uint8_t(back >> 24)))
            << std::hex << back;
    }
}

TEST(MonthDays, TableAndLeapRule)
{
    const int plain[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) {
        // Row 0 holds a plain year and row 1 a leap year, indexed by month less one.
        EXPECT_EQ(MonthDays[0][m - 1], plain[m - 1]);
        EXPECT_EQ(MonthDays[1][m - 1], m == 2 ? 29 : plain[m - 1]);
        EXPECT_EQ(DaysInMonth(m, 23), plain[m - 1]);
    }
    // The leap rule is every fourth two-digit year, so 00 counts as leap.
    for (int y : {0, 4, 24, 96})
        EXPECT_EQ(DaysInMonth(2, y), 29) << y;
    for (int y : {1, 23, 99})
        EXPECT_EQ(DaysInMonth(2, y), 28) << y;
    // A month out of 1..12 gives 31 days.
    EXPECT_EQ(DaysInMonth(13, 24), 31);
    EXPECT_EQ(DaysInMonth(0, 24), 31);
}
