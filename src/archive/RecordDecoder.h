#pragma once
// One archive record of one heat system turned into engineering values.
#include "archive/DevInfo.h"
#include "archive/RecordIndex.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace kelvo {

// Slot arrays are indexed 1..4 like the passport's; element 0 stays zero.
struct TRecData
{
    std::array<double, 5> Energy{}, dEnergy{};
    std::array<double, 5> Mass{}, dMass{};
    std::array<double, 5> Vol{}, dVol{};
    std::array<double, 5> Temp{}, Press{};
    std::array<QString, 5> ErrQ, ErrG, ErrT, ErrP; // "#", "&#60;", "&#62;", "T", "E"
    double Ta = 0;
    double Tall = 0, Tnar = 0, Tmin = 0, Tmax = 0, Tdt = 0, Ttn = 0;
    double dTall = 0, dTnar = 0, dTmin = 0, dTmax = 0, dTdt = 0, dTtn = 0;
    std::array<uint8_t, 4> Shkap{};  // door-sensor codes, bytes 0 and 1
    QString Err;                     // fault flags, "0"/"1" per position
    // False when the record before it is no longer in the archive (the oldest
    // record of a ring): its interval values (dEnergy .. dVol, dTall .. dTtn)
    // have no base. They are left 0, and reports and exports show them as
    // absent and leave them out of sums.
    bool HasPrevious = true;
};

// Everything a decode needs from the window; the decoder only reads it.
struct DecodeContext
{
    const QByteArray *StatBuff = nullptr;
    const QByteArray *RTCBuff = nullptr;
    int DevType = 0;
    const TDevInfo *DevInfo = nullptr;
    const TRecordIndex *Records = nullptr;
    bool FLongArchive = false;
    bool fMagistral = false;
    uint32_t RegionStart = 0; // archive region start of the ring (not doubled)
    // settings taken at decoding time
    uint8_t QUnits = 0;
    bool Shkap = true;
    bool ForceZpt = false;
};

// The record at index `index` (a position in Records) for system sysNo. An
// index outside the index table or a system that is not present gives an
// empty record.
TRecData DecodeRecord(const DecodeContext &ctx, uint32_t index, int sysNo);

} // namespace kelvo
