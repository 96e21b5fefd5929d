// The diagnostics windows offscreen: loop test, port list, packet console and
// bus scan, on pseudo-terminals mapped in [Ports] and the simulated meter.
#include "widgets/KelvoApplication.h"
#include "app/MainFrame.h"
#include "diagnostics/ui/BusScanForm.h"
#include "diagnostics/ui/ComTest.h"
#include "diagnostics/ui/SerTest.h"
#include "diagnostics/ui/UCmdTest.h"
#include "gui_app/GuiTestUtil.h"
#include "link/PtyPair.h"
#include "link/SerialTransport.h"
#include "support/MeterSimArgs.h"
#include "support/PtyEcho.h"
#include "support/SimProcess.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <thread>

using namespace kelvo;
using namespace kelvo::ui;
using kelvotest::PtyPair;
using Echo = kelvotest::PtyEcho;
using kelvotest::meterSimArgs;

namespace {

// Screenshots for a look by hand: KELVO_SHOTS=DIR.
void shot(QWidget *w, const char *name)
{
    // With KELVO_SHOTS unset or empty nothing is saved, so normal runs write no files.
    const QString dir = qEnvironmentVariable("KELVO_SHOTS");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// The Base role is the field background the loop test paints green or red, so colours are read
// from it.
QColor fieldColor(QWidget *w) { return w->palette().color(QPalette::Base); }

} // namespace

// QtTest calls init() before every test function, so each one starts with a new home and the same
// [Settings] content.
class TestDiagWindows : public QObject
{
    Q_OBJECT
private slots:
    // Assigning the unique_ptr deletes the previous test's temporary home before the next is used.
    void init() { m_home = guitest::freshHome("[Settings]\nComPort=1\nBaudRate=5\n"); }

    void loopTestEchoedThenReopened()
    {
        // The pty path is mapped to COM1 in settings().Ports, so the form's COM1 opens this
        // pseudo-terminal.
        PtyPair pty;
        QVERIFY(pty.ok());
        settings().Ports[1] = pty.path();
        // Echo answers on the far side of the pty, which gives the loop test its received data
        // back.
        Echo echo(pty);
        TTestFrm f;
        // The second pass shows the form can reopen the port after its own close.
        for (int pass = 0; pass < 2; ++pass) {
            f.show();
            QTRY_VERIFY(f.portOpen());
            QCOMPARE(f.windowTitle(), QStringLiteral("Тест: COM1, 9600 bps"));
            QTRY_COMPARE_WITH_TIMEOUT(f.receiveField()->text(), QStringLiteral("RECEIVE OK"), 5000);
            QCOMPARE(f.sendField()->text(), QStringLiteral("SEND OK"));
            QCOMPARE(fieldColor(f.receiveField()), QColor(0, 255, 0));
            shot(&f, "TTestFrm");
            f.close();
            QVERIFY(!f.portOpen());
            QVERIFY(!f.timer()->isActive());
            QString why;
            // A successful probe after close shows the port was released.
            QVERIFY2(SerialTransport::probe(pty.path(), &why), qPrintable(why));
        }
    }

    // The port comes from the list: another choice reopens the test there.
    void loopTestTakesThePortFromTheList()
    {
        PtyPair one, three;
        QVERIFY(one.ok() && three.ok());
        settings().Ports[1] = one.path();
        settings().Ports[3] = three.path();
        Echo echo(three);
        TTestFrm f;
        // The list holds COM1 to COM16; index 2 is COM3, the only port with an echo, so RECEIVE OK
        // proves the test moved there.
        QCOMPARE(f.portList()->count(), 16);
        QCOMPARE(f.portList()->currentText(), QStringLiteral("COM1"));
        f.show();
        QTRY_VERIFY(f.portOpen());
        f.portList()->setCurrentIndex(2);
        QTRY_VERIFY(f.portOpen());
        QCOMPARE(f.windowTitle(), QStringLiteral("Тест: COM3, 9600 bps"));
        QTRY_COMPARE_WITH_TIMEOUT(f.receiveField()->text(), QStringLiteral("RECEIVE OK"), 5000);
        f.close();
        QString why;
        // Probing COM1 after the switch shows the first port was let go.
        QVERIFY2(SerialTransport::probe(one.path(), &why), qPrintable(why)); // COM1 was let go
    }

