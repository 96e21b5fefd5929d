#pragma once
// Small hand-built meter images for the decoding tests: bytes placed at the
// documented offsets, records sealed with their family's checksum.
#include "base/BcdDate.h"
#include "base/ByteOrder.h"
#include "archive/StatChild.h"

#include <QByteArray>
#include <cstdint>
#include <cstring>

namespace kelvotest {

using namespace kelvo;

inline uint8_t *bytes(QByteArray &a, int ofs)
{
    return reinterpret_cast<uint8_t *>(a.data()) + ofs;
}
inline void put8(QByteArray &a, int ofs, uint8_t v) { a[ofs] = char(v); }
inline void put16(QByteArray &a, int ofs, uint16_t v) { WriteBeU16(bytes(a, ofs), v); }
inline void put32(QByteArray &a, int ofs, uint32_t v) { WriteBeU32(bytes(a, ofs), v); }
inline void putF(QByteArray &a, int ofs, float v) { WriteBeFloat(bytes(a, ofs), v); }
inline void putText(QByteArray &a, int ofs, const char *text, int n) { std::memcpy(a.data() + ofs, text, size_t(n)); }

constexpr uint8_t bcd(int v) { return BinToBcd(uint8_t(v)); }

// Record date (bytes 1..3 at base) and, for 386, the time stamp at 373.
inline void stamp386(QByteArray &stat, int rec, int day, int month, int year, int hour = 0)
{
    const int b = rec * 384;
    put8(stat, b + 1, bcd(day));
    put8(stat, b + 2, bcd(month));
    put8(stat, b + 3, bcd(year));
    put8(stat, b + 373, bcd(hour));
    put8(stat, b + 374, bcd(day));
    put8(stat, b + 375, bcd(month));
    put8(stat, b + 376, bcd(year));
}
inline void stamp382(QByteArray &stat, int rec, int day, int month, int year, int hour = 0)
{
    const int b = rec * 256;
    put8(stat, b + 1, bcd(day));
    put8(stat, b + 2, bcd(month));
    put8(stat, b + 3, bcd(year));
    put8(stat, b + 4, bcd(hour));
    put8(stat, b + 5, bcd(day));
    put8(stat, b + 6, bcd(month));
    put8(stat, b + 7, bcd(year));
}
inline void stamp102(QByteArray &stat, int rec, int day, int month, int year, int hour = 0)
{
    const int b = rec * 64;
    put8(stat, b + 0, bcd(hour));
    put8(stat, b + 1, bcd(day));
    put8(stat, b + 2, bcd(month));
    put8(stat, b + 3, bcd(year));
}

// Seals a record with its checksum byte (386: last byte of the record is
// free in the layout; 382: byte 255; 102: byte 63).
inline void seal(QByteArray &stat, int devType, int rec)
{
    const int size = devType == 386 ? 384 : devType == 382 ? 256 : 64;
    const int b = rec * size;
    uint8_t sum = 0;
    for (int i = 0; i < size - 1; ++i)
        sum = uint8_t(sum + uint8_t(stat[b + i]));
    if (devType == 386)
        put8(stat, b + size - 1, uint8_t(0 - sum));
    else if (devType == 382)
        put8(stat, b + size - 1, uint8_t(0xFF - sum));
    else
        put8(stat, b + size - 1, uint8_t(~sum));
}

// A 386 counter split into whole part and fraction.
inline void counter386(QByteArray &stat, int rec, int wholeOfs, int fracOfs, uint32_t whole, float frac)
{
    put32(stat, rec * 384 + wholeOfs, whole);
    putF(stat, rec * 384 + fracOfs, frac);
}

} // namespace kelvotest
