#pragma once
// What "Текущие показания" shows: the 31 × 9 texts of the grid, the number
// behind each value cell, and the window caption, decoded from a timer image.
// The labels are fixed when the grid is made (CellInc from OutputW, the energy
// unit from QUnits); UpdateInfo refills the value cells. The image is only read.
#include "current/CurrentFamily.h"
#include "current/CurrentOptions.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

namespace kelvo::current {

// The text of a value cell that has no value.
inline const QString EmptyCellText = QStringLiteral("---");

class CurrentGrid : private CurrentCells
{
public:
    static constexpr int RowCount = 31;
    static constexpr int ColCount = 9;   // labels + systems 1..8
    static constexpr int ColWidth = 80;  // pixels, every column
    static constexpr int RowHeight = 18; // pixels, every row

    // cellInc 1: with the power row "W, МВт".
    CurrentGrid(int cellInc, uint8_t qUnits);
    explicit CurrentGrid(const CurrentOptions &o) : CurrentGrid(o.OutputW ? 1 : 0, o.QUnits) {}

    // Decodes the passport and refills the grid (UpdateInfo of the window).
    void UpdateInfo(const QByteArray &rtc, int devType, const CurrentOptions &o);

    int CellInc() const { return m_cellInc; }
    const QString &Caption() const { return m_caption; }
    const QString &Cell(int row, int col) const { return m_cells[row][col]; }
    // The number a value cell shows; empty for labels, texts and non-finite values.
    std::optional<double> Value(int row, int col) const { return m_values[row][col]; }
    const TDevInfo &DevInfo() const { return m_devInfo; }
    bool fMagistral() const { return m_fMagistral; }

    // Rows of the value kinds (they move down by one with the power row).
    int rowOf(int baseRow) const { return baseRow + m_cellInc; }

private:
    void setText(int row, int col, const QString &t);
    void setNumber(int row, int col, int decimals, double v);
    void clearValues();
    // The family fills the grid through these.
    void caption(const QString &t) override { m_caption = t; }
    void text(CurrentRow row, int k, const QString &t, int slot) override;
    void number(CurrentRow row, int k, double v, int slot) override;
    int rowFor(CurrentRow row, int slot) const;

    int m_cellInc;
    QString m_caption;
    std::array<std::array<QString, ColCount>, RowCount> m_cells;
    std::array<std::array<std::optional<double>, ColCount>, RowCount> m_values;
    TDevInfo m_devInfo;
    bool m_fMagistral = false;
};

// Why a timer image holds no current values to show or export ("В файле нет
// текущих показаний: ..."): an unknown family, a device number no meter has,
// or a meter clock that is no date (an erased, half or foreign image).
// Empty when it holds them.
QString NoCurrentValuesReason(const QByteArray &rtc, int devType);

// Fills DevInfo from a timer image as the current readings window does.
DevInfoResult CurrentDevInfo(const QByteArray &rtc, int devType, const CurrentOptions &o);

// DD.MM.YY and hh:mm:ss from BCD bytes at the given offsets.
QString BcdDateText(const QByteArray &rtc, int dayAt, int monthAt, int yearAt);
QString BcdTimeText(const QByteArray &rtc, int hourAt, int minuteAt, int secondAt);

} // namespace kelvo::current
