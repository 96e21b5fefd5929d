// Writes the workbook templates of the reports: one .xlsx per family layout
// and variant. Each has three sheets: "Отчет" (the printable report, every
// value a formula on the data sheet), "Данные" (the data sheet the program
// fills, cells A1:CB80) and "Сведения" (what the sheets are for).
//
//   make_templates OUTDIR
//
// The data sheet cells are those of the program's data array, named in
// reports/SheetLayout.h: row 6 the channel names and the energy unit, rows
// 8..12 the meter readings, rows 15..45 the hours (hourly) or days and months
// (daily templates).
#include "reports/SheetLayout.h"

#include <xlsxwriter.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

namespace sheet = kelvo::sheet;

// A quoted sheet name plus "!", placed before every cell reference into the data sheet.
const char *const DataSheet = "'Данные'!";

// Converts a column number to letters in bijective base 26: 1 gives A, 26 gives Z, 27 gives AA,
// and 80 gives CB (79 % 26 = 1 → B, then 79 / 26 = 3 → C). Zero or a negative number gives an
// empty string.
std::string col(int c) // 1-based
{
    std::string s;
    for (; c > 0; c = (c - 1) / 26)
        s.insert(s.begin(), char('A' + (c - 1) % 26));
    return s;
}
// Const, so that "=" + ref(...) builds a new string: inserting in front of
// the temporary trips GCC 12's false -Wrestrict warning.
const std::string ref(int r, int c)
{
    // For example, ref(6, 3) gives 'Данные'!C6.
    return DataSheet + col(c) + std::to_string(r);
}
const std::string ref(sheet::Cell at)
{
    return ref(at.row, at.col);
}
// A data cell as the report shows it: empty stays empty, texts as they stand.
std::string shown(int r, int c)
{
    // A plain reference to an empty cell would show 0, so the IF keeps the report cell blank.
    return "=IF(" + ref(r, c) + "=\"\",\"\"," + ref(r, c) + ")";
}
std::string shown(sheet::Cell at)
{
    return shown(at.row, at.col);
}

// One template file; the flags choose the header lines and the columns of the records table.
struct Variant
{
    const char *file;
    bool hourly;
    bool energy;   // "Энергия" columns (not in "_no_q" and flow-meter layouts)
    bool pressure; // pressure columns (not in "_d_no_p")
    bool aux;      // auxiliary flow meter: a fourth flow slot
    // Must not be null, since writeHeader dereferences it; an empty string means no note line.
    const char *note; // under the title; may be empty
};

// One column of the records table.
struct Column
{
    std::string head;      // formula or text
    int dataCol;           // column of the data sheet
    // Total columns are summed on the "Итого" row, and Average columns are averaged on the next
    // row.
    enum Sum { Total, Average } sum;
    // reportSheet also picks the bold summary format by comparing this pointer with f.q and f.t.
    lxw_format *fmt;
};

// Every format belongs to the workbook it was added to and lives until workbook_close.
struct Formats
{
    lxw_format *title, *label, *text, *head, *cell, *hours, *q, *m, *t, *sumLabel, *sumQ, *sumM, *sumT, *small;
};

// `border` adds a thin border and vertical centring. `num` adds a right-aligned number format,
// which is bold on grey for the summary cells.
Formats makeFormats(lxw_workbook *wb)
{
    Formats f{};
    const auto border = [](lxw_format *x) {
        format_set_border(x, LXW_BORDER_THIN);
        format_set_align(x, LXW_ALIGN_VERTICAL_CENTER);
        return x;
    };
    f.title = workbook_add_format(wb);
    format_set_bold(f.title);
    format_set_font_size(f.title, 13);
    f.label = workbook_add_format(wb);
    format_set_bold(f.label);
    f.text = workbook_add_format(wb);
    f.small = workbook_add_format(wb);
    format_set_font_size(f.small, 9);
    format_set_italic(f.small);
    f.head = border(workbook_add_format(wb));
    format_set_bold(f.head);
    format_set_text_wrap(f.head);
    format_set_align(f.head, LXW_ALIGN_CENTER);
    format_set_bg_color(f.head, 0xE8E8E8);
    f.cell = border(workbook_add_format(wb));
    format_set_align(f.cell, LXW_ALIGN_CENTER);
    const auto num = [&](const char *n, bool bold) {
        lxw_format *x = border(workbook_add_format(wb));
        format_set_num_format(x, n);
        format_set_align(x, LXW_ALIGN_RIGHT);
        if (bold) {
            format_set_bold(x);
            format_set_bg_color(x, 0xF2F2F2);
        }
        return x;
    };
    // f.hours and f.t share the number format "0.00" but are separate objects, so pointer
    // comparisons can tell them apart.
    f.hours = num("0.00", false);
    f.q = num("0.0000", false);
    f.m = num("0.000", false);
    f.t = num("0.00", false);
    f.sumQ = num("0.0000", true);
    f.sumM = num("0.000", true);
    f.sumT = num("0.00", true);
    f.sumLabel = border(workbook_add_format(wb));
    format_set_bold(f.sumLabel);
    format_set_bg_color(f.sumLabel, 0xF2F2F2);
    return f;
}

