#pragma once
// Record checks and the sorted record index of the three archive rings.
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

// Archive kinds (RecType).
constexpr int RecHour = 1;
constexpr int RecDay = 2;
constexpr int RecMonth = 3;

// Positions [first, last] of one ring in the index.
struct RingRange
{
    int first = 0;
    int last = -1;
    int count() const { return last - first + 1; }
};

// The ring of a kind as sorted; empty for an unknown family or kind.
RingRange SortRing(int devType, bool longArchive, int recType);
// The positions the list of days and months considers (the 386 monthly list
// leaves out the last 8 / 16 sorted positions).
RingRange ListRing(int devType, bool longArchive, int recType);
// Archive region start of a kind as the report launcher sets it (not doubled
// for the long archive: DecodeRecord does that).
uint32_t ArchiveRegionStart(int devType, int recType);

// Checksum of the record at ofs (true for an unknown family or a record that
// does not lie wholly inside the image — then ValidRecord fails on its date).
bool ValidCS(const QByteArray &stat, int devType, uint32_t ofs);
// Valid BCD date in record bytes 1..3 and a valid checksum.
bool ValidRecord(const QByteArray &stat, int devType, uint32_t ofs);

// 386 family: does the image hold the long (1 MiB) archive?
bool DecideLongArchive(const QByteArray &rtc, bool flashSizeOverride);

// Builds and sorts the index; longArchive matters for the 386 family only.
void SortStatData(const QByteArray &stat, int devType, bool longArchive, TRecordIndex &records);

} // namespace kelvo
