#pragma once
// The adapter's file table as the window sees it: the EEPROM image (256
// entries of 8 bytes, entry 0 unused) and the descriptors (Flash blocks
// 0..255, block j describing file j). All numbers big-endian, dates BCD.
#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstdint>

namespace kelvo {

struct UnvEntry
{
    int file = 0;
    uint8_t kind = 0xFF;      // 0 family 386, 1 family 382 or 102, other: no file
    uint16_t firstBlock = 0;  // first Flash block of the contents
    uint8_t units = 0;        // length in units of 128 blocks (32768 bytes)
    uint8_t subKind = 0;      // kind 0: 1 ЖДК-09, 2 ФЛК-382, other the model name
};

struct UnvDescriptor
{
    QByteArray name8;         // bytes 0..7, the device number as text
    uint8_t time[6] = {};     // seconds, minutes, hours, day, month, year (BCD)
    uint16_t hourUnits = 0;   // hourly part in 256-byte units
    uint16_t hourCount = 0;
    uint16_t dayUnits = 0;    // daily part in 256-byte units
    uint16_t dayCount = 0;
    uint16_t recordSize = 0;  // 256 family 382, 64 family 102
};

class UnvTable
{
public:
    static constexpr int Files = 256;
    static constexpr int EntrySize = 8;
    static constexpr int FatBytes = Files * EntrySize;    // 2048, EEPROM blocks 0..7
    static constexpr int DescBytes = Files * 256;         // Flash blocks 0..255
    static constexpr int UnitBlocks = 128;
    static constexpr int TimerBytes = 2048;               // first part of every file

    UnvTable();
    // What a refresh reads: FatBytes of table, then DescBytes of descriptors.
    static constexpr int ImageBytes = FatBytes + DescBytes;
    void setImage(const QByteArray &image);
    QByteArray &fat() { return m_fat; }
    QByteArray &descriptors() { return m_desc; }

    UnvEntry entry(int file) const;
    UnvDescriptor descriptor(int file) const;
    QByteArray descriptorBytes(int file) const { return m_desc.mid(file * 256, 256); }

    // Files 1..255 whose kind is 0 or 1, in order: the list's map.
    QVector<int> listedFiles() const;

    // "[007] ФЛК-386 №12345678": the list line (name without blanks and
    // control characters).
    QString listText(int file) const;
    // The details of the window (EditDev, EditDate, EditH, EditD, EditSize).
    QString deviceText(int file) const;
    QString dateText(int file) const;
    int sizeValue(int file) const;

private:
    QString deviceWords(int file, const QString &name) const;
    QByteArray m_fat, m_desc;
};

// Model name of an entry kind: 0 "ФЛК-386 ", 1 "ФЛК-382 ".
QString UnvModelName(uint8_t kind);

// Device name for file names: descriptor bytes 0..6, codes below 32 as blanks,
// then made safe for a file name (path separators, "..", DEL, a leading "."
// become "_"); fallback when nothing but blanks is left.
QString UnvFileNamePart(const UnvDescriptor &d, const QString &fallback = QString());

} // namespace kelvo
