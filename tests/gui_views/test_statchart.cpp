// The chart pane of the statistics window: it shows the records of the
// selected days (hours) and system, its hover text is Russian whatever the
// locale, and its context menu writes PNG and SVG files.
#include "StatFixtures.h"
#include "base/BcdDate.h"
#include "base/MessageLog.h"
#include "base/Settings.h"
#include "gui_app/GuiTestUtil.h"
#include "widgets/KelvoApplication.h"

#include "archive/ArchiveRings.h"
#include "views/ui/StatChartPane.h"
#include "views/ui/StatChildFrm.h"

#include <QAbstractAxis>
#include <QAction>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace kelvo;
using namespace kelvo::ui;

namespace {

// Collects the title text of every axis on the chart, so the test can look for a title by
// containment whatever order the axes come in.
QStringList axisTitles(QChart *chart)
{
    QStringList t;
    for (QAbstractAxis *a : chart->axes())
        t << a->titleText();
    return t;
}

// Day keys of the chart's records, and of the selected list rows.
QList<uint32_t> chartDays(const ChartData &d)
{
    // A key is reduced to its day by clearing its lowest byte, so 0x19061422 and 0x19061423 both
    // become 0x19061400. Only consecutive equal days are merged, so this assumes the records come
    // grouped by day. The comparison with selectedDays holds only when row keys already have that
    // byte clear.
    QList<uint32_t> out;
    for (uint32_t k : d.Keys)
        if (out.isEmpty() || out.last() != (k & 0xFFFFFF00u))
            out << (k & 0xFFFFFF00u);
    return out;
}

QList<uint32_t> selectedDays(TStatChildFrm &w)
{
    // Row keys of the selected rows, in the order selectedRows returns them.
    QList<uint32_t> out;
    for (int r : w.selectedRows())
        out << w.Stat.RowKey(r);
    return out;
}

} // namespace

class TestStatChart : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;

