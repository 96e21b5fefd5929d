#pragma once
// Meter images for the statistics window's tests: a synthesized image whose
// rings are erased and refilled with records of chosen time stamps.
#include "archive/Families.h"
#include "sim/Synth.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <cstdint>

namespace statfix {

inline uint8_t bcd(int v)
{
    return uint8_t(((v / 10) << 4) | (v % 10));
}

struct Stamp
{
    QDate date;
    int hour = 0;
};

// Ring positions (first, count) of the short 386 layout and of the 382 and 102.
struct Ring
{
    int first, count;
};
inline Ring ringOf(int devType, int kind)
{
    if (devType == kelvo::DevType386)
        return kind == 1 ? Ring{0, 864} : kind == 2 ? Ring{864, 368} : Ring{1232, 128};
    return kind == 1 ? Ring{0, 1536} : kind == 2 ? Ring{1536, 384} : Ring{1920, 120};
}

// Writes one valid record at ring position pos (breakChecksum: date stays valid, sum fails).
inline void putRecord(QByteArray &stat, int devType, int pos, const Stamp &s, bool breakChecksum = false)
{
    const int size = kelvo::RecordSize(devType);
    auto *r = reinterpret_cast<uint8_t *>(stat.data()) + qsizetype(pos) * size;
    std::fill(r, r + size, uint8_t(0x11));
    const uint8_t h = bcd(s.hour), d = bcd(s.date.day()), m = bcd(s.date.month()),
                  y = bcd(s.date.year() % 100);
    if (devType == kelvo::DevType386) {
        r[0] = 0; r[1] = d; r[2] = m; r[3] = y;
        r[373] = h; r[374] = d; r[375] = m; r[376] = y;
        uint8_t sum = 0;
        for (int i = 0; i < 383; ++i)
            sum = uint8_t(sum + r[i]);
        r[383] = uint8_t(0 - sum);
    } else if (devType == kelvo::DevType382) {
        r[0] = 0; r[1] = d; r[2] = m; r[3] = y;
        r[4] = h; r[5] = d; r[6] = m; r[7] = y;
        uint8_t sum = 0;
        for (int i = 0; i < 255; ++i)
            sum = uint8_t(sum + r[i]);
        r[255] = uint8_t(0xFF - sum);
    } else {
        r[0] = h; r[1] = d; r[2] = m; r[3] = y;
        uint8_t sum = 0;
        for (int i = 0; i < 63; ++i)
            sum = uint8_t(sum + r[i]);
        r[63] = uint8_t(~sum);
    }
    if (breakChecksum)
        r[size - 1] = uint8_t(r[size - 1] + 1);
}

// Erases a ring and writes the stamps from ring position `start` on, wrapping.
// Daily records of the ФЛК-382-1 are stamped at 00 h of the next day.
inline void fillRing(QByteArray &stat, int devType, int kind, const QList<Stamp> &stamps, int start = 0)
{
    const Ring ring = ringOf(devType, kind);
    const int size = kelvo::RecordSize(devType);
    stat.replace(qsizetype(ring.first) * size, qsizetype(ring.count) * size,
                 QByteArray(qsizetype(ring.count) * size, char(0xFF)));
    for (int i = 0; i < stamps.size(); ++i) {
        Stamp s = stamps[i];
        if (devType == kelvo::DevType102 && kind == 2)
            s.date = s.date.addDays(1);
        putRecord(stat, devType, ring.first + (start + i) % ring.count, s);
    }
}

inline QList<Stamp> days(const QDate &from, int n)
{
    QList<Stamp> out;
    for (int i = 0; i < n; ++i)
        out << Stamp{from.addDays(i), 0};
    return out;
}

// variant: a synthesizer variant; its device, passport and timer image.
inline kelvo::sim::SynthImage synth(const QString &variant)
{
    kelvo::sim::SynthImage img;
    QString err;
    kelvo::sim::synthesize(variant, 7, img, &err);
    return img;
}

} // namespace statfix
