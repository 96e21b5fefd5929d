#pragma once
// The settings that change how a statistics image is listed and decoded. The
// window or command that holds the image fills them from the settings at the
// moment of use; the archive code only reads them.
#include "archive/DevInfo.h"
#include "archive/Families.h"

#include <cstdint>

namespace kelvo {

struct ArchiveOptions
{
    bool FlashSizeOverride = true; // archive length from the flash size in the timer image
    bool HideFirst = false;        // the first entry of each daily or monthly list is left out
    uint8_t QUnits = 0;            // energy unit: 0 Gcal, 1 MWh, 2 GJ
    bool Shkap = true;             // extra flow channels are door sensors
    bool ForceZpt = false;         // the energy decimal point of old 386 meters for every model
    DevInfoOptions DevInfo;
    FamilyNames Names;             // system kind and channel names, heat formulas
};

} // namespace kelvo
