/*
 * Builds Qt Charts charts from `ChartData` records and exports them. `MakeStatChart` makes a date
 * axis, then creates each value axis on first use, one per `ChartAxis` kind. Heat series become
 * bar outlines on an area series; other series become line runs broken at gaps. Every chart series
 * is tagged with its data series number. `ChartImage` and `ChartSvg` render the chart's scene rect
 * as it is laid out now, so the chart must be in a scene and laid out first, as `OffscreenChart`
 * does. `ChartSvg` uses those tags to place one invisible circle per record at its plotted spot.
 */
#include "widgets/ChartPicture.h"

#include "archive/ArchiveRings.h"
#include "base/DateTexts.h"
#include "base/SafeFile.h"
#include "base/Settings.h"

#include <QAreaSeries>
#include <QBuffer>
#include <QChart>
#include <QCoreApplication>
#include <QDateTimeAxis>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QSvgGenerator>
#include <QValueAxis>

namespace kelvo::ui {

QString ChartDateText(const QDateTime &t, int recType)
{
    const DateTexts texts(settings().DateLocale);
    // Hourly records get the date and time; daily and monthly records get the date only.
    return recType == RecHour ? texts.shortDateTime(t) : texts.shortDate(t.date());
}

QString ChartValueText(const ChartData &d, int s, int i)
{
    const ChartSeries &cs = d.Series[size_t(s)];
    const auto &v = cs.Values[size_t(i)];
    if (!v)
        return cs.Name + QStringLiteral(": нет данных");
    // Three decimals with a Russian decimal comma, whatever the process locale. Example: 65.3214
    // gives "T1: 65,321 °C".
    return cs.Name + QStringLiteral(": ") + QLocale(QLocale::Russian).toString(*v, 'f', 3) + u' ' + cs.Unit;
}

namespace {

const QColor ChartColors[] = {QColor(0xE0, 0x8A, 0x2C), QColor(0x1F, 0x6F, 0xB4), QColor(0x2C, 0xA0, 0x5A),
                               QColor(0xC0, 0x30, 0x30), QColor(0x80, 0x40, 0xA0)};

qint64 chartStepMs(int recType)
{
    // One record step in milliseconds. Hourly is 3,600,000 and daily is 86,400,000. Any other kind
    // counts as 30 days, so the monthly spacing is approximate.
    return recType == RecHour ? 3600000LL : recType == RecDay ? 86400000LL : 30LL * 86400000LL;
}

double chartX(const ChartData &d, int i)
{
    return double(d.Times[size_t(i)].toMSecsSinceEpoch());
}

QValueAxis *chartValueAxis(QChart *chart, const QString &title, Qt::Alignment side, const ChartData &d, ChartAxis kind)
{
    auto *axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setLabelFormat(QStringLiteral("%.4g"));
    // Temperature limits start empty and fit the data only. Heat and flow start at 0, so their
    // axis always includes zero. Example: heat values 5 and 12 give 0..12 before rounding.
    double lo = kind == ChartAxis::Temp ? 1e300 : 0, hi = kind == ChartAxis::Temp ? -1e300 : 0;
    for (const ChartSeries &s : d.Series)
        if (s.Axis == kind)
            for (const auto &v : s.Values)
                if (v) {
                    lo = std::min(lo, *v);
                    hi = std::max(hi, *v);
                }
    // No values of this kind at all: a 0..1 axis.
    if (lo > hi)
        lo = 0, hi = 1;
    // A flat series, for example temperatures all at 70, would give a zero-height range; it
    // becomes 70..71.
    if (hi - lo < 1e-9)
        hi = lo + 1;
    axis->setRange(lo, hi);
    // Widens the range to round tick values, so the bounds can lie outside the data.
    axis->applyNiceNumbers();
    chart->addAxis(axis, side);
    return axis;
}

void attachChartSeries(QChart *chart, QAbstractSeries *series, QAbstractAxis *x, QAbstractAxis *y)
{
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

// Heat as bars: one closed step outline per record, 0.8 of the step wide.
void addHeatBars(QChart *chart, const ChartData &d, int s, QAbstractAxis *x, QAbstractAxis *y)
{
    auto *upper = new QLineSeries;
    // Half of 0.8 of a step. For daily records this is 34,560,000 ms on each side of the record
    // time.
    const double half = 0.4 * double(chartStepMs(d.RecType));
    for (int i = 0; i < d.count(); ++i) {
        const auto &v = d.Series[size_t(s)].Values[size_t(i)];
        if (!v)
            continue;
        const double t = chartX(d, i);
        *upper << QPointF(t - half, 0) << QPointF(t - half, *v) << QPointF(t + half, *v) << QPointF(t + half, 0);
    }
    auto *area = new QAreaSeries(upper);
    area->setName(d.Series[size_t(s)].Name + QStringLiteral(", ") + d.Series[size_t(s)].Unit);
    area->setColor(ChartColors[0]);
    area->setBorderColor(ChartColors[0].darker(130));
    area->setProperty("kelvoSeries", s);
    attachChartSeries(chart, area, x, y);
}

// A line broken at every gap: one QLineSeries per run of values, the first
// in the legend.
void addChartLine(QChart *chart, const ChartData &d, int s, QAbstractAxis *x, QAbstractAxis *y)
{
    const ChartSeries &cs = d.Series[size_t(s)];
    QLineSeries *run = nullptr;
    bool first = true;
    QPen pen(ChartColors[size_t(s) % std::size(ChartColors)], 2);
    if (cs.Axis == ChartAxis::Temp)
        pen.setStyle(Qt::DashLine);
    // Runs one index past the data, so the last run is also added to the chart.
    for (int i = 0; i <= d.count(); ++i) {
        const bool have = i < d.count() && cs.Values[size_t(i)];
        if (have) {
            if (!run) {
                run = new QLineSeries;
                run->setName(cs.Name + QStringLiteral(", ") + cs.Unit);
                run->setPen(pen);
                run->setPointsVisible(true);
                run->setMarkerSize(5);
                run->setProperty("kelvoSeries", s);
            }
            run->append(chartX(d, i), *cs.Values[size_t(i)]);
        } else if (run) {
            attachChartSeries(chart, run, x, y);
            // Only the first run keeps a legend entry; later runs of the same series hide theirs.
            // Example: values 1, gap, 2, 3 give runs {1} and {2, 3}, with one legend entry.
            if (!first)
                for (QLegendMarker *m : chart->legend()->markers(run))
                    m->setVisible(false);
            first = false;
            run = nullptr;
        }
    }
}

} // namespace

QChart *MakeStatChart(const ChartData &d, const QString &title)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    if (d.count() == 0)
        return chart;

