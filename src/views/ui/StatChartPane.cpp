/*
 * Shows a statistics chart in a QChartView and rebuilds it from a ChartData copy on each showData.
 * Once a new chart is installed, the hover signals of its series are connected. A hover maps the
 * pointer's x back to the nearest record and shows that record's value and date as a tooltip. The
 * view's context menu exports the chart: askFileName picks the path, SaveChartFile writes it, and
 * the outcome goes to the message log.
 */
#include "views/ui/StatChartPane.h"

#include "base/MessageLog.h"
#include "widgets/ChartPicture.h"

#include <QAbstractSeries>
#include <QAction>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QFileDialog>
#include <QLineSeries>
#include <QMessageBox>
#include <QToolTip>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {

QString chartPaneFileName(QWidget *parent, const QString &filter, const QString &suffix)
{
    // Returns an empty string when the dialog is cancelled or nothing is selected.
    // setDefaultSuffix adds "png" or "svg" when the typed name has no suffix.
    QFileDialog dlg(parent, QStringLiteral("Сохранить график"));
    dlg.setObjectName(QStringLiteral("ChartSaveDialog"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilter(filter);
    dlg.setDefaultSuffix(suffix);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}

// The record nearest to x (milliseconds since the epoch).
int nearestChartRecord(const ChartData &d, double x)
{
    // Linear scan with a strict comparison, so ties keep the earlier record. With times of 1000
    // and 3000 ms and x = 2000, both distances are 1000 and record 0 wins. Empty data returns -1.
    int best = -1;
    double bestDist = 0;
    for (int i = 0; i < d.count(); ++i) {
        const double dist = std::abs(double(d.Times[size_t(i)].toMSecsSinceEpoch()) - x);
        if (best < 0 || dist < bestDist)
            best = i, bestDist = dist;
    }
    return best;
}

} // namespace

// askFileName starts as the real dialog and can be swapped. With a null function, nothing is
// saved.
StatChartPane::StatChartPane(QWidget *parent) : QWidget(parent), askFileName(chartPaneFileName)
{
    setObjectName(QStringLiteral("StatChartPane"));
    m_view = new QChartView(new QChart, this);
    m_view->setObjectName(QStringLiteral("ChartView"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumSize(480, 320);
    // With ActionsContextMenu, the PNG and SVG actions added to the view become its right-click
    // menu.
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *png = new QAction(QStringLiteral("Сохранить как PNG..."), m_view);
    png->setObjectName(QStringLiteral("ActionChartPng"));
    auto *svg = new QAction(QStringLiteral("Сохранить как SVG..."), m_view);
    svg->setObjectName(QStringLiteral("ActionChartSvg"));
    connect(png, &QAction::triggered, this, [this] { exportPng(); });
    connect(svg, &QAction::triggered, this, [this] { exportSvg(); });
    m_view->addAction(png);
    m_view->addAction(svg);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(m_view);
}

StatChartPane::~StatChartPane() = default;

QChart *StatChartPane::chart() const
{
    return m_view->chart();
}

void StatChartPane::showData(const ChartData &data, const QString &title)
{
    m_data = data;
    QChart *old = m_view->chart();
    // With no records, a fixed placeholder title is used instead of the caller's title.
    m_view->setChart(MakeStatChart(m_data, m_data.count() ? title : QStringLiteral("Нет записей за выбранный период")));
    // setChart releases ownership of the previous chart rather than deleting it, so the old chart
    // is deleted here, after the view has switched away from it.
    delete old;
    // Hover connections belong to the old series objects, so each new chart's series must be
    // connected again.
    connectHover();
}

void StatChartPane::connectHover()
{
    for (QAbstractSeries *a : chart()->series()) {
        // The series index is read from the "kelvoSeries" property. A series without that property
        // gives 0.
        const int s = a->property("kelvoSeries").toInt();
        // Leaving a point hides the tooltip. Entering one treats p.x() as milliseconds since the
        // epoch to find the record.
        auto hover = [this, s](const QPointF &p, bool on) {
            if (!on) {
                QToolTip::hideText();
                return;
            }
            showHover(s, nearestChartRecord(m_data, p.x()));
        };
        // Only line and area series get hover tooltips; series of other types are skipped.
        if (auto *line = qobject_cast<QLineSeries *>(a))
            connect(line, &QLineSeries::hovered, this, hover);
        else if (auto *area = qobject_cast<QAreaSeries *>(a))
            connect(area, &QAreaSeries::hovered, this, hover);
    }
}

void StatChartPane::showHover(int series, int record)
{
    // Out-of-range indices, including the -1 returned for empty data, change nothing and keep the
    // previous hover text.
    if (series < 0 || series >= int(m_data.Series.size()) || record < 0 || record >= m_data.count())
        return;
    m_hoverText = ChartValueText(m_data, series, record) + u'\n'
                  + ChartDateText(m_data.Times[size_t(record)], m_data.RecType);
    QToolTip::showText(QCursor::pos(), m_hoverText, m_view);
}

bool StatChartPane::saveAs(const QString &path)
{
    // An empty error string means the file was written.
    const QString error = SaveChartFile(chart(), m_data, path);
    if (!error.isEmpty()) {
        messageLog().AddEvent(QStringLiteral("Ошибка записи графика %1: %2").arg(path, error));
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              QStringLiteral("Ошибка записи файла %1: %2").arg(path, error));
        return false;
    }
    messageLog().AddEvent(QStringLiteral("График сохранен: %1").arg(path));
    return true;
}

void StatChartPane::askAndSave(const QString &filter, const QString &suffix)
{
    // An empty path means the user cancelled or no dialog function is set, so nothing is written
    // and nothing is logged.
    const QString path = askFileName ? askFileName(this, filter, suffix) : QString();
    if (!path.isEmpty())
        saveAs(path);
}

} // namespace kelvo::ui
