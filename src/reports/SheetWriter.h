#pragma once
// One worksheet built in memory and saved as a new .xlsx workbook (no template).
//
// Cells hold a text or a number. Formats are given for ranges and composed per
// cell: a later call overrides only what it names (bold, alignment, number
// format, font, lines) and keeps the rest. A line between two cells has one
// weight, the one drawn last. Column widths are set, or computed from the texts
// as they will show (autoFitColumns: the longest text of each column, merged
// cells left out, as a spreadsheet's auto-fit does).
//
// save() writes a temporary file beside the target and renames it over the
// target: on any failure nothing is left behind, an existing target stays as
// it was, and the reason comes back in Russian.
#include "base/SafeFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace kelvo {

// Rows and columns count from 0 (A1 is row 0, column 0); both ends included.
struct SheetRange
{
    int row1 = 0, col1 = 0, row2 = 0, col2 = 0;

    bool valid() const;
    // "A1:J258" or "B9"; nullopt for anything else.
    static std::optional<SheetRange> fromA1(QStringView text);
};

// Column letters of a 0-based column ("A", "Z", "AA").
QString SheetColumnName(int col);

enum class SheetAlign { General, Left, Center, Right };
enum class SheetLine { None, Thin, Medium, Thick };
enum class SheetEdge { Top, Bottom, Left, Right };

// The parts of a cell format; unset parts keep what the cell has.
struct SheetFormat
{
    std::optional<bool> bold = std::nullopt;
    std::optional<SheetAlign> align = std::nullopt;
    std::optional<QString> numberFormat = std::nullopt; // a spreadsheet code: "0.00", "0", "@"
    std::optional<QString> fontName = std::nullopt;
    std::optional<double> fontSize = std::nullopt;
    std::optional<bool> wrap = std::nullopt;
};

// Document title and print setup.
struct SheetPrint
{
    QString sheetName;    // empty: "Sheet1"; cut to 31 characters, []:*?/\ replaced
    QString title;        // document title (file properties)
    QString header;       // printed page header, shown centred; empty: none
    bool landscape = false;
    int fitWidth = 0;     // pages across; 0 with fitHeight 0: no fitting
    int fitHeight = 0;    // pages down; 0: as many as needed
    int repeatRows = 0;   // first rows printed on every page
};

class SheetWriter
{
public:
    // Largest sheet a workbook holds.
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxCols = 16384;
    // Width of a column never set (characters of the default font).
    static constexpr double DefaultWidth = 8.43;

    // Values; out-of-sheet cells are ignored. NaN and infinities are written
    // as their texts (a workbook has no number for them).
    void setText(int row, int col, const QString &text);
    void setNumber(int row, int col, double value);
    // A table of texts from (row, col) on, row by row.
    void setTexts(int row, int col, const QList<QStringList> &rows);

    // The text a cell shows (numbers by their number format); empty for none.
    QString shownText(int row, int col) const;

    void format(const SheetRange &range, const SheetFormat &parts);
    // The outline of a range.
    void frame(const SheetRange &range, SheetLine line = SheetLine::Medium);
    // Every line between the cells of a range, across and down.
    void insideLines(const SheetRange &range, SheetLine line = SheetLine::Thin);
    // One outer edge of a range.
    void edge(const SheetRange &range, SheetEdge which, SheetLine line);
    // One cell over the range; its value is that of the first cell.
    void merge(const SheetRange &range);

    void setColumnWidth(int col, double width);
    double columnWidth(int col) const;
    // Each column of col1..col2 as wide as its longest shown text (at least
    // 1 character); a column without any text keeps its width.
    void autoFitColumns(int col1, int col2);

    SheetPrint print;

    // See the contract above. `path` ends in .xlsx; missing folders are made;
    // written as SafeFile does (New: a taken name gives NAME-2.xlsx; Given:
    // the user's file). *written gets the path written.
    bool save(const QString &path, QString *error, FileName how = FileName::Given,
              QString *written = nullptr) const;

private:
    struct Style
    {
        bool bold = false;
        SheetAlign align = SheetAlign::General;
        QString numberFormat;
        QString fontName;
        double fontSize = 0; // 0: the workbook's default font
        bool wrap = false;
        SheetLine top = SheetLine::None, bottom = SheetLine::None;
        SheetLine left = SheetLine::None, right = SheetLine::None;
        bool operator<(const Style &o) const;
        bool operator==(const Style &o) const = default;
    };
    struct Cell
    {
        std::variant<std::monostate, QString, double> value;
        Style style;
    };
    using Key = std::pair<int, int>;

    Cell *cellAt(int row, int col); // made on first use; null outside the sheet
    void setLine(int row, int col, SheetEdge which, SheetLine line);
    bool inMerge(int row, int col) const;
    double textWidth(const Cell &cell) const;

    std::map<Key, Cell> m_cells;
    std::map<int, double> m_widths;
    std::vector<SheetRange> m_merges;

    friend struct SheetWriterSave;
};

} // namespace kelvo
