// The current readings window offscreen: reading cycles against the simulator
// (three cycles, stop, toggle released, closing during a read, a meter that
// goes away and comes back), the statistics-window form, Esc, the service dump
// and the export button.
#include "../gui_app/GuiTestUtil.h"

#include "widgets/KelvoApplication.h"
#include "app/MainFrame.h"
#include "archive/Families.h"
#include "current/CurrentSession.h"
#include "current/ui/CurrForm.h"
#include "options/FromSettings.h"
#include "support/SimProcess.h"
#include "support/TestImages.h"

#include <QAction>
#include <QFileInfo>
#include <QFontMetrics>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

using namespace kelvo::ui;
using guitest::freshHome;

// Each slot builds its own temporary home with freshHome(), main window and simulator, so no test
// depends on another's leftovers; QtTest runs the private slots in the order declared.
class CurrFormTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void threeCyclesStopAndRelease();
    void closingDuringARead();
    void meterGoesAwayAndComesBack();
    void fromStatisticsWindow();
    void fitsTheWorkAreaAndItsTexts();

private:
    // Callers wrap this in QVERIFY, so a simulator that fails to start ends the test at once
    // rather than in a long timeout.
    bool startSim(kelvotest::SimProcess &sim, const QStringList &extra = {}, const QString &at = QStringLiteral("127.0.0.1:0"));
    TTekForm *openTek(TMainFrm &w);
};

void CurrFormTest::initTestCase()
{
}

bool CurrFormTest::startSim(kelvotest::SimProcess &sim, const QStringList &extra, const QString &at)
{
    // The fixed arguments make the simulator serve a synthetic 382 meter at bus address 3; extra
    // is appended after them, e.g. {"--fault", "delay:1:10"} gives the full list ending in those
    // two items.
    const bool ok = sim.start(QStringList{"meter", "--tcp", at, "--synth", "382", "--addr", "3",
                                          "--idle-exit", "120"} + extra);
    // On failure the settings are still written below; only the return value and the warning
    // report the failure.
    if (!ok)
        qWarning("simulator: %s", qPrintable(sim.error()));
    kelvo::Settings &s = kelvo::settings();
    s.ConnectMode = 2;
    s.SockIP = QStringLiteral("127.0.0.1");
    // The port is read back after start, so when at ends in ":0" the settings get the port
    // actually bound; meterGoesAwayAndComesBack relies on this to restart on the same port.
    s.SockPort = sim.port();
    return ok;
}

// A window as "Прочитать из прибора текущие" opens it, for bus address 3.
TTekForm *CurrFormTest::openTek(TMainFrm &w)
{
    // Must match the "--addr 3" given to the simulator, or no meter answers the cycle's reads.
    w.addressBox()->setValue(3);
    // qobject_cast yields null if PopupTek returns anything but a TTekForm, which is why every
    // caller checks the result.
    auto *tek = qobject_cast<TTekForm *>(w.PopupTek(382, QByteArray(8192, '\0')));
    if (tek)
        tek->cycle()->setInterval(250);
    return tek;
}

