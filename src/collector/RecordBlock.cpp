/*
 * Packs one ring's archive records into a compressed byte block and unpacks it again, and keeps
 * stored record lists merged and ordered. The block has a big-endian header (magic, unpacked size,
 * record size, count), then a zlib stream of the unpacked layout. In that layout come the 4-byte
 * key and 2-byte index of every record, then, for each byte position, that byte of every record in
 * turn as a difference from the record before. Decoding checks the header against fixed limits
 * before it allocates anything. It rebuilds the keys, the indexes and the bytes in the same order.
 */
#include "collector/RecordBlock.h"

#include "archive/ArchiveRings.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSet>
#include <algorithm>
#include <zlib.h>

namespace kelvo {

namespace {

// The first four bytes of every block; decoding rejects any other start.
constexpr char Magic[4] = {'K', 'V', 'R', '1'};
// Example: three records of 10 bytes give an unpacked size of 3 * (6 + 10) = 48, which decoding
// requires exactly.
constexpr int HeadSize = 4 + 4 + 2 + 4; // magic, unpacked size, record size, count
constexpr int EntrySize = 4 + 2;        // key, index
constexpr int MaxRecordSize = 4096;
constexpr int MaxCount = 1 << 20;

void putU32(QByteArray &b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.append(char(v >> s));
}
void putU16(QByteArray &b, uint16_t v)
{
    b.append(char(v >> 8));
    b.append(char(v));
}
// Big-endian read: the bytes 00 00 01 02 give 258.
uint32_t u32(const char *p)
{
    return uint32_t(uint8_t(p[0])) << 24 | uint32_t(uint8_t(p[1])) << 16 | uint32_t(uint8_t(p[2])) << 8 | uint8_t(p[3]);
}
uint16_t u16(const char *p)
{
    return uint16_t(uint8_t(p[0]) << 8 | uint8_t(p[1]));
}

} // namespace

void sortRecords(QList<RawRecord> &records)
{
    // The stable sort leaves records with equal keys in their present order; merged duplicates of
    // a time stamp depend on this.
    std::stable_sort(records.begin(), records.end(), [](const RawRecord &a, const RawRecord &b) { return a.key < b.key; });
}

QByteArray encodeRecordBlock(const QList<RawRecord> &records)
{
    // The record size is taken from the first record only; an empty list encodes with size 0 and
    // count 0.
    const int size = records.isEmpty() ? 0 : int(records.first().bytes.size());
    const int count = int(records.size());
    QByteArray plain;
    plain.reserve(count * (EntrySize + size));
    for (const RawRecord &r : records) {
        putU32(plain, r.key);
        // The index is kept in 16 bits: only 0..65535 come back unchanged.
        putU16(plain, uint16_t(r.index));
    }
    // Byte i of every record in a row, each less the one before it (mod
    // 256): slowly growing counters become runs of small numbers.
    for (int i = 0; i < size; ++i) {
        uint8_t before = 0;
        for (const RawRecord &r : records) {
            const uint8_t c = uint8_t(r.bytes.at(i));
            // Example: the bytes 10, 12, 15 are stored as 10, 2, 3; 255 followed by 1 is stored as
            // 2, by modulo 256.
            plain.append(char(uint8_t(c - before)));
            before = c;
        }
    }
    // The buffer is sized to zlib's worst case and cut to the real packed length after
    // compression.
    uLongf packed = compressBound(uLong(plain.size()));
    QByteArray block(HeadSize + int(packed), '\0');
    std::copy(Magic, Magic + 4, block.data());
    char *p = block.data() + 4;
    const auto set32 = [&p](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            *p++ = char(v >> s);
    };
    set32(uint32_t(plain.size()));
    *p++ = char(size >> 8);
    *p++ = char(size);
    set32(uint32_t(count));
    compress2(reinterpret_cast<Bytef *>(block.data() + HeadSize), &packed,
              reinterpret_cast<const Bytef *>(plain.constData()), uLong(plain.size()), Z_BEST_COMPRESSION);
    block.truncate(HeadSize + int(packed));
    return block;
}

bool decodeRecordBlock(const QByteArray &block, QList<RawRecord> &records, QString *error)
{
    records.clear();
    const auto fail = [error](const char *why) {
        if (error)
            *error = QStringLiteral("поврежденный блок записей в базе данных: %1").arg(QString::fromUtf8(why));
        return false;
    };
    if (block.size() < HeadSize || !std::equal(Magic, Magic + 4, block.constData()))
        return fail("неизвестный формат");
    const char *h = block.constData() + 4;
    const uint32_t plainSize = u32(h);
    const int size = u16(h + 4);
    const uint32_t count = u32(h + 6);
    // These limits bound the allocation below: at most 4096-byte records and 2^20 records.
    if (size > MaxRecordSize || count > MaxCount || plainSize != count * uint32_t(EntrySize + size))
        return fail("неверный заголовок");
    QByteArray plain(int(plainSize), '\0');
    // A stream that inflates to any other length than the header states is rejected, as is one
    // that does not inflate.
    uLongf got = plainSize;
    if (uncompress(reinterpret_cast<Bytef *>(plain.data()), &got, reinterpret_cast<const Bytef *>(block.constData() + HeadSize),
                   uLong(block.size() - HeadSize)) != Z_OK
        || got != plainSize)
        return fail("данные не распаковываются");
    records.resize(count);
    const char *p = plain.constData();
    for (RawRecord &r : records) {
        r.key = u32(p);
        r.index = u16(p + 4);
        r.bytes = QByteArray(size, '\0');
        p += EntrySize;
    }
    for (int i = 0; i < size; ++i) {
        uint8_t before = 0;
        for (RawRecord &r : records) {
            // This undoes the encoder's differences: a running sum modulo 256 per byte position.
            before = uint8_t(uint8_t(*p++) + before);
            r.bytes[i] = char(before);
        }
    }
    return true;
}

int mergeRecords(QList<RawRecord> &stored, const QList<RawRecord> &incoming)
{
    // Duplicates are judged by bytes alone, so a repeat inside incoming is also added only once.
    QSet<QByteArray> have;
    for (const RawRecord &r : stored)
        have.insert(r.bytes);
    int added = 0;
    for (const RawRecord &r : incoming) {
        // The bytes hold the time stamp: equal bytes are the same record.
        if (have.contains(r.bytes))
            continue;
        have.insert(r.bytes);
        stored << r;
        ++added;
    }
    // New records are appended, then the whole list is sorted by key.
    if (added)
        sortRecords(stored);
    return added;
}

qint64 legacyRecordHash(const QByteArray &bytes)
{
    const QByteArray md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    qint64 h = 0;
    // The first 8 MD5 bytes are read big-endian; a set top bit makes the result negative.
    for (int i = 0; i < 8; ++i)
        h = (h << 8) | uint8_t(md5[i]);
    return h;
}

// Example: a stamp on 15 March gives 1 March 00:00 UTC for the hourly ring, and 1 January 00:00
// UTC for any other ring.
qint64 recordBlockStart(int ring, qint64 stamp)
{
    const QDate d = QDateTime::fromSecsSinceEpoch(stamp, Qt::UTC).date();
    const QDate first = ring == RecHour ? QDate(d.year(), d.month(), 1) : QDate(d.year(), 1, 1);
    return QDateTime(first, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
}

} // namespace kelvo
