// The setup table and event archive windows on synthesized images: what they
// show, how they open from the main window, the event print and its failures.
// With KELVO_SHOT_DIR set, the windows are also saved there as pictures.
#include "StatFixtures.h"
#include "gui_app/GuiTestUtil.h"

#include "base/MessageLog.h"
#include "base/Settings.h"
#include "widgets/KelvoApplication.h"
#include "app/MainFrame.h"
#include "app/SelectStat.h"
#include "support/SimProcess.h"
#include "base/ByteOrder.h"
#include "archive/EventArchive.h"
#include "archive/SetupTable.h"
#include "base/ProgramFolders.h"
#include "reports/ReportPaths.h"
#include "support/XlsxRead.h"
#include "views/ui/EventForm.h"
#include "views/ui/SchemePictures.h"
#include "views/ui/StatChildFrm.h"
#include "views/ui/TechInfo.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTabWidget>
#include <QTableWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using namespace kelvo;
using namespace kelvo::ui;

namespace {

// Saves a picture of the widget as name.png in KELVO_SHOT_DIR; when that variable is unset or
// empty, it does nothing.
void shoot(QWidget *w, const QString &name)
{
    const QByteArray dir = qgetenv("KELVO_SHOT_DIR");
    if (dir.isEmpty())
        return;
    // The widget is grabbed as it is currently laid out, so callers show it and pick the page they
    // want first.
    w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Returns an empty string for cells that never received an item, so such cells match empty
// expected text.
QString gridText(const QTableWidget *g, int r, int c)
{
    const QTableWidgetItem *it = g->item(r, c);
    return it ? it->text() : QString();
}

} // namespace

// Holds a fresh settings home for each slot, created in init().
class TestSetupEvents : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;

private slots:
    // Qt Test calls init() before every slot. Assigning to the unique_ptr destroys the previous
    // slot's home.
    void init() { m_home = guitest::freshHome(); }

    // For every synthesizer variant, compares the setup window with DecodeSetupTable on the same
    // image: caption, 30 rows of cells, column widths, hidden rows, fixed size and the six system
    // pictures.
    void setupTableOfEveryVariant()
    {
        for (const QString &variant : sim::synthVariants()) {
            const sim::SynthImage img = statfix::synth(variant);
            TTIForm w;
            // The form lives on the stack, so Qt must not delete it when it closes.
            w.setAttribute(Qt::WA_DeleteOnClose, false);
            // Selecting page 1 before LoadData lets the check on the page index prove that loading
            // or showing returns to the first page.
            w.PageControl1->setCurrentIndex(1);
            w.LoadData(img.timer, img.devType);
            w.show();
            const TSetupTable t = DecodeSetupTable(img.timer, img.devType);
            QCOMPARE(w.windowTitle(), t.Caption);
            QCOMPARE(w.PageControl1->currentIndex(), 0); // opens on the first page
            QCOMPARE(w.TIStringGrid->columnCount(), t.ColCount);
            QCOMPARE(w.TIStringGrid->rowCount(), 30);
            for (int r = 0; r < 30; ++r)
                for (int c = 0; c < t.ColCount; ++c)
                    QCOMPARE(gridText(w.TIStringGrid, r, c), t.Cells[r][c]);
            // 80 pixels, wider where a text would be cut.
            const QFontMetrics fm(w.TIStringGrid->font());
            // Every column is at least 80 pixels wide and wider than the widest text it holds,
            // measured with the grid's own font.
            for (int c = 0; c < t.ColCount; ++c) {
                QVERIFY(w.TIStringGrid->columnWidth(c) >= 80);
                for (int r = 0; r < 30; ++r)
                    QVERIFY2(w.TIStringGrid->columnWidth(c) > fm.horizontalAdvance(t.Cells[r][c]),
                             qPrintable(variant + QStringLiteral(": ") + t.Cells[r][c]));
            }
            QCOMPARE(w.TIStringGrid->rowHeight(0), 18);
            // Sized to its contents: nothing to scroll, and the user cannot resize it.
            QCOMPARE(w.minimumSize(), w.maximumSize());
            QVERIFY(w.TIStringGrid->width() >= 80 * t.ColCount);
            // No blank rows under the last used one; every used row in view.
            auto blank = [&](int r) {
                for (int c = 0; c < t.ColCount; ++c)
                    if (!t.Cells[r][c].trimmed().isEmpty() && t.Cells[r][c].trimmed() != QStringLiteral("---"))
                        return false;
                return true;
            };
            // Ends as one past the last visible row. Any hidden row must be blank.
            int shown = 0;
            for (int r = 0; r < 30; ++r) {
                if (w.TIStringGrid->isRowHidden(r))
                    QVERIFY2(blank(r), qPrintable(QStringLiteral("%1 row %2 hidden").arg(variant).arg(r)));
                else
                    shown = r + 1;
            }
            // At least two rows must be shown, and the last shown row must hold text. This proves
            // that trailing blank rows are hidden, not used rows.
            QVERIFY(shown > 1 && !blank(shown - 1));
            // Hidden rows may only follow the last used one; none may sit inside the visible
            // block.
            for (int r = 0; r < shown; ++r)
                QVERIFY(!w.TIStringGrid->isRowHidden(r));
            QVERIFY(w.TIStringGrid->height() >= 18 * shown);
            // Each system's label and image are visible exactly when its Picture entry is 0 or
            // more. The label text is set even when it is hidden.
            for (int i = 0; i < 6; ++i) {
                QCOMPARE(!w.L[i]->isHidden(), t.Picture[i] >= 0);
                QCOMPARE(!w.Img[i]->isHidden(), t.Picture[i] >= 0);
                QCOMPARE(w.L[i]->text(), QStringLiteral("Система %1").arg(i + 1));
            }
            // Saves both pages; page 2 is selected only after the first picture is taken.
            shoot(&w, QStringLiteral("setup-") + variant + QStringLiteral("-1"));
            w.PageControl1->setCurrentIndex(1);
            shoot(&w, QStringLiteral("setup-") + variant + QStringLiteral("-2"));
        }
    }

