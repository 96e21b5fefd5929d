/*
 * Checks adapter table entries against the family layouts and turns downloaded bytes into a
 * statistics image. UnvFamily picks the family for an entry kind, and UnvLayoutFor says where that
 * family's daily ring and timer memory start. UnvEntryProblem refuses entries that the table alone
 * shows cannot fit. ConvertUnvFile copies the timer, hourly and daily parts into a zeroed image
 * laid out by the layout the converted timer bytes choose. The naming functions build the output
 * name from the descriptor, or else from the meter serial in the timer bytes.
 */
#include "adapter/UnvConvert.h"

#include "archive/Families.h"
#include "reading/DumpSave.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <functional>

namespace kelvo {

namespace {

constexpr int kTimer = UnvTable::TimerBytes;

// "256 или 64": the record sizes the families of a kind are told by.
QString recordSizesOfKind(uint8_t kind)
{
    QList<int> sizes;
    for (const FamilyDescriptor *f : AllFamilies())
        if (f->adapterKind == kind)
            sizes.append(f->recordSize());
    // Sizes are listed largest first; for example, 64 and 256 give "256 или 64".
    std::sort(sizes.begin(), sizes.end(), std::greater<>());
    QStringList words;
    for (int size : sizes)
        words.append(QString::number(size));
    return words.join(QStringLiteral(" или "));
}

// The file number is zero-padded to three digits, so file 7 reads "Файл [007]".
QString fileWord(int file) { return QStringLiteral("Файл [%1]").arg(file, 3, 10, QLatin1Char('0')); }

// The hourly part must end before the daily ring and the daily part before the
// timer memory, or one would overwrite the other.
QString partsProblem(const UnvEntry &e, const UnvDescriptor &d, const UnvLayout &l)
{
    // qint64 keeps the products from overflowing. For example, hourUnits 1024 gives 262,144 hourly
    // bytes, which is refused if the daily ring starts at 200,000.
    const qint64 hour = qint64(d.hourUnits) * 256, day = qint64(d.dayUnits) * 256;
    if (hour > l.dayOffset)
        return QStringLiteral("%1: часовая часть (%2 байт) длиннее области часовых записей (%3 байт)")
            .arg(fileWord(e.file)).arg(hour).arg(l.dayOffset);
    if (l.dayOffset + day > l.timerOffset)
        return QStringLiteral("%1: суточная часть (%2 байт) длиннее области суточных записей (%3 байт)")
            .arg(fileWord(e.file)).arg(day).arg(l.timerOffset - l.dayOffset);
    return QString();
}

} // namespace

const FamilyDescriptor *UnvFamily(uint8_t kind, uint16_t recordSize)
{
    const FamilyDescriptor *only = nullptr;
    int ofKind = 0;
    for (const FamilyDescriptor *f : AllFamilies()) {
        if (f->adapterKind != kind)
            continue;
        ++ofKind;
        only = f;
        // An exact record-size match wins. Otherwise a kind with a single family gets that family
        // whatever the size, and a kind shared by several families with no match gets nullptr.
        if (f->recordSize() == recordSize)
            return f;
    }
    return ofKind == 1 ? only : nullptr;
}

UnvLayout UnvLayoutFor(const FamilyDescriptor &family, bool longArchive)
{
    UnvLayout l;
    l.devType = family.devType;
    // A long archive is used only when it is asked for and the family has long rings.
    l.longArchive = longArchive && family.longRings;
    // The daily ring starts at its first record number times the record size.
    l.dayOffset = family.layout(l.longArchive).day.first * family.recordSize();
    l.timerOffset = l.longArchive ? 1048576 : 524288;
    // A long file carries a second 2048 bytes after the timer image.
    l.fileBytes = l.longArchive ? 0x101000 : 524288 + kTimer;
    return l;
}

QString UnvEntryProblem(const UnvEntry &e, const UnvDescriptor &d)
{
    const QString f = fileWord(e.file);
    if (e.kind != 0 && e.kind != 1)
        return QStringLiteral("%1: в таблице адаптера нет такого файла").arg(f);
    if (e.units == 0 || e.units > 32)
        return QStringLiteral("%1: неверная длина файла в таблице адаптера (%2 × 32 КБ, допустимо 1..32)")
            .arg(f).arg(e.units);
    // For example, 32 units make 4096 blocks. Starting at block 62,000 they would end at 66,095,
    // past the 16-bit block numbers, so they are refused.
    const int blocks = e.units * UnvTable::UnitBlocks;
    if (int(e.firstBlock) + blocks > 65536)
        return QStringLiteral("%1: блоки %2..%3 выходят за пределы памяти адаптера")
            .arg(f).arg(e.firstBlock).arg(int(e.firstBlock) + blocks - 1);
    // The timer bytes and both parts together must fit within the bytes the file occupies.
    const qint64 parts = kTimer + (qint64(d.hourUnits) + d.dayUnits) * 256;
    if (parts > qint64(blocks) * 256)
        return QStringLiteral("%1: таймерная, часовая и суточная части (%2 байт) длиннее файла (%3 байт)")
            .arg(f).arg(parts).arg(qint64(blocks) * 256);
    const FamilyDescriptor *family = UnvFamily(e.kind, d.recordSize);
    if (!family)
        return QStringLiteral("%1: неизвестный размер записи %2 (ожидается %3)")
            .arg(f).arg(d.recordSize).arg(recordSizesOfKind(e.kind));
    // The larger layout; a family with a long archive is checked against the
    // layout its timer image chooses after the download.
    return partsProblem(e, d, UnvLayoutFor(*family, true));
}

bool ConvertUnvFile(const UnvEntry &e, const UnvDescriptor &d, const QByteArray &contents,
                    UnvImage &out, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (const QString p = UnvEntryProblem(e, d); !p.isEmpty())
        return fail(p);
    const int hour = d.hourUnits * 256, day = d.dayUnits * 256;
    // Contents shorter than the three parts are refused before any copy; longer contents are
    // accepted and the excess is ignored.
    if (contents.size() < kTimer + hour + day)
        return fail(QStringLiteral("%1: получено меньше данных, чем указано в таблице").arg(fileWord(e.file)));

    QByteArray rtc = contents.left(kTimer);
    // Dereferenced unchecked because UnvEntryProblem above succeeds only when UnvFamily finds a
    // family for this same kind and record size.
    const FamilyDescriptor &family = *UnvFamily(e.kind, d.recordSize); // UnvEntryProblem found it
    // The timer copy is converted first, with the descriptor time, because the long-archive test
    // on the next line reads the converted bytes.
    if (family.fromAdapterCopy)
        family.fromAdapterCopy(rtc, d.time);
    const UnvLayout l = UnvLayoutFor(family, family.isLongArchive && family.isLongArchive(rtc, false));
    // Checked again against the chosen layout, because an entry that fit the long layout can still
    // overflow the short one.
    if (const QString p = partsProblem(e, d, l); !p.isEmpty())
        return fail(p);
    // The image is zero-filled to the archive size, so the gap before the daily ring and
    // everything after the daily part stay zero.
    QByteArray stat(l.timerOffset, '\0');
    std::memcpy(stat.data(), contents.constData() + kTimer, size_t(hour));
    std::memcpy(stat.data() + l.dayOffset, contents.constData() + kTimer + hour, size_t(day));

    out.devType = l.devType;
    out.stat = stat;
    out.rtc = rtc;
    // 2048 zero bytes for a long layout and none for a short one, so stat, rtc and tail add up to
    // fileBytes.
    out.tail = QByteArray(l.fileBytes - l.timerOffset - kTimer, '\0');
    // The extension depends on the device type and on the timer byte at ModCodeOffset.
    out.extension = GetFileExtension(l.devType, uint8_t(rtc[ModCodeOffset]));
    return true;
}

QString UnvFallbackName(const UnvImage &img, int file)
{
    const uint32_t serial = DumpSerial(uint16_t(img.devType), img.rtc);
    // A zero serial falls back to "unv" and a three-digit file number, for example "unv012".
    return serial != 0 ? QString::number(serial) : QString::asprintf("unv%.3d", file);
}

QString UnvStatFileName(const UnvDescriptor &d, const QString &extension, const QString &fallbackName)
{
    // Each time byte prints as two hex digits, so BCD 0x25 reads "25". Bytes 3, 4 and 5 come
    // before the @, and bytes 2, 1 and 0 after it.
    return UnvFileNamePart(d, fallbackName) + QLatin1Char('_')
           + QString::asprintf("%.2X_%.2X_%.2X@%.2X_%.2X_%.2X", d.time[3], d.time[4], d.time[5], d.time[2],
                               d.time[1], d.time[0])
           + extension;
}

} // namespace kelvo