void CurrFormTest::threeCyclesStopAndRelease()
{
    auto home = freshHome();
    kelvotest::SimProcess sim;
    // The delay fault is meant to keep each read in progress long enough for the watcher below and
    // the stop step to catch it under way.
    QVERIFY(startSim(sim, {"--fault", "delay:1:10"}));
    guitest::BoxCatcher boxes;
    TMainFrm w;
    w.show();
    TTekForm *tek = openTek(w);
    QVERIFY(tek);
    // Before any read the title ends in "№ 0"; after reads it must not (checked further down),
    // which shows the title is updated from the meter.
    QCOMPARE(tek->windowTitle(), QStringLiteral("Текущие показания - ФЛК-382 № 0"));
    auto *cyclic = tek->findChild<QAction *>("actCyclic");
    auto *stop = tek->findChild<QAction *>("actStopRead");
    QVERIFY(cyclic && cyclic->isVisible() && stop->isVisible());
    QCOMPARE(tek->findChild<QProgressBar *>("progress")->maximum(), 2048);

    // Each readEnded emission is recorded; argument 0 is the ReadOutcome, tested below against
    // Success.
    QSignalSpy ended(tek->cycle(), &kelvo::current::CurrentCycle::readEnded);
    bool sawProgress = false, sawDisabled = false;
    // The progress bar and the disabled cyclic action exist only during a read, so they are
    // sampled every 5 ms while the QTRY macros spin the event loop; |= keeps a single sighting.
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        sawProgress |= tek->findChild<QProgressBar *>("progress")->isVisible();
        sawDisabled |= !cyclic->isEnabled();
    });
    watch.start(5);
    cyclic->setChecked(true);
    // The first successful read logs its lines; later successful ones add none.
    QTRY_VERIFY_WITH_TIMEOUT(ended.size() >= 1, 60000);
    // The count is taken after the first success and compared only when all three reads succeeded,
    // since a failed read adds error lines.
    const int linesAfterFirst = kelvo::messageLog().Lines().size();
    QTRY_VERIFY_WITH_TIMEOUT(ended.size() >= 3, 60000);
    bool allRead = true;
    for (const QList<QVariant> &e : ended)
        allRead = allRead && e.at(0).value<kelvo::ReadOutcome>() == kelvo::ReadOutcome::Success;
    if (allRead)
        QCOMPARE(kelvo::messageLog().Lines().size(), linesAfterFirst);
    QVERIFY(sawProgress && sawDisabled);
    QVERIFY2(tek->windowTitle().startsWith(QStringLiteral("Текущие показания - ФЛК-382 № ")), qPrintable(tek->windowTitle()));
    QVERIFY(!tek->windowTitle().endsWith(QStringLiteral("№ 0")));
    QCOMPARE(tek->table()->item(1, 0)->text(), QStringLiteral("Тип"));
    QVERIFY(tek->table()->item(1, 1)->text() != QStringLiteral("---"));
    QVERIFY(tek->findChild<QLabel *>("lastRead")->text().startsWith(QStringLiteral("Прочитано: ")));
    if (!qEnvironmentVariableIsEmpty("KELVO_SHOTS"))
        w.grab().save(QDir(qEnvironmentVariable("KELVO_SHOTS")).filePath(QStringLiteral("current-382-read.png")));

    // "Остановить чтение" ends the read under way; the cycle goes on.
    QTRY_VERIFY_WITH_TIMEOUT(tek->cycle()->state() == kelvo::current::CurrentCycle::State::Reading, 20000);
    // Waiting for the Reading state first makes the stop land on a read in progress; before marks
    // the end count at that point.
    const int before = ended.size();
    stop->trigger();
    // The first new end is the stopped read; the second, before + 2, proves the cycle carried on
    // after the stop.
    QTRY_VERIFY_WITH_TIMEOUT(ended.size() > before, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(ended.size() > before + 1, 20000);

    // Released: nothing more starts; the main window's commands are back.
    cyclic->setChecked(false);
    // Unchecking may wait for a read under way, so Idle is awaited before counting.
    QTRY_VERIFY_WITH_TIMEOUT(tek->cycle()->state() == kelvo::current::CurrentCycle::State::Idle, 20000);
    const int settled = ended.size();
    // 700 ms covers a few 250 ms intervals; an unchanged count shows no new read began after the
    // release.
    QTest::qWait(700);
    QCOMPARE(ended.size(), settled);
    QVERIFY(cyclic->isEnabled());
    QVERIFY(!tek->findChild<QProgressBar *>("progress")->isVisible());
    QVERIFY(w.action("actReadCurr")->isEnabled());
    // BoxCatcher collected no message box during the whole run, including the stop.
    QCOMPARE(boxes.texts, QStringList());
    QCOMPARE(w.mdiArea()->subWindowList().size(), 2); // the log and this window

    // The export button: saved where the reports go, and logged.
    kelvo::settings().OpenCommand = QStringLiteral("true");
    tek->findChild<QAction *>("actExportCurrent")->trigger();
    // On failure the message shows the path, which may be empty when no export file was produced.
    QVERIFY2(QFileInfo::exists(tek->lastExport()), qPrintable(tek->lastExport()));
    QVERIFY(QFileInfo(tek->lastExport()).fileName().startsWith(QStringLiteral("current-")));
    QVERIFY(kelvo::messageLog().Lines().last().endsWith(QStringLiteral("Создание отчета успешно завершено: ")
                                                        + tek->lastExport()));
}

