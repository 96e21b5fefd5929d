/*
 * Builds the two memories of a simulated adapter from statistics files and lets tests overwrite
 * bytes in them. buildAdapter loads each file and splits its archive into timer, hourly and daily
 * parts. It pads those contents to whole units and appends them to flash from block 256 on,
 * writing a table entry into eeprom and a descriptor into flash block j. patchAdapter then
 * overwrites bytes of one entry or descriptor in place. eepromBlock and flashBlock read the result
 * back in 256-byte pieces, padding past the end with 0xFF, so any address gets an answer.
 */
#include "sim/AdapterModel.h"

#include "adapter/UnvConvert.h"
#include "base/IniFile.h"
#include "archive/ArchiveRings.h"
#include "archive/Families.h"
#include "archive/family386/Family386.h"
#include "archive/RecordIndex.h"
#include "reading/DumpSave.h"
#include "reading/ReadPlan.h"
#include "sim/MeterModel.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kelvo::sim {

namespace {

constexpr int kBlock = 256;
constexpr int kFirstContentBlock = 256; // blocks 0..255 are the descriptors
constexpr int kUnitBytes = UnvTable::UnitBlocks * kBlock;

// Packs 0..99 into two decimal nibbles, e.g. 37 becomes 0x37; callers reduce the year with % 100
// so it stays in that range.
uint8_t bcd(int v) { return uint8_t((v / 10) << 4 | (v % 10)); }

// Writes the low 16 bits of v high byte first, e.g. 300 becomes 01 2C; b must already hold at + 2
// bytes.
void putBe16(QByteArray &b, int at, int v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xFF);
}

// seconds, minutes, hours, day, month, year (BCD), as the descriptor keeps them.
bool copyTimeOf(const QString &path, const QDateTime &given, uint8_t t[6])
{
    // The time comes from the first of these that works: a valid given time, an adapter-style
    // name, a session-style name, the file's modification time. It always returns true.
    QDateTime dt = given;
    const QString name = QFileInfo(path).fileName();
    // A file the program saved from an adapter: the bytes come back as they were.
    static const QRegularExpression unv(QStringLiteral("_([0-9A-F]{2})_([0-9A-F]{2})_([0-9A-F]{2})@([0-9A-F]{2})_([0-9A-F]{2})_([0-9A-F]{2})\\.[^.]*$"));
    static const QRegularExpression session(QStringLiteral("-(\\d{4})-(\\d\\d)-(\\d\\d)@(\\d\\d)-(\\d\\d)"));
    if (!dt.isValid()) {
        if (const auto m = unv.match(name); m.hasMatch()) {
            const int order[6] = {6, 5, 4, 1, 2, 3}; // s m h D M Y from D M Y h m s
            for (int i = 0; i < 6; ++i)
                t[i] = uint8_t(m.captured(order[i]).toUInt(nullptr, 16));
            return true;
        }
        // The session pattern has no seconds, so they come out as 0.
        if (const auto m = session.match(name); m.hasMatch())
            dt = QDateTime(QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()),
                           QTime(m.captured(4).toInt(), m.captured(5).toInt()));
        if (!dt.isValid())
            dt = QFileInfo(path).lastModified();
    }
    const QDate d = dt.date();
    const QTime tm = dt.time();
    const int v[6] = {tm.second(), tm.minute(), tm.hour(), d.day(), d.month(), d.year() % 100};
    for (int i = 0; i < 6; ++i)
        t[i] = bcd(v[i]);
    return true;
}

// Bytes 0..7 of the descriptor: the name an adapter file was saved under, else
// the meter's number (7 digits and a blank when it fits, as file names take 7).
QByteArray deviceText(const QString &path, const StatImage &img)
{
    // Up to 7 characters before the first "_HH_HH_HH@" group of an adapter-saved name become the
    // device text.
    const QString name = QFileInfo(path).fileName();
    static const QRegularExpression unv(QStringLiteral("^(.{1,7})_[0-9A-F]{2}_[0-9A-F]{2}_[0-9A-F]{2}@"));
    QByteArray text;
    if (const auto m = unv.match(name); m.hasMatch())
        text = encodeWindows1251(m.captured(1)); // the adapter keeps ANSI text
    else if (img.devType == DevType102)
        text = img.timer.left(7);
    else {
        const uint32_t serial = DumpSerial(uint16_t(img.devType), img.timer);
        // The serial is zero-padded to 7 digits when it fits, else 8.
        text = (serial <= 9999999 ? QString::asprintf("%.7u", serial) : QString::asprintf("%.8u", serial)).toLatin1();
    }
    // Pads with blanks or cuts to exactly 8 bytes, e.g. serial 12345 gives "0012345 ".
    return text.leftJustified(8, ' ', true);
}

