/*
 * Reads big-endian integers and floats, BCD day-month-year fields, wrapping byte sums and fully
 * erased (0xFF) spans out of image bytes at given offsets, for tests that check records against
 * the stated layouts.
 */
#pragma once
// Byte helpers of the synthesized-image tests, written from the layout tables alone.

#include <QByteArray>

#include <cstring>

namespace synthcheck {

inline quint8 u8(const QByteArray &b, int off) { return quint8(b[off]); }
inline quint32 be32(const QByteArray &b, int off)
{
    return quint32(u8(b, off)) << 24 | quint32(u8(b, off + 1)) << 16 | quint32(u8(b, off + 2)) << 8 | u8(b, off + 3);
}
inline quint16 be16(const QByteArray &b, int off) { return quint16(u8(b, off) << 8 | u8(b, off + 1)); }
// Copies the big-endian bits unchanged into a float, so the result is the IEEE single stored
// there.
inline float beFloat(const QByteArray &b, int off)
{
    const quint32 u = be32(b, off);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
// Packed BCD: 0x25 gives 25.
inline int bcdVal(quint8 v) { return (v >> 4) * 10 + (v & 15); }
inline bool validBcdDate(quint8 d, quint8 m, quint8 y)
{
    return bcdVal(d) >= 1 && bcdVal(d) <= 31 && bcdVal(m) >= 1 && bcdVal(m) <= 12 && bcdVal(y) < 100;
}
// Sum modulo 256 of n bytes, which the record checks compare with each family's seal value.
inline quint8 sum8(const QByteArray &b, int off, int n)
{
    quint8 s = 0;
    for (int i = 0; i < n; ++i)
        s = quint8(s + u8(b, off + i));
    return s;
}

// A counter stored as whole part (BE unsigned) and single fraction.
inline double counter(const QByteArray &b, int wholeOff, int fracOff) { return be32(b, wholeOff) + double(beFloat(b, fracOff)); }
inline bool erased(const QByteArray &a, int off, int n)
{
    for (int i = 0; i < n; ++i)
        if (u8(a, off + i) != 0xFF)
            return false;
    return true;
}

} // namespace synthcheck
