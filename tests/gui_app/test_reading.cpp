// Reading sessions started from the main window against kelvostat-sim on
// 127.0.0.1: the real command path, the enabling table, progress, Stop, and the
// statistics window that receives the image.
#include "GuiTestUtil.h"

#include "widgets/KelvoApplication.h"
#include "app/MainFrame.h"
#include "app/SelectStat.h"
#include "widgets/StatWindow.h"
#include "reading/UReadThread.h"
#include "support/SimProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>

using namespace kelvo::ui;
using guitest::freshHome;
using guitest::statWindows;

namespace {

// Commands that must be disabled while a session runs, in the order snapshot reports them.
const QStringList kSessionCommands = {"actReadStat", "actReadSince", "actAdapter", "actReadCurr", "actRead24",
                                      "actRead31", "actConn", "actOpen", "actSave", "actPortTest",
                                      "actComPorts", "actBusScan", "actPacketConsole", "actReportParams", "actSysNames"};
// Commands that stay available during a session.
const QStringList kFreeCommands = {"actNew", "actExit", "actCascade", "actTopMost", "actHelp",
                                   "actAutoSave", "actSaveToFolder"};

struct Snapshot
{
    QStringList enabled, disabled;
    bool stop = false, address = false, progress = false;
};

Snapshot snapshot(TMainFrm &w)
{
    Snapshot s;
    // Session commands are checked before free ones, so each list compares directly with
    // kSessionCommands or kFreeCommands.
    for (const QString &n : kSessionCommands + kFreeCommands)
        (w.action(n)->isEnabled() ? s.enabled : s.disabled) << n;
    s.stop = w.action(QStringLiteral("actStop"))->isEnabled();
    s.address = w.addressBox()->isEnabled();
    s.progress = w.progressBar()->isVisible();
    return s;
}

} // namespace

class ReadingTest : public QObject
{
    Q_OBJECT
private slots:
    void statisticsReadThroughTheCommand();
    void quickReadCounters_data();
    void quickReadCounters();
    void stopDuringRead();
    void exitWhileReadingSavesTheLog();
    void incrementalReadAsksBeforeAFullRead_data();
    void incrementalReadAsksBeforeAFullRead();
    void saveRulesAreTakenWhenTheFileIsSaved_data();
    void saveRulesAreTakenWhenTheFileIsSaved();

private:
    // Starts a simulated 386 and points the connection settings at it.
    bool startSim(kelvotest::SimProcess &sim, const QStringList &extra = {});
};

bool ReadingTest::startSim(kelvotest::SimProcess &sim, const QStringList &extra)
{
    // Port 0 lets the simulator choose a free port, which sim.port() then supplies to the
    // settings.
    const bool ok = sim.start(QStringList{"meter", "--tcp", "127.0.0.1:0", "--synth", "386-short",
                                          "--idle-exit", "120"} + extra);
    if (!ok) {
        qWarning("simulator: %s", qPrintable(sim.error()));
        return false;
    }
    kelvo::Settings &s = kelvo::settings();
    // ConnectMode 2 selects TCP.
    s.ConnectMode = 2;
    s.SockIP = QStringLiteral("127.0.0.1");
    s.SockPort = sim.port();
    return true;
}

