#pragma once
// The chart beside the record list of a statistics window: the chosen
// system's records of the selected days (or months), heat as bars, flow and
// temperatures as lines. Hovering a point shows its value and date; the
// context menu saves the picture as PNG or SVG.
#include "reports/ChartSeries.h"

#include <QWidget>
#include <functional>

class QChart;
class QChartView;
class QLabel;

namespace kelvo::ui {

class StatChartPane : public QWidget
{
    Q_OBJECT
public:
    explicit StatChartPane(QWidget *parent = nullptr);
    ~StatChartPane() override;

    // Shows new data (the previous chart is dropped).
    void showData(const ChartData &data, const QString &title);
    const ChartData &data() const { return m_data; }
    QChart *chart() const;
    QChartView *view() const { return m_view; }

    // "Сохранить как PNG/SVG": writes the shown chart; false and a message box
    // when it could not be written. Both write a line to the message log.
    bool saveAs(const QString &path);
    void exportPng() { askAndSave(QStringLiteral("PNG (*.png)"), QStringLiteral("png")); }
    void exportSvg() { askAndSave(QStringLiteral("SVG (*.svg)"), QStringLiteral("svg")); }

    // The save dialog (filter, suffix); returns the chosen name or empty. Tests replace it.
    std::function<QString(QWidget *parent, const QString &filter, const QString &suffix)> askFileName;

    // The text the last hover showed (value and date), for tests.
    QString hoverText() const { return m_hoverText; }
    void showHover(int series, int record);

private:
    void askAndSave(const QString &filter, const QString &suffix);
    void connectHover();

    QChartView *m_view = nullptr;
    ChartData m_data;
    QString m_hoverText;
};

} // namespace kelvo::ui