    auto *x = new QDateTimeAxis;
    x->setFormat(d.RecType == RecHour ? QStringLiteral("dd.MM HH:mm")
                 : d.RecType == RecDay ? QStringLiteral("dd.MM.yy")
                                       : QStringLiteral("MM.yyyy"));
    x->setTitleText(d.RecType == RecHour ? QStringLiteral("Время") : QStringLiteral("Дата"));
    if (d.RecType == RecHour)
        x->setLabelsAngle(-40); // date and hour do not fit side by side
    const qint64 step = chartStepMs(d.RecType);
    // Half a step of margin at both ends, so the end bars and points are not cut at the plot edge.
    x->setRange(QDateTime::fromMSecsSinceEpoch(qint64(chartX(d, 0)) - step / 2),
                QDateTime::fromMSecsSinceEpoch(qint64(chartX(d, d.count() - 1)) + step / 2));
    // One tick more than the records, between 2 and 6 (hourly) or 8 (otherwise). Example: 3 daily
    // records give 4 ticks, 30 give 8.
    x->setTickCount(std::clamp(d.count() + 1, 2, d.RecType == RecHour ? 6 : 8));
    chart->addAxis(x, Qt::AlignBottom);

    QValueAxis *axes[3] = {};
    const Qt::Alignment sides[3] = {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight};
    for (int s = 0; s < int(d.Series.size()); ++s) {
        const ChartAxis kind = d.Series[size_t(s)].Axis;
        QValueAxis *&y = axes[int(kind)];
        // The first series of each kind creates its axis; later series of that kind share it. The
        // side comes from `sides` at the kind's integer value.
        if (!y)
            y = chartValueAxis(chart, ChartAxisTitle(d, kind), sides[int(kind)], d, kind);
        if (kind == ChartAxis::Heat)
            addHeatBars(chart, d, s, x, y);
        else
            addChartLine(chart, d, s, x, y);
    }
    return chart;
}

QImage ChartImage(QChart *chart)
{
    const QRectF source = chart->sceneBoundingRect();
    // The image is the size of the chart's scene rect, with fractions rounded, on a white ground.
    QImage img(source.size().toSize(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    chart->scene()->render(&p, QRectF(QPointF(0, 0), source.size()), source);
    return img;
}

namespace {

QString chartXmlAttr(const QString &s)
{
    return s.toHtmlEscaped();
}

// The series of the chart that holds series s of the data (for its axes).
QAbstractSeries *chartSeriesOf(QChart *chart, int s)
{
    for (QAbstractSeries *a : chart->series())
        if (a->property("kelvoSeries").toInt() == s)
            return a;
    return nullptr;
}

QString chartDataMarks(QChart *chart, const ChartData &d)
{
    // Positions are made relative to the chart's top left, matching the view box that `ChartSvg`
    // gives the drawing.
    const QPointF origin = chart->sceneBoundingRect().topLeft();
    QString g = QStringLiteral("<g id=\"kelvo-data\" data-kind=\"%1\" data-system=\"%2\">\n")
                    .arg(d.RecType)
                    .arg(d.SystemNo);
    for (int s = 0; s < int(d.Series.size()); ++s) {
        const ChartSeries &cs = d.Series[size_t(s)];
        QAbstractSeries *axesOf = chartSeriesOf(chart, s);
        g += QStringLiteral("<g class=\"kelvo-series\" data-series=\"%1\" data-name=\"%2\" data-unit=\"%3\">\n")
                 .arg(cs.Id, chartXmlAttr(cs.Name), chartXmlAttr(cs.Unit));
        for (int i = 0; i < d.count(); ++i) {
            const auto &v = cs.Values[size_t(i)];
            QString pos = QStringLiteral("r=\"0\"");
            // A gap, or a series with no values and so no chart series, gets a circle of radius 0
            // with no position but keeps its data attributes.
            if (v && axesOf) {
                const QPointF at = chart->mapToScene(chart->mapToPosition(QPointF(chartX(d, i), *v), axesOf)) - origin;
                pos = QStringLiteral("cx=\"%1\" cy=\"%2\" r=\"3\"").arg(at.x(), 0, 'f', 1).arg(at.y(), 0, 'f', 1);
            }
            g += QStringLiteral("<circle class=\"kelvo-point\" data-series=\"%1\" data-index=\"%2\" data-date=\"%3\" "
                                "data-value=\"%4\" %5 fill=\"none\" stroke=\"none\"/>\n")
                     .arg(cs.Id)
                     .arg(d.Index[size_t(i)])
                     .arg(ChartDateText(d.Times[size_t(i)], d.RecType),
                          v ? QString::number(*v, 'g', QLocale::FloatingPointShortest) : QString(), pos);
        }
        g += QStringLiteral("</g>\n");
    }
    return g + QStringLiteral("</g>\n");
}

} // namespace

QByteArray ChartSvg(QChart *chart, const ChartData &d)
{
    const QRectF source = chart->sceneBoundingRect();
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    QSvgGenerator gen;
    gen.setOutputDevice(&buf);
    gen.setSize(source.size().toSize());
    gen.setViewBox(QRectF(QPointF(0, 0), source.size()));
    gen.setResolution(96); // CSS pixels: the SVG opens at the size asked for
    gen.setTitle(chart->title());
    {
        QPainter p(&gen);
        p.fillRect(QRectF(QPointF(0, 0), source.size()), Qt::white);
        chart->scene()->render(&p, QRectF(QPointF(0, 0), source.size()), source);
    }
    QByteArray svg = buf.data();
    const int end = int(svg.lastIndexOf("</svg>"));
    // The marks go just before the last closing tag. If none is found, the SVG is returned without
    // them.
    if (end >= 0)
        svg.insert(end, chartDataMarks(chart, d).toUtf8());
    return svg;
}

QString SaveChartFile(QChart *chart, const ChartData &d, const QString &path)
{
    QByteArray bytes;
    // Only a case-insensitive ".svg" suffix selects SVG; any other suffix, or none, writes PNG
    // bytes.
    if (QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
        bytes = ChartSvg(chart, d);
    } else {
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        if (!ChartImage(chart).save(&buf, "PNG"))
            return QStringLiteral("не удалось построить изображение");
    }
    SafeFile f(path, FileName::Given);
    // The steps stop at the first failure, and its reason is returned.
    if (!f.open() || !f.write(bytes) || !f.commit())
        return f.reason();
    return QString();
}

OffscreenChart::OffscreenChart(QChart *chart, QSize size) : m_scene(new QGraphicsScene), m_chart(chart)
{
    m_scene->addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
    // The layout is made active at once, and pending events are run, so that the chart's geometry
    // is final before the scene rect is taken from it. The render functions draw exactly that
    // rect.
    if (chart->layout())
        chart->layout()->activate();
    QCoreApplication::processEvents();
    m_scene->setSceneRect(chart->geometry());
}

OffscreenChart::~OffscreenChart()
{
    // A `QGraphicsScene` deletes the items it holds when it is destroyed.
    delete m_scene; // deletes the chart with it
}

} // namespace kelvo::ui
