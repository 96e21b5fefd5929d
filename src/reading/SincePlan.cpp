/*
 * Plans the incremental archive read. LoadSinceFile splits an earlier statistics file into its
 * archive image and its timer image. sincePlan then compares that file with the meter by type,
 * serial, model codes, archive size and layout; at the first mismatch it returns with only
 * fallback text set, otherwise each ring contributes the pages to read and a probe of the file's
 * newest record. The caller reads each probe's 4 bytes from the meter and judges them with
 * ProbeHolds, then builds its starting image with SinceBaseImage and lets CheckSinceBase pick
 * which unplanned pages of that image must be read again.
 */
#include "reading/SincePlan.h"

#include "archive/ArchiveRings.h"
#include "archive/Families.h"
#include "archive/Family.h"
#include "archive/RecordIndex.h"
#include "archive/StatChild.h"
#include "archive/StatFile.h"
#include "base/ByteOrder.h"
#include "base/SafeFile.h"
#include "reading/DumpSave.h"

#include <QFileInfo>
#include <cstring>

namespace kelvo {

namespace {

// Ties an archive kind to the offset of its write pointer in the timer image and to the ring's
// word used in messages.
struct PointerRing
{
    ArchiveKind kind;
    int pointerAt; // 0: no pointer, the ring is read whole
    const char *name;
};

// Page the pointer names as a position of the ring [first, first + records),
// or -1 when it is not a page of the ring. A pointer just past the last page
// means the first one, as the newest-N walk takes it.
int pointerPage(const QByteArray &rtc, int at, const ArchiveLayout &l, const ArchiveRing &r)
{
    // A pointer below pointerBase wraps to a huge value and fails the range check. Example with
    // recordSize 256, first 10, records 20: base+15·256 gives 15; base+30·256 gives 10;
    // base+31·256 or base+100 gives -1.
    const uint32_t rel = BeU32At(rtc, at) - l.pointerBase;
    if (rel % uint32_t(l.recordSize) != 0)
        return -1;
    const uint32_t page = rel / uint32_t(l.recordSize);
    if (page < uint32_t(r.first) || page > uint32_t(r.first + r.records))
        return -1;
    return page == uint32_t(r.first + r.records) ? r.first : int(page);
}

QString fileName(const SinceFile &f) { return QFileInfo(f.path).fileName(); }

} // namespace

QString LoadSinceFile(const QString &path, SinceFile &out)
{
    out = SinceFile();
    out.path = path;
    const QString name = QFileInfo(path).fileName();
    // A file whose name holds ".partial." is refused before it is read.
    if (name.contains(QLatin1String(".partial.")))
        return QStringLiteral("Файл %1 прочитан не полностью").arg(name);
    QByteArray bytes;
    QString why;
    bool missing = false;
    // LoadFile is capped at StatFileFullSize; a file over the cap reports a wrong size, any other
    // failure reports LoadFile's reason.
    if (!LoadFile(path, StatFileFullSize, bytes, &why, &missing)) {
        if (missing)
            return QStringLiteral("Файл %1 не найден").arg(name);
        const QFileInfo fi(path);
        return fi.isFile() && fi.size() > StatFileFullSize ? QStringLiteral("Файл %1 имеет неверный размер").arg(name)
                                                           : QStringLiteral("Файл %1 не прочитан: %2").arg(name, why);
    }
    if (bytes.size() != StatFileFullSize)
        return QStringLiteral("Файл %1 имеет неверный размер").arg(name);
    // The file holds the archive image (StatBuffSize bytes) followed by the timer image
    // (RTCBuffSize bytes).
    out.stat = bytes.left(StatBuffSize);
    out.rtc = bytes.mid(StatBuffSize, RTCBuffSize);
    out.devType = uint16_t(DevTypeFromFileName(name, out.rtc));
    return QString();
}

SincePlan sincePlan(const SinceFile &file, const SinceMeter &meter, bool flashSizeOverride)
{
    SincePlan plan;
    const QString name = fileName(file);
    if (file.devType != meter.devType) {
        plan.fallback = QStringLiteral("файл %1 снят с прибора другого типа").arg(name);
        return plan;
    }
    const uint32_t fileSerial = DumpSerial(file.devType, file.rtc);
    const uint32_t meterSerial = DumpSerial(meter.devType, meter.rtc);
    if (fileSerial != meterSerial) {
        plan.fallback = QStringLiteral("файл %1 снят с другого прибора (№%2, опрашивается №%3)")
                            .arg(name).arg(fileSerial).arg(meterSerial);
        return plan;
    }
    const FamilyDescriptor *family = FamilyOf(meter.devType);
    bool fileLong = false;
    // Model codes are compared only for families that have them, and the archive size only for
    // families with long rings.
    if (family && family->modelCodes
        && (uint8_t(file.rtc[ModelCodeOffset]) != meter.model || uint8_t(file.rtc[ModCodeOffset]) != meter.mod)) {
        plan.fallback = QStringLiteral("файл %1 снят с прибора другой модели").arg(name);
        return plan;
    }
    if (family && family->longRings) {
        fileLong = HoldsLongArchive(meter.devType, file.rtc, flashSizeOverride);
        if (fileLong != meter.longArchive) {
            plan.fallback = QStringLiteral("размер архива прибора не совпадает с файлом %1").arg(name);
            return plan;
        }
    }
    const ArchiveLayout *l = ArchiveLayoutOf(meter.devType, meter.longArchive);
    if (!l) {
        plan.fallback = QStringLiteral("неизвестный тип прибора %1").arg(meter.devType);
        return plan;
    }

    const PointerRing rings[] = {
        {ArchiveKind::Hour, l->hourPointerAt, "часового"},
        {ArchiveKind::Day, l->dayPointerAt, "суточного"},
        {ArchiveKind::Month, l->monthPointerAt, "месячного"},
    };
    for (const PointerRing &pr : rings) {
        const ArchiveRing &r = l->ring(pr.kind);
        // A ring without a pointer is planned whole and gets no probe.
        if (pr.pointerAt == 0) {
            for (int p = r.region().first; p <= r.region().last; ++p)
                plan.pages.append(p);
            continue;
        }
        const int from = pointerPage(file.rtc, pr.pointerAt, *l, r);
        const int to = pointerPage(meter.rtc, pr.pointerAt, *l, r);
        // One bad pointer discards the pages already planned for the earlier rings, so the
        // fallback plan is empty.
        if (from < 0 || to < 0) {
            plan = SincePlan();
            plan.fallback = QStringLiteral("указатель записи %1 архива %2 вне своего кольца")
                                .arg(QString::fromUtf8(pr.name),
                                     from < 0 ? QStringLiteral("в файле %1").arg(name)
                                              : QStringLiteral("в приборе"));
            return plan;
        }
        // The file's newest record must still be there; then the pages from the
        // file's pointer to the meter's (the page the meter writes next included:
        // it may have been erased ahead of writing) are all that changed.
        const int newest = from == r.first ? r.first + r.records - 1 : from - 1;
        SinceProbe probe;
        probe.ring = QString::fromUtf8(pr.name);
        probe.page = newest;
        probe.addr = uint32_t(newest) * uint32_t(l->recordSize) + uint32_t(l->stampOffset);
        std::memcpy(probe.expect, file.stat.constData() + probe.addr, 4);
        plan.probes.append(probe);
        // The walk wraps past the ring's end: from 27 to 12 it plans 27, 28, 29, 10, 11, 12; when
        // from equals to it plans that one page.
        for (int p = from;; p = p + 1 == r.first + r.records ? r.first : p + 1) {
            plan.pages.append(p);
            if (p == to)
                break;
        }
    }
    return plan;
}

bool ProbeHolds(const SinceProbe &p, const uint8_t got[4])
{
    static const uint8_t erased[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    static const uint8_t zeros[4] = {0, 0, 0, 0};
    if (std::memcmp(got, p.expect, 4) == 0)
        return true;
    // An erased word in the meter also matches a zero stamp in the file, since a full read stores
    // an erased page as zeros.
    return std::memcmp(got, erased, 4) == 0 && std::memcmp(p.expect, zeros, 4) == 0;
}

SinceBaseCheck CheckSinceBase(const QByteArray &base, const ArchiveGeometry &g, const QVector<int> &planned)
{
    SinceBaseCheck r;
    // Planned pages outside 0..scanLast are ignored, and pages past scanLast are never checked.
    QVector<bool> read(g.scanLast + 1, false);
    for (int p : planned)
        if (p >= 0 && p <= g.scanLast)
            read[p] = true;
    const QByteArray zeros(qsizetype(g.pageSize), '\0');
    for (int p = 0; p <= g.scanLast; ++p) {
        if (read[p])
            continue;
        const uint32_t ofs = uint32_t(p) * g.pageSize;
        // A page that is all zeros goes to zero; otherwise ValidRecord at the page's start decides
        // whether it is suspect.
        if (std::memcmp(base.constData() + ofs, zeros.constData(), g.pageSize) == 0)
            r.zero.append(p);
        else if (!ValidRecord(base, g.devType, ofs))
            r.suspect.append(p);
    }
    return r;
}

QByteArray SinceBaseImage(const SinceFile &file, const ArchiveGeometry &g)
{
    // The image is zero-filled to StatBuffSize and only the first scanLast+1 pages are copied from
    // the file, capped at StatBuffSize, so the pages beyond keep zeros.
    QByteArray img(StatBuffSize, '\0');
    const qsizetype scanned = qsizetype(g.scanLast + 1) * g.pageSize;
    std::memcpy(img.data(), file.stat.constData(), size_t(qMin<qsizetype>(scanned, StatBuffSize)));
    return img;
}

} // namespace kelvo