void ReadingTest::statisticsReadThroughTheCommand()
{
    auto home = freshHome();
    kelvotest::SimProcess sim;
    // Every reply a little late, so that the session is seen running.
    QVERIFY(startSim(sim, {"--fault", "delay:1:15"}));
    TMainFrm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.addressBox()->setValue(1);
    const Snapshot idle = snapshot(w);
    // Idle: every listed command enabled, Stop off, address box on, progress bar hidden.
    QCOMPARE(idle.disabled, QStringList());
    QVERIFY(!idle.stop && idle.address && !idle.progress);

    guitest::BoxCatcher boxes;
    QSignalSpy finished(&w, &TMainFrm::sessionFinished);
    QSignalSpy progress(w.progressBar(), &QProgressBar::valueChanged);
    // Last-records mode with 3 hours and 2 days; the request must carry 4 and 3, one more than
    // each value.
    guitest::whenModal<TSelectStatForm>([](TSelectStatForm *d) {
        d->lastButton()->click();
        d->hoursBox()->setValue(3);
        d->daysBox()->setValue(2);
        d->okButton()->click();
    });
    w.action("actReadStat")->trigger();
    QVERIFY(w.session());
    QCOMPARE(int(w.session()->Request().lastCounter), 4);
    QCOMPARE(int(w.session()->Request().lastCounterD), 3);
    QVERIFY(w.session()->Request().readLast);
    QVERIFY(!w.session()->Request().verbose);

    // Finished is accepted too, so a session that ends too fast fails on the next check instead of
    // timing out here.
    QTRY_VERIFY_WITH_TIMEOUT(w.action("actStop")->isEnabled() || finished.count() > 0, 20000);
    QVERIFY2(finished.count() == 0, "the replies are delayed: the session must still run");
    {
        const Snapshot busy = snapshot(w);
        QCOMPARE(busy.disabled, kSessionCommands);
        QCOMPARE(busy.enabled, kFreeCommands);
        QVERIFY(busy.stop);
        QVERIFY(!busy.address);
        QVERIFY(busy.progress);
        // Panel 1 belongs to the session now: hints do not replace its text.
        QStatusTipEvent tip(QStringLiteral("подсказка"));
        QCoreApplication::sendEvent(&w, &tip);
        QVERIFY(w.statusPanelText(1) != QStringLiteral("подсказка"));
    }
    // The count is checked first because the signal may have fired before wait() starts.
    QVERIFY(finished.count() > 0 || finished.wait(120000));
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QLatin1Char('|'))));

    const Snapshot after = snapshot(w);
    QCOMPARE(after.disabled, QStringList());
    QVERIFY(!after.stop && after.address && !after.progress);
    QVERIFY(progress.count() > 0);
    QVERIFY(!w.statusPanelText(1).isEmpty());

    const auto wins = statWindows(w);
    QCOMPARE(wins.size(), 1);
    QVERIFY(wins[0]->hasData());
    QCOMPARE(wins[0]->devType(), 386);
    QVERIFY(!wins[0]->widget()->windowTitle().isEmpty());
    QCOMPARE(wins[0]->statImage().size(), 1048576);
    // A clock image not all zeros shows it was filled from the meter.
    QVERIFY(wins[0]->rtcImage().count('\0') < 8192);
    QVERIFY(w.action("actTek")->isEnabled());
    // Saved automatically into the data folder.
    QDirIterator it(kelvo::dataFolder(), {QStringLiteral("*.386"), QStringLiteral("*.3k2"), QStringLiteral("*.3m9")},
                    QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(it.hasNext());
    QVERIFY(kelvo::messageLog().LineCount() > 2);
}

void ReadingTest::quickReadCounters_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("lastD");
    // Defaults give 26 hourly and 33 daily records; RH1=5 and RD1=2 give 6 and 3, one more each;
    // RH2=0 leaves hours out, and RD2=400 is expected as 384.
    QTest::newRow("24 h default") << QByteArray() << "actRead24" << 26 << 0;
    QTest::newRow("31 d default") << QByteArray() << "actRead31" << 0 << 33;
    QTest::newRow("24 h both") << QByteArray("[Settings]\nRH1=5\nRD1=2\n") << "actRead24" << 6 << 3;
    QTest::newRow("31 d zero hours") << QByteArray("[Settings]\nRH2=0\nRD2=400\n") << "actRead31" << 0 << 384;
}