private slots:
    // Qt Test runs this before each test slot. Each test gets a new home directory, held in m_home
    // until the next init replaces it. HideFirst is 0 so the list starts with its first entry,
    // which the row arithmetic below relies on.
    void init()
    {
        m_home = guitest::freshHome();
        settings().HideFirst = 0;
    }

    void paneShowsTheSelectedRecords()
    {
        const sim::SynthImage img = statfix::synth(QStringLiteral("386-long"));
        TStatChildFrm w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.loadImages(img.timer, img.archive, img.devType, true);
        w.show();
        QVERIFY(w.ChartPane->isHidden());
        // The width is taken before the chart is shown, so the window can be checked to have grown
        // when the pane opens.
        const int narrow = w.width();
        QTest::mouseClick(w.ButtonChart, Qt::LeftButton);
        QVERIFY(!w.ChartPane->isHidden());
        QVERIFY(w.width() > narrow);

        // Daily: the newest week of the list, one record a day.
        const int rows = w.StatListBox->count();
        // At least seven rows are needed for rows - 7 to be a valid row. For example, with 20 rows
        // the pickers below select rows 13 to 19, which is exactly 7 rows.
        QVERIFY(rows > 8);
        w.BegDatePicker->setDate(BcdKeyToDate(w.Stat.RowKey(rows - 7)));
        w.EndDatePicker->setDate(BcdKeyToDate(w.Stat.RowKey(rows - 1)));
        QCOMPARE(w.selectedRows().size(), 7);
        ChartData d = w.ChartPane->data();
        QCOMPARE(d.RecType, int(RecDay));
        // With one record a day, the chart's days must equal the selected rows one to one and in
        // the same order.
        QCOMPARE(chartDays(d), selectedDays(w));
        QCOMPARE(d.count(), 7);
        const QStringList titles = axisTitles(w.ChartPane->chart());
        // On failure the message lists every axis title found, separated by '|'.
        QVERIFY2(titles.contains(QStringLiteral("Тепло, Гкал")), qPrintable(titles.join(u'|')));
        QVERIFY2(titles.contains(QStringLiteral("Температура, °C")), qPrintable(titles.join(u'|')));
        QVERIFY(titles.contains(QStringLiteral("Дата")));
        QVERIFY(!w.ChartPane->chart()->series().isEmpty());

        // Hourly: the hours of the chosen day.
        QTest::mouseClick(w.RadioButtonH, Qt::LeftButton);
        const int hourRows = w.StatListBox->count();
        w.StatListBox->setCurrentRow(hourRows - 2);
        d = w.ChartPane->data();
        QCOMPARE(d.RecType, int(RecHour));
        QVERIFY(d.count() > 0);
        // Every hourly record must belong to the single day chosen in the list.
        QCOMPARE(chartDays(d), QList<uint32_t>{w.Stat.RowKey(hourRows - 2)});

        // Another system: its records.
        for (int s = 2; s <= 8; ++s)
            if (w.systemPresent(s)) {
                QTest::mouseClick(w.ButtonS[size_t(s)], Qt::LeftButton);
                QCOMPARE(w.ChartPane->data().SystemNo, s);
                QCOMPARE(w.ChartPane->data().count(), d.count());
                break;
            }
        // The screenshot is only saved and its path printed for a person to look at; nothing is
        // asserted on it.
        const QString shot = QDir::temp().filePath(QStringLiteral("kelvostat-statchart.png"));
        w.grab().save(shot);
        qInfo("window with its chart: %s", qPrintable(shot));
    }

    void hoverIsRussianAndExportWritesFiles()
    {
        // With the default locale set to C, a comma in the hover text can only come from the pane
        // choosing Russian formatting itself.
        QLocale::setDefault(QLocale::c()); // the texts must not follow the process locale
        const sim::SynthImage img = statfix::synth(QStringLiteral("386-long"));
        TStatChildFrm w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.loadImages(img.timer, img.archive, img.devType, true);
        w.show();
        QTest::mouseClick(w.RadioButtonH, Qt::LeftButton);
        w.StatListBox->setCurrentRow(w.StatListBox->count() - 2);
        w.ButtonChart->setChecked(true);
        StatChartPane &pane = *w.ChartPane;
        const ChartData &d = pane.data();
        // More than two records are needed because the value search below starts at record 1.
        QVERIFY(d.count() > 2);
        // If several series have the Id "Temp1", the last one found is used.
        int temp = -1;
        for (int s = 0; s < int(d.Series.size()); ++s)
            if (d.Series[size_t(s)].Id == QLatin1String("Temp1"))
                temp = s;
        QVERIFY(temp >= 0);
        // The search skips records whose Temp1 value is empty, since an empty value cannot be
        // shown in the hover text.
        int rec = 1;
        while (rec < d.count() && !d.Series[size_t(temp)].Values[size_t(rec)])
            ++rec;
        QVERIFY(rec < d.count());
        pane.showHover(temp, rec);
        // Expected form: "T1: " + value with three decimals in Russian formatting + " °C", a
        // newline, then the time. For example, 65.5 at midnight on 15.06.2019 gives "T1: 65,500
        // °C" followed by "15.06.2019 00:00".
        const QString expected = QStringLiteral("T1: ")
                                 + QLocale(QLocale::Russian).toString(*d.Series[size_t(temp)].Values[size_t(rec)], 'f', 3)
                                 + QStringLiteral(" °C\n") + d.Times[size_t(rec)].toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        QCOMPARE(pane.hoverText(), expected);
        // Format 'f' with 3 decimals always yields a decimal separator, so this fails whenever the
        // separator is a point.
        QVERIFY(pane.hoverText().contains(u','));

        for (const char *kind : {"Svg", "Png"}) {
            const QString path = m_home->path() + QStringLiteral("/chart.") + QString::fromLatin1(kind).toLower();
            // askFileName is replaced so no file dialog opens and the export writes to the chosen
            // path.
            pane.askFileName = [path](QWidget *, const QString &, const QString &) { return path; };
            auto *action = pane.findChild<QAction *>(QStringLiteral("ActionChart") + QLatin1String(kind));
            QVERIFY(action);
            // The action must be in the view's own action list, where the chart's context menu
            // takes its entries from.
            QVERIFY(pane.view()->actions().contains(action));
            action->trigger();
            QVERIFY2(QFile::exists(path), qPrintable(path));
            QVERIFY(messageLog().Lines().join(u'\n').contains(QStringLiteral("График сохранен: ") + path));
            if (QLatin1String(kind) == QLatin1String("Png")) {
                QVERIFY(!QImage(path).isNull());
            } else {
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadOnly));
                const QByteArray svg = f.readAll();
                // The SVG must hold one element of class kelvo-point per record per series. For
                // example, 24 records and 5 series give 120.
                QCOMPARE(int(svg.count("class=\"kelvo-point\"")), d.count() * int(d.Series.size()));
            }
        }
        // The default locale is set back to Russian at the end of the test.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }
};

KELVO_GUI_TEST_MAIN(TestStatChart)
#include "test_statchart.moc"
