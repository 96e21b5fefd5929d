#pragma once
// Timer images for the current readings tests: systems and live registers
// placed at their documented offsets.
#include "archive/Families.h"
#include "support/TestImages.h"
#include "current/CurrentOptions.h"

#include <QByteArray>

namespace kelvotest {

inline QByteArray timerImage() { return QByteArray(8192, '\0'); }

// System k of a 386 image: kind and channel masks; byte 0 counts the systems.
inline void system386(QByteArray &r, int k, uint8_t kind, uint8_t gmask, uint8_t tmask = 0, uint8_t pmask = 0)
{
    put8(r, k, kind);
    put8(r, 6 + k, gmask);
    put8(r, 12 + k, tmask);
    put8(r, 18 + k, pmask);
    if (uint8_t(r[0]) < k)
        put8(r, 0, uint8_t(k));
}

inline void energy386(QByteArray &r, int c, uint32_t whole, float frac)
{
    put32(r, 884 + 4 * c, whole);
    putF(r, 860 + 4 * c, frac);
}
inline void mass386(QByteArray &r, int c, uint32_t whole, float frac)
{
    put32(r, 836 + 4 * c, whole);
    putF(r, 812 + 4 * c, frac);
}
inline void volume386(QByteArray &r, int c, uint32_t whole, float frac)
{
    put32(r, 788 + 4 * c, whole);
    putF(r, 764 + 4 * c, frac);
}
inline void temp386(QByteArray &r, int c, float v) { putF(r, c <= 7 ? 508 + 4 * c : 32 + 4 * c, v); }
inline void press386(QByteArray &r, int c, float v) { putF(r, c <= 6 ? 560 + 4 * c : 112 + 4 * c, v); }
inline void massFlow386(QByteArray &r, int c, float v) { putF(r, 668 + 4 * c, v); }
inline void volFlow386(QByteArray &r, int c, float v) { putF(r, 644 + 4 * c, v); }

// Options of a test: energy in MWh (factor 1 for the 386 family), no passport options.
inline kelvo::current::CurrentOptions plainOptions(bool outputW = true)
{
    kelvo::current::CurrentOptions o;
    o.QUnits = 1;
    o.OutputW = outputW;
    o.Shkap = true;
    return o;
}

} // namespace kelvotest
