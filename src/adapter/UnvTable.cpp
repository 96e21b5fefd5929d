/*
 * Holds the adapter's table image, the file table followed by the per-file descriptors, and
 * decodes entries, descriptors and display texts from it. Until setImage is called, both parts are
 * all 0xFF, so no file is listed. entry and descriptor return defaults for out-of-range numbers,
 * and every text method reads through them.
 */
#include "adapter/UnvTable.h"

#include "base/IniFile.h"
#include "base/ByteOrder.h"
#include "reading/DumpSave.h"

namespace kelvo {

namespace {

// The characters of bytes whose code is above 32 (list), or every byte with
// codes below 32 as blanks (details, file names). The adapter keeps ANSI text.
QString visibleName(const QByteArray &bytes)
{
    QByteArray kept;
    // Bytes with code 32 or below, spaces included, are dropped, and the rest is decoded as
    // Windows-1251.
    for (char c : bytes)
        if (uint8_t(c) > 32)
            kept += c;
    return decodeWindows1251(kept);
}

QString blankedName(const QByteArray &bytes)
{
    QByteArray b = bytes;
    // Control bytes become spaces so character positions are kept; spaces stay as they are.
    for (char &c : b)
        if (uint8_t(c) < 32)
            c = ' ';
    return decodeWindows1251(b);
}

} // namespace

QString UnvModelName(uint8_t kind)
{
    // Any kind other than 1 gets the default model words; the trailing space separates them from
    // the "№" appended by callers.
    return kind == 1 ? QStringLiteral("ФЛК-382 ") : QStringLiteral("ФЛК-386 ");
}

UnvTable::UnvTable() : m_fat(FatBytes, char(0xFF)), m_desc(DescBytes, char(0xFF)) {}

void UnvTable::setImage(const QByteArray &image)
{
    // A short image is padded with 0xFF and a long one is cut, so both parts keep their fixed
    // sizes.
    m_fat = image.left(FatBytes).leftJustified(FatBytes, char(0xFF), true);
    m_desc = image.mid(FatBytes, DescBytes).leftJustified(DescBytes, char(0xFF), true);
}

UnvEntry UnvTable::entry(int file) const
{
    UnvEntry e;
    e.file = file;
    if (file < 0 || file >= Files)
        return e;
    const int at = file * EntrySize;
    e.kind = ByteAt(m_fat, at);
    // firstBlock is big-endian at bytes 1-2; byte 3 is not read.
    e.firstBlock = BeU16At(m_fat, at + 1);
    e.units = ByteAt(m_fat, at + 4);
    e.subKind = ByteAt(m_fat, at + 5);
    return e;
}

UnvDescriptor UnvTable::descriptor(int file) const
{
    UnvDescriptor d;
    if (file < 0 || file >= Files)
        return d;
    const QByteArray b = descriptorBytes(file);
    d.name8 = b.left(8);
    for (int i = 0; i < 6; ++i)
        d.time[i] = ByteAt(b, 8 + i);
    // Bytes 14-15 are skipped, and the 16-bit fields are big-endian.
    d.hourUnits = BeU16At(b, 16);
    d.hourCount = BeU16At(b, 18);
    d.dayUnits = BeU16At(b, 20);
    d.dayCount = BeU16At(b, 22);
    d.recordSize = BeU16At(b, 24);
    return d;
}

QVector<int> UnvTable::listedFiles() const
{
    QVector<int> map;
    // File 0 is never listed, and only kinds 0 and 1 count as present files.
    for (int j = 1; j < Files; ++j) {
        const uint8_t kind = entry(j).kind;
        if (kind == 0 || kind == 1)
            map << j;
    }
    return map;
}

QString UnvTable::deviceWords(int file, const QString &name) const
{
    const UnvEntry e = entry(file);
    // For kind 0, subKinds 1 and 2 get their own model words; kind 1 ignores subKind.
    if (e.kind == 0 && e.subKind == 1)
        return QStringLiteral("ЖДК-09 №") + name;
    if (e.kind == 0 && e.subKind == 2)
        return QStringLiteral("ФЛК-382 №") + name;
    return UnvModelName(e.kind) + QStringLiteral("№") + name;
}

QString UnvTable::listText(int file) const
{
    return QString::asprintf("[%.3d] ", file) + deviceWords(file, visibleName(descriptor(file).name8));
}

QString UnvTable::deviceText(int file) const
{
    // Uses only the first 7 name bytes, with blanks kept, unlike listText.
    return deviceWords(file, blankedName(descriptor(file).name8.left(7)));
}

QString UnvTable::dateText(int file) const
{
    const UnvDescriptor d = descriptor(file);
    return QString::asprintf("%.2X.%.2X.%.2X %.2X:%.2X", d.time[3], d.time[4], d.time[5], d.time[2],
                             d.time[1]);
}

int UnvTable::sizeValue(int file) const
{
    const UnvDescriptor d = descriptor(file);
    // For example, record size 64 with 100 hourly and 50 daily records gives 9,600.
    return int(d.recordSize) * (int(d.hourCount) + int(d.dayCount));
}

QString UnvFileNamePart(const UnvDescriptor &d, const QString &fallback)
{
    QString s = SafeNamePart(blankedName(d.name8.left(7)));
    // A leading dot is replaced so the file is not hidden. A blank name takes the fallback when
    // one is given; otherwise the untrimmed part is returned.
    if (s.startsWith(QLatin1Char('.'))) // no hidden files
        s[0] = QLatin1Char('_');
    return s.trimmed().isEmpty() && !fallback.isEmpty() ? fallback : s;
}

} // namespace kelvo
