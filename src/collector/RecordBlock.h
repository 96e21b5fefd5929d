#pragma once
// Archive records as the database keeps them: the meter's own record bytes,
// many to a row. A row ("block") holds the records of one ring of one meter
// in one calendar month (hourly) or year (daily, monthly), deflated after
// the same byte of the record before is taken from each byte and the bytes
// are regrouped by position: successive records differ in few bytes, and
// this keeps a meter-month of hourly records in tens of kilobytes. Decoding
// happens on the way out, with the decoder the statistics files use.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

namespace kelvo {

struct RawRecord
{
    uint32_t key = 0;   // BCD key, the ring's order
    int index = 0;      // position in the sorted ring of the file it came from first
    QByteArray bytes;   // the record as the meter wrote it
    // A meter may write two records with the same time stamp (clock set
    // back, a power failure); the bytes tell them apart.
    bool operator==(const RawRecord &o) const { return key == o.key && bytes == o.bytes; }
};

// Sorted by key; records with equal keys keep the order they came in.
void sortRecords(QList<RawRecord> &records);

// All records must have the same size (the family's record size).
QByteArray encodeRecordBlock(const QList<RawRecord> &records);
// False (with a Russian reason) for bytes that are no block of ours: a
// damaged database must not crash or invent records.
bool decodeRecordBlock(const QByteArray &block, QList<RawRecord> &records, QString *error);

// Adds what `incoming` has that `stored` lacks (same key and bytes: the
// same record), keeps the order; returns how many were added.
int mergeRecords(QList<RawRecord> &stored, const QList<RawRecord> &incoming);

// How the first schema's decoded rows tell two records with one time stamp
// apart: the first 8 bytes of the record's MD5.
qint64 legacyRecordHash(const QByteArray &bytes);

// The first second of the block a record of `ring` with this stamp
// (seconds since 1970, the meter's clock as UTC) belongs to.
qint64 recordBlockStart(int ring, qint64 stamp);

} // namespace kelvo