void ReadingTest::quickReadCounters()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, command);
    QFETCH(int, last);
    QFETCH(int, lastD);
    auto home = freshHome(ini);
    kelvotest::SimProcess sim;
    QVERIFY(startSim(sim));
    TMainFrm w;
    w.show();
    w.addressBox()->setValue(1);   // the simulated meter's bus address
    guitest::BoxCatcher boxes;
    QSignalSpy finished(&w, &TMainFrm::sessionFinished);
    w.action(command)->trigger();
    kelvo::TReadThread *t = w.session();
    QVERIFY(t);
    QCOMPARE(int(t->Request().lastCounter), last);
    QCOMPARE(int(t->Request().lastCounterD), lastD);
    // Each kind of record is requested only when its counter is non-zero.
    QCOMPARE(t->Request().rHour, last != 0);
    QCOMPARE(t->Request().rDay, lastD != 0);
    QVERIFY(!t->Request().rMonth && t->Request().readLast && !t->Request().readAll && !t->Request().readInterval && !t->Request().readCurr);
    QCOMPARE(int(t->Request().devAddr), 1);
    QCOMPARE(int(t->Request().connectMode), 2);
    QCOMPARE(t->Request().winsockPort, sim.port());
    QCOMPARE(int(t->Request().packetSize), 64);
    QVERIFY(finished.wait(120000));
    QVERIFY2(statWindows(w).size() == 1, qPrintable(kelvo::messageLog().Lines().join(QLatin1Char('\n'))));
}

void ReadingTest::stopDuringRead()
{
    auto home = freshHome();
    kelvotest::SimProcess sim;
    QVERIFY(startSim(sim, {"--fault", "delay:1:40"}));
    TMainFrm w;
    w.show();
    w.addressBox()->setValue(1);
    guitest::BoxCatcher boxes;
    QSignalSpy finished(&w, &TMainFrm::sessionFinished);
    guitest::whenModal<TSelectStatForm>([](TSelectStatForm *d) {
        // All-statistics mode, so the read lasts long enough to be stopped.
        d->allButton()->click();
        d->okButton()->click();
    });
    w.action("actReadStat")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(w.action("actStop")->isEnabled(), 20000);
    // Waiting for progress makes Stop interrupt a read already under way.
    QTRY_VERIFY_WITH_TIMEOUT(w.progressBar()->value() > 0, 20000);
    QVERIFY(finished.count() == 0);
    w.action("actStop")->trigger();
    QVERIFY(finished.wait(60000));
    QCOMPARE(snapshot(w).disabled, QStringList());
    QVERIFY(!w.action("actStop")->isEnabled());
    QVERIFY(!w.progressBar()->isVisible());
    QVERIFY(w.addressBox()->isEnabled());
    // The interrupt is logged and shows no message box.
    QVERIFY(kelvo::messageLog().Lines().join(QLatin1Char('\n'))
                .contains(QStringLiteral("Текущая операция прервана по желанию пользователя")));
    QVERIFY(boxes.texts.isEmpty());
}

void ReadingTest::exitWhileReadingSavesTheLog()
{
    auto home = freshHome();
    kelvotest::SimProcess sim;
    QVERIFY(startSim(sim, {"--fault", "delay:1:40"}));
    // Made on the heap so close() can run while a session is active and the object is deleted only
    // at the end.
    auto *w = new TMainFrm;
    w->show();
    w->addressBox()->setValue(1);
    guitest::BoxCatcher boxes;
    w->action("actReadCurr")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(w->action("actStop")->isEnabled(), 20000);
    // The QPointer becomes null if the thread object is deleted, so the check holds either way.
    QPointer<kelvo::TReadThread> t = w->session();
    // When close returns, the thread must no longer run and the autosave log with the final line
    // must exist.
    w->close();
    QVERIFY(!t || !t->isRunning());
    const QStringList logs = QDir(kelvo::logsFolder()).entryList({QStringLiteral("KelvoStat-autosave-*.log")});
    QCOMPARE(logs.size(), 1);
    QFile f(kelvo::logsFolder() + logs.first());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(f.readAll()).contains(QStringLiteral("Завершение работы программы")));
    delete w;
}

// The menu items stay enabled during a read: the file goes where they say
// when it is saved. Between sessions the status shows the site's address.
void ReadingTest::saveRulesAreTakenWhenTheFileIsSaved_data()
{
    QTest::addColumn<bool>("autoSaveOff");
    QTest::addColumn<bool>("ownFolderOff");
    QTest::newRow("auto save switched off") << true << false;
    QTest::newRow("own folder switched off") << false << true;
}