    // Double-clicking a system picture opens a child dialog named SchemeView with the picture
    // enlarged by TTIForm::EnlargeFactor.
    void doubleClickEnlargesAPicture()
    {
        const sim::SynthImage img = statfix::synth(QStringLiteral("386-long"));
        TTIForm w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.LoadData(img.timer, img.devType);
        w.PageControl1->setCurrentIndex(1);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        int i = 0;
        // Finds the first system that has a picture. The 386-long image must have at least one, or
        // the check below fails.
        while (i < 6 && w.Table.Picture[i] < 0)
            ++i;
        QVERIFY(i < 6);
        QTest::mouseDClick(w.Img[i], Qt::LeftButton);
        auto *view = w.findChild<QDialog *>(QStringLiteral("SchemeView"));
        QVERIFY(view);
        // The dialog may appear only after event processing, so QTRY_VERIFY polls for it.
        QTRY_VERIFY(view->isVisible());
        const QPixmap big = view->findChild<QLabel *>(QStringLiteral("SchemeViewPicture"))->pixmap();
        // Compared in device-independent pixels, so the screen's pixel ratio does not change the
        // expected size.
        QCOMPARE(big.deviceIndependentSize().toSize(),
                 QSize(SchemeWidth * TTIForm::EnlargeFactor, SchemeHeight * TTIForm::EnlargeFactor));
        QVERIFY(view->windowTitle().startsWith(QStringLiteral("Система %1 - ").arg(i + 1)));
        shoot(view, QStringLiteral("setup-scheme-enlarged"));
        QTest::keyClick(view, Qt::Key_Escape);
        // The dialog must disappear from the children after Escape, not just be hidden.
        QTRY_VERIFY(!w.findChild<QDialog *>(QStringLiteral("SchemeView")));
        QVERIFY(w.isVisible()); // Esc in the picture closes only the picture
    }