    void loopTestWithoutEchoAndOnBusyPort()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        settings().Ports[1] = pty.path();
        {
            TTestFrm f;
            f.show();
            // With no echo on the pty nothing comes back: ERROR in red while the send still
            // reports OK.
            QTRY_COMPARE_WITH_TIMEOUT(f.receiveField()->text(), QStringLiteral("ERROR"), 5000);
            QCOMPARE(f.sendField()->text(), QStringLiteral("SEND OK"));
            QCOMPARE(fieldColor(f.receiveField()), QColor(255, 0, 0));
            f.close();
        }
        QString why;
        auto holder = SerialTransport::open(pty.path(), 9600, &why);
        QVERIFY(holder);
        guitest::BoxCatcher boxes;
        TTestFrm f;
        f.show();
        QTRY_COMPARE(boxes.texts.size(), 1);
        QCOMPARE(boxes.titles[0], QStringLiteral("Ошибка"));
        QCOMPARE(boxes.texts[0], QStringLiteral("Ошибка открытия порта.     \nОшибка открытия порта COM1 (%1): "
                                                "порт %1 занят другой программой").arg(pty.path()));
        // A failed open leaves the port closed and the timer stopped.
        QVERIFY(!f.portOpen());
        QVERIFY(!f.timer()->isActive());
        f.close();
    }

    void portListColoursAndHints()
    {
        PtyPair free, busy;
        QVERIFY(free.ok() && busy.ok());
        settings().Ports[3] = free.path();
        settings().Ports[4] = busy.path();
        QString why;
        // Holding the port open makes COM4 show as busy; holder.reset() below frees it for the
        // refresh check.
        auto holder = SerialTransport::open(busy.path(), 9600, &why);
        QVERIFY(holder);
        TComTestForm f;
        f.show();
        QCOMPARE(f.windowTitle(), QStringLiteral("Порты"));
        QCOMPARE(f.portLabel(3)->palette().color(QPalette::Window), QColor(0, 255, 0));
        QVERIFY(f.portLabel(3)->toolTip().startsWith(QStringLiteral("COM3: доступен")));
        QCOMPARE(f.portLabel(4)->palette().color(QPalette::Window), QColor(255, 0, 0));
        QVERIFY(f.portLabel(4)->toolTip().startsWith(QStringLiteral("COM4: занят или отсутствует (порт ")));
        QCOMPARE(f.portLabel(16)->text(), QStringLiteral("COM16"));
        QVERIFY(f.deviceList()->topLevelItemCount() >= 1);
        shot(&f, "TComTestForm");
        holder.reset();
        // refresh() re-checks the ports, turning COM4 green after the release.
        f.refresh();
        QCOMPARE(f.portLabel(4)->palette().color(QPalette::Window), QColor(0, 255, 0));
    }

    void packetConsoleComposesAndSends()
    {
        kelvotest::SimProcess sim;
        QVERIFY2(sim.start(meterSimArgs(false)), qPrintable(sim.error()));
        // meterSimArgs(false) gives a simulator on a pseudo-terminal, mapped to COM2 and chosen
        // below with index 1.
        settings().Ports[2] = sim.ptyPath();
        QTemporaryDir logDir;
        TTestPacketFrm f;
        // The log goes to a temporary directory so the test writes no log file outside it.
        f.setLogPath(logDir.filePath(QStringLiteral("ErrorsCS.log")));
        f.show();
        QCOMPARE(f.CBBaud->currentText(), QStringLiteral("9600"));
        QCOMPARE(f.Edit1->value(), 1000);
        QCOMPARE(f.Label3->text(), QStringLiteral("OK: 0 Errors: 0 CS:0"));

        f.EAddr->setValue(124);
        f.ELen->setValue(4);
        f.BT2K->click();
        // EAddr 124 appears as 7C and ELen 4 as 04 inside the expected frame.
        QCOMPARE(f.ECMD->text(), QStringLiteral("5500FF0F0103007C0418"));

        f.CBPort->setCurrentIndex(1);
        f.CBBaud->setCurrentText(QStringLiteral("57600"));
        QSignalSpy shown(&f, &TTestPacketFrm::exchangeShown);
        // The hex text may contain spaces; the reply shown in Memo starts AA 03 FC.
        f.ECMD->setText(QStringLiteral("55 03 FC 00 00 00 12"));
        f.Button1->click();
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 5000);
        QCOMPARE(f.LErrors->text(), QStringLiteral("Err Code: 0"));
        QCOMPARE(f.Label3->text(), QStringLiteral("OK: 1 Errors: 0 CS:0"));
        QVERIFY(f.Memo->toPlainText().startsWith(QStringLiteral("00: AA 03 FC 00 00 ")));
        QCOMPARE(f.ECS->text(), f.ECS2->text());
        shot(&f, "TTestPacketFrm");

