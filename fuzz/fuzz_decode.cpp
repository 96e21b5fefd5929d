// Loads one input as a statistics file of every family, decodes the passport
// with every option combination, sorts the rings, fills every list and
// decodes every record of every system, the setup table and the event
// archive. The sanitizers watch for reads outside the images.
//
// Input: a whole statistics file (524,288 bytes or more: loaded as it is,
// default record options), or the compact form: byte 0 chooses the file size
// (and whether records are sealed with a valid checksum), byte 1 the record
// options, then up to 8,192 timer bytes, then archive bytes repeated over the
// whole archive image. The timer bytes also go, as they are and as a whole
// image, through the current readings grid and its workbook sheet.
#include "base/Settings.h"
#include "archive/EventArchive.h"
#include "archive/SetupTable.h"
#include "archive/RecordIndex.h"
#include "archive/StatChild.h"
#include "archive/StatFile.h"
#include "current/CurrentGrid.h"
#include "current/CurrentSheet.h"
#include "reports/SheetWriter.h"

#include <QByteArray>
#include <cstdint>
#include <cstring>

using namespace kelvo;

namespace {

// The current readings grid (with and without the power row) and the export
// sheet of a timer image of any length, for every family.
void currentViews(const QByteArray &rtc, uint8_t opts)
{
    current::CurrentOptions o;
    o.QUnits = uint8_t((opts >> 5) & 3);
    o.Shkap = opts & 1;
    o.devInfo.OneSystem = opts & 2;
    o.devInfo.Combine386 = opts & 8;
    o.devInfo.Magistral3_386 = opts & 16;
    for (int devType : {386, 382, 102, 0}) {
        for (int cellInc : {0, 1}) {
            current::CurrentGrid g(cellInc, o.QUnits);
            g.UpdateInfo(rtc, devType, o);
        }
        SheetWriter sheet;
        QString why;
        (void)current::BuildCurrentSheet(rtc, devType, o, sheet, &why);
    }
}

const qint64 Sizes[] = {0,       100,     524287,  524288,  526336,  528384,  530000,  530432,
                        1048575, 1048576, 1050624, 1052672, 1054720, 1056768, 1200000, 524289};

void seal(QByteArray &stat, int devType)
{
    const int size = devType == 386 ? 384 : devType == 382 ? 256 : 64;
    auto *p = reinterpret_cast<uint8_t *>(stat.data());
    for (qsizetype b = 0; b + size <= stat.size() && b < 2720 * 384; b += size) {
        uint8_t sum = 0;
        for (int i = 0; i < size - 1; ++i)
            sum = uint8_t(sum + p[b + i]);
        p[b + size - 1] = devType == 386 ? uint8_t(0 - sum) : devType == 382 ? uint8_t(0xFF - sum) : uint8_t(~sum);
    }
}

// Loads `file` (of size fileSize) as each family and walks every decoder.
void decodeAll(const QByteArray &file, qint64 fileSize, uint8_t sel, uint8_t opts, std::initializer_list<const char *> names)
{
    Settings &s = settings();
    const Settings saved = s;
    for (const char *name : names) {
        StatChild c;
        if (LoadStatImage(file, fileSize, QString::fromLatin1(name), c) != StatLoadStatus::Ok)
            continue;
        for (int combo = 0; combo < 32; ++combo) {
            s.OneSystem = combo & 1;
            s.Old386 = (combo >> 1) & 1;
            s.Combine382 = combo & 4;
            s.Combine386 = combo & 8;
            s.Magistral3_386 = combo & 16;
            c.GetDevInfo();
        }
        s.OneSystem = opts & 1;
        s.Old386 = (opts >> 1) & 1;
        s.Combine382 = opts & 4;
        s.Combine386 = opts & 8;
        s.Magistral3_386 = opts & 16;
        s.QUnits = uint8_t((opts >> 5) & 3);
        s.ForceZpt = opts & 128;
        s.Shkap = sel & 32;
        s.FlashSizeOverride = sel & 64;
        s.HideFirst = (sel >> 7) & 1;
        c.ISortStatData();
        for (int kind : {RecHour, RecDay, RecMonth}) {
            if (!c.FillList(kind))
                break;
            (void)c.RowKey(0);
            const RingRange ring = SortRing(c.DevType(), c.FLongArchive(), kind);
            for (int p = ring.first; p <= ring.last; ++p)
                for (uint8_t sys = 1; sys <= 8; ++sys)
                    c.DecodeRecord(kind, uint32_t(p), sys);
            // Systems and indexes that do not exist.
            c.DecodeRecord(kind, uint32_t(ring.first), 0);
            c.DecodeRecord(kind, uint32_t(ring.first), 9);
            c.DecodeRecord(kind, 4096, 1);
        }
        for (int sys = 0; sys <= 9; ++sys)
            (void)c.ApartmentCaption(sys);
        currentViews(c.RTCBuff(), opts);
        for (int ch = -1; ch <= 260; ++ch)
            (void)c.Du_382(ch);
        // The setup table and the event archive, as every family and as one
        // the program does not know.
        for (int devType : {c.DevType(), 386, 382, 102, 0})
            (void)DecodeSetupTable(c.RTCBuff(), devType);
        (void)DecodeSetupTable(c.RTCBuff().left(opts * 32), c.DevType()); // cut short
        (void)EventGrid(c.RTCBuff());
        (void)EventGrid(c.RTCBuff().left(4096 + opts * 16 + (sel & 15)));
        (void)EventAreaEmpty(c.RTCBuff());
        s = saved;
    }
    s = saved;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size >= 524288) {
        const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
        decodeAll(file, qint64(size), 0x60, 0, {"f.386", "f.382", "f.391"});
        return 0;
    }
    if (size < 2)
        return 0;
    const uint8_t sel = data[0], opts = data[1];
    data += 2;
    size -= 2;
    const size_t timerLen = std::min<size_t>(size, RTCBuffSize);
    const uint8_t *arch = data + timerLen;
    const size_t archLen = size - timerLen;
    const qint64 fileSize = Sizes[sel & 15];
    currentViews(QByteArray(reinterpret_cast<const char *>(data), qsizetype(timerLen)), opts);

    // The file as it would lie on disk: archive, then timer image. Sealed
    // records are loaded as the family they were sealed for, so that the
    // valid paths are reached; unsealed ones as every family.
    for (int devType : {386, 382, 102}) {
        QByteArray stat(StatBuffSize, '\0');
        if (archLen > 0)
            for (qsizetype o = 0; o < stat.size(); o += qsizetype(archLen))
                std::memcpy(stat.data() + o, arch, std::min<size_t>(archLen, size_t(stat.size() - o)));
        if (sel & 16)
            seal(stat, devType);
        QByteArray file = stat.left(fileSize >= 1048576 ? 1048576 : 524288);
        file.append(reinterpret_cast<const char *>(data), qsizetype(timerLen));
        file.resize(std::min<qint64>(fileSize, StatFileFullSize), '\0');
        if (!(sel & 16)) {
            decodeAll(file, fileSize, sel, opts, {"f.386", "f.382", "f.391"});
            break;
        }
        // ".382" is 382 or 102 by the timer image: try ".391" for the 102 seal.
        decodeAll(file, fileSize, sel, opts, {devType == 386 ? "f.386" : devType == 382 ? "f.382" : "f.391"});
    }
    return 0;
}
