/*
 * Builds one worksheet in memory and writes it out as a new .xlsx through libxlsxwriter. Values
 * and styles live in m_cells, a map keyed by (row, column), so iteration runs row by row and then
 * column by column. The format, line and merge calls edit each cell's Style in place, and
 * autoFitColumns estimates widths from the text each cell would show. save() opens a SafeFile and
 * lets SheetWriterSave turn each distinct Style into one shared lxw_format. It then writes widths,
 * merges and cells into the temporary file and commits only after the library closes the workbook
 * without error.
 */
#include "reports/SheetWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>

namespace kelvo {

namespace {

constexpr int MaxTextLength = 32767;   // characters a cell holds
constexpr int MaxHeaderLength = 255;   // bytes of a page header
// Upper bound of a column width: setColumnWidth clamps every width into 0..MaxWidth.
constexpr double MaxWidth = 255;
constexpr double WidthPadding = 0.75;  // the margin auto-fit leaves beside a text

// The upper bounds are exclusive, so row MaxRows-1 and column MaxCols-1 are the last cells;
// negative indices fail too, so callers may pass raw offsets.
bool inSheet(int row, int col)
{
    return row >= 0 && row < SheetWriter::MaxRows && col >= 0 && col < SheetWriter::MaxCols;
}

// Decimals of a number format such as "0.00" or "#,##0.000"; -1 for General.
int formatDecimals(const QString &code)
{
    if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return -1;
    const int dot = code.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    // Counts the run of 0 or # right after the first dot: "#,##0.000" gives 3, "0" (no dot) gives
    // 0, and "0.%" gives 0, because the run stops at the first other character.
    int n = 0;
    for (int i = dot + 1; i < code.size() && (code[i] == QLatin1Char('0') || code[i] == QLatin1Char('#')); ++i)
        ++n;
    return n;
}

// Example: 3.14159 with "0.00" gives "3.14"; with General it gives "3.14159", since up to ten
// significant digits are kept.
QString numberText(double v, const QString &code)
{
    if (!std::isfinite(v))
        return QString::number(v);
    const int decimals = formatDecimals(code);
    if (decimals >= 0)
        return QString::number(v, 'f', decimals);
    return QString::number(v, 'g', 10); // General shows about ten digits
}

// Width of one character in units of the default font's digit.
double charWidth(QChar ch)
{
    static const QString narrow = QStringLiteral(" .,:;'|!il1()[]");
    if (narrow.contains(ch))
        return 0.5;
    // isUpper follows Unicode categories, so non-Latin capitals count as wide as well; digits and
    // lowercase letters count as one.
    if (ch.isUpper())
        return 1.25;
    return 1.0;
}

uint8_t lxwLine(SheetLine line)
{
    switch (line) {
    case SheetLine::None: return LXW_BORDER_NONE;
    case SheetLine::Thin: return LXW_BORDER_THIN;
    case SheetLine::Medium: return LXW_BORDER_MEDIUM;
    case SheetLine::Thick: return LXW_BORDER_THICK;
    }
    // Reached only for a value outside the four enumerators; it maps to no border.
    return LXW_BORDER_NONE;
}

uint8_t lxwAlign(SheetAlign a)
{
    switch (a) {
    case SheetAlign::General: return LXW_ALIGN_NONE;
    case SheetAlign::Left: return LXW_ALIGN_LEFT;
    case SheetAlign::Center: return LXW_ALIGN_CENTER;
    case SheetAlign::Right: return LXW_ALIGN_RIGHT;
    }
    return LXW_ALIGN_NONE;
}

// Example: "'Q1/Q2'" becomes "'Q1_Q2'" after the replacement, and then "_Q1_Q2_" once both
// apostrophes are replaced.
QString cleanSheetName(const QString &name)
{
    QString s = name;
    for (QChar &ch : s)
        if (QStringLiteral("[]:*?/\\").contains(ch))
            ch = QLatin1Char('_');
    // The cut comes before the apostrophe checks because cutting can expose a new last character;
    // the length counts UTF-16 units.
    s = s.left(31);
    if (s.startsWith(QLatin1Char('\'')))
        s[0] = QLatin1Char('_');
    if (s.endsWith(QLatin1Char('\'')))
        s[s.size() - 1] = QLatin1Char('_');
    return s.trimmed().isEmpty() ? QStringLiteral("Sheet1") : s;
}

} // namespace

// --- ranges ---------------------------------------------------------------

bool SheetRange::valid() const
{
    // A reversed range such as B2:A1 is rejected, not normalised, and so is one with a corner
    // outside the sheet.
    return inSheet(row1, col1) && inSheet(row2, col2) && row1 <= row2 && col1 <= col2;
}

namespace {
// "B12" → (11, 1); false when the text is not a cell address.
bool parseCell(QStringView s, int &row, int &col)
{
    // Letters are read as bijective base 26, ASCII only, with lowercase accepted through toUpper:
    // "AB" gives 1*26+2 = 28, which is column 27. Returning as soon as a limit is passed also
    // keeps the accumulators from overflowing on long input.
    int i = 0;
    long long c = 0;
    while (i < s.size() && s[i].isLetter() && s[i].unicode() < 128) {
        c = c * 26 + (s[i].toUpper().unicode() - 'A' + 1);
        if (c > SheetWriter::MaxCols)
            return false;
        ++i;
    }
    // No letters, or letters with no digits after them, is not a cell.
    if (i == 0 || i == s.size())
        return false;
    long long r = 0;
    for (int j = i; j < s.size(); ++j) {
        if (!s[j].isDigit() || s[j].unicode() >= 128)
            return false;
        r = r * 10 + (s[j].unicode() - '0');
        if (r > SheetWriter::MaxRows)
            return false;
    }
    // Rows start at 1, so "A0" fails; "XFD1048576" passes both limit checks, because the values
    // equal MaxCols and MaxRows, and gives the last cell.
    if (r == 0)
        return false;
    row = int(r - 1);
    col = int(c - 1);
    return true;
}
} // namespace

// Only the first colon splits the text, so a second colon makes the right half fail at its digits;
// the halves must also be ordered, so "B9:A1" gives nullopt.
std::optional<SheetRange> SheetRange::fromA1(QStringView text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    SheetRange r;
    if (colon < 0) {
        if (!parseCell(text, r.row1, r.col1))
            return std::nullopt;
        r.row2 = r.row1;
        r.col2 = r.col1;
    } else if (!parseCell(text.left(colon), r.row1, r.col1) || !parseCell(text.mid(colon + 1), r.row2, r.col2)) {
        return std::nullopt;
    }
    if (!r.valid())
        return std::nullopt;
    return r;
}

// Letters are built from the right: col 27 gives c = 28, (28-1)%26 = 1 → "B", then c = 27/26 = 1 →
// "A", giving "AB". A negative col gives an empty string.
QString SheetColumnName(int col)
{
    QString s;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

// --- cells and formats ----------------------------------------------------

bool SheetWriter::Style::operator<(const Style &o) const
{
    // All ten fields take part, so the format map in SheetWriterSave treats two styles as one key
    // only when they agree field by field.
    auto key = [](const Style &s) {
        return std::tie(s.bold, s.align, s.numberFormat, s.fontName, s.fontSize, s.wrap, s.top, s.bottom, s.left,
                        s.right);
    };
    return key(*this) < key(o);
}

// operator[] inserts a default Cell, so each call makes the cell exist; it is then visited at save
// time even with no value.
SheetWriter::Cell *SheetWriter::cellAt(int row, int col)
{
    if (!inSheet(row, col))
        return nullptr;
    return &m_cells[{row, col}];
}

void SheetWriter::setText(int row, int col, const QString &text)
{
    // Longer texts are cut to MaxTextLength UTF-16 units.
    if (Cell *c = cellAt(row, col))
        c->value = text.left(MaxTextLength);
}

void SheetWriter::setNumber(int row, int col, double value)
{
    if (Cell *c = cellAt(row, col)) {
        if (std::isfinite(value))
            c->value = value;
        else
            c->value = QString::number(value);
    }
}

// Ragged rows are fine, since each row uses its own length; cells outside the sheet are dropped
// one by one by setText.
void SheetWriter::setTexts(int row, int col, const QList<QStringList> &rows)
{
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            setText(row + r, col + c, rows[r][c]);
}

// Uses find rather than cellAt so that a query never creates a cell; a cell that has only a style
// shows empty.
QString SheetWriter::shownText(int row, int col) const
{
    const auto it = m_cells.find({row, col});
    if (it == m_cells.end())
        return {};
    const Cell &cell = it->second;
    if (const auto *s = std::get_if<QString>(&cell.value))
        return *s;
    if (const auto *d = std::get_if<double>(&cell.value))
        return numberText(*d, cell.style.numberFormat);
    return {};
}

// A valid range guarantees that cellAt returns non-null below. Every cell of the range is created,
// even one that gets only a style; lines are not part of SheetFormat.
void SheetWriter::format(const SheetRange &range, const SheetFormat &parts)
{
    if (!range.valid())
        return;
    for (int r = range.row1; r <= range.row2; ++r)
        for (int c = range.col1; c <= range.col2; ++c) {
            Style &s = cellAt(r, c)->style;
            if (parts.bold)
                s.bold = *parts.bold;
            if (parts.align)
                s.align = *parts.align;
            if (parts.numberFormat)
                s.numberFormat = *parts.numberFormat;
            if (parts.fontName)
                s.fontName = *parts.fontName;
            if (parts.fontSize)
                s.fontSize = *parts.fontSize;
            if (parts.wrap)
                s.wrap = *parts.wrap;
        }
}

// A line belongs to both cells beside it: the neighbour's side, when it has
// one, takes the same weight so the two never disagree.
void SheetWriter::setLine(int row, int col, SheetEdge which, SheetLine line)
{
    Cell *c = cellAt(row, col);
    if (!c)
        return;
    int nr = row, nc = col;
    SheetLine Style::*own = nullptr;
    SheetLine Style::*other = nullptr;
    switch (which) {
    case SheetEdge::Top: own = &Style::top; other = &Style::bottom; --nr; break;
    case SheetEdge::Bottom: own = &Style::bottom; other = &Style::top; ++nr; break;
    case SheetEdge::Left: own = &Style::left; other = &Style::right; --nc; break;
    case SheetEdge::Right: own = &Style::right; other = &Style::left; ++nc; break;
    }
    // The member pointers pick which side of this cell to write and which facing side of the
    // neighbour to keep in step.
    c->style.*own = line;
    // The neighbour is found, never created, and only a side it already draws is rewritten: a Thin
    // bottom on A1 followed by a Medium top on A2 makes both Medium. At the sheet's top or left
    // edge the index is -1 and find misses.
    const auto it = m_cells.find({nr, nc});
    if (it != m_cells.end() && it->second.style.*other != SheetLine::None)
        it->second.style.*other = line;
}

// Top and Bottom walk the columns of the first or last row, and Left and Right walk the rows of
// the first or last column; going through setLine keeps the neighbour outside the range
// consistent.
void SheetWriter::edge(const SheetRange &range, SheetEdge which, SheetLine line)
{
    if (!range.valid())
        return;
    switch (which) {
    case SheetEdge::Top:
    case SheetEdge::Bottom:
        for (int c = range.col1; c <= range.col2; ++c)
            setLine(which == SheetEdge::Top ? range.row1 : range.row2, c, which, line);
        break;
    case SheetEdge::Left:
    case SheetEdge::Right:
        for (int r = range.row1; r <= range.row2; ++r)
            setLine(r, which == SheetEdge::Left ? range.col1 : range.col2, which, line);
        break;
    }
}

// For a single cell, all four edges land on that one cell.
void SheetWriter::frame(const SheetRange &range, SheetLine line)
{
    for (SheetEdge e : {SheetEdge::Top, SheetEdge::Bottom, SheetEdge::Left, SheetEdge::Right})
        edge(range, e, line);
}

// Each inner side is written on both cells beside it, so no neighbour sync is needed: in a 2x2
// range, A1 gets right and bottom and B2 gets top and left. Outer sides stay as they were, so
// frame may come before or after.
void SheetWriter::insideLines(const SheetRange &range, SheetLine line)
{
    if (!range.valid())
        return;
    for (int r = range.row1; r <= range.row2; ++r)
        for (int c = range.col1; c <= range.col2; ++c) {
            Style &s = cellAt(r, c)->style;
            if (r > range.row1)
                s.top = line;
            if (r < range.row2)
                s.bottom = line;
            if (c > range.col1)
                s.left = line;
            if (c < range.col2)
                s.right = line;
        }
}

// A one-cell range is ignored, and so is a range that shares a cell with an earlier merge: the
// first one added is kept.
void SheetWriter::merge(const SheetRange &range)
{
    if (!range.valid() || (range.row1 == range.row2 && range.col1 == range.col2))
        return;
    // Two ranges share a cell when they overlap on both axes, e.g. A1:B2 and B2:C3 share B2.
    for (const SheetRange &m : m_merges)
        if (m.row1 <= range.row2 && range.row1 <= m.row2 && m.col1 <= range.col2 && range.col1 <= m.col2)
            return; // overlapping merges make a broken workbook
    m_merges.push_back(range);
    // Makes the top-left cell exist, so writeSheet visits it as the merge's value cell.
    cellAt(range.row1, range.col1);
}

// A linear scan over all merges; autoFitColumns and writeSheet call it for each cell.
bool SheetWriter::inMerge(int row, int col) const
{
    return std::any_of(m_merges.begin(), m_merges.end(), [&](const SheetRange &m) {
        return row >= m.row1 && row <= m.row2 && col >= m.col1 && col <= m.col2;
    });
}

// --- widths ---------------------------------------------------------------

void SheetWriter::setColumnWidth(int col, double width)
{
    // Non-finite widths and columns outside the sheet are ignored.
    if (col >= 0 && col < MaxCols && std::isfinite(width))
        m_widths[col] = std::clamp(width, 0.0, MaxWidth);
}

// DefaultWidth is reported, not stored, so save writes no width for such a column.
double SheetWriter::columnWidth(int col) const
{
    const auto it = m_widths.find(col);
    return it == m_widths.end() ? DefaultWidth : it->second;
}

// Example: "Total" at the default size, not bold, gives T 1.25 + o, t, a 1 each + l 0.5 = 4.75,
// plus 0.75 padding = 5.5. For multi-line text, only the longest line counts.
double SheetWriter::textWidth(const Cell &cell) const
{
    QString text;
    if (const auto *s = std::get_if<QString>(&cell.value))
        text = *s;
    else if (const auto *d = std::get_if<double>(&cell.value))
        text = numberText(*d, cell.style.numberFormat);
    if (text.isEmpty())
        return 0;
    double longest = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        double w = 0;
        for (QChar ch : line)
            w += charWidth(ch);
        longest = std::max(longest, w);
    }
    // Size 0 stands for the default font, taken as 11 points here; bold widens the text by a
    // tenth.
    double scale = cell.style.fontSize > 0 ? cell.style.fontSize / 11.0 : 1.0;
    if (cell.style.bold)
        scale *= 1.1;
    return longest * scale + WidthPadding;
}

// A reversed range matches no column and changes nothing.
void SheetWriter::autoFitColumns(int col1, int col2)
{
    col1 = std::max(col1, 0);
    col2 = std::min(col2, MaxCols - 1);
    std::map<int, double> widest;
    for (const auto &[key, cell] : m_cells) {
        const auto [row, col] = key;
        if (col < col1 || col > col2 || inMerge(row, col))
            continue;
        const double w = textWidth(cell);
        if (w > 0)
            widest[col] = std::max(widest[col], w);
    }
    // Rounds up to hundredths with a floor of 1: 5.5 stays 5.5, 5.501 becomes 5.51 and 0.3 becomes
    // 1.
    for (const auto &[col, w] : widest)
        setColumnWidth(col, std::max(1.0, std::ceil(w * 100) / 100));
}

// --- saving ---------------------------------------------------------------

struct SheetWriterSave
{
    // Read as a friend for one save() call only; the struct never outlives it.
    const SheetWriter &sheet;
    lxw_workbook *wb = nullptr;
    lxw_worksheet *ws = nullptr;
    // One lxw_format per distinct Style, so cells with the same style share a format in the
    // workbook.
    std::map<SheetWriter::Style, lxw_format *> formats = {};
    std::vector<QByteArray> keep = {}; // texts libxlsxwriter points at until it closes

