/*
 * Keeps the sheet block as one row-major array addressed from 1. Every setter goes through cell(),
 * which returns null outside the block, so out-of-range writes are dropped.
 */
#include "reports/SheetData.h"

namespace kelvo {

SheetCell *SheetData::cell(int r, int c)
{
    if (r < 1 || r > Rows || c < 1 || c > Cols)
        return nullptr;
    // For example, cell (2, 3) with 80 columns lands at index 1*80 + 2 = 82.
    return &m_cells[size_t((r - 1) * Cols + (c - 1))];
}

const SheetCell &SheetData::at(int r, int c) const
{
    // A shared static empty cell lets an out-of-range read still return a reference.
    static const SheetCell empty;
    if (r < 1 || r > Rows || c < 1 || c > Cols)
        return empty;
    return m_cells[size_t((r - 1) * Cols + (c - 1))];
}

void SheetData::setNumber(int r, int c, double v)
{
    if (SheetCell *p = cell(r, c))
        *p = SheetCell{SheetCell::Kind::Number, v, 0, {}};
}

void SheetData::setInteger(int r, int c, int64_t v)
{
    if (SheetCell *p = cell(r, c))
        *p = SheetCell{SheetCell::Kind::Integer, 0, v, {}};
}

void SheetData::setText(int r, int c, const QString &v)
{
    if (SheetCell *p = cell(r, c))
        *p = SheetCell{SheetCell::Kind::Text, 0, 0, v};
}

void SheetData::clear(int r, int c)
{
    if (SheetCell *p = cell(r, c))
        *p = SheetCell{};
}

} // namespace kelvo
