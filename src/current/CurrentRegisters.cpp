/*
 * Reads accumulated registers and turns seconds and BCD bytes into the texts the grid and sheet
 * show.
 */
#include "current/CurrentRegisters.h"

#include "base/ByteOrder.h"

namespace kelvo::current {

double RegisterAt(const QByteArray &rtc, int wholeAt, int fracAt)
{
    return double(BeU32At(rtc, wholeAt)) + double(BeFloatAt(rtc, fracAt));
}

QString SecondsText(uint32_t seconds)
{
    // Example: 90061 seconds gives 25:01:01.
    return QString::asprintf("%u:%.2u:%.2u", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

QString BcdDigits(uint8_t b)
{
    return QString::number(b >> 4) + QString::number(b & 0x0F);
}

} // namespace kelvo::current
