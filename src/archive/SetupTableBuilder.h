#pragma once
// The setup table as the families fill it: labelled rows, one column per
// heat system, blocks of five rows per flow channel.
#include "archive/SetupTable.h"

#include <QString>

namespace kelvo {

class SetupTableBuilder
{
public:
    enum FlowRow { Gmin = 0, Gmax = 1, Fmax = 2, Kv = 3, Du = 4 };

    TSetupTable t;

    SetupTableBuilder(); // labels, "---" in every cell, the plain caption

    // Cells outside the grid or in the label column are left alone.
    void set(int row, int col, const QString &text);
    // Row of the d-th flow channel's block (d from 0); the blocks go on past
    // the labelled ones as far as the grid reaches.
    void setFlow(int d, FlowRow what, int col, const QString &text);
    void setColumns(int n);
    // Picture of system i (1..Pictures); others are not shown.
    void showSystem(int i, int picture);
};

} // namespace kelvo