void CurrFormTest::closingDuringARead()
{
    auto home = freshHome();
    kelvotest::SimProcess sim;
    QVERIFY(startSim(sim, {"--fault", "delay:1:60"}));
    guitest::BoxCatcher boxes;
    TMainFrm w;
    w.show();
    TTekForm *tek = openTek(w);
    QVERIFY(tek);
    // QPointer becomes null when the form is deleted, so the QTRY below detects the close actually
    // destroying it.
    QPointer<TTekForm> guard(tek);
    QPointer<kelvo::current::CurrentSession> session;
    tek->findChild<QAction *>("actCyclic")->setChecked(true);
    // The session pointer is assigned inside the polled condition, so the loop runs until the
    // cycle has created a session and then keeps it.
    QTRY_VERIFY_WITH_TIMEOUT((session = tek->cycle()->session()) != nullptr, 20000);
    QTest::qWait(300);
    QVERIFY(session && session->isRunning());
    const int windows = w.mdiArea()->subWindowList().size();
    // The form opened last is the active subwindow, so this closes it while its session is still
    // running.
    w.mdiArea()->activeSubWindow()->close();
    QTRY_VERIFY(!guard);
    // The read stops at once and its result goes nowhere.
    QTRY_VERIFY_WITH_TIMEOUT(!kelvo::current::CurrentSession::anyRunning(), 5000);
    QTest::qWait(200);
    QCOMPARE(w.mdiArea()->subWindowList().size(), windows - 1);
    QVERIFY(w.action("actReadCurr")->isEnabled());
    QCOMPARE(boxes.texts, QStringList());
}

void CurrFormTest::meterGoesAwayAndComesBack()
{
    auto home = freshHome();
    // Held by unique_ptr so reset() below can destroy the simulator partway through; its port is
    // kept for the restart.
    auto sim = std::make_unique<kelvotest::SimProcess>();
    QVERIFY(startSim(*sim));
    const quint16 port = sim->port();
    guitest::BoxCatcher boxes;
    TMainFrm w;
    w.show();
    TTekForm *tek = openTek(w);
    QSignalSpy ended(tek->cycle(), &kelvo::current::CurrentCycle::readEnded);
    tek->findChild<QAction *>("actCyclic")->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(ended.size() >= 1, 20000);
    const QString lastGood = tek->findChild<QLabel *>("lastRead")->text();
    const QString value = tek->table()->item(4, 1)->text();
    // Destroying the SimProcess takes the meter off the network while the cycle keeps running.
    sim.reset();
    const int before = ended.size();
    // Two more ends are awaited because the first may be a read already under way when the meter
    // went; the last must fail.
    QTRY_VERIFY_WITH_TIMEOUT(ended.size() >= before + 2, 30000);
    QCOMPARE(ended.last().first().value<kelvo::ReadOutcome>() == kelvo::ReadOutcome::Success, false);
    // Old values stay, the time of the last good read too; the error is logged, no box.
    QCOMPARE(tek->table()->item(4, 1)->text(), value);
    QCOMPARE(tek->findChild<QLabel *>("lastRead")->text(), lastGood);
    QVERIFY(kelvo::messageLog().Lines().join(QLatin1Char('\n')).contains(QStringLiteral("Ошибка")));
    QCOMPARE(boxes.texts, QStringList());
    kelvotest::SimProcess again;
    // Restarting on the saved port keeps the settings pointing at the same place, so the running
    // cycle reaches it without being reopened.
    QVERIFY(startSim(again, {}, QStringLiteral("127.0.0.1:%1").arg(port)));
    const int failed = ended.size();
    QTRY_VERIFY_WITH_TIMEOUT(ended.size() > failed
                                 && ended.last().first().value<kelvo::ReadOutcome>() == kelvo::ReadOutcome::Success,
                             30000);
    tek->findChild<QAction *>("actCyclic")->setChecked(false);
    // The main Stop stops a current readings window's read too.
    tek->cycle()->readNow();
    // QAction::trigger does nothing on a disabled action, so Stop is enabled explicitly first.
    w.action("actStop")->setEnabled(true);
    w.action("actStop")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!kelvo::current::CurrentSession::anyRunning(), 10000);
}

