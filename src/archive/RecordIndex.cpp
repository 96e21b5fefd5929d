/*
 * Builds the record index: one entry per archive page with a comparable time key and the page
 * offset. Each ring's range is then sorted by key, after records with a bad date or checksum have
 * been marked. The invalid key has top byte 0xA0, above any BCD year byte, so marked records sort
 * after every valid record of their ring.
 */
#include "archive/RecordIndex.h"

#include "base/BcdDate.h"
#include "base/ByteOrder.h"
#include "archive/Family.h"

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
    const FamilyDescriptor *f = FamilyOf(devType);
    if (!f || !InBounds(stat, ofs, f->recordSize()))
        return true;
    return f->recordChecks(BytePtr(stat, ofs), f->recordSize());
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
    // Positions past lastPage keep zero keys and offsets.
    records.fill(TStatRecord{});
    const FamilyDescriptor *family = FamilyOf(devType);
    if (!family)
        return;
    const ArchiveLayout *layout = &family->layout(longArchive);
    const uint32_t recSize = uint32_t(layout->recordSize);
    const int hourLast = layout->hour.sorted().last;
    const RingRange day = layout->day.sorted();
    for (int p = 0; p <= layout->lastPage; ++p) {
        const uint32_t ofs = recSize * uint32_t(p);
        uint32_t key = keyAt(stat, qsizetype(ofs) + layout->stampOffset);
        // Past the hour ring the low byte of the key is cleared, so those records compare on the
        // upper three bytes only.
        if (p > hourLast)
            key &= 0xFFFFFF00u;
        // For families whose day records carry the next day's stamp, the key is moved back one
        // day.
        if (family->dayStampedNextDay && p >= day.first && p <= day.last)
            BcdPrevDay(key);
        records[p] = {key, ofs};
    }
    // Each ring is checked and sorted within its own sorted() range only; entries never move
    // between rings.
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
