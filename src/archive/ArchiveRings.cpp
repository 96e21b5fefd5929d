/*
 * Looks up a family's archive layout and rings by family code and RecType number. An unknown
 * family or kind becomes nullptr or an empty range.
 */
#include "archive/ArchiveRings.h"

#include "archive/Family.h"

namespace kelvo {

const ArchiveRing &ArchiveLayout::ring(ArchiveKind kind) const
{
    switch (kind) {
    case ArchiveKind::Hour: return hour;
    case ArchiveKind::Day: return day;
    // Month, and any value outside the enum, returns the monthly ring.
    case ArchiveKind::Month: break;
    }
    return month;
}

const ArchiveLayout *ArchiveLayoutOf(int devType, bool longArchive)
{
    const FamilyDescriptor *f = FamilyOf(devType);
    return f ? &f->layout(longArchive) : nullptr;
}

const ArchiveRing *ArchiveRingOf(int devType, bool longArchive, int recType)
{
    const ArchiveLayout *l = ArchiveLayoutOf(devType, longArchive);
    // Only RecType 1..3 is accepted; 0 or 4 gives nullptr.
    if (!l || recType < RecHour || recType > RecMonth)
        return nullptr;
    return &l->ring(ArchiveKind(recType));
}

RingRange SortRing(int devType, bool longArchive, int recType)
{
    const ArchiveRing *r = ArchiveRingOf(devType, longArchive, recType);
    // An empty RingRange is {0, -1}, so its count is 0.
    return r ? r->sorted() : RingRange{};
}

RingRange ListRing(int devType, bool longArchive, int recType)
{
    const ArchiveRing *r = ArchiveRingOf(devType, longArchive, recType);
    return r ? r->shown() : RingRange{};
}

uint32_t ArchiveRegionStart(int devType, int recType)
{
    // This always reads the short layout.
    const ArchiveRing *r = ArchiveRingOf(devType, false, recType);
    return r ? uint32_t(r->first) : 0;
}

} // namespace kelvo
