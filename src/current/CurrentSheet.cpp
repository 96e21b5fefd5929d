/*
 * Builds and saves the workbook export of current values. BuildCurrentSheet finds the family and
 * checks the system count against SheetMaxSystems. It then writes the fixed labels and system
 * numbers, lets fillSheet write values through SheetCells, and applies the formatting.
 * ExportCurrent runs it and saves either to the given path or to a new time-stamped name in the
 * reports folder. Rows and columns here are 1-based; Sheet and range convert them to the writer's
 * 0-based cells.
 */
#include "current/CurrentSheet.h"

#include "base/ByteOrder.h"
#include "archive/Families.h"
#include "current/CurrentFamily.h"
#include "current/CurrentGrid.h"
#include "reports/ReportPaths.h"
#include "reports/SheetWriter.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace kelvo::current {

namespace {

// Sheet rows (1-based, as the layout counts them).
constexpr int RowCaption = 2, RowNumbers = 5, RowKind = 6, RowDate = 7, RowTime = 8,
              RowEnergy = 9, RowMass = 10, RowTemp = 13, RowPress = 16, RowTimes = 19,
              RowMassFlow = 24, RowVolFlow = 27, RowVolume = 30, RowErrors = 33, RowNotes = 35;

// The same 24 labels as the grid, written from RowMass down to RowErrors (rows 10..33).
const char *const kLabels[] = {
    "M1, тонн", "M2, тонн", "M3, тонн", "T1, град.", "T2, град.", "T3, град.",
    "P1, МПа", "P2, МПа", "P3, МПа", "Tнар, ч", "Tmax, ч", "Tmin, ч", "Tdt, ч", "Tтех.н, ч",
    "G1, т/ч", "G2, т/ч", "G3, т/ч", "G1, м3/ч", "G2, м3/ч", "G3, м3/ч",
    "V1, м3", "V2, м3", "V3, м3", "Ошибки"};

const char *const kNotes[] = {
    "        ошибка 1 - расход меньше минимального",
    "        ошибка 2 - расход больше максимального",
    "        ошибка 3 - разность температур меньше минимальной",
    "        ошибка 4 - техническая неисправность"};

// Writes by the layout's 1-based row and column.
struct Sheet
{
    SheetWriter &w;
    void text(int row, int col, const QString &t) { w.setText(row - 1, col - 1, t); }
    // A value that is not a finite number shows as the grid shows it.
    void number(int row, int col, double v)
    {
        if (std::isfinite(v))
            w.setNumber(row - 1, col - 1, v);
        else
            w.setText(row - 1, col - 1, QStringLiteral("-----"));
    }
};

SheetRange range(int row1, int col1, int row2, int col2)
{
    return SheetRange{row1 - 1, col1 - 1, row2 - 1, col2 - 1};
}

void labels(Sheet &s, const QString &unitName)
{
    s.text(RowNumbers, 1, QStringLiteral("Система"));
    s.text(RowKind, 1, QStringLiteral("Тип"));
    s.text(RowDate, 1, QStringLiteral("Дата"));
    s.text(RowTime, 1, QStringLiteral("Время"));
    s.text(RowEnergy, 1, QStringLiteral("Q, ") + unitName);
    int row = RowMass;
    for (const char *l : kLabels)
        s.text(row++, 1, QString::fromUtf8(l));
    row = RowNotes;
    for (const char *l : kNotes)
        s.text(row++, 1, QString::fromUtf8(l));
}

// Sheet row of each CurrentRow; 0 for the rows the sheet has not (power, counters).
constexpr int kSheetRows[] = {RowNumbers, RowKind,  RowDate,     RowTime,    RowEnergy, 0,         RowMass, RowTemp,
                              RowPress,   RowTimes, RowMassFlow, RowVolFlow, RowVolume, RowErrors, 0};
static_assert(std::size(kSheetRows) == size_t(CurrentRow::Counters) + 1);

// The family writes system k into column k + 1.
class SheetCells final : public CurrentCells
{
public:
    explicit SheetCells(Sheet &s) : m_s(s) {}
    void caption(const QString &t) override { m_s.text(RowCaption, 1, t); }
    void text(CurrentRow row, int k, const QString &t, int slot) override
    {
        // A zero row means the sheet lacks that kind, so power and counters are dropped here;
        // example: Temp slot 3 goes to row 13 + 2 = 15.
        if (const int at = kSheetRows[size_t(row)])
            m_s.text(at + slot - 1, k + 1, t);
    }
    void number(CurrentRow row, int k, double v, int slot) override
    {
        if (const int at = kSheetRows[size_t(row)])
            m_s.number(at + slot - 1, k + 1, v);
    }

private:
    Sheet &m_s;
};

// The formatting steps, in their order; X is column n + 1 (1-based).
void format(SheetWriter &w, int n, const TDevInfo &info)
{
    // Example n = 3: x = 4, so values fill columns 2..4 and the caption spans columns 1..4.
    const int x = n + 1;
    // With no systems, the number ranges, the caption merge and the note merges are skipped, and
    // only column 1 is formatted.
    const bool systems = n > 0;
    SheetFormat number;
    number.numberFormat = QStringLiteral("0.00");
    if (systems) {
        // Two decimals for rows 9..18 (Q, M, T, P) and 24..32 (G and V); the times at 19..23 and
        // the errors at 33 keep their own format.
        w.format(range(9, 2, 18, x), number);
        w.format(range(24, 2, 32, x), number);
    }
    SheetFormat title;
    title.bold = true;
    title.align = SheetAlign::Center;
    if (systems)
        w.merge(range(RowCaption, 1, RowCaption, x));
    w.format(range(RowCaption, 1, RowCaption, x), title);
    if (systems)
        for (int row = RowNotes; row < RowNotes + 4; ++row)
            w.merge(range(row, 1, row, x));
    // Widths are fitted after the texts and merges are in place; the equalising and the widening
    // of column 0 below start from these fitted widths.
    w.autoFitColumns(0, x - 1);
    // Counts the present systems 1..6 from the passport, not n; with more than one, the 0-based
    // columns 1..present all take the widest of their widths.
    int present = 0;
    for (int k = 1; k <= 6; ++k)
        present += info.Systems[k].Present ? 1 : 0;
    if (present > 1) {
        double width = 0;
        for (int col = 1; col <= present; ++col)
            width = qMax(width, w.columnWidth(col));
        for (int col = 1; col <= present; ++col)
            w.setColumnWidth(col, width);
    }
    // The frame covers the system numbers row 5 down to the errors row 33; the notes below stay
    // outside it.
    const SheetRange table = range(RowNumbers, 1, RowErrors, x);
    w.frame(table, SheetLine::Medium);
    w.insideLines(table, SheetLine::Thin);
    SheetFormat left;
    left.align = SheetAlign::Left;
    w.format(table, left);
    SheetFormat bold;
    bold.bold = true;
    w.edge(range(RowNumbers, 1, RowNumbers, x), SheetEdge::Bottom, SheetLine::Medium);
    w.format(range(RowNumbers, 1, RowNumbers, x), bold);
    w.edge(range(RowNumbers, 1, RowErrors, 1), SheetEdge::Right, SheetLine::Medium);
    w.format(range(RowNumbers, 1, RowErrors, 1), bold);
    // The label column is widened by a fifth of its fitted width.
    w.setColumnWidth(0, w.columnWidth(0) * 1.2);
}

} // namespace

