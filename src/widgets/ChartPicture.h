#pragma once
// The chart of a statistics window drawn with Qt Charts: built from
// ChartData, shown by the window, rendered offscreen by the command line,
// and saved as PNG or as SVG. The SVG carries, per series and record, one
// element `circle.kelvo-point` with data-series, data-index, data-date and
// data-value (empty for a gap), so that scripts can read the values back.
#include "reports/ChartSeries.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class QGraphicsScene;

class QChart;

namespace kelvo::ui {

// Dates of the chart in Russian whatever the process locale:
// "15.06.2019 13:00" (hourly records) or "15.06.2019".
QString ChartDateText(const QDateTime &t, int recType);
// "T1: 65,32 °C" for series s of record i ("T1: нет данных" for a gap).
QString ChartValueText(const ChartData &d, int s, int i);

// A new chart of the data (the caller owns it). Heat as bars on the left
// axis, flow as lines on a second left axis, temperatures as lines on the
// right axis; gaps break the lines. Lines are tagged with their series
// number (property "kelvoSeries").
QChart *MakeStatChart(const ChartData &d, const QString &title);

// The chart as laid out now (its scene geometry), rendered.
QImage ChartImage(QChart *chart);
QByteArray ChartSvg(QChart *chart, const ChartData &d);

// Writes ChartSvg (".svg") or ChartImage as PNG (any other suffix) to path
// through a temporary file in the same folder; the old file stays when it
// fails. Empty on success, else the Russian reason.
QString SaveChartFile(QChart *chart, const ChartData &d, const QString &path);

// A scene of its own for a chart drawn without a window: owns the chart and
// lays it out at size.
class OffscreenChart
{
public:
    OffscreenChart(QChart *chart, QSize size);
    ~OffscreenChart();
    OffscreenChart(const OffscreenChart &) = delete;
    OffscreenChart &operator=(const OffscreenChart &) = delete;
    QChart *chart() const { return m_chart; }

private:
    QGraphicsScene *m_scene;
    QChart *m_chart;
};

} // namespace kelvo::ui
