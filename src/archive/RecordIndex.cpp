#include "archive/RecordIndex.h"

#include "base/BcdDate.h"
#include "base/ByteOrder.h"
#include "archive/Families.h"

#include <algorithm>

namespace kelvo {

namespace {

// Key of the time stamp at ofs; 0 when it lies outside the image.
uint32_t keyAt(const QByteArray &stat, qsizetype ofs)
{
    return InBounds(stat, ofs, 4) ? StampKey(BytePtr(stat, ofs)) : 0;
}

} // namespace

bool ValidCS(const QByteArray &stat, int devType, uint32_t ofs)
{
    const int size = RecordSize(devType);
    if (size == 0 || !InBounds(stat, ofs, size))
        return true;
    const uint8_t *p = BytePtr(stat, ofs);
    uint8_t sum = 0;
    switch (devType) {
    case DevType386:
    case DevType382:
        for (int i = 0; i < size; ++i)
            sum = uint8_t(sum + p[i]);
        return sum == (devType == DevType386 ? 0 : 0xFF);
    case DevType102:
        // The last byte holds the complement of the sum of the others.
        for (int i = 0; i < size - 1; ++i)
            sum = uint8_t(sum + p[i]);
        return uint8_t(~sum) == p[size - 1];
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

void SortStatData(const QByteArray &stat, int devType, bool longArchive, TRecordIndex &records)
{
    records.fill(TStatRecord{});
    const ArchiveLayout *layout = ArchiveLayoutOf(devType, longArchive);
    if (!layout)
        return;
    const uint32_t recSize = uint32_t(layout->recordSize);
    const int hourLast = layout->hour.sorted().last;
    const RingRange day = layout->day.sorted();
    for (int p = 0; p <= layout->lastPage; ++p) {
        const uint32_t ofs = recSize * uint32_t(p);
        uint32_t key = keyAt(stat, qsizetype(ofs) + layout->stampOffset);
        if (p > hourLast)
            key &= 0xFFFFFF00u;
        // The ФЛК-382-1 stamps a daily record with the day after the one it sums.
        if (devType == DevType102 && p >= day.first && p <= day.last)
            BcdPrevDay(key);
        records[p] = {key, ofs};
    }
    for (const ArchiveRing *ring : {&layout->hour, &layout->day, &layout->month}) {
        auto first = records.begin() + ring->sorted().first;
        auto last = records.begin() + ring->sorted().last + 1;
        for (auto it = first; it != last; ++it)
            if (!ValidRecord(stat, devType, it->Ofs))
                it->Key = InvalidRecordKey;
        // Stable: records with equal keys keep their physical order.
        std::stable_sort(first, last, [](const TStatRecord &a, const TStatRecord &b) { return a.Key < b.Key; });
    }
}

} // namespace kelvo