    // Every scheme number draws a distinct 100×75 picture. At ratio 2.0 the pixmap is 200×150
    // physical pixels with ratio 2, and numbers 55 and 100 draw the same picture.
    void schemePicturesDifferAndScale()
    {
        QList<QImage> seen;
        for (int n : SchemePictureNumbers) {
            const QPixmap one = schemePixmap(n, 1.0);
            const QPixmap two = schemePixmap(n, 2.0);
            QCOMPARE(one.size(), QSize(100, 75));
            QCOMPARE(two.size(), QSize(200, 150)); // drawn again at the ratio, not stretched
            QCOMPARE(two.devicePixelRatio(), 2.0);
            const QImage img = one.toImage();
            for (const QImage &other : seen)
                QVERIFY2(img != other, qPrintable(QStringLiteral("picture %1 repeats another").arg(n)));
            seen << img;
        }
        // Numbers 55 and 100 must give the same picture.
        QCOMPARE(schemePixmap(55, 1.0).toImage(), schemePixmap(100, 1.0).toImage());

        // All pictures side by side, for looking at.
        QPixmap sheet(6 * 110, 3 * 95);
        sheet.fill(Qt::white);
        QPainter p(&sheet);
        int k = 0;
        for (int n : SchemePictureNumbers) {
            const QPoint at((k % 6) * 110 + 5, (k / 6) * 95 + 5);
            p.drawPixmap(at, schemePixmap(n, 1.0));
            p.drawText(QRect(at.x(), at.y() + 76, 100, 14), Qt::AlignCenter, QString::number(n));
            ++k;
        }
        // Ends painting before the pixmap is saved.
        p.end();
        const QByteArray dir = qgetenv("KELVO_SHOT_DIR");
        if (!dir.isEmpty())
            sheet.save(QString::fromLocal8Bit(dir) + QStringLiteral("/schemes.png"));
    }

    // Loads the 386-long image with device number 12345678 and checks the grid against EventGrid.
    // Row 0 of EventGrid is the header, so body row r matches grid[r + 1].
    void eventWindowShowsTheGrid()
    {
        const sim::SynthImage img = statfix::synth(QStringLiteral("386-long"));
        TEvtForm w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.LoadData(img.timer, 12345678, img.devType);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Архив событий - прибор №12345678"));
        const QList<QStringList> grid = EventGrid(img.timer);
        QCOMPARE(w.gridTexts(), grid);
        QCOMPARE(w.StringGrid->rowCount(), 256);
        QCOMPARE(w.StringGrid->columnCount(), 10);
        for (int c = 0; c < 10; ++c) {
            QCOMPARE(w.StringGrid->horizontalHeaderItem(c)->text(), grid[0][c]);
            // Column 1 is 154 pixels wide and every other column is 88.
            QCOMPARE(w.StringGrid->columnWidth(c), c == 1 ? 154 : 88);
        }
        for (int r = 0; r < 256; ++r)
            for (int c = 0; c < 10; ++c)
                QCOMPARE(gridText(w.StringGrid, r, c), grid[r + 1][c]);
        // Every code carries its meaning; the headers say what they hold.
        int hinted = 0;
        // Columns 2 to 9 carry a tooltip from EventCellHint for their text. At least one must be
        // non-empty, so the check is not passed by empty hints alone.
        for (int r = 0; r < 256; ++r)
            for (int c = 2; c < 10; ++c) {
                QTableWidgetItem *it = w.StringGrid->item(r, c);
                QCOMPARE(it->toolTip(), EventCellHint(c, it->text()));
                hinted += it->toolTip().isEmpty() ? 0 : 1;
            }
        QVERIFY(hinted > 0);
        for (int c = 0; c < 10; ++c)
            QCOMPARE(w.StringGrid->horizontalHeaderItem(c)->toolTip(), EventColumnHint(c));
        // isVisibleTo is checked relative to the form, so the result holds whatever the form's own
        // visibility.
        QVERIFY(!w.LEmpty->isVisibleTo(&w));
        QCOMPARE(w.TBPrint->toolTip(), QStringLiteral("Печать"));
        shoot(&w, QStringLiteral("events"));

        // An image read without the event archive says so; the rows stay.
        QByteArray zero = img.timer;
        // Zeroing everything from the event archive offset onwards looks like an image read
        // without that area.
        std::fill(zero.begin() + EventArchive::Offset, zero.end(), '\0');
        w.LoadData(zero, 1, img.devType);
        QVERIFY(w.LEmpty->isVisibleTo(&w));
        QVERIFY(w.LEmpty->text().contains(QStringLiteral("нет архива событий")));
        // The 256 rows stay: times show "---" and the index column still runs to 255.
        QCOMPARE(gridText(w.StringGrid, 0, 1), QStringLiteral("---"));
        QCOMPARE(gridText(w.StringGrid, 255, 0), QStringLiteral("255"));
        shoot(&w, QStringLiteral("events-empty"));
    }

