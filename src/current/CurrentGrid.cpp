/*
 * Builds the texts of the current readings grid and the number behind each value cell. The
 * constructor writes the fixed labels. UpdateInfo decodes the passport and resets every value cell
 * to "---". It then hands the grid, seen as CurrentCells, to the family's fillGrid, which places
 * values by CurrentRow through rowFor. Rows from M1 down move by m_cellInc, so the power row
 * exists only when it is 1. setText and setNumber keep m_cells and m_values in step.
 */
#include "current/CurrentGrid.h"

#include "base/BcdDate.h"
#include "base/ByteOrder.h"
#include "archive/DevInfo.h"
#include "archive/Families.h"
#include "archive/NumberFormat.h"
#include "current/CurrentRegisters.h"

#include <cmath>

namespace kelvo::current {

namespace {

// Labels of rows r + 5 .. r + 28, in order.
const char *const kValueLabels[] = {
    "M1, тонн", "M2, тонн", "M3, тонн", "T1, град.", "T2, град.", "T3, град.",
    "P1, МПа", "P2, МПа", "P3, МПа", "Tнар, ч", "Tmax, ч", "Tmin, ч", "Tdt, ч", "Tтех.н, ч",
    "G1, т/ч", "G2, т/ч", "G3, т/ч", "G1, м3/ч", "G2, м3/ч", "G3, м3/ч",
    "V1, м3", "V2, м3", "V3, м3", "Ошибки"};

// Base rows (before CellInc) of the value kinds.
constexpr int RowKind = 1, RowDate = 2, RowTime = 3, RowEnergy = 4, RowPower = 5;
// RowMass equals RowPower on purpose: without the power row M1 sits at 5; with it, rowOf moves M1
// and every row below it to 6.
constexpr int RowMass = 5, RowTemp = 8, RowPress = 11, RowTimes = 14, RowMassFlow = 19,
              RowVolFlow = 22, RowVolume = 25, RowErrors = 28, RowCounters = 29;

constexpr int DecEnergy = 3, DecMass = 3, DecFlow = 2, DecTemp = 2, DecPower = 5;

// Base row and decimals of each CurrentRow, in its order.
struct GridRow
{
    int row;
    int decimals;
};
// Indexed by CurrentRow, so its order must match the enum; the static_assert checks only the
// count. Heading maps to row 0.
constexpr GridRow kGridRows[] = {
    {0, 0},           {RowKind, 0},           {RowDate, 0},          {RowTime, 0},
    {RowEnergy, DecEnergy}, {RowPower, DecPower}, {RowMass, DecMass}, {RowTemp, DecTemp},
    {RowPress, DecTemp}, {RowTimes, 0},      {RowMassFlow, DecFlow}, {RowVolFlow, DecFlow},
    {RowVolume, DecMass}, {RowErrors, 0},    {RowCounters, 0}};
static_assert(std::size(kGridRows) == size_t(CurrentRow::Counters) + 1);

} // namespace

DevInfoResult CurrentDevInfo(const QByteArray &rtc, int devType, const CurrentOptions &o)
{
    DevInfoOptions opt = o.devInfo;
    opt.Combine382 = false;
    opt.Old386 = false;
    QByteArray image = rtc; // shared, never written without Combine382
    return DecodeDevInfo(image, devType, opt);
}

QString BcdDateText(const QByteArray &rtc, int dayAt, int monthAt, int yearAt)
{
    return BcdDigits(ByteAt(rtc, dayAt)) + QLatin1Char('.') + BcdDigits(ByteAt(rtc, monthAt))
           + QLatin1Char('.') + BcdDigits(ByteAt(rtc, yearAt));
}

QString BcdTimeText(const QByteArray &rtc, int hourAt, int minuteAt, int secondAt)
{
    return BcdDigits(ByteAt(rtc, hourAt)) + QLatin1Char(':') + BcdDigits(ByteAt(rtc, minuteAt))
           + QLatin1Char(':') + BcdDigits(ByteAt(rtc, secondAt));
}

CurrentGrid::CurrentGrid(int cellInc, uint8_t qUnits)
    : m_cellInc(cellInc ? 1 : 0)
    , m_caption(QStringLiteral("Текущие показания"))
{
    m_cells[0][0] = QStringLiteral("Система");
    for (int c = 1; c < ColCount; ++c)
        m_cells[0][c] = QString::number(c);
    m_cells[RowKind][0] = QStringLiteral("Тип");
    m_cells[RowDate][0] = QStringLiteral("Дата");
    m_cells[RowTime][0] = QStringLiteral("Время");
    // Only the power label depends on cellInc; without it, row 5 takes M1's label in the loop
    // below.
    m_cells[RowEnergy][0] = QStringLiteral("Q, ") + EnergyUnitName(qUnits);
    if (m_cellInc)
        m_cells[RowPower][0] = QStringLiteral("W, МВт");
    // The 24 labels start at M1's row (5 or 6) and end with Ошибки at 28 or 29, leaving room for
    // the counters row inside the 31 rows.
    int row = rowOf(RowMass);
    for (const char *l : kValueLabels)
        m_cells[row++][0] = QString::fromUtf8(l);
}

void CurrentGrid::setText(int row, int col, const QString &t)
{
    m_cells[row][col] = t;
    m_values[row][col].reset();
}

void CurrentGrid::setNumber(int row, int col, int decimals, double v)
{
    // The text is formatted even for a non-finite value; only the stored number is dropped, so
    // Value returns empty there.
    m_cells[row][col] = FormatDecoded(uint8_t(decimals), v);
    if (std::isfinite(v))
        m_values[row][col] = v;
    else
        m_values[row][col].reset();
}

void CurrentGrid::clearValues()
{
    // Rows 1..r+28 hold "---"; the counters' row below them starts empty.
    for (int row = 1; row <= rowOf(RowErrors); ++row)
        for (int c = 1; c < ColCount; ++c)
            setText(row, c, EmptyCellText);
    for (int c = 1; c < ColCount; ++c) {
        setText(rowOf(RowCounters), c, QString());
        // Row 0 gets its system numbers back, since a family may write apartment numbers into it
        // through CurrentRow::Heading.
        setText(0, c, QString::number(c));
    }
}

QString NoCurrentValuesReason(const QByteArray &rtc, int devType)
{
    const QString head = QStringLiteral("В файле нет текущих показаний: ");
    const CurrentFamily *f = CurrentFamilyOf(devType);
    if (!f)
        return head + QStringLiteral("неизвестное семейство прибора");
    if (const QString bad = DevNumberProblem(rtc, devType); !bad.isEmpty())
        return head + bad;
    // The meter's clock: day, month, year in BCD.
    const int at = f->clockDateAt;
    // Only the three clock date bytes at clockDateAt are checked; a bad date is reported with its
    // digits as BcdDateText renders them.
    if (!ValidBcdDate(ByteAt(rtc, at), ByteAt(rtc, at + 1), ByteAt(rtc, at + 2)))
        return head + QStringLiteral("дата часов прибора %1 не является датой").arg(BcdDateText(rtc, at, at + 1, at + 2));
    return {};
}

void CurrentGrid::UpdateInfo(const QByteArray &rtc, int devType, const CurrentOptions &o)
{
    const DevInfoResult r = CurrentDevInfo(rtc, devType, o);
    m_devInfo = r.info;
    m_fMagistral = r.fMagistral;
    clearValues();
    const float unitFactor = EnergyUnitFactor(devType, o.QUnits);
    // Without a family, the values stay "---" and the caption returns to the default, undoing a
    // caption set by an earlier fill.
    if (const CurrentFamily *f = CurrentFamilyOf(devType))
        f->fillGrid(*this, CurrentInput{rtc, r, o, unitFactor, m_cellInc == 1});
    else
        m_caption = QStringLiteral("Текущие показания");
}

int CurrentGrid::rowFor(CurrentRow row, int slot) const
{
    // The rows from M1 down move with the power row.
    const int at = kGridRows[size_t(row)].row + slot - 1;
    // Example with cellInc 1: Temp slot 2 is 8 + 1 = 9 and moves to 10; Energy slot 1 stays at 4;
    // Power (before Mass in the enum) stays at 5.
    return row >= CurrentRow::Mass ? rowOf(at) : at;
}

void CurrentGrid::text(CurrentRow row, int k, const QString &t, int slot)
{
    setText(rowFor(row, slot), k, t);
}

void CurrentGrid::number(CurrentRow row, int k, double v, int slot)
{
    // Decimals follow the row kind, not the slot: T1..T3 all use DecTemp.
    setNumber(rowFor(row, slot), k, kGridRows[size_t(row)].decimals, v);
}

} // namespace kelvo::current