void ReadingTest::saveRulesAreTakenWhenTheFileIsSaved()
{
    QFETCH(bool, autoSaveOff);
    QFETCH(bool, ownFolderOff);
    auto home = freshHome("[Settings]\nRH1=2\nRD1=0\n[Reports]\nAddress=ул. Ленина, 1\n");
    kelvotest::SimProcess sim;
    QVERIFY(startSim(sim, {"--fault", "delay:1:15"}));
    TMainFrm w;
    w.show();
    w.addressBox()->setValue(1);
    guitest::BoxCatcher boxes;
    QSignalSpy finished(&w, &TMainFrm::sessionFinished);
    w.action("actRead24")->trigger();
    // The toggles below happen while the read is still running, so the rules in force at save time
    // are the ones tested.
    QTRY_VERIFY_WITH_TIMEOUT(w.action("actStop")->isEnabled() || finished.count() > 0, 20000);
    QVERIFY2(finished.count() == 0, "the replies are delayed: the session must still run");
    if (autoSaveOff)
        w.action("actAutoSave")->trigger();
    if (ownFolderOff)
        w.action("actSaveToFolder")->trigger();
    QVERIFY(finished.wait(120000));
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QLatin1Char('|'))));
    QCOMPARE(statWindows(w).size(), 1);
    const QDir data(kelvo::dataFolder());
    // With auto-save off no file is written at all.
    QCOMPARE(data.entryList({QStringLiteral("*.386"), QStringLiteral("*.3k2"), QStringLiteral("*.3m9")}, QDir::Files).size(),
             autoSaveOff ? 0 : 1);
    // With own-folder saving off the file lands directly in the data folder.
    QCOMPARE(data.entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList()); // no serial-number folder
    // After the session, panel 1 returns to the site address from Reports.
    QCOMPARE(w.statusPanelText(1), QStringLiteral("ул. Ленина, 1"));
}

KELVO_GUI_TEST_MAIN(ReadingTest)
// A file that cannot serve: the question, then a full read or nothing.
void ReadingTest::incrementalReadAsksBeforeAFullRead_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("full read") << true;
    QTest::newRow("declined") << false;
}

void ReadingTest::incrementalReadAsksBeforeAFullRead()
{
    QFETCH(bool, yes);
    auto home = freshHome();
    kelvotest::SimProcess sim;
    QVERIFY(startSim(sim));
    // A file with the right extension but only 100 bytes, too short to continue from.
    const QString bad = QDir(kelvo::dataFolder()).filePath(QStringLiteral("short.386"));
    QVERIFY(QDir().mkpath(kelvo::dataFolder()));
    {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, '\1'));
    }
    TMainFrm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.addressBox()->setValue(1);
    // BoxCatcher answers the size question with Yes or No for this row.
    guitest::BoxCatcher boxes(yes ? QMessageBox::Yes : QMessageBox::No);
    QSignalSpy finished(&w, &TMainFrm::sessionFinished);
    guitest::whenModal<QFileDialog>([&bad](QFileDialog *d) {
        // Typed as a user would: the folder listing may still be on its way.
        auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        edit->setText(bad);
        // Accepting through the slot takes the typed text as it stands.
        QMetaObject::invokeMethod(d, "accept");
    });
    w.action("actReadSince")->trigger();
    QVERIFY(w.session());
    QCOMPARE(w.session()->Request().sinceFile, bad);
    QVERIFY(finished.count() > 0 || finished.wait(60000));
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts[0].contains(QStringLiteral("Файл short.386 имеет неверный размер")), qPrintable(boxes.texts[0]));
    QVERIFY(boxes.texts[0].contains(QStringLiteral("Прочитать всю статистику прибора?")));
    // Yes leads to a full read and one window; No leaves none.
    QCOMPARE(statWindows(w).size(), yes ? 1 : 0);
    QCOMPARE(QFileInfo(bad).size(), 100); // the file named is only read
    // Either way, every command is enabled again at the end.
    QCOMPARE(snapshot(w).disabled, QStringList());
}

#include "test_reading.moc"