    // Injects openFile and now so the print neither opens an application nor depends on the clock.
    // The file name ends with the time as hhmmss, so 14:05:09 gives events-140509.xlsx in the
    // device's folder for that date.
    void eventPrintWritesTheWorkbook()
    {
        const sim::SynthImage img = statfix::synth(QStringLiteral("386-short"));
        TEvtForm w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        QStringList opened;
        w.openFile = [&](const QString &path, QWidget *) {
            opened << path;
            return true;
        };
        w.now = [] { return QDateTime(QDate(2024, 2, 3), QTime(14, 5, 9)); };
        w.LoadData(img.timer, 42, img.devType);
        w.TBPrintClick();
        const QString path = ReportFolder(reportsFolder(), 42, QDate(2024, 2, 3)) + QStringLiteral("events-140509.xlsx");
        QCOMPARE(opened, QStringList{path});
        QCOMPARE(w.lastExportPath(), path);
        QVERIFY(messageLog().Lines().last().endsWith(QStringLiteral("Создание отчета успешно завершено: ") + path));
        const kelvotest::XlsxSheet x = kelvotest::readXlsx(path);
        QVERIFY(x.ok);
        QCOMPARE(x.text("B1"), QStringLiteral("Дата/время"));
        // Row 1 is the header, so event 255 lands in row 257 and event 0 in row 2.
        QCOMPARE(x.text("A257"), QStringLiteral("255"));
        QCOMPARE(x.text("B2"), w.gridTexts()[1][1]);
        QCOMPARE(x.style("J258").bottom, std::string("medium"));
        QCOMPARE(x.title, std::string("Архив событий - прибор № 42"));

        // The folder cannot be made: the error in the log, no file, nothing opened.
        QFile blocker(ReportFolder(reportsFolder(), 43, QDate(2024, 2, 3)).chopped(1));
        QVERIFY(QDir().mkpath(QFileInfo(blocker.fileName()).path()));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        opened.clear();
        w.LoadData(img.timer, 43, img.devType);
        w.TBPrintClick();
        QVERIFY(opened.isEmpty());
        const QString last = messageLog().Lines().last();
        QVERIFY2(last.contains(QStringLiteral("Ошибка: [E]Невозможно создать папку")), qPrintable(last));

        // An image without an event archive: said, nothing written or opened.
        QByteArray zero = img.timer;
        std::fill(zero.begin() + EventArchive::Offset, zero.end(), '\0');
        w.LoadData(zero, 44, img.devType);
        w.TBPrintClick();
        QVERIFY(opened.isEmpty());
        QVERIFY(messageLog().Lines().last().endsWith(QStringLiteral("]  В файле нет архива событий: его область пуста")));
        QVERIFY(!QDir(ReportFolder(reportsFolder(), 44, QDate(2024, 2, 3))).exists());

        // A family without an event archive: the window says so and prints nothing.
        const sim::SynthImage other = statfix::synth(QStringLiteral("382"));
        w.LoadData(other.timer, 45, other.devType);
        QVERIFY(w.LEmpty->isVisibleTo(&w));
        QCOMPARE(w.LEmpty->text(), QStringLiteral("В этом файле нет архива событий: он есть только у приборов ФЛК-386."));
        shoot(&w, QStringLiteral("events-382"));
        w.TBPrintClick();
        QVERIFY(opened.isEmpty());
        QVERIFY(messageLog().Lines().last().endsWith(
            QStringLiteral("]  В файле нет архива событий: он есть только у приборов ФЛК-386")));
        QVERIFY(!QDir(ReportFolder(reportsFolder(), 45, QDate(2024, 2, 3))).exists());
    }

