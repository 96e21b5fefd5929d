#include "reading/ReadPlan.h"

namespace kelvo {

ArchiveGeometry archiveGeometry(uint16_t devType, bool longArchive)
{
    ArchiveGeometry g;
    g.devType = devType;
    if (devType == 386) {
        g.longArchive = longArchive;
        g.pageSize = 384;
        if (longArchive) {
            g.first[0] = 0;    g.last[0] = 1727;
            g.first[1] = 1728; g.last[1] = 2463;
            g.first[2] = 2464; g.last[2] = 2719;
            g.scanLast = 2719;
            g.capHour = 1728; g.capDay = 736;
            g.progressMax = 2720;
        } else {
            g.first[0] = 0;    g.last[0] = 863;
            g.first[1] = 864;  g.last[1] = 1231;
            g.first[2] = 1232; g.last[2] = 1359;
            g.scanLast = 1365;
            g.capHour = 864; g.capDay = 368;
            g.progressMax = 1366;
        }
        g.dateOffset = 373;
        g.hourPtrAt = 1268; g.dayPtrAt = 1272;
        g.ptrBase = 0x200000;
        return g;
    }
    g.first[0] = 0;    g.last[0] = 1535;
    g.first[1] = 1536; g.last[1] = 1919;
    g.first[2] = 1920; g.last[2] = 2047;
    g.scanLast = 2047;
    g.capHour = 1536; g.capDay = 384;
    g.progressMax = 2048;
    if (devType == 102) {
        g.pageSize = 64;
        g.dateOffset = 0;
        g.hourPtrAt = 440; g.dayPtrAt = 444;
        g.ptrBase = 0;
    } else {
        g.pageSize = 256;
        g.dateOffset = 4;
        g.hourPtrAt = 244; g.dayPtrAt = 248;
        g.ptrBase = 0x200000;
    }
    return g;
}

uint32_t BigEndian32(const QByteArray &img, int at)
{
    if (at < 0 || at + 4 > img.size())
        return 0;
    const auto *p = reinterpret_cast<const uint8_t *>(img.constData() + at);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

bool IsLongArchive386(const QByteArray &rtc, bool flashSizeOverride)
{
    if (flashSizeOverride)
        return (BigEndian32(rtc, 1272) - 0x200000u) / 384u >= 1728u;
    if (rtc.size() < 362)
        return false;
    return ((uint8_t(rtc[360]) << 8) | uint8_t(rtc[361])) == 7973;
}

uint32_t PageDate(const uint8_t d[4])
{
    return (uint32_t(d[1]) << 8) | (uint32_t(d[2]) << 16) | (uint32_t(d[3]) << 24);
}

QVector<int> NewestPages(const ArchiveGeometry &g, const QByteArray &rtc, ArchiveKind kind,
                         uint32_t count)
{
    QVector<int> pages;
    if (kind == ArchiveKind::Month)
        return pages;
    const int k = int(kind);
    const uint32_t cap = kind == ArchiveKind::Hour ? g.capHour : g.capDay;
    count = qMin(count, cap);
    const uint32_t rel = BigEndian32(rtc, kind == ArchiveKind::Hour ? g.hourPtrAt : g.dayPtrAt)
                         - g.ptrBase;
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
    if (devType == 386 && packetSize == 256)
        return 128;
    if (devType == 102 && packetSize > 64)
        return 64;
    return packetSize;
}

} // namespace kelvo