bool BuildCurrentSheet(const QByteArray &rtc, int devType, const CurrentOptions &o,
                       SheetWriter &sheet, QString *error)
{
    const CurrentFamily *f = CurrentFamilyOf(devType);
    if (!f) {
        if (error)
            *error = QStringLiteral("неизвестный тип прибора %1").arg(devType);
        return false;
    }
    // The system count comes from timer image byte 0 unless the family has one system; a count of
    // 0 gives a sheet with labels only.
    const int n = f->oneSystem ? 1 : ByteAt(rtc, 0);
    if (n > SheetMaxSystems) {
        if (error)
            *error = QStringLiteral("в образе прибора указано систем: %1; на листе помещается не более %2")
                         .arg(n)
                         .arg(SheetMaxSystems);
        return false;
    }
    // The passport is decoded here and again in ExportCurrent to get the device number.
    const DevInfoResult d = CurrentDevInfo(rtc, devType, o);
    const float unitFactor = EnergyUnitFactor(devType, o.QUnits);
    Sheet s{sheet};
    labels(s, EnergyUnitName(o.QUnits));
    for (int k = 1; k <= n; ++k)
        s.text(RowNumbers, k + 1, QString::number(k));
    SheetCells cells(s);
    // powerRow is false because the sheet has no power row; SheetCells would drop it anyway.
    f->fillSheet(cells, CurrentInput{rtc, d, o, unitFactor, false});
    format(sheet, n, d.info);
    sheet.print.title = QStringLiteral("Текущие - прибор №") + QString::number(d.info.DevNumber);
    return true;
}

QString CurrentExportPath(const QString &reportsBase, uint32_t devNumber, const QDateTime &now)
{
    // Example: at 14:05:09 the name is current-140509.xlsx, inside the folder ReportFolder gives
    // for the base, device number and date.
    return ReportFolder(reportsBase, devNumber, now.date()) + QStringLiteral("current-")
           + now.toString(QStringLiteral("HHmmss")) + QStringLiteral(".xlsx");
}

CurrentExport ExportCurrent(const QByteArray &rtc, int devType, const CurrentOptions &o,
                            const QString &outPath, const QDateTime &now)
{
    CurrentExport r;
    SheetWriter sheet;
    // A failed build returns r with only the error reason filled in here.
    if (!BuildCurrentSheet(rtc, devType, o, sheet, &r.error))
        return r;
    const uint32_t number = CurrentDevInfo(rtc, devType, o).info.DevNumber;
    const QString wanted = QFileInfo(outPath.isEmpty() ? CurrentExportPath(o.ReportsFolder, number, now) : outPath).absoluteFilePath();
    r.path = wanted;
    // An empty outPath sends the generated name as FileName::New, a given one as FileName::Given;
    // save may write the path it actually used into r.path.
    r.ok = sheet.save(wanted, &r.error, outPath.isEmpty() ? FileName::New : FileName::Given, &r.path);
    return r;
}

} // namespace kelvo::current