    // Opens a statistics window through PopupChild, then checks that the setup and event commands
    // open their windows on its data and are disabled while those windows are active.
    void mainWindowOpensBothOnTheActiveStatistics()
    {
        TMainFrm frame;
        frame.show();
        const sim::SynthImage img = statfix::synth(QStringLiteral("386-kelvo2"));
        StatWindow *sw = frame.PopupChild(img.devType, img.timer, img.archive, QString());
        QVERIFY(sw);
        const uint32_t number = sw->devNumber();
        QVERIFY(number != 0);

        frame.action(QStringLiteral("actSetup"))->trigger();
        auto *setup = qobject_cast<TTIForm *>(frame.mdiArea()->activeSubWindow()->widget());
        QVERIFY(setup);
        QCOMPARE(setup->RTCBuff, img.timer);
        // The title ends with the big-endian 32-bit value read at byte 338 of the image.
        QVERIFY(setup->windowTitle().endsWith(QString::number(BeU32At(img.timer, 338))));
        // Commands on a statistics window are off while another child is active.
        for (const char *a : {"actTek", "actSetup", "actEvents", "actExport"})
            QVERIFY2(!frame.action(QLatin1String(a))->isEnabled(), a);
        // Esc closes it.
        QMdiSubWindow *setupSub = frame.mdiArea()->activeSubWindow();
        // QPointer becomes null when the subwindow is deleted, which proves Escape closes it
        // rather than hiding it.
        QPointer<QMdiSubWindow> guard(setupSub);
        QTest::keyClick(setup->TIStringGrid, Qt::Key_Escape);
        QTRY_VERIFY(guard.isNull());

        // The statistics widget's parent is its MDI subwindow. Reactivating that subwindow
        // re-enables the statistics commands.
        frame.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(sw->widget()->parentWidget()));
        QVERIFY(frame.action(QStringLiteral("actEvents"))->isEnabled());
        frame.action(QStringLiteral("actEvents"))->trigger();
        auto *events = qobject_cast<TEvtForm *>(frame.mdiArea()->activeSubWindow()->widget());
        QVERIFY(events);
        QCOMPARE(events->DevNum, number);
        QCOMPARE(events->windowTitle(), QStringLiteral("Архив событий - прибор №") + QString::number(number));
        QCOMPARE(events->gridTexts(), EventGrid(img.timer));
        for (const char *a : {"actTek", "actSetup", "actEvents", "actExport"})
            QVERIFY2(!frame.action(QLatin1String(a))->isEnabled(), a);
        shoot(&frame, QStringLiteral("mainframe-events"));
    }

    // F5 with all pages from a simulated meter, then both windows on the new
    // statistics window: the event archive is the meter's.
    void readAllPagesThenBothWindows()
    {
        // Starts a simulated meter over TCP. Port 0 lets the system pick the port, read back with
        // sim.port(), and idle-exit ends the process after 120 idle seconds.
        kelvotest::SimProcess sim;
        QVERIFY2(sim.start({QStringLiteral("meter"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                            QStringLiteral("--synth"), QStringLiteral("386-short"), QStringLiteral("--idle-exit"),
                            QStringLiteral("120")}),
                 qPrintable(sim.error()));
        // Points the global connection settings at the simulator before the main window is built.
        Settings &s = settings();
        s.ConnectMode = 2;
        s.SockIP = QStringLiteral("127.0.0.1");
        s.SockPort = sim.port();
        TMainFrm frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.addressBox()->setValue(1);
        // Collects any message boxes; the read must produce none.
        guitest::BoxCatcher boxes;
        // The spy is attached before the read starts, so an early finish is not missed.
        QSignalSpy finished(&frame, &TMainFrm::sessionFinished);
        // Answers the page-selection dialog by choosing all pages and confirming.
        guitest::whenModal<TSelectStatForm>([](TSelectStatForm *d) {
            d->allButton()->click();
            d->okButton()->click();
        });
        frame.action(QStringLiteral("actReadStat"))->trigger();
        // The session may already have finished; otherwise waits up to 120 seconds.
        QVERIFY(finished.count() > 0 || finished.wait(120000));
        QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QLatin1Char('|'))));
        StatWindow *sw = asStatWindow(frame.mdiArea()->activeSubWindow()->widget());
        QVERIFY(sw && sw->hasData());

        sim::SynthImage img; // what the simulator serves: its default seed
        QString error;
        QVERIFY(sim::synthesize(QStringLiteral("386-short"), 1, img, &error));
        frame.action(QStringLiteral("actEvents"))->trigger();
        auto *events = qobject_cast<TEvtForm *>(frame.mdiArea()->activeSubWindow()->widget());
        QVERIFY(events);
        // The event window must show the archive of the image the simulator served, not another
        // one.
        QCOMPARE(events->gridTexts(), EventGrid(img.timer));
        QVERIFY(!events->LEmpty->isVisibleTo(events));

        frame.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(sw->widget()->parentWidget()));
        frame.action(QStringLiteral("actSetup"))->trigger();
        auto *setup = qobject_cast<TTIForm *>(frame.mdiArea()->activeSubWindow()->widget());
        QVERIFY(setup);
        const TSetupTable t = DecodeSetupTable(img.timer, img.devType);
        // The setup window's decoded table must match the one decoded directly from that image.
        QCOMPARE(setup->Table.Cells, t.Cells);
        QCOMPARE(setup->Table.Caption, t.Caption);
    }
};

KELVO_GUI_TEST_MAIN(TestSetupEvents)
#include "test_setup_events.moc"