// Column order is energy, masses, volumes, temperatures, pressures, then hours. With energy, the
// auxiliary meter and pressure that is 1 + 4 + 4 + 3 + 3 + 1 = 16 columns; with none of them it is
// 3 + 3 + 3 + 1 = 10.
std::vector<Column> columns(const Variant &v, const Formats &f)
{
    std::vector<Column> cols;
    if (v.energy)
        cols.push_back({"=\"Q, \"&" + ref(sheet::EnergyUnit), sheet::DEnergyCol + 1, Column::Total, f.q});
    const int flows = v.aux ? 4 : 3;
    for (int k = 1; k <= flows; ++k) {
        // The fourth flow slot has no channel-name cell on the data sheet, so its head is the
        // fixed text "M4".
        const std::string name = k <= 3 ? ref(sheet::ChannelRow, sheet::FlowLabelCol + k) : std::string("\"M4\"");
        // Each head is a formula that appends the unit to the channel name held in the data
        // sheet's channel row.
        cols.push_back({"=" + name + "&\", т\"", sheet::DMassCol + k, Column::Total, f.m});
    }
    for (int k = 1; k <= flows; ++k)
        cols.push_back({"=\"V" + std::to_string(k) + ", м³\"", sheet::DVolCol + k, Column::Total, f.m});
    for (int k = 1; k <= 3; ++k)
        cols.push_back({"=" + ref(sheet::ChannelRow, sheet::TempLabelCol + k) + "&\", °C\"", sheet::TempCol + k,
                        Column::Average, f.t});
    if (v.pressure)
        for (int k = 1; k <= 3; ++k)
            cols.push_back({"=" + ref(sheet::ChannelRow, sheet::PressLabelCol + k) + "&\", МПа\"",
                            sheet::PressCol + k, Column::Average, f.t});
    cols.push_back({"Tнар, ч", sheet::DTnarCol, Column::Total, f.hours});
    return cols;
}