int recordsIn(const QByteArray &part, int recordSize)
{
    // Counts only records whose first 4 bytes are neither all 0xFF nor all zero; a tail shorter
    // than recordSize is not counted.
    int n = 0;
    for (int at = 0; at + recordSize <= part.size(); at += recordSize) {
        const QByteArray head = part.mid(at, 4);
        if (head != QByteArray(4, char(0xFF)) && head != QByteArray(4, '\0'))
            ++n;
    }
    return n;
}

} // namespace

QByteArray AdapterModel::eepromBlock(int addr) const
{
    // addr is a byte address, not a block number; any bytes past the end of eeprom read as 0xFF.
    return eeprom.mid(addr, kBlock).leftJustified(kBlock, char(0xFF), true);
}

QByteArray AdapterModel::flashBlock(int block) const
{
    return flash.mid(qint64(block) * kBlock, kBlock).leftJustified(kBlock, char(0xFF), true);
}

QStringList statFilesIn(const QString &folder)
{
    // The list is sorted by name, so the same folder always numbers its files in the same order.
    QStringList out;
    const QDir dir(folder);
    for (const QString &n : dir.entryList({QStringLiteral("*.386"), QStringLiteral("*.382"), QStringLiteral("*.391"),
                                           QStringLiteral("*.3k2"), QStringLiteral("*.3m9")},
                                          QDir::Files, QDir::Name))
        out << dir.filePath(n);
    return out;
}