    // The UTF-8 bytes stay in keep; moving a QByteArray when the vector grows keeps its heap data,
    // so earlier pointers stay valid.
    const char *hold(const QString &s)
    {
        keep.push_back(s.toUtf8());
        return keep.back().constData();
    }

    lxw_format *formatFor(const SheetWriter::Style &s)
    {
        // The default Style gets no format, so plain cells use the workbook default and empty
        // plain cells need no blank record.
        if (s == SheetWriter::Style{})
            return nullptr;
        auto it = formats.find(s);
        if (it != formats.end())
            return it->second;
        lxw_format *f = workbook_add_format(wb);
        if (s.bold)
            format_set_bold(f);
        if (s.align != SheetAlign::General)
            format_set_align(f, lxwAlign(s.align));
        if (!s.numberFormat.isEmpty())
            format_set_num_format(f, hold(s.numberFormat));
        if (!s.fontName.isEmpty())
            format_set_font_name(f, hold(s.fontName));
        if (s.fontSize > 0)
            format_set_font_size(f, s.fontSize);
        if (s.wrap)
            format_set_text_wrap(f);
        format_set_top(f, lxwLine(s.top));
        format_set_bottom(f, lxwLine(s.bottom));
        format_set_left(f, lxwLine(s.left));
        format_set_right(f, lxwLine(s.right));
        formats.emplace(s, f);
        return f;
    }