// Writes the title merged over columns 0..lastCol, then label/value lines (label in column 0,
// formula in column 2), then the two-row block of meter readings.
void writeHeader(lxw_worksheet *ws, const Variant &v, const Formats &f, int lastCol)
{
    // The hourly report names one date; the daily report names a range from PeriodFrom to
    // PeriodTo.
    const std::string period = v.hourly ? "\" за \"&" + ref(sheet::PeriodFrom)
                                        : "\" с \"&" + ref(sheet::PeriodFrom) + "&\" по \"&" + ref(sheet::PeriodTo);
    worksheet_merge_range(ws, 0, 0, 0, lxw_col_t(lastCol), "", f.title);
    worksheet_write_formula(ws, 0, 0, ("=\"Ведомость учета \"&" + ref(sheet::Consumption) + "&" + period).c_str(), f.title);
    int row = 1;
    // A non-empty note takes row 1 and moves every later header line down one row.
    if (*v.note)
        worksheet_write_string(ws, row++, 0, v.note, f.small);
    const auto line = [&](const char *label, const std::string &formula) {
        worksheet_write_string(ws, lxw_row_t(row), 0, label, f.label);
        worksheet_write_formula(ws, lxw_row_t(row), 2, formula.c_str(), f.text);
        ++row;
    };
    line("Прибор", "=" + ref(sheet::ModelName) + "&\" № \"&" + ref(sheet::DevNumber) + "&IF(" + ref(sheet::SoftVer)
                       + "=\"\",\"\",\", версия \"&" + ref(sheet::SoftVer) + ")");
    line("Система", "=\"№ \"&" + ref(sheet::SystemNo) + "&\": \"&" + ref(sheet::SystemName));
    line("Формула расчета", shown(sheet::Formula));
    line("Абонент", shown(sheet::Abonent));
    line("Адрес", shown(sheet::Address));
    // The hourly report shows first and last hour and the count of missing hours; the daily report
    // shows the record range, or "нет" when RecordsFrom is empty.
    if (v.hourly)
        line("Часы отчета", "=" + ref(sheet::FirstHour) + "&\" - \"&" + ref(sheet::LastHour) + "&\", без записей: \"&"
                                + ref(sheet::MissingHours) + "&\" ч\"");
    else
        line("Записи", "=IF(" + ref(sheet::RecordsFrom) + "=\"\",\"нет\"," + ref(sheet::RecordsFrom) + "&\" - \"&"
                           + ref(sheet::RecordsTo) + ")");

    // Meter readings at the time of reading.
    ++row;
    worksheet_write_formula(ws, lxw_row_t(row), 0,
                            ("=\"Показания прибора на \"&" + ref(sheet::ReadingDate) + "&\" \"&" + ref(sheet::ReadingTime)).c_str(), f.label);
    ++row;
    struct Reading
    {
        std::string head;
        sheet::Cell at;
        lxw_format *fmt;
    };
    std::vector<Reading> rs;
    if (v.energy)
        rs.push_back({"=\"Q, \"&" + ref(sheet::EnergyUnit), sheet::ReadingEnergy, f.q});
    // The readings block always has three flow slots, whatever `aux` says.
    for (int k = 1; k <= 3; ++k)
        rs.push_back({"=" + ref(sheet::ChannelRow, sheet::FlowLabelCol + k) + "&\", т\"",
                      {sheet::ReadingMassRow, sheet::ReadingSlotCol + k}, f.m});
    for (int k = 1; k <= 3; ++k)
        rs.push_back({"=\"V" + std::to_string(k) + ", м³\"", {sheet::ReadingVolumeRow, sheet::ReadingSlotCol + k}, f.m});
    rs.push_back({"Tнар, ч", sheet::ReadingHours, f.hours});
    for (size_t i = 0; i < rs.size(); ++i) {
        const lxw_col_t c = lxw_col_t(1 + i);
        // Heads starting with "=" are written as formulas and the rest as text; here that applies
        // only to "Tнар, ч".
        if (rs[i].head[0] == '=')
            worksheet_write_formula(ws, lxw_row_t(row), c, rs[i].head.c_str(), f.head);
        else
            worksheet_write_string(ws, lxw_row_t(row), c, rs[i].head.c_str(), f.head);
        worksheet_write_formula(ws, lxw_row_t(row + 1), c, shown(rs[i].at).c_str(), rs[i].fmt);
    }
    // Column 0 of the head row gets an empty bordered cell so the border runs unbroken.
    worksheet_write_string(ws, lxw_row_t(row), 0, "", f.head);
    worksheet_write_string(ws, lxw_row_t(row + 1), 0, "Показания", f.cell);
}

