#pragma once
// Record checks and the sorted record index of the three archive rings.
#include "archive/ArchiveRings.h"

#include <QByteArray>
#include <array>
#include <cstdint>

namespace kelvo {

struct TStatRecord
{
    uint32_t Key = 0; // time stamp, year in the top byte; 0xA0000000 for an invalid record
    uint32_t Ofs = 0; // offset of the record in StatBuff
};
using TRecordIndex = std::array<TStatRecord, 4096>;

constexpr uint32_t InvalidRecordKey = 0xA0000000u;

// Checksum of the record at ofs (true for an unknown family or a record that
// does not lie wholly inside the image — then ValidRecord fails on its date).
bool ValidCS(const QByteArray &stat, int devType, uint32_t ofs);
// Valid BCD date in record bytes 1..3 and a valid checksum.
bool ValidRecord(const QByteArray &stat, int devType, uint32_t ofs);

// Builds and sorts the index; longArchive matters for the 386 family only.
void SortStatData(const QByteArray &stat, int devType, bool longArchive, TRecordIndex &records);

} // namespace kelvo
