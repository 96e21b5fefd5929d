#include "reading/ReadPlan.h"

#include "archive/Families.h"
#include "archive/Family.h"
#include "base/BcdDate.h"
#include "base/ByteOrder.h"

namespace kelvo {

ArchiveGeometry archiveGeometry(uint16_t devType, bool longArchive)
{
    // A family code the table does not know reads with the 382 layout.
    const ArchiveLayout *l = ArchiveLayoutOf(devType, longArchive);
    if (!l)
        l = ArchiveLayoutOf(DevType382, false);
    ArchiveGeometry g;
    g.devType = devType;
    g.longArchive = l->longArchive;
    g.pageSize = uint32_t(l->recordSize);
    const ArchiveRing *rings[3] = {&l->hour, &l->day, &l->month};
    for (int k = 0; k < 3; ++k) {
        g.first[k] = rings[k]->region().first;
        g.last[k] = rings[k]->region().last;
    }
    g.scanLast = l->lastPage;
    g.dateOffset = uint32_t(l->stampOffset);
    g.hourPtrAt = l->hourPointerAt;
    g.dayPtrAt = l->dayPointerAt;
    g.ptrBase = l->pointerBase;
    g.capHour = uint32_t(l->hour.records);
    g.capDay = uint32_t(l->day.records);
    g.progressMax = l->lastPage + 1;
    return g;
}

uint32_t PageDate(const uint8_t d[4])
{
    return StampKey(d) & 0xFFFFFF00u;
}

QVector<int> NewestPages(const ArchiveGeometry &g, const QByteArray &rtc, ArchiveKind kind,
                         uint32_t count)
{
    QVector<int> pages;
    if (kind == ArchiveKind::Month)
        return pages;
    const bool hourly = kind == ArchiveKind::Hour;
    const int k = ArchiveGeometry::at(kind);
    count = qMin(count, hourly ? g.capHour : g.capDay);
    const uint32_t rel = BeU32At(rtc, hourly ? g.hourPtrAt : g.dayPtrAt) - g.ptrBase;
    // The page before the one the meter writes next; a pointer in the region's
    // first page (or one that is not in the region at all) wraps to its last page.
    const uint32_t ptrPage = rel / g.pageSize;
    int page = g.last[k];
    if (ptrPage > uint32_t(g.first[k]) && ptrPage <= uint32_t(g.last[k]) + 1)
        page = int(ptrPage) - 1;
    pages.reserve(int(count));
    for (uint32_t i = 0; i < count; ++i) {
        pages.append(page);
        page = page <= g.first[k] ? g.last[k] : page - 1;
    }
    return pages;
}

uint32_t ArchivePiece(uint16_t devType, uint32_t packetSize)
{
    const FamilyDescriptor *f = FamilyOf(devType);
    return f && f->archivePiece ? f->archivePiece(packetSize) : packetSize;
}

} // namespace kelvo