        // Nine hex digits cannot make whole bytes, so nothing is sent and the count rises without
        // waiting.
        f.ECMD->setText(QStringLiteral("55 03 FC 0"));
        f.Button1->click();
        QCOMPARE(shown.count(), 2);
        QVERIFY(f.LErrors->text().startsWith(QStringLiteral("Не отправлено: нечетное число")));

        // The cycle: Start, a few ticks, Stop.
        f.ECMD->setText(QStringLiteral("5503FC000000"));
        f.Edit1->setValue(200);
        f.Button2->click();
        QCOMPARE(f.Button2->text(), QStringLiteral("Stop"));
        // The count was 2 before Start, so 4 means at least two cycle exchanges ran at the 200
        // interval.
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= 4, 5000);
        f.Button2->click();
        QCOMPARE(f.Button2->text(), QStringLiteral("Start"));
        // Stop may wait for an exchange under way, so busy() is awaited before the counters are
        // read.
        QTRY_VERIFY(!f.busy());
        QVERIFY(f.console().counters.nOk >= 2);

        // A double click on the counter label resets the counters; sendEvent delivers it
        // synchronously.
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.Label3, &dbl);
        QCOMPARE(f.Label3->text(), QStringLiteral("OK: 0 Errors: 0 CS:0"));
    }

    // "TCP" after COM16, with the host and port beside the list: the same
    // frame reaches a meter behind an Ethernet converter; a port that does
    // not open is named with the system's reason.
    void packetConsoleOverTcp()
    {
        kelvotest::SimProcess sim;
        QVERIFY2(sim.start({QStringLiteral("meter"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                            QStringLiteral("--synth"), QStringLiteral("382"), QStringLiteral("--addr"), QStringLiteral("3"),
                            QStringLiteral("--idle-exit"), QStringLiteral("60")}),
                 qPrintable(sim.error()));
        QTemporaryDir logDir;
        TTestPacketFrm f;
        f.setLogPath(logDir.filePath(QStringLiteral("ErrorsCS.log")));
        f.show();
        // COM1 to COM16 are indices 0 to 15, so TCP is the 17th entry at index 16.
        QCOMPARE(f.CBPort->count(), 17);
        QCOMPARE(f.CBPort->itemText(16), QStringLiteral("TCP"));
        f.CBPort->setCurrentIndex(16);
        f.findChild<QLineEdit *>(QStringLiteral("EditHost"))->setText(QStringLiteral("127.0.0.1"));
        f.findChild<QSpinBox *>(QStringLiteral("EditTcpPort"))->setValue(sim.port());
        QSignalSpy shown(&f, &TTestPacketFrm::exchangeShown);
        f.ECMD->setText(QStringLiteral("55 03 FC 00 00 00 12"));
        f.Button1->click();
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 5000);
        QCOMPARE(f.LErrors->text(), QStringLiteral("Err Code: 0"));
        QVERIFY(f.Memo->toPlainText().startsWith(QStringLiteral("00: AA 03 FC 00 00 ")));
        shot(&f, "TTestPacketFrm-tcp");

        // A COM port whose device is missing: the port, its device and why.
        settings().Ports[5] = QStringLiteral("/dev/kelvo-no-such-port");
        // Index 4 is COM5, mapped just above to a device path that does not exist.
        f.CBPort->setCurrentIndex(4);
        f.Button1->click();
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 2, 5000);
        QVERIFY2(f.LErrors->text().contains(QStringLiteral(
                     "Ошибка открытия порта COM5 (/dev/kelvo-no-such-port): устройство /dev/kelvo-no-such-port отсутствует")),
                 qPrintable(f.LErrors->text()));
    }

    void busScanFindsTheMeter()
    {
        kelvotest::SimProcess sim;
        QVERIFY2(sim.start(meterSimArgs(true)), qPrintable(sim.error()));
        settings().ConnectMode = 2;
        settings().SockIP = QStringLiteral("127.0.0.1");
        settings().SockPort = sim.port();
        // PacketConst 100 keeps this scan short; 400 below makes the next scan slow enough to stop
        // midway.
        settings().Ethernet.PacketConst = 100;
        TBusScanForm f;
        f.show();
        f.EFrom->setValue(1);
        f.ETo->setValue(6);
        QSignalSpy done(&f, &TBusScanForm::scanFinished);
        f.BStart->click();
        QCOMPARE(f.BStart->text(), QStringLiteral("Стоп"));
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);
        // Of addresses 1 to 6 only 3 answers, and the progress value 6 counts every address tried.
        QCOMPARE(f.Found->topLevelItemCount(), 1);
        QTreeWidgetItem *item = f.Found->topLevelItem(0);
        QCOMPARE(item->text(0), QStringLiteral("3"));
        QCOMPARE(item->text(2), QStringLiteral("ФЛК-386"));
        QCOMPARE(f.Progress->value(), 6);
        QVERIFY(f.LStatus->text().startsWith(QStringLiteral("Поиск завершен")));
        shot(&f, "TBusScanForm");
        QSignalSpy chosen(&f, &TBusScanForm::addressChosen);
        // Double-clicking a found row emits addressChosen with that row's address.
        emit f.Found->itemDoubleClicked(item, 0);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen[0][0].toInt(), 3);

        // Stop in the middle of a slow scan.
        settings().Ethernet.PacketConst = 400;
        f.EFrom->setValue(10);
        f.ETo->setValue(127);
        f.BStart->click();
        QTest::qWait(300);
        f.BStart->click();
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, 3000);
        QVERIFY(f.LStatus->text().startsWith(QStringLiteral("Поиск остановлен")));
        // Stopped after about 300 ms, the scan of 10 to 127 stays under 20 in progress.
        QVERIFY(f.Progress->value() < 20);

        // With ConnectMode 1 the scan refuses at once: the status names the modem line and nothing
        // runs.
        settings().ConnectMode = 1;
        f.BStart->click();
        QVERIFY(f.LStatus->text().contains(QStringLiteral("модемной линии")));
        QVERIFY(!f.running());
    }

    void mainWindowCommand()
    {
        TMainFrm w;
        QAction *a = w.action(QStringLiteral("actBusScan"));
        QVERIFY(a);
        QCOMPARE(a->text(), QStringLiteral("Поиск приборов на шине..."));
        // DisableControls and EnableControls switch the bus scan command along with the others.
        w.DisableControls();
        QVERIFY(!a->isEnabled());
        w.EnableControls();
        QVERIFY(a->isEnabled());
        // The chosen address goes into the address box.
        guitest::whenModal<TBusScanForm>([](TBusScanForm *f) {
            emit f->addressChosen(17);
            f->reject();
        });
        a->trigger();
        QCOMPARE(w.addressBox()->value(), 17);

        // Ctrl + "О программе...", and the two port commands, open their windows.
        QStringList opened;
        auto note = [&opened](QDialog *d) {
            opened << d->objectName();
            d->reject();
        };
        guitest::BoxCatcher boxes; // the loop test's open error on an absent COM1
        guitest::whenModal<TTestPacketFrm>(note);
        // Ctrl held while triggering the About command opens the packet console; the objectName
        // recorded below confirms which dialog appeared.
        QTest::keyPress(&w, Qt::Key_Control, Qt::ControlModifier);
        w.action(QStringLiteral("actAbout"))->trigger();
        QTest::keyRelease(&w, Qt::Key_Control, Qt::NoModifier);
        guitest::whenModal<TComTestForm>(note);
        w.action(QStringLiteral("actComPorts"))->trigger();
        // An absent device for COM1 makes the loop test show its open error, which the BoxCatcher
        // collects.
        settings().Ports[1] = QStringLiteral("/dev/kelvo-none");
        guitest::whenModal<TTestFrm>([&](TTestFrm *d) {
            // The close is delayed 300 ms so the form can try the port and show its error before
            // it is rejected.
            QTimer::singleShot(300, d, [&, d] { note(d); });
        });
        w.action(QStringLiteral("actPortTest"))->trigger();
        // The names come in the order the three commands were triggered.
        QCOMPARE(opened, (QStringList{"TTestPacketFrm", "TComTestForm", "TTestFrm"}));
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("Ошибка открытия порта.     \nОшибка открытия порта COM1 "
                                                         "(/dev/kelvo-none): устройство /dev/kelvo-none отсутствует")});
    }

private:
    // Keeps the current test's temporary home alive until init() replaces it or the object is
    // destroyed.
    std::unique_ptr<QTemporaryDir> m_home;
};

KELVO_GUI_TEST_MAIN(TestDiagWindows)
#include "test_diag_windows.moc"
