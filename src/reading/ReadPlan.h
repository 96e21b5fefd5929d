#pragma once
// Which archive pages a statistics session reads: the pages of each ring as
// the archive ring table gives them, the newest-N walk around a ring and the
// page date used by the by-dates range. Pure functions over the timer image.
#include "archive/ArchiveRings.h"

#include <QByteArray>
#include <QVector>
#include <cstdint>

namespace kelvo {

// The archive ring table as a session walks it: regions by page number.
struct ArchiveGeometry
{
    uint16_t devType = 386;
    bool longArchive = false;
    uint32_t pageSize = 384;
    int first[3] = {0, 0, 0};  // first page of the hourly, daily, monthly region
    int last[3] = {0, 0, 0};   // last page of each region
    // Index of a kind in first[] and last[].
    static constexpr int at(ArchiveKind k) { return int(k) - int(ArchiveKind::Hour); }
    int scanLast = 0;          // reading all scans pages 0..scanLast
    uint32_t dateOffset = 0;   // 4 date bytes within a page
    int hourPtrAt = 0;         // timer image offsets of the big-endian write pointers
    int dayPtrAt = 0;
    uint32_t ptrBase = 0;
    uint32_t capHour = 0;      // newest-N caps: the records a ring holds
    uint32_t capDay = 0;
    int progressMax = 0;
};

ArchiveGeometry archiveGeometry(uint16_t devType, bool longArchive);

// The 4 date bytes of a page, first byte dropped, as a little-endian number:
// comparable with the session's date bounds.
uint32_t PageDate(const uint8_t date[4]);

// Pages of the newest `count` records of a ring (after the cap), newest first.
// A write pointer outside its region starts at the region's last page. The
// monthly ring has no write pointer here: no pages.
QVector<int> NewestPages(const ArchiveGeometry &g, const QByteArray &rtc, ArchiveKind kind,
                         uint32_t count);

// Bytes per archive request: 386 reads a 384-byte page in whole packets (256 → 128);
// 102 pages are 64 bytes, so larger packets read a page in one piece.
uint32_t ArchivePiece(uint16_t devType, uint32_t packetSize);

} // namespace kelvo
