/*
 * Calendar arithmetic on the packed BCD dates: month lengths under the two-digit leap rule,
 * validation, conversion between keys and QDate, and single-day steps. The key forms unpack a key
 * into the 4-byte memory layout, run the byte routine and repack, so both forms share one calendar
 * logic.
 */
#include "base/BcdDate.h"

namespace kelvo {

const std::array<std::array<uint8_t, 12>, 2> MonthDays = {{
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
}};

int DaysInMonth(int month, int year2)
{
    if (month < 1 || month > 12)
        return 31;
    return MonthDays[IsLeapYear2(year2) ? 1 : 0][month - 1];
}

bool ValidBcdDate(uint8_t day, uint8_t month, uint8_t year)
{
    const int d = BcdToBin(day), m = BcdToBin(month), y = BcdToBin(year);
    return d >= 1 && d <= 31 && m >= 1 && m <= 12 && y < 100;
}

QDate BcdKeyToDate(uint32_t key)
{
    const int y = BcdToBin(uint8_t(key >> 24));
    const int m = BcdToBin(uint8_t(key >> 16));
    const int d = BcdToBin(uint8_t(key >> 8));
    return QDate(2000 + y, m, d); // invalid when the bytes are no date
}

uint32_t DateToBcdKey(const QDate &date)
{
    if (!date.isValid())
        return 0;
    // The double modulo keeps negative years in 0 to 99; year −1 gives 99.
    const int y = ((date.year() % 100) + 100) % 100;
    return MakeBcdKey(BinToBcd(uint8_t(y)), BinToBcd(uint8_t(date.month())), BinToBcd(uint8_t(date.day())));
}

void BcdNextDay(uint8_t rec[4])
{
    int d = BcdToBin(rec[1]) + 1, m = BcdToBin(rec[2]), y = BcdToBin(rec[3]);
    // For example, 28.02.23 becomes 29, which exceeds 28, giving 01.03.23; and 31.12.99 rolls to
    // 01.01.00.
    if (d > DaysInMonth(m, y)) {
        d = 1;
        if (++m > 12) {
            m = 1;
            y = (y + 1) % 100;
        }
    }
    rec[1] = BinToBcd(uint8_t(d));
    rec[2] = BinToBcd(uint8_t(m));
    rec[3] = BinToBcd(uint8_t(y % 100));
}

void BcdPrevDay(uint8_t rec[4])
{
    // For example, 01.03.24 steps back to 29.02.24, and 01.01.00 wraps to 31.12.99 through (0 +
    // 99) % 100.
    int d = BcdToBin(rec[1]) - 1, m = BcdToBin(rec[2]), y = BcdToBin(rec[3]) % 100;
    if (d < 1) {
        if (--m < 1) {
            m = 12;
            y = (y + 99) % 100;
        } else if (m > 12) {
            m = 12; // garbage month: fall back into the calendar
        }
        d = DaysInMonth(m, y);
    } else if (d > 31) {
        d = DaysInMonth(m, y);
    }
    rec[1] = BinToBcd(uint8_t(d));
    rec[2] = BinToBcd(uint8_t(m));
    rec[3] = BinToBcd(uint8_t(y));
}

namespace {
template <typename Step>
void stepKey(uint32_t &key, Step step)
{
    // Byte 0 takes the lowest key byte, matching the little-endian layout that the byte routines
    // expect.
    uint8_t rec[4] = {uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16), uint8_t(key >> 24)};
    step(rec);
    // rec[0] goes back as the low byte, so the key's fourth byte survives the step.
    key = MakeBcdKey(rec[3], rec[2], rec[1], rec[0]);
}
} // namespace

void BcdNextDay(uint32_t &key)
{
    stepKey(key, [](uint8_t *r) { BcdNextDay(r); });
}

void BcdPrevDay(uint32_t &key)
{
    stepKey(key, [](uint8_t *r) { BcdPrevDay(r); });
}

} // namespace kelvo
