#pragma once
// The 80 × 80 block of a workbook report's data sheet (cells A1:CB80), as
// plain values: row r, column c of the array is row r, column c of the sheet.
// An element never set stays empty and clears its cell when written.
#include "reports/SheetLayout.h"

#include <QString>
#include <array>
#include <cstdint>

namespace kelvo {

struct SheetCell
{
    enum class Kind : uint8_t { Empty, Number, Integer, Text };
    Kind kind = Kind::Empty;
    double number = 0;   // Number
    int64_t integer = 0; // Integer
    QString text;        // Text

    bool operator==(const SheetCell &o) const = default;
};

class SheetData
{
public:
    static constexpr int Rows = sheet::Rows;
    static constexpr int Cols = sheet::Cols;

    // r, c from 1; outside the block a write is ignored and a read is empty.
    void setNumber(int r, int c, double v);
    void setInteger(int r, int c, int64_t v);
    void setText(int r, int c, const QString &v);
    void clear(int r, int c);
    const SheetCell &at(int r, int c) const;
    void setNumber(sheet::Cell at, double v) { setNumber(at.row, at.col, v); }
    void setInteger(sheet::Cell at, int64_t v) { setInteger(at.row, at.col, v); }
    void setText(sheet::Cell at, const QString &v) { setText(at.row, at.col, v); }
    const SheetCell &at(sheet::Cell c) const { return at(c.row, c.col); }

    bool operator==(const SheetData &o) const = default;

private:
    SheetCell *cell(int r, int c);
    std::array<SheetCell, Rows * Cols> m_cells{};
};

} // namespace kelvo
