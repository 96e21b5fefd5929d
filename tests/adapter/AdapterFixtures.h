/*
 * Fills an adapter table and a file's bytes by hand. addFile writes one file's 8-byte table entry
 * and its 256-byte descriptor. contentsFor builds matching contents with byte patterns that are
 * easy to recognise. A test fills a UnvFileSpec, adds it to the table, and serves contentsFor of
 * the same spec.
 */
#pragma once
// Adapter tables and file contents made by hand for the tests.
#include "adapter/UnvTable.h"

#include <QByteArray>

namespace kelvotest {

inline void putBe16(QByteArray &b, int at, int v)
{
    // Big-endian: 0x1234 is stored as 0x12 then 0x34.
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xFF);
}

struct UnvFileSpec
{
    int file = 1;
    uint8_t kind = 0;
    uint16_t firstBlock = 256;
    uint8_t units = 15;
    uint8_t subKind = 0;
    QByteArray name = "1234567 ";
    QByteArray time = QByteArray::fromHex("050409130224"); // 13.02.24 09:04:05
    int hourUnits = 1296, hourCount = 864, dayUnits = 552, dayCount = 368, recordSize = 384;
};

inline void addFile(kelvo::UnvTable &t, const UnvFileSpec &s)
{
    // The entry for file n starts at byte n*8 of the FAT; file 3 starts at byte 24.
    char *e = t.fat().data() + s.file * 8;
    e[0] = char(s.kind);
    e[1] = char(s.firstBlock >> 8);
    e[2] = char(s.firstBlock & 0xFF);
    e[3] = 0;
    e[4] = char(s.units);
    e[5] = char(s.subKind);
    QByteArray d(256, char(0xFF));
    // The name is cut or padded with spaces to exactly 8 bytes.
    d.replace(0, 8, s.name.leftJustified(8, ' ', true));
    d.replace(8, 6, s.time);
    putBe16(d, 16, s.hourUnits);
    putBe16(d, 18, s.hourCount);
    putBe16(d, 20, s.dayUnits);
    putBe16(d, 22, s.dayCount);
    putBe16(d, 24, s.recordSize);
    t.descriptors().replace(s.file * 256, 256, d);
}

// Contents of a file: 2048 timer bytes (byte i = i*3), hourly bytes 0x11.., daily 0x22..
inline QByteArray contentsFor(const UnvFileSpec &s)
{
    // Each unit is 32768 bytes, so the default 15 units give 491520 bytes; bytes not written below
    // stay 0xFF.
    QByteArray c(s.units * 32768, char(0xFF));
    for (int i = 0; i < 2048; ++i)
        c[i] = char((i * 3) & 0xFF);
    for (int i = 0; i < s.hourUnits * 256; ++i)
        c[2048 + i] = char(0x11 + (i % 5));
    for (int i = 0; i < s.dayUnits * 256; ++i)
        c[2048 + s.hourUnits * 256 + i] = char(0x22 + (i % 7));
    return c;
}

} // namespace kelvotest
