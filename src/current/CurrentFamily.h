#pragma once
// One descriptor per meter family for its current values: where the meter's
// clock lies and how the grid of the "Текущие показания" window and the
// workbook sheet are filled. Each family fills its descriptor in its own folder
// (current/family386, family382, family102); the grid and the sheet ask
// CurrentFamilyOf(code) instead of comparing codes. A new family is a folder
// and one line in CurrentFamily.cpp. Descriptors are constant data and pure
// functions.
#include "archive/DevInfo.h"
#include "current/CurrentOptions.h"

#include <QByteArray>
#include <QString>

namespace kelvo::current {

// Rows of the current values, in the order the grid and the sheet show them.
// Heading is the row of system numbers (apartments there); Power and Counters
// only the grid has.
enum class CurrentRow { Heading, Kind, Date, Time, Energy, Power, Mass, Temp, Press, Times, MassFlow, VolFlow,
                        Volume, Errors, Counters };

// Where a family writes: the grid or the sheet, each with its own rows,
// columns and number format. k is the system (1-based); slot the line within
// a row kind that has several (M1..M3, Tнар..Tтех.н).
class CurrentCells
{
public:
    virtual void caption(const QString &t) = 0;
    virtual void text(CurrentRow row, int k, const QString &t, int slot = 1) = 0;
    virtual void number(CurrentRow row, int k, double v, int slot = 1) = 0;

protected:
    ~CurrentCells() = default;
};

// What a family fills from.
struct CurrentInput
{
    const QByteArray &rtc;
    const DevInfoResult &d; // the passport as the current readings decode it
    const CurrentOptions &o;
    float unitFactor;       // energy unit of o.QUnits for this family
    bool powerRow;          // the grid shows "W, МВт"
};

struct CurrentFamily
{
    int devType = 0;
    int clockDateAt = 0;        // timer image: the meter clock's BCD day, month, year
    bool oneSystem = false;     // one system; else timer byte 0 counts them
    void (*fillGrid)(CurrentCells &cells, const CurrentInput &in) = nullptr;
    // The sheet has its own layout and decodes the image again by it.
    void (*fillSheet)(CurrentCells &cells, const CurrentInput &in) = nullptr;
};

// The descriptor of a family code; nullptr for an unknown code.
const CurrentFamily *CurrentFamilyOf(int devType);

} // namespace kelvo::current