void CurrFormTest::fromStatisticsWindow()
{
    auto home = freshHome();
    // A standalone form with no main window and no cycle: the data comes only from LoadData, and
    // the cycle actions are hidden.
    auto *tek = new TTekForm;
    QByteArray rtc(8192, '\0');
    // Only bytes 0, 1 and 13 are non-zero in this buffer.
    rtc[0] = 1;
    rtc[1] = 9; // a temperature system
    rtc[13] = 1;
    tek->LoadData(rtc, 386);
    tek->show();
    QVERIFY(!tek->findChild<QAction *>("actCyclic")->isVisible());
    QVERIFY(!tek->findChild<QAction *>("actStopRead")->isVisible());
    QCOMPARE(tek->cycle()->interval(), 12000);
    QVERIFY(tek->table()->columnWidth(1) >= 80);
    QVERIFY(tek->table()->isColumnHidden(3)); // no third system
    QCOMPARE(tek->table()->rowHeight(3), 18);
    // The expected type name comes from the same FamilyNames lookup with the current settings, not
    // from fixed text.
    QCOMPARE(tek->table()->item(1, 1)->text(), kelvo::FamilyNames(kelvo::familyOptionsFromSettings()).kindName(386, 9));
    QCOMPARE(tek->table()->item(9, 1)->text(), QStringLiteral("0,00")); // Russian locale
    // Either the cell lacks the editable flag or the table has no edit triggers; either keeps the
    // value read-only.
    QVERIFY(!(tek->table()->item(3, 3)->flags() & Qt::ItemIsEditable) || tek->table()->editTriggers() == QAbstractItemView::NoEditTriggers);
    // Double click: the first 2048 bytes as KelvoStat.xxx in the program folder.
    rtc[2047] = 0x5A;
    tek->LoadData(rtc, 386);
    // The signal is emitted directly, so no mouse positioning is needed; any cell serves.
    emit tek->table()->cellDoubleClicked(2, 2);
    QFile xxx(home->path() + QStringLiteral("/KelvoStat.xxx"));
    QVERIFY(xxx.open(QIODevice::ReadOnly));
    QCOMPARE(xxx.readAll(), rtc.left(2048));
    // Esc closes.
    QPointer<TTekForm> guard(tek);
    QTest::keyClick(tek, Qt::Key_Escape);
    QTRY_VERIFY(!guard);
}

// A meter of five systems with long register values, in a main window of
// the usual size: the child lies inside the work area, every column is as
// wide as its widest text and there is no column for the absent systems.
void CurrFormTest::fitsTheWorkAreaAndItsTexts()
{
    using namespace kelvotest;
    auto home = freshHome();
    TMainFrm w;
    w.resize(800, 600);
    w.show();
    // The geometry checks below need real placement, which only exists once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QByteArray rtc(8192, '\0');
    // Example for k = 2: byte 8 gets 2, the mass register is at 844 and the float at 820.
    put8(rtc, 0, 5);
    for (int k = 1; k <= 5; ++k) {
        put8(rtc, k, 0);                      // kind 0
        put8(rtc, 6 + k, uint8_t(1 << (k - 1))); // flow channel k
        put32(rtc, 836 + 4 * k, 1553390);       // mass register of channel k
        putF(rtc, 812 + 4 * k, 0.566f);
    }
    auto *tek = qobject_cast<TTekForm *>(w.PopupTek(386, rtc));
    QVERIFY(tek);
    // Lets the MDI area place and size the new child before its geometry is read.
    QCoreApplication::processEvents();
    auto *sub = qobject_cast<QMdiSubWindow *>(tek->parentWidget());
    QVERIFY(sub);
    // Subwindow geometry is relative to the MDI viewport, so the area starts at 0,0 with the
    // viewport's size.
    const QRect area(QPoint(0, 0), w.mdiArea()->viewport()->size());
    QVERIFY2(area.contains(sub->geometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4 outside %5x%6").arg(sub->x()).arg(sub->y())
                            .arg(sub->width()).arg(sub->height()).arg(area.width()).arg(area.height())));
    QTableWidget *t = tek->table();
    // Row 6 combines both values written above, shown with a comma as the decimal separator.
    QCOMPARE(t->item(6, 1)->text(), QStringLiteral("1553390,566")); // Russian locale
    const QFontMetrics fm(t->font());
    // Columns 0 to 5 are the label column plus one per system; each must be at least as wide as
    // the advance of every cell's text.
    for (int c = 0; c <= 5; ++c) {
        QVERIFY2(!t->isColumnHidden(c), qPrintable(QString::number(c)));
        for (int r = 0; r < t->rowCount(); ++r)
            QVERIFY2(t->columnWidth(c) >= fm.horizontalAdvance(t->item(r, c)->text()),
                     qPrintable(QStringLiteral("%1,%2 %3").arg(r).arg(c).arg(t->item(r, c)->text())));
    }
    for (int c = 6; c <= 8; ++c)
        QVERIFY2(t->isColumnHidden(c), qPrintable(QString::number(c)));
    if (!qEnvironmentVariableIsEmpty("KELVO_SHOTS"))
        w.grab().save(QDir(qEnvironmentVariable("KELVO_SHOTS")).filePath(QStringLiteral("current-5-systems.png")));
}

// The moc include after this line is needed because the test class with Q_OBJECT is declared in
// this .cpp file.
KELVO_GUI_TEST_MAIN(CurrFormTest)
#include "test_curr_form.moc"
