/*
 * Fills the current values of the ФЛК-382, up to four systems in columns 1 to 4, with one function
 * shared by the grid and the sheet. It writes the caption with the device number read from the
 * image and the date and time in column 1. Then, for each present system, it writes the kind,
 * energy, flows, totals, temperatures, pressures, times and errors.
 */
#include "current/family382/Current382.h"

#include "archive/Families.h"
#include "base/ByteOrder.h"
#include "current/CurrentGrid.h"
#include "current/family382/Registers382.h"

namespace kelvo::current {

namespace f382 {
namespace {

using R = CurrentRow;

// The grid and the sheet show the 382 alike.
void fill(CurrentCells &cells, const CurrentInput &in)
{
    const QByteArray &rtc = in.rtc;
    uint32_t number = 0;
    ReadDevNumber(rtc, DevType382, number);
    cells.caption(QStringLiteral("Текущие показания - ФЛК-382 № ") + QString::number(number));
    cells.text(R::Date, 1, BcdDateText(rtc, 1527, 1528, 1529));
    cells.text(R::Time, 1, BcdTimeText(rtc, 1524, 1522, 1520));
    for (int k = 1; k <= 4; ++k) {
        const TSystemInfo &s = in.d.info.Systems[k];
        if (!s.Present)
            continue;
        cells.text(R::Kind, k, in.o.Names.kindName(DevType382, ByteAt(rtc, 1472 + 64 * k)));
        cells.number(R::Energy, k, r382::Energy(rtc, k, in.unitFactor));
        // Channel counts are held to 1..3: a count of 0 still shows slot 1, and a count of 5 shows
        // three slots.
        const int flows = qMin(3, qMax(1, FlowChannelCount382(s.Kind)));
        for (int j = 1; j <= flows; ++j) {
            // Mass and volume totals are read by the channel number the system maps to slot j,
            // while the flows are read by system and slot.
            cells.number(R::Mass, k, r382::Mass(rtc, s.G[j]), j);
            cells.number(R::MassFlow, k, r382::MassFlow(rtc, k, j), j);
            cells.number(R::VolFlow, k, r382::VolumeFlow(rtc, k, j), j);
            cells.number(R::Volume, k, r382::Volume(rtc, s.G[j]), j);
        }
        const int temps = qMin(3, qMax(1, TempChannelCount382(s.Kind)));
        for (int j = 1; j <= temps; ++j) {
            cells.number(R::Temp, k, r382::Temperature(rtc, k, j), j);
            cells.number(R::Press, k, r382::Pressure(rtc, k, j), j);
        }
        int slot = 1;
        for (SystemTime t : AllTimes)
            cells.text(R::Times, k, SecondsText(r382::Seconds(rtc, k, t)), slot++);
        cells.text(R::Errors, k, r382::ErrorText(rtc, k));
    }
}

} // namespace
} // namespace f382

const CurrentFamily Current382{
    .devType = DevType382,
    .clockDateAt = 1527,
    .oneSystem = false,
    .fillGrid = f382::fill,
    .fillSheet = f382::fill,
};

} // namespace kelvo::current
