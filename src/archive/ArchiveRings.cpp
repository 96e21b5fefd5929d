#include "archive/ArchiveRings.h"

#include "archive/Families.h"
#include "base/ByteOrder.h"

namespace kelvo {

namespace {

// {first page, pages, records, listed} of the hourly, daily and monthly rings.
// The 386 monthly list leaves out the last 8 / 16 sorted positions; the 382
// monthly region has 128 pages of which the ring uses 120.
constexpr ArchiveLayout Short386{DevType386, false, 384,
                                 {0, 864, 864, 864}, {864, 368, 368, 368}, {1232, 128, 128, 120},
                                 1365, 373, 1268, 1272, FlashArchiveBase, 1276};
constexpr ArchiveLayout Long386{DevType386, true, 384,
                                {0, 1728, 1728, 1728}, {1728, 736, 736, 736}, {2464, 256, 256, 240},
                                2719, 373, 1268, 1272, FlashArchiveBase, 1276};
constexpr ArchiveLayout Layout382{DevType382, false, 256,
                                  {0, 1536, 1536, 1536}, {1536, 384, 384, 384}, {1920, 128, 120, 120},
                                  2047, 4, 244, 248, FlashArchiveBase, 0};
// The ФЛК-382-1 addresses its archive from 0.
constexpr ArchiveLayout Layout102{DevType102, false, 64,
                                  {0, 1536, 1536, 1536}, {1536, 384, 384, 384}, {1920, 128, 120, 120},
                                  2047, 0, 440, 444, 0, 0};

} // namespace

const ArchiveRing &ArchiveLayout::ring(ArchiveKind kind) const
{
    switch (kind) {
    case ArchiveKind::Hour: return hour;
    case ArchiveKind::Day: return day;
    case ArchiveKind::Month: break;
    }
    return month;
}

const ArchiveLayout *ArchiveLayoutOf(int devType, bool longArchive)
{
    switch (devType) {
    case DevType386: return longArchive ? &Long386 : &Short386;
    case DevType382: return &Layout382;
    case DevType102: return &Layout102;
    default: return nullptr;
    }
}

const ArchiveRing *ArchiveRingOf(int devType, bool longArchive, int recType)
{
    const ArchiveLayout *l = ArchiveLayoutOf(devType, longArchive);
    if (!l || recType < RecHour || recType > RecMonth)
        return nullptr;
    return &l->ring(ArchiveKind(recType));
}

RingRange SortRing(int devType, bool longArchive, int recType)
{
    const ArchiveRing *r = ArchiveRingOf(devType, longArchive, recType);
    return r ? r->sorted() : RingRange{};
}

RingRange ListRing(int devType, bool longArchive, int recType)
{
    const ArchiveRing *r = ArchiveRingOf(devType, longArchive, recType);
    return r ? r->shown() : RingRange{};
}

uint32_t ArchiveRegionStart(int devType, int recType)
{
    const ArchiveRing *r = ArchiveRingOf(devType, false, recType);
    return r ? uint32_t(r->first) : 0;
}

bool IsLongArchive386(const QByteArray &rtc, bool flashSizeOverride)
{
    if (!flashSizeOverride)
        return BeU16At(rtc, LongArchiveMarkAt) == LongArchiveMark;
    // Unsigned on purpose: a pointer below the base wraps to a huge page number.
    const uint32_t page = (BeU32At(rtc, Long386.dayPointerAt) - Long386.pointerBase) / uint32_t(Long386.recordSize);
    return page >= uint32_t(Long386.day.first);
}

} // namespace kelvo