bool buildAdapter(const QStringList &files, const QDateTime &copyTime, AdapterModel &out, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (files.isEmpty())
        return fail(QStringLiteral("нет файлов статистики для адаптера"));
    // Files take entries 1..Files-1; entry 0 is never written here.
    if (files.size() > UnvTable::Files - 1)
        return fail(QStringLiteral("в адаптере помещается не больше 255 файлов (задано %1)").arg(files.size()));
    // Both memories start erased to 0xFF. Flash begins as exactly 256 descriptor blocks, so
    // nextBlock always equals flash.size() / 256 as contents are appended.
    out.eeprom = QByteArray(UnvTable::FatBytes, char(0xFF));
    out.flash = QByteArray(kFirstContentBlock * kBlock, char(0xFF));
    int nextBlock = kFirstContentBlock;
    for (int j = 1; j <= files.size(); ++j) {
        const QString &path = files.at(j - 1);
        StatImage img;
        // Stops at the first file that fails to load, leaving out only partly built.
        if (!loadStatImage(path, img, error))
            return false;
        UnvLayout l;
        uint8_t kind = 1, subKind = 0;
        const int recordSize = RecordSize(img.devType);
        const FamilyDescriptor *family = FamilyOf(img.devType);
        // 386 files get kind 0, a layout chosen by the long-archive test and a subKind from the
        // modification code. Other types get kind 1 and subKind 0.
        if (img.devType == DevType386) {
            kind = 0;
            l = UnvLayoutFor(*family, IsLongArchive386(img.timer, false));
            int model = 0, modif = 0;
            imageModelCodes(img.timer, model, modif);
            subKind = modif == 0x48 ? 1 : modif == 0x29 ? 2 : 0;
        } else {
            l = UnvLayoutFor(*family, false);
        }
        const ArchiveGeometry g = archiveGeometry(uint16_t(l.devType), l.longArchive);
        // The daily part is the page range first[1]..last[1] times the page size, e.g. pages
        // 10..19 of 256 bytes give 2560 bytes.
        const int dayBytes = (g.last[1] - g.first[1] + 1) * int(g.pageSize);
        const QByteArray hourly = img.archive.left(l.dayOffset);
        const QByteArray daily = img.archive.mid(l.dayOffset, dayBytes);
        QByteArray contents = img.timer.left(UnvTable::TimerBytes) + hourly + daily;
        // Rounds up to whole units: contents of 2.5 units take 3, with the rest filled with 0xFF.
        const int units = int((contents.size() + kUnitBytes - 1) / kUnitBytes);
        contents = contents.leftJustified(qint64(units) * kUnitBytes, char(0xFF), true);
        // The start block is stored in two bytes of the entry, so the contents must end below
        // block 65536.
        if (nextBlock + units * UnvTable::UnitBlocks > 65536)
            return fail(QStringLiteral("файлы не помещаются в память адаптера (файл %1)").arg(path));

        // Entry j layout: kind, start block high and low byte, 0, unit count, subKind.
        char *e = out.eeprom.data() + j * UnvTable::EntrySize;
        e[0] = char(kind);
        e[1] = char(nextBlock >> 8);
        e[2] = char(nextBlock & 0xFF);
        e[3] = 0;
        e[4] = char(units);
        e[5] = char(subKind);

        // Descriptor layout: bytes 0..7 name text, 8..13 copy time, 16..25 five big-endian words
        // (hourly blocks, hourly records, daily blocks, daily records, record size). All other
        // bytes stay 0xFF.
        QByteArray desc(kBlock, char(0xFF));
        desc.replace(0, 8, deviceText(path, img));
        uint8_t t[6];
        copyTimeOf(path, copyTime, t);
        for (int i = 0; i < 6; ++i)
            desc[8 + i] = char(t[i]);
        // Integer division, so a trailing partial block is not counted.
        putBe16(desc, 16, hourly.size() / kBlock);
        putBe16(desc, 18, recordsIn(hourly, recordSize));
        putBe16(desc, 20, daily.size() / kBlock);
        putBe16(desc, 22, recordsIn(daily, recordSize));
        putBe16(desc, 24, recordSize);
        // Block j lies inside the first 256 blocks, so this replaces bytes and never grows flash.
        out.flash.replace(j * kBlock, kBlock, desc);
        // Appended at the current end, which is block nextBlock, the same start the entry records.
        out.flash.append(contents);
        nextBlock += units * UnvTable::UnitBlocks;
    }
    return true;
}

bool patchAdapter(AdapterModel &m, bool descriptor, const QString &text, QString *error)
{
    const QStringList p = text.split(QLatin1Char(':'));
    bool okN = false, okOff = false;
    const int n = p.value(0).toInt(&okN);
    const int off = p.value(1).toInt(&okOff);
    const QByteArray bytes = QByteArray::fromHex(p.value(2).toLatin1());
    const int room = descriptor ? kBlock : UnvTable::EntrySize;
    // Needs exactly three fields and an even, non-empty hex text that survives a round trip
    // through fromHex. "3:16:00ff" passes, while "3:16:0g" fails because fromHex would skip the
    // bad character.
    const bool hexOk = p.size() == 3 && !p.at(2).isEmpty() && p.at(2).size() % 2 == 0
                       && bytes.toHex().compare(p.at(2).toLatin1(), Qt::CaseInsensitive) == 0;
    // The patch must fit inside one entry or descriptor, e.g. "2:250:00112233445566" is refused
    // because 250 + 7 exceeds 256.
    if (!okN || !okOff || !hexOk || n < 0 || n > 255 || off < 0 || off + bytes.size() > room) {
        if (error)
            *error = QStringLiteral("неверная правка \"%1\": ожидается N:СМЕЩЕНИЕ:HEX (N 0..255, смещение 0..%2)")
                         .arg(text).arg(room - 1);
        return false;
    }
    if (descriptor) {
        // Flash is extended with 0xFF so block n exists before it is patched.
        if (m.flash.size() < (n + 1) * kBlock)
            m.flash = m.flash.leftJustified((n + 1) * kBlock, char(0xFF));
        m.flash.replace(n * kBlock + off, bytes.size(), bytes);
    } else {
        // Eeprom is not extended here; entry patches rely on the table already built.
        m.eeprom.replace(n * UnvTable::EntrySize + off, bytes.size(), bytes);
    }
    return true;
}

} // namespace kelvo::sim
