/*
 * Fills the grid and the sheet with the current values of the ФЛК-386 family, read from its timer
 * image. Both write the caption (model name and device number) and the meter clock, then hand each
 * present system to systemValues. systemValues writes energy, the mapped flow channels,
 * temperatures, pressures, times and errors into that system's column. The grid goes through
 * gridSystem, which first handles flow meters, door sensors, temperature-only systems and the
 * power row, and the grid also writes apartment headings and two counters. The sheet instead takes
 * the system count and the kind codes from the image's own bytes.
 */
#include "current/family386/Current386.h"

#include "archive/Families.h"
#include "archive/family386/Family386.h"
#include "base/ByteOrder.h"
#include "current/CurrentGrid.h"
#include "current/family386/Registers386.h"

namespace kelvo::current {

namespace f386 {
namespace {

using R = CurrentRow;

QString caption(const QByteArray &rtc)
{
    uint32_t number = 0;
    ReadDevNumber(rtc, DevType386, number);
    return QStringLiteral("Текущие показания - ")
           + ModelName386(ByteAt(rtc, ModelCodeOffset), ByteAt(rtc, ModCodeOffset))
           + QStringLiteral(" № ") + QString::number(number);
}

void meterClock(CurrentCells &cells, const QByteArray &rtc)
{
    cells.text(R::Date, 1, BcdDateText(rtc, 1157, 1158, 1159));
    cells.text(R::Time, 1, BcdTimeText(rtc, 1156, 1155, 1154));
}

// The values of a heat system, alike in the grid and the sheet (neither
// minds the order of its cells).
void systemValues(CurrentCells &cells, const CurrentInput &in, int k)
{
    const QByteArray &rtc = in.rtc;
    const TSystemInfo &s = in.d.info.Systems[k];
    // Energy is written only when the system has a first flow channel and its kind is not 5.
    if (s.G[1] != 0 && s.Kind != 5)
        cells.number(R::Energy, k, r386::SystemEnergy(rtc, s, in.d.fMagistral, in.unitFactor, in.o.ForceZpt));
    for (int j = 1; j <= 3; ++j) {
        const int c = s.G[j];
        // A slot with channel 0 is unused and leaves its cells blank; temperature and pressure
        // below are skipped slot by slot in the same way.
        if (c == 0)
            continue;
        cells.number(R::Mass, k, r386::Mass(rtc, c), j);
        cells.number(R::MassFlow, k, r386::MassFlow(rtc, c), j);
        cells.number(R::VolFlow, k, r386::VolumeFlow(rtc, c), j);
        cells.number(R::Volume, k, r386::Volume(rtc, c), j);
    }
    for (int j = 1; j <= 3; ++j) {
        if (s.T[j] != 0)
            cells.number(R::Temp, k, r386::Temperature(rtc, s.T[j]), j);
        if (s.P[j] != 0)
            cells.number(R::Press, k, r386::Pressure(rtc, s.P[j]), j);
    }
    int slot = 1;
    for (SystemTime t : AllTimes)
        cells.text(R::Times, k, SecondsText(r386::Seconds(rtc, k, t)), slot++);
    cells.text(R::Errors, k, r386::ErrorText(r386::ErrorByte(rtc, k)));
}

// The grid also knows flow meters (kind 13), door sensors, temperature-only
// systems (kind 9) and the power of kind 0.
void gridSystem(CurrentCells &cells, const CurrentInput &in, int k)
{
    const QByteArray &rtc = in.rtc;
    const TSystemInfo &s = in.d.info.Systems[k];
    const QString kindName = in.o.Names.kindName(DevType386, s.Kind);
    if (s.Kind == 13) {
        // With the Shkap option, a sensor number and both top bits of byte 449 clear, the column
        // shows the door sensor's state in the Date row instead of meter values.
        if (in.o.Shkap && s.Sensor != 0 && (ByteAt(rtc, 449) & 0xC0) == 0) {
            cells.text(R::Kind, k, QStringLiteral("Датчик ") + QString::number(s.Sensor));
            cells.text(R::Date, k, GetSensorStateText(ByteAt(rtc, 453 + s.Sensor)));
            return;
        }
        cells.text(R::Kind, k, kindName);
        cells.number(R::Volume, k, r386::MeterVolume(rtc, s.G[1]));
        // The times row uses the clock of system 1, not of this column.
        cells.text(R::Times, k, SecondsText(r386::Seconds(rtc, 1, SystemTime::Tnar)));
        cells.number(R::VolFlow, k, r386::MeterFlow(rtc, s.G[1]));
        return;
    }
    cells.text(R::Kind, k, kindName);
    if (s.Kind == 9) {
        cells.number(R::Temp, k, r386::Temperature(rtc, s.T[1]));
        cells.text(R::Times, k, SecondsText(r386::Seconds(rtc, 1, SystemTime::Tnar)));
        return;
    }
    if (s.T[2] != 0 && s.Kind == 0 && in.powerRow) {
        const double t1 = r386::Temperature(rtc, s.T[1]);
        const double t2 = r386::Temperature(rtc, s.T[2]);
        const double g1 = r386::MassFlow(rtc, s.G[1]);
        // For example, t1 = 70, t2 = 50 and g1 = 2 give 20 × 2 × 1.163 / 1000 = 0.04652.
        cells.number(R::Power, k, (t1 - t2) * g1 * 1.163 / 1000.0);
    }
    systemValues(cells, in, k);
}

void fillGrid(CurrentCells &cells, const CurrentInput &in)
{
    const QByteArray &rtc = in.rtc;
    cells.caption(caption(rtc));
    // Headings go to columns 1 to 6 whether or not those systems are present.
    if (HasApartments(rtc, DevType386))
        for (int k = 1; k <= 6; ++k)
            cells.text(R::Heading, k, ApartmentLabel(rtc, k));
    meterClock(cells, rtc);
    // Two counters of the meter, shown under the grid without a label.
    cells.text(R::Counters, 1, QString::number(BeU32At(rtc, 992)));
    cells.text(R::Counters, 2, QString::number(BeU32At(rtc, 996)));
    // When image byte 0 is 0, the grid keeps only the caption, clock and counters.
    if (ByteAt(rtc, 0) == 0)
        return;
    for (int k = 1; k < CurrentGrid::ColCount; ++k)
        if (in.d.info.Systems[k].Present)
            gridSystem(cells, in, k);
}

// The sheet names the kind by the image's byte and shows every system's channels.
void fillSheet(CurrentCells &cells, const CurrentInput &in)
{
    const QByteArray &rtc = in.rtc;
    cells.caption(caption(rtc));
    meterClock(cells, rtc);
    // Byte 0 gives the number of systems; a value of 0 leaves only the caption and clock.
    const int n = ByteAt(rtc, 0);
    for (int k = 1; k <= n; ++k) {
        if (!in.d.info.Systems[k].Present)
            continue;
        if (HasApartments(rtc, DevType386))
            cells.text(R::Heading, k, ApartmentLabel(rtc, k));
        cells.text(R::Kind, k, in.o.Names.kindName(DevType386, ByteAt(rtc, k)));
        systemValues(cells, in, k);
    }
}

} // namespace
} // namespace f386

const CurrentFamily Current386{
    .devType = DevType386,
    .clockDateAt = 1157,
    .oneSystem = false,
    .fillGrid = f386::fillGrid,
    .fillSheet = f386::fillSheet,
};

} // namespace kelvo::current
