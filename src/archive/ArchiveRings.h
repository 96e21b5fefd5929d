#pragma once
// The shape of a family's archive rings: where the hourly, daily and monthly
// rings lie in the archive image, where a record keeps its time stamp, where
// the meter points at the page it writes next. Each family's home holds its
// layouts (archive/family386, ...); the read plans, the record index, the list
// of days and the reports derive their numbers from them through these lookups.
#include <QByteArray>
#include <cstdint>

namespace kelvo {

// Archive kinds; the numbers are the RecType of the windows and reports.
enum class ArchiveKind { Hour = 1, Day = 2, Month = 3 };
constexpr int RecHour = int(ArchiveKind::Hour);
constexpr int RecDay = int(ArchiveKind::Day);
constexpr int RecMonth = int(ArchiveKind::Month);

// Positions [first, last] of a run of records (or pages).
struct RingRange
{
    int first = 0;
    int last = -1;
    int count() const { return last - first + 1; }
};

// One ring. A record is one page of the meter's archive memory, so record
// positions and page numbers are the same numbers.
struct ArchiveRing
{
    int first = 0;   // first page of the meter's region
    int pages = 0;   // pages of the region: reading by dates reads them all
    int records = 0; // records the ring holds, sorted from `first` on
    int listed = 0;  // positions the list of days and months and the reports consider

    RingRange sorted() const { return {first, first + records - 1}; }
    RingRange region() const { return {first, first + pages - 1}; }
    RingRange shown() const { return {first, first + listed - 1}; }
};

struct ArchiveLayout
{
    int devType = 0;
    bool longArchive = false;
    int recordSize = 0;      // bytes of a record = bytes of a page
    ArchiveRing hour, day, month;
    int lastPage = 0;        // reading all scans pages 0..lastPage; the index fills the same positions
    int stampOffset = 0;     // record bytes: hour, day, month, year (BCD), the sort key
    int hourPointerAt = 0;   // timer image: big-endian address of the next hourly page
    int dayPointerAt = 0;    // ... and of the next daily page
    uint32_t pointerBase = 0;// meter address of archive image byte 0
    int monthPointerAt = 0;  // ... of the next monthly page; 0: none known for the family

    const ArchiveRing &ring(ArchiveKind kind) const;
};

// The layout of a family (the long archive matters only for a family that
// has one); nullptr for an unknown family code.
const ArchiveLayout *ArchiveLayoutOf(int devType, bool longArchive);
// Ring of a RecType number; nullptr for an unknown family or kind.
const ArchiveRing *ArchiveRingOf(int devType, bool longArchive, int recType);

// The ring of a kind as sorted, as listed (the 386 monthly list leaves out the
// last 8 / 16 sorted positions); empty for an unknown family or kind.
RingRange SortRing(int devType, bool longArchive, int recType);
RingRange ListRing(int devType, bool longArchive, int recType);
// Archive region start of a kind, as the decoder takes it: the short
// layout's first position (DecodeRecord doubles it for the long archive).
uint32_t ArchiveRegionStart(int devType, int recType);

// Meter address of archive image byte 0 of the families that keep the
// archive in their flash memory.
constexpr uint32_t FlashArchiveBase = 0x200000;

} // namespace kelvo