void reportSheet(lxw_workbook *wb, const Variant &v, const Formats &f)
{
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Отчет");
    const std::vector<Column> cols = columns(v, f);
    const int lastCol = int(cols.size());
    writeHeader(ws, v, f, lastCol);

    // The table head is fixed at 0-based row 14. The header ends no later than row 10, or row 11
    // with a note, so the layout cannot collide.
    const lxw_row_t head = 14;
    worksheet_write_string(ws, head, 0, v.hourly ? "Час" : "Дата", f.head);
    for (size_t i = 0; i < cols.size(); ++i) {
        const Column &c = cols[i];
        if (c.head[0] == '=')
            worksheet_write_formula(ws, head, lxw_col_t(i + 1), c.head.c_str(), f.head);
        else
            worksheet_write_string(ws, head, lxw_col_t(i + 1), c.head.c_str(), f.head);
    }
    worksheet_set_row(ws, head, 30, nullptr);
    // 24 hour rows or 31 day/month rows.
    const int n = v.hourly ? 24 : 31;
    for (int i = 1; i <= n; ++i) {
        const lxw_row_t r = lxw_row_t(head + i);
        if (v.hourly) {
            char label[16];
            // Gives "00-01" up to "23-24".
            std::snprintf(label, sizeof label, "%02d-%02d", i - 1, i);
            worksheet_write_string(ws, r, 0, label, f.cell);
        } else {
            worksheet_write_formula(ws, r, 0, shown(sheet::RecordRow + i, sheet::LabelCol).c_str(), f.cell);
        }
        for (size_t k = 0; k < cols.size(); ++k)
            worksheet_write_formula(ws, r, lxw_col_t(k + 1), shown(sheet::RecordRow + i, cols[k].dataCol).c_str(), cols[k].fmt);
    }
    const lxw_row_t sum = lxw_row_t(head + n + 1), avg = lxw_row_t(head + n + 2);
    worksheet_write_string(ws, sum, 0, "Итого", f.sumLabel);
    if (v.hourly)
        worksheet_write_string(ws, avg, 0, "Средние", f.sumLabel);
    else
        worksheet_write_formula(ws, avg, 0, shown(sheet::AverageLabel).c_str(), f.sumLabel);
    for (size_t k = 0; k < cols.size(); ++k) {
        // The range covers the table body in A1 notation: 0-based rows head + 1 .. head + n are
        // 1-based rows head + 2 .. head + n + 1. Report column k + 1 (0-based) is letter number k
        // + 2, so the first hourly column is B16:B39.
        const std::string range = col(int(k) + 2) + std::to_string(head + 2) + ":" + col(int(k) + 2) + std::to_string(head + n + 1);
        lxw_format *sf = cols[k].fmt == f.q ? f.sumQ : cols[k].fmt == f.t ? f.sumT : f.sumM;
        if (cols[k].sum == Column::Total) {
            // A column without a single figure (an absent channel: dashes only) has no total.
            const std::string total = "=IF(COUNT(" + range + ")=0,\"---\",SUM(" + range + "))";
            worksheet_write_formula(ws, sum, lxw_col_t(k + 1), total.c_str(), sf);
            worksheet_write_string(ws, avg, lxw_col_t(k + 1), "", f.sumLabel);
        } else {
            worksheet_write_string(ws, sum, lxw_col_t(k + 1), "", f.sumLabel);
            // AVERAGE over no numbers would give an error, so a column with no figures stays
            // blank.
            worksheet_write_formula(ws, avg, lxw_col_t(k + 1),
                                    ("=IF(COUNT(" + range + ")=0,\"\",AVERAGE(" + range + "))").c_str(), sf);
        }
    }
    // The signature lines start three rows below the averages row.
    const lxw_row_t sign = lxw_row_t(avg + 3);
    worksheet_write_formula(ws, sign, 0, shown(sheet::Representative).c_str(), f.text);
    worksheet_write_string(ws, sign + 2, 0, "Представитель потребителя ________________", f.text);
    worksheet_write_formula(ws, sign + 4, 0, ("=" + ref(sheet::VersionTag) + "&\"  KelvoStat\"").c_str(), f.small);

    worksheet_set_column(ws, 0, 0, 11, nullptr);
    worksheet_set_column(ws, 1, lxw_col_t(lastCol), 9.5, nullptr);
    worksheet_set_paper(ws, 9); // A4
    worksheet_set_landscape(ws);
    worksheet_set_margins(ws, 0.4, 0.4, 0.5, 0.5);
    worksheet_center_horizontally(ws);
    // Prints one page wide with any number of pages down, and repeats the head row on every
    // printed page.
    worksheet_fit_to_pages(ws, 1, 0);
    worksheet_repeat_rows(ws, head, head);
    // &C centres the footer, &P is the page number and &N the page count.
    worksheet_set_footer(ws, "&CСтраница &P из &N");
    // The workbook opens on the report sheet.
    worksheet_activate(ws);
}

void dataSheet(lxw_workbook *wb)
{
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Данные");
    // Only the column widths are set; the program fills the cells later.
    worksheet_set_column(ws, 0, sheet::Cols - 1, 10, nullptr);
}

