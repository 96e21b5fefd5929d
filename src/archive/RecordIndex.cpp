#include "archive/RecordIndex.h"

#include "base/BcdDate.h"
#include "base/ByteOrder.h"
#include "archive/Families.h"

#include <algorithm>

namespace kelvo {

namespace {

// Ring boundaries per family: hourly, daily, monthly (first, last).
struct Rings
{
    RingRange hour, day, month;
};

Rings ringsOf(int devType, bool longArchive)
{
    switch (devType) {
    case DevType386:
        if (longArchive)
            return {{0, 1727}, {1728, 2463}, {2464, 2719}};
        return {{0, 863}, {864, 1231}, {1232, 1359}};
    case DevType382:
    case DevType102:
        return {{0, 1535}, {1536, 1919}, {1920, 2039}};
    default:
        return {};
    }
}

// Key built from four bytes read least significant first (year on top).
uint32_t keyAt(const QByteArray &stat, qsizetype ofs)
{
    if (!InBounds(stat, ofs, 4))
        return 0;
    const uint8_t *p = BytePtr(stat, ofs);
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

} // namespace

RingRange SortRing(int devType, bool longArchive, int recType)
{
    const Rings r = ringsOf(devType, longArchive);
    switch (recType) {
    case RecHour: return r.hour;
    case RecDay: return r.day;
    case RecMonth: return r.month;
    default: return {};
    }
}

RingRange ListRing(int devType, bool longArchive, int recType)
{
    RingRange r = SortRing(devType, longArchive, recType);
    if (devType == DevType386 && recType == RecMonth)
        r.last = r.first + (longArchive ? 240 : 120) - 1;
    return r;
}

uint32_t ArchiveRegionStart(int devType, int recType)
{
    return uint32_t(std::max(0, SortRing(devType, false, recType).first));
}

bool ValidCS(const QByteArray &stat, int devType, uint32_t ofs)
{
    const int size = RecordSize(devType);
    if (size == 0 || !InBounds(stat, ofs, size))
        return true;
    const uint8_t *p = BytePtr(stat, ofs);
    uint8_t sum = 0;
    switch (devType) {
    case DevType386:
        for (int i = 0; i < 384; ++i)
            sum = uint8_t(sum + p[i]);
        return sum == 0;
    case DevType382:
        for (int i = 0; i < 256; ++i)
            sum = uint8_t(sum + p[i]);
        return sum == 0xFF;
    case DevType102:
        for (int i = 0; i < 63; ++i)
            sum = uint8_t(sum + p[i]);
        return uint8_t(~sum) == p[63];
    default:
        return true;
    }
}

bool ValidRecord(const QByteArray &stat, int devType, uint32_t ofs)
{
    if (!InBounds(stat, qsizetype(ofs), 4))
        return false;
    const uint8_t *p = BytePtr(stat, ofs);
    return ValidBcdDate(p[1], p[2], p[3]) && ValidCS(stat, devType, ofs);
}

bool DecideLongArchive(const QByteArray &rtc, bool flashSizeOverride)
{
    if (flashSizeOverride) {
        // Next daily write address; below the area start it wraps to a huge index.
        const uint32_t a = BeU32At(rtc, 1272);
        return (a - 0x200000u) / 384u >= 1728u;
    }
    return ByteAt(rtc, 360) == 0x1F && ByteAt(rtc, 361) == 0x25;
}

void SortStatData(const QByteArray &stat, int devType, bool longArchive, TRecordIndex &records)
{
    records.fill(TStatRecord{});
    int lastPos = -1, hourLast = -1, keyOfs = 0;
    uint32_t recSize = 0;
    switch (devType) {
    case DevType386:
        lastPos = longArchive ? 2719 : 1365;
        hourLast = longArchive ? 1727 : 863;
        keyOfs = 373;
        recSize = 384;
        break;
    case DevType382:
        lastPos = 2047;
        hourLast = 1535;
        keyOfs = 4;
        recSize = 256;
        break;
    case DevType102:
        lastPos = 2047;
        hourLast = 1535;
        keyOfs = 0;
        recSize = 64;
        break;
    default:
        return;
    }
    const Rings rings = ringsOf(devType, longArchive);
    for (int p = 0; p <= lastPos; ++p) {
        const uint32_t ofs = recSize * uint32_t(p);
        uint32_t key = keyAt(stat, qsizetype(ofs) + keyOfs);
        if (p > hourLast)
            key &= 0xFFFFFF00u;
        // The ФЛК-382-1 stamps a daily record with the day after the one it sums.
        if (devType == DevType102 && p >= rings.day.first && p <= rings.day.last)
            BcdPrevDay(key);
        records[p] = {key, ofs};
    }
    for (const RingRange &ring : {rings.hour, rings.day, rings.month}) {
        auto first = records.begin() + ring.first;
        auto last = records.begin() + ring.last + 1;
        for (auto it = first; it != last; ++it)
            if (!ValidRecord(stat, devType, it->Ofs))
                it->Key = InvalidRecordKey;
        // Stable: records with equal keys keep their physical order.
        std::stable_sort(first, last, [](const TStatRecord &a, const TStatRecord &b) { return a.Key < b.Key; });
    }
}

} // namespace kelvo
