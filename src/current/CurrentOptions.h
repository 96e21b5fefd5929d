#pragma once
// Settings the current readings decode with, taken at the moment of use.
#include "archive/DevInfo.h"
#include "archive/Families.h"

#include <QString>
#include <cstdint>

namespace kelvo::current {

struct CurrentOptions
{
    uint8_t QUnits = 0;   // energy unit
    bool OutputW = true;  // power row; decides CellInc when a grid is made
    bool Shkap = true;    // door sensors of the КЕЛВО-386/2 flow meters
    bool ForceZpt = false; // the energy decimal point of old 386 meters for every model
    // The passport as the statistics window decodes it, but never with
    // Combine382 or Old386, and never writing into the image.
    DevInfoOptions devInfo;
    QString ReportsFolder; // where an export goes when no file is named
    FamilyNames Names;     // system kind names
};

} // namespace kelvo::current
