#pragma once
// What every family's record decoder reads through: one record and its
// predecessor, with bounds-safe field reads (a field past the record reads as
// zero, so no channel number can reach another record), and the pieces of a
// decoded record that all families fill alike.
#include "archive/RecordDecoder.h"
#include "base/ByteOrder.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kelvo {

struct RecView
{
    const QByteArray *buf;
    qsizetype base;
    int size;

    bool has(int off, int width) const { return off >= 0 && off + width <= size; }
    uint8_t u8(int off) const { return has(off, 1) ? ByteAt(*buf, base + off) : 0; }
    int16_t i16(int off) const { return has(off, 2) ? int16_t(BeU16At(*buf, base + off)) : 0; }
    uint16_t u16(int off) const { return has(off, 2) ? BeU16At(*buf, base + off) : 0; }
    uint32_t u32(int off) const { return has(off, 4) ? BeU32At(*buf, base + off) : 0; }
    float f32(int off) const { return has(off, 4) ? BeFloatAt(*buf, base + off) : 0.0f; }
    // Split counter: 32-bit whole part plus single fraction.
    double split(int wholeOff, int fracOff) const { return double(u32(wholeOff)) + double(f32(fracOff)); }
};

// One record and its predecessor in the ring.
struct RecordPair
{
    RecView cur, prev;
    bool first; // first record of its ring: no predecessor, no interval values

    double delta(double now, double before) const { return first ? 0.0 : now - before; }
    // Interval time, hours: 0 when the counter went backwards.
    double dTime(int off) const
    {
        if (first)
            return 0.0;
        const uint32_t a = cur.u32(off);
        const uint32_t b = prev.u32(off);
        return b <= a ? double(a - b) / 3600.0 : 0.0;
    }
    double time(int off) const { return cur.u32(off) / 3600.0; }
};

// Flow fault marks of the reports.
extern const QString LessMark; // "&#60;"
extern const QString MoreMark; // "&#62;"

// Err position 8 when the interval times do not fill the interval; a record
// without interval times has nothing to check.
void setTimeCheck(TRecData &rec, bool hourly);
// The five time counters (seconds) and their interval values.
void readTimes(const RecordPair &x, TRecData &rec, int tnar, int tmin, int tmax, int tdt, int ttn);
// '1' or '0' for bit b of value.
QChar bitChar(uint32_t value, int b);

} // namespace kelvo