    // A non-empty text is written as a string and a number as a number; an empty text or no value
    // is written as a blank only when it has a format, so unstyled empty cells leave nothing in
    // the file.
    void writeCell(int row, int col, const SheetWriter::Cell &cell)
    {
        lxw_format *f = formatFor(cell.style);
        if (const auto *s = std::get_if<QString>(&cell.value)) {
            if (!s->isEmpty()) {
                worksheet_write_string(ws, row, col, hold(*s), f);
                return;
            }
        } else if (const auto *d = std::get_if<double>(&cell.value)) {
            worksheet_write_number(ws, row, col, *d, f);
            return;
        }
        if (f)
            worksheet_write_blank(ws, row, col, f);
    }

    void writeSetup()
    {
        const SheetPrint &p = sheet.print;
        if (!p.title.isEmpty()) {
            lxw_doc_properties props{};
            props.title = const_cast<char *>(hold(p.title));
            workbook_set_properties(wb, &props);
        }
        // &C centres the header, and ampersands are doubled so they are read as text rather than
        // as header codes.
        if (!p.header.isEmpty()) {
            QString h = p.header;
            h.replace(QLatin1Char('&'), QLatin1String("&&"));
            QByteArray bytes = (QStringLiteral("&C") + h).toUtf8();
            // Characters are dropped from the QString, not from the bytes, so a multi-byte
            // character is never split while the UTF-8 form is shrunk to fit.
            while (bytes.size() > MaxHeaderLength) {
                h.chop(1);
                bytes = (QStringLiteral("&C") + h).toUtf8();
            }
            worksheet_set_header(ws, hold(QString::fromUtf8(bytes)));
        }
        if (p.landscape)
            worksheet_set_landscape(ws);
        else
            worksheet_set_portrait(ws);
        // Fitting applies when either count is positive; the other one is passed on as 0, and both
        // are clamped to the 16-bit range the call takes.
        if (p.fitWidth > 0 || p.fitHeight > 0)
            worksheet_fit_to_pages(ws, uint16_t(std::clamp(p.fitWidth, 0, 32767)),
                                   uint16_t(std::clamp(p.fitHeight, 0, 32767)));
        // Repeats rows 0..repeatRows-1, capped at the sheet's last row.
        if (p.repeatRows > 0)
            worksheet_repeat_rows(ws, 0, std::min(p.repeatRows, SheetWriter::MaxRows) - 1);
    }