void infoSheet(lxw_workbook *wb, const Variant &v, const Formats &f)
{
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Сведения");
    const char *lines[] = {
        "Шаблон отчета KelvoStat",
        v.hourly ? "Почасовой отчет: строки 15..38 листа \"Данные\" - часы 1..24."
                 : "Суточный или месячный отчет: строки 15..45 листа \"Данные\" - дни или месяцы.",
        "Лист \"Отчет\" только читает лист \"Данные\"; программа заполняет ячейки A1:CB80 листа \"Данные\".",
    };
    // Only the first line is bold.
    for (int i = 0; i < 3; ++i)
        worksheet_write_string(ws, lxw_row_t(i), 0, lines[i], i == 0 ? f.label : nullptr);
    worksheet_write_string(ws, 4, 0, "Файл", f.label);
    worksheet_write_string(ws, 4, 1, v.file, nullptr);
    worksheet_set_column(ws, 0, 0, 12, nullptr);
}

bool make(const std::string &dir, const Variant &v)
{
    const std::string path = dir + "/" + v.file;
    lxw_workbook_options opt = {};
    // Constant-memory mode writes rows strictly in order. Here the sum and average rows are
    // written alternately for each column, so the mode stays off.
    opt.constant_memory = LXW_FALSE;
    lxw_workbook *wb = workbook_new_opt(path.c_str(), &opt);
    if (!wb)
        return false;
    // The library's fields are not const; it only reads them.
    char title[] = "Шаблон отчета KelvoStat";
    char author[] = "KelvoStat";
    lxw_doc_properties props = {};
    props.title = title;
    props.author = author;
    workbook_set_properties(wb, &props);
    const Formats f = makeFormats(wb);
    reportSheet(wb, v, f);
    dataSheet(wb);
    infoSheet(wb, v, f);
    // workbook_close writes the file and frees the workbook, so write errors show up only here.
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR)
        std::fprintf(stderr, "make_templates: %s: %s\n", path.c_str(), lxw_strerror(e));
    return e == LXW_NO_ERROR;
}

} // namespace

int main(int argc, char **argv)
{
    // Exit code 2 means wrong usage; 1 means a workbook could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_templates OUTDIR\n");
        return 2;
    }
    const char *zdk = "Расходомер ЖДК-09.07";
    const char *mag = "Три магистрали";
    const char *aux = "С дополнительным расходомером";
    const char *noq = "Без энергии";
    // Fields in order: file, hourly, energy, pressure, aux, note.
    const Variant variants[] = {
        // hourly
        {"flk386_h.xlsx", true, true, true, false, ""},
        {"flk386_h_no_q.xlsx", true, false, true, false, noq},
        {"rflk386_h.xlsx", true, false, true, false, zdk},
        {"rflk386_h_no_q.xlsx", true, false, true, false, zdk},
        {"flk386_mag_h.xlsx", true, true, true, false, mag},
        {"flk386aux_h.xlsx", true, true, true, true, aux},
        {"flk386aux_h_no_q.xlsx", true, false, true, true, aux},
        {"flk382_h.xlsx", true, true, true, false, ""},
        // daily and monthly
        {"flk386_d.xlsx", false, true, true, false, ""},
        {"flk386_d_no_p.xlsx", false, true, false, false, ""},
        {"flk386_d_no_q.xlsx", false, false, true, false, noq},
        {"rflk386_d.xlsx", false, false, true, false, zdk},
        {"rflk386_d_no_q.xlsx", false, false, true, false, zdk},
        {"flk386_mag_d.xlsx", false, true, true, false, mag},
        {"flk386_mag_d_no_p.xlsx", false, true, false, false, mag},
        {"flk386aux_d.xlsx", false, true, true, true, aux},
        {"flk386aux_d_no_p.xlsx", false, true, false, true, aux},
        {"flk386aux_d_no_q.xlsx", false, false, true, true, aux},
        {"flk382_d.xlsx", false, true, true, false, ""},
        {"flk382_d_no_p.xlsx", false, true, false, false, ""},
    };
    // Stops at the first workbook that fails; files already written stay in OUTDIR.
    for (const Variant &v : variants)
        if (!make(argv[1], v))
            return 1;
    return 0;
}
