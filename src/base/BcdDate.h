#pragma once
// Packed BCD dates of the meter images: two decimal digits per byte, the year
// as two digits meaning 20YY. A date key is the 32-bit value whose bytes from
// the most significant down are year, month, day and a fourth byte (0 for
// session bounds); in memory (little-endian) that is byte 1 = day, byte 2 =
// month, byte 3 = year, which is the layout the stepping routines work on.
#include <QDate>
#include <array>
#include <cstdint>

namespace kelvo {

// High nibble tens, low nibble units; the nibbles are not checked (0xA0 -> 100).
constexpr uint8_t BcdToBin(uint8_t bcd)
{
    return uint8_t((bcd >> 4) * 10 + (bcd & 0x0F));
}
// 0..99 to packed BCD (values above 99 are taken modulo 100).
constexpr uint8_t BinToBcd(uint8_t bin)
{
    return uint8_t((((bin / 10) % 10) << 4) | (bin % 10));
}

// Days per month; row 1 for leap years.
extern const std::array<std::array<uint8_t, 12>, 2> MonthDays;

// A two-digit year is a leap year when divisible by 4 (00 included).
constexpr bool IsLeapYear2(int year2)
{
    return year2 % 4 == 0;
}
// Days of month 1..12 of the two-digit year; 31 for a month outside 1..12.
int DaysInMonth(int month, int year2);

// Day 1..31, month 1..12, year below 100; the day is not checked against the month.
bool ValidBcdDate(uint8_t day, uint8_t month, uint8_t year);

// Key (year, month, day, ignored byte from the top down) to the date at midnight.
// An impossible date gives an invalid QDate.
QDate BcdKeyToDate(uint32_t key);
// The key of a date (fourth byte 0); years outside 2000..2099 are taken modulo 100.
uint32_t DateToBcdKey(const QDate &date);
// Key from BCD bytes.
constexpr uint32_t MakeBcdKey(uint8_t year, uint8_t month, uint8_t day, uint8_t low = 0)
{
    return (uint32_t(year) << 24) | (uint32_t(month) << 16) | (uint32_t(day) << 8) | low;
}

// Step the BCD day (byte 1), month (byte 2) and year (byte 3) of a 4-byte date
// one day forward or back; byte 0 is not touched. The year wraps 99 <-> 00.
// Garbage dates still move (a month outside 1..12 counts 31 days) so a loop
// over a range always ends.
void BcdNextDay(uint8_t rec[4]);
void BcdPrevDay(uint8_t rec[4]);
// The same on a date key held as a number.
void BcdNextDay(uint32_t &key);
void BcdPrevDay(uint32_t &key);

} // namespace kelvo