    // The top-left cell of a merge carries the merge's value and is written normally.
    bool isMergeStart(int row, int col) const
    {
        return std::any_of(sheet.m_merges.begin(), sheet.m_merges.end(),
                           [&](const SheetRange &m) { return m.row1 == row && m.col1 == col; });
    }

    // Widths are written first, then each merge with its first cell's format, then the cells; the
    // top-left cell written after its merge replaces the merge's empty placeholder with its value.
    void writeSheet()
    {
        for (const auto &[col, width] : sheet.m_widths)
            worksheet_set_column(ws, col, col, width, nullptr);
        for (const SheetRange &m : sheet.m_merges) {
            const auto first = sheet.m_cells.find({m.row1, m.col1});
            lxw_format *f = first == sheet.m_cells.end() ? nullptr : formatFor(first->second.style);
            // A merge whose first cell has no stored cell gets no format.
            worksheet_merge_range(ws, m.row1, m.col1, m.row2, m.col2, "", f);
        }
        for (const auto &[key, cell] : sheet.m_cells) {
            if (sheet.inMerge(key.first, key.second) && !isMergeStart(key.first, key.second)) {
                if (lxw_format *f = formatFor(cell.style)) // hidden under the merge: its lines only
                    worksheet_write_blank(ws, key.first, key.second, f);
                continue;
            }
            writeCell(key.first, key.second, cell);
        }
    }
};

// On each failure it returns false and sets *error when error is non-null; nothing is committed
// before the workbook has closed cleanly.
bool SheetWriter::save(const QString &path, QString *error, FileName how, QString *written) const
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString shown = QDir::toNativeSeparators(path);
    if (QString why; !MakeProgramFolder(QFileInfo(path).absolutePath(), &why))
        return fail(why);
    SafeFile file(path, how);
    if (!file.open())
        return fail(file.error());

    // The library writes the temporary file by name.
    SheetWriterSave out{*this};
    const QByteArray tempName = QFile::encodeName(file.tempPath());
    lxw_workbook_options options{};
    // Zero options leave every library default in place.
    out.wb = workbook_new_opt(tempName.constData(), &options);
    if (out.wb)
        out.ws = workbook_add_worksheet(out.wb, out.hold(cleanSheetName(print.sheetName)));
    if (!out.ws) {
        if (out.wb)
            workbook_close(out.wb);
        return fail(QStringLiteral("Невозможно записать файл \"%1\": нет памяти").arg(shown));
    }
    out.writeSetup();
    out.writeSheet();
    // workbook_close is where the library actually writes the file, and it frees the workbook; out
    // still holds keep and formats at this point.
    const lxw_error err = workbook_close(out.wb);
    if (err != LXW_NO_ERROR)
        return fail(QStringLiteral("Невозможно записать файл \"%1\": %2")
                        .arg(shown, QString::fromUtf8(lxw_strerror(err))));
    if (!file.commit())
        return fail(file.error());
    // FileName::New may have picked another free name, so the path actually written comes from the
    // SafeFile.
    if (written)
        *written = file.path();
    return true;
}

} // namespace kelvo
