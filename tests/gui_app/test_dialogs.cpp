// The connection, read parameter and hidden option dialogs: what they show and
// exactly which keys they write, in which order.
#include "GuiTestUtil.h"

#include "app/ConnParams.h"
#include "app/HiddenOptions.h"
#include "widgets/KelvoApplication.h"
#include "app/MainFrame.h"
#include "app/SelectStat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

using namespace kelvo::ui;
using guitest::freshHome;
using guitest::iniKeys;

// Each slot calls freshHome first, so the settings file that iniKeys and iniText read holds only
// what that slot's dialog wrote. Global settings() are reloaded from that file each time, which
// keeps the slots independent of each other.
class DialogsTest : public QObject
{
    Q_OBJECT
private slots:
    void connOkWritesItsKeysInOrder();
    void connStandardValuesThenCancelChangesNothing();
    void connShowsStoredValuesAndClamps();
    void connTcpPortTakesTheWholeRange();
    void connDeviceGetsAComNumber();
    void connHelpPage();
    void hiddenOkWritesItsKeysInOrder();
    void hiddenPacketSizeEntry_data();
    void hiddenPacketSizeEntry();
    void hiddenAltPathNeedsAFolder();
    void selectStatResults_data();
    void selectStatResults();
    void selectStatCancelKeepsResults();
};

// Runs the connection dialog the way a user does, through the main window's actConn action. Every
// page is filled and OK is pressed inside the dialog's exec(); the file is then checked for its
// exact key sequence and for a sample of the values.
void DialogsTest::connOkWritesItsKeysInOrder()
{
    auto home = freshHome();
    TMainFrm w;
    // The callback has to be armed before trigger(), because trigger() returns only after the
    // modal dialog has closed; it runs from whenModal's polling timer while exec() is still
    // running.
    guitest::whenModal<TConnParForm>([](TConnParForm *d) {
        d->modeButton(2)->click();
        QCOMPARE(d->pages()->currentIndex(), 1);   // "TCP/IP"
        d->ipEdit()->setText(QStringLiteral("127.0.0.1"));
        d->tcpPortBox()->setValue(4001);
        // Combo positions are one below the COM number: index 11 is written as ComPort=12, as the
        // value check below expects.
        d->portBox()->setCurrentIndex(11);          // "COM12"
        // Speed position 4 is written as BaudRate=5, one above the combo index.
        d->speedBox()->setCurrentIndex(4);          // 9600
        d->phoneEdit()->setText(QStringLiteral("8-800-000"));
        d->initEdit()->setText(QStringLiteral("ATZ"));
        d->pulseButton()->setChecked(true);
        d->reconnectsBox()->setValue(7);
        // Row 2 holds the Ethernet timings (see connShowsStoredValuesAndClamps) and field 1 is the
        // packet timing, so this value is written as PacketConst=250.
        d->timingBox(2, 1)->setValue(250);
        d->gprsBox()->setChecked(true);
        d->okButton()->click();
    });
    w.action("actConn")->trigger();
    // Every key the dialog writes, in write order. Tone is not among them, so the pulse choice
    // reaches memory but never the file.
    QCOMPARE(iniKeys(*home),
             (QStringList{"Settings.ConnectMode", "Settings.GPRS", "Settings.SockIP", "Settings.SockPort",
                          "Settings.ComPort", "Settings.BaudRate", "Settings.Reconnects",
                          "Modem.InitString", "Modem.PhoneNo", "Modem.ByteConst", "Modem.PacketConst",
                          "Modem.PacketRetry", "Serial.ByteConst", "Serial.PacketConst", "Serial.PacketRetry",
                          "Ethernet.ByteConst", "Ethernet.PacketConst", "Ethernet.PacketRetry"}));
    const QByteArray ini = guitest::iniText(*home);
    for (const char *line : {"ConnectMode=2", "GPRS=1", "SockIP=127.0.0.1", "SockPort=4001", "ComPort=12",
                             "BaudRate=5", "Reconnects=7", "PhoneNo=8-800-000", "InitString=ATZ",
                             "PacketConst=250"})
        QVERIFY2(ini.contains(line), line);
    // Dialling method: this run only.
    QVERIFY(!kelvo::settings().Tone);
    QVERIFY(!ini.contains("Tone"));
    // Once TCP/IP mode is stored, status panel 2 shows address and port joined as "ip:port".
    QCOMPARE(w.statusPanelText(2), QStringLiteral("127.0.0.1:4001"));
}

// The standard-values button asks first. No leaves the form alone; Yes refills it with the
// built-in standards, where a [Recommended] key such as ComB overrides one of them. Cancel then
// discards the form, so neither memory nor the file changes.
void DialogsTest::connStandardValuesThenCancelChangesNothing()
{
    // Serial.ByteConst=900 is the stored value and ComB=120 the recommended one. The form has to
    // show the first until a reset is confirmed.
    auto home = freshHome("[Recommended]\nComB=120\n[Serial]\nByteConst=900\n");
    TConnParForm d;
    d.show();
    QCOMPARE(d.timingBox(0, 0)->value(), 900);
    {
        // Each BoxCatcher sits in its own block, so its polling timer is gone before the next
        // catcher starts; otherwise both would race to answer the same box.
        guitest::BoxCatcher no(QMessageBox::No);
        d.standardButton()->click();
        QCOMPARE(no.texts, QStringList{"Сбросить значения на стандартные?"});
        QCOMPARE(no.titles, QStringList{"KelvoStat"});
    }
    QCOMPARE(d.timingBox(0, 0)->value(), 900);
    d.reconnectsBox()->setValue(9);
    {
        // Yes resets the timings and the reconnect count in the form only; nothing is stored until
        // OK.
        guitest::BoxCatcher yes(QMessageBox::Yes);
        d.standardButton()->click();
    }
    // Rows are the three timing groups and columns their three fields. Row 0 field 0 comes from
    // ComB=120; the other eight numbers are the dialog's own standards.
    const int expected[3][3] = {{120, 400, 5}, {400, 1500, 5}, {100, 150, 10}};
    for (int k = 0; k < 3; ++k)
        for (int f = 0; f < 3; ++f)
            QCOMPARE(d.timingBox(k, f)->value(), expected[k][f]);
    // The reconnect count of 9 typed before the reset goes back to the standard 3.
    QCOMPARE(d.reconnectsBox()->value(), 3);
    // Cancel must not copy the form: Serial.ByteConst stays 900 in memory, Reconnects keeps the 3
    // it held before, not the 9 typed, and no Reconnects key appears in the file.
    d.cancelButton()->click();
    QCOMPARE(kelvo::settings().Serial.ByteConst, 900);
    QCOMPARE(kelvo::settings().Reconnects, 3);
    QVERIFY(!guitest::iniText(*home).contains("Reconnects"));
    // The next show starts from the settings again.
    d.show();
    QCOMPARE(d.timingBox(0, 0)->value(), 900);
}

// The dialog shows stored values as they are. It clamps only values outside its ranges and lists
// each one in the RangeNotes label as "old → new"; OK then writes the clamped value back.
void DialogsTest::connShowsStoredValuesAndClamps()
{
    auto home = freshHome("[Settings]\nConnectMode=1\nComPort=7\nBaudRate=11\nSockPort=40000\n"
                          "[Modem]\nTone=0\nPhoneNo=123\n");
    // Loading keeps a file's timings within the dialog's ranges; a value in
    // memory outside them is still clamped and said.
    kelvo::settings().Ethernet.ByteConst = 5;
    TConnParForm d;
    d.show();
    // ConnectMode=1 checks the first mode button and shows page 0; mode 2 in the first slot showed
    // page 1.
    QVERIFY(d.modeButton(1)->isChecked());
    QCOMPARE(d.pages()->currentIndex(), 0);
    QCOMPARE(d.portBox()->currentText(), QStringLiteral("COM7"));
    // BaudRate=11 has no combo entry, so no item is selected rather than a wrong one.
    QCOMPARE(d.speedBox()->currentIndex(), -1);    // 115200 has no entry
    // Tone=0 shows as pulse dialling.
    QVERIFY(d.pulseButton()->isChecked());
    QCOMPARE(d.phoneEdit()->text(), QStringLiteral("123"));
    // The 5 put into memory before the dialog opened is raised to this field's minimum of 10.
    QCOMPARE(d.timingBox(2, 0)->value(), 10);
    QCOMPARE(d.tcpPortBox()->value(), 40000);    // ports above 32700 are kept
    // RangeNotes is found by object name. It has to be visible here because one value was clamped,
    // and it must not mention the TCP port, which was in range.
    auto *notes = d.findChild<QLabel *>(QStringLiteral("RangeNotes"));
    QVERIFY(notes && !notes->isHidden());
    QVERIFY2(notes->text().contains(QStringLiteral("Tb (Ethernet): 5 → 10")), qPrintable(notes->text()));
    QVERIFY2(!notes->text().contains(QStringLiteral("TCP порт")), qPrintable(notes->text()));
    d.okButton()->click();
    // The speed position without an entry is kept; stored values are in range.
    QCOMPARE(int(kelvo::settings().BaudRate), 11);
    const QByteArray ini = guitest::iniText(*home);
    QVERIFY(ini.contains("BaudRate=11"));
    QVERIFY(ini.contains("SockPort=40000"));
    // The clamped 10 from the form is what reaches the file, not the 5 held in memory before.
    QVERIFY(ini.contains("ByteConst=10"));
}

// The port spin box itself takes 0, but OK refuses it and keeps the dialog open with the 1 to
// 65535 range note. A valid five-digit port is then accepted and written together with the mode
// chosen at the start.
void DialogsTest::connTcpPortTakesTheWholeRange()
{
    auto home = freshHome();
    TConnParForm d;
    d.show();
    d.modeButton(2)->click();
    QSpinBox *port = d.tcpPortBox();
    // Typed as a user types: 0 is refused with the range note, the dialog stays open.
    port->setFocus();
    port->selectAll();
    // keyClicks goes through the spin box's validator, like real typing; setValue would skip that
    // step.
    QTest::keyClicks(port, QStringLiteral("0"));
    QCOMPARE(port->value(), 0);
    // Refused OK: the dialog stays visible and no SockPort key is written.
    d.okButton()->click();
    QVERIFY(d.isVisible());
    auto *notes = d.findChild<QLabel *>(QStringLiteral("RangeNotes"));
    QVERIFY(notes && !notes->isHidden());
    QVERIFY2(notes->text().contains(QStringLiteral("от 1 до 65535")), qPrintable(notes->text()));
    QVERIFY(!guitest::iniText(*home).contains("SockPort"));
    // Six digits do not fit: the field holds at most five.
    port->selectAll();
    QTest::keyClicks(port, QStringLiteral("500001"));
    QCOMPARE(port->value(), 50000);
    d.okButton()->click();
    QVERIFY(!d.isVisible());
    // The same OK writes the mode chosen at the start as ConnectMode=2.
    QCOMPARE(int(kelvo::settings().SockPort), 50000);
    QVERIFY(guitest::iniText(*home).contains("SockPort=50000"));
    QVERIFY(guitest::iniText(*home).contains("ConnectMode=2"));
}

// comNumberForDevice maps a device path to a COM number. A device already listed under [Ports]
// gets its number back (40). A new device gets a free number from 1 to 255 that is not 40 and
// whose /dev/ttyS(n-1) does not exist, so it cannot shadow a built-in serial port.
void DialogsTest::connDeviceGetsAComNumber()
{
    auto home = freshHome("[Ports]\nCOM40=/dev/ttyUSB7\n");
    QCOMPARE(comNumberForDevice(QStringLiteral("/dev/ttyUSB7")), 40);
    const int n = comNumberForDevice(QStringLiteral("/dev/ttyACM3"));
    QVERIFY(n >= 1 && n <= 255 && n != 40);
    QVERIFY(!QFile::exists(QStringLiteral("/dev/ttyS%1").arg(n - 1)));

    TConnParForm d;
    d.show();
    // Item 39 is COM40, and its text carries the device mapped to it in brackets.
    QVERIFY(d.portBox()->itemText(39).startsWith(QStringLiteral("COM40 (/dev/ttyUSB7)")));
    // A device found on the system (as the list offers it) chosen and stored.
    d.portBox()->addItem(QStringLiteral("/dev/ttyACM3"), QStringLiteral("/dev/ttyACM3"));
    d.portBox()->setCurrentIndex(d.portBox()->count() - 1);
    d.okButton()->click();
    QCOMPARE(int(kelvo::settings().ComPort), n);
    // The mapping lives in settings().Ports, comPortDevice resolves it back, and the file gets a
    // COMn= line next to ComPort=n.
    QCOMPARE(kelvo::settings().Ports.value(n), QStringLiteral("/dev/ttyACM3"));
    QCOMPARE(kelvo::comPortDevice(n), QStringLiteral("/dev/ttyACM3"));
    const QByteArray ini = guitest::iniText(*home);
    QVERIFY(ini.contains(QStringLiteral("COM%1=/dev/ttyACM3").arg(n).toUtf8()));
    QVERIFY(ini.contains(QStringLiteral("ComPort=%1").arg(n).toUtf8()));
}

// The help tab's text is checked line by line: 20 lines with fixed first, third and last lines,
// read-only, on tab 3.
void DialogsTest::connHelpPage()
{
    auto home = freshHome();
    TConnParForm d;
    const QStringList lines = d.helpText()->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 20);
    QCOMPARE(lines.first(), QStringLiteral("Краткая справка окна настроек"));
    QCOMPARE(lines[2], QStringLiteral("Задержки: на этой странице можно задать "));
    QCOMPARE(lines.last(), QStringLiteral("кнопкой \"Стандартные значения\".\""));
    QVERIFY(d.helpText()->isReadOnly());
    QCOMPARE(d.pages()->tabText(3), QStringLiteral("Справка"));
}

// OK writes all 24 hidden-option keys in one fixed order, the unchanged ones too. Values go to
// settings() at once; a later reject() on the same dialog touches neither memory nor the file.
void DialogsTest::hiddenOkWritesItsKeysInOrder()
{
    auto home = freshHome();
    TFormHiddenOpt d;
    d.show();
    d.box("Old386")->setChecked(true);
    d.box("Combine386")->setChecked(true);
    d.box("TraceExchange")->setChecked(true);
    d.rh1()->setValue(100);
    d.rd2()->setValue(40);
    d.cycle()->setValue(60);
    d.devIdRetry()->setValue(4);
    d.formula()->setText(QStringLiteral("Q = M1(h1 - h2)"));
    d.okButton()->click();
    QCOMPARE(iniKeys(*home),
             (QStringList{"Settings.HideFirst", "Settings.Old386", "Settings.VerOutput", "Settings.PacketSize",
                          "Settings.RH1", "Settings.RD1", "Settings.RH2", "Settings.RD2", "Settings.CycleInterval",
                          "Settings.AutoSave", "Settings.Combine382", "Settings.Combine386",
                          "Settings.3Magistral386", "Settings.Shkap", "Settings.OneSystem", "Settings.NoQEnabled",
                          "Settings.AltPathD", "Settings.UseAltPathD", "Settings.AltPathR", "Settings.UseAltPathR",
                          "Settings.AltOpenFormula", "Settings.UseAltOpenFormula", "Settings.DevIDRetryCount",
                          "Settings.TraceExchange"}));
    const QByteArray ini = guitest::iniText(*home);
    // Besides the edited values, a fresh folder's defaults are written as well, for example
    // HideFirst=0, PacketSize=64, AutoSave=1 and Shkap=1.
    for (const char *line : {"Old386=1", "HideFirst=0", "PacketSize=64", "RH1=100", "RD2=40",
                             "CycleInterval=60", "AutoSave=1", "Combine386=1", "Shkap=1",
                             "DevIDRetryCount=4", "TraceExchange=1"})
        QVERIFY2(ini.contains(line), line);
    // The formula is written as typed, spaces and parentheses included.
    QVERIFY(ini.contains(QStringLiteral("AltOpenFormula=Q = M1(h1 - h2)").toUtf8()));
    QCOMPARE(kelvo::settings().RH1, 100);
    QCOMPARE(kelvo::settings().Old386, 1);

    // Cancel writes nothing.
    const QByteArray before = guitest::iniText(*home);
    // A second show() of the same dialog object; the edit followed by reject() must leave the file
    // byte for byte as before.
    d.show();
    d.rh1()->setValue(5);
    d.reject();
    QCOMPARE(guitest::iniText(*home), before);
    QCOMPARE(kelvo::settings().RH1, 100);
}

// Stored packet size and the entry shown for it. The table expects the smallest of 16, 32, 64, 128
// or 256 that is not below the stored value, 0 shown as 16 and anything above 256 as 256; for
// example 100 gives 128 and 4096 gives 256.
void DialogsTest::hiddenPacketSizeEntry_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("0") << 0 << "16";
    QTest::newRow("16") << 16 << "16";
    QTest::newRow("17") << 17 << "32";
    QTest::newRow("64") << 64 << "64";
    QTest::newRow("100") << 100 << "128";
    QTest::newRow("129") << 129 << "256";
    QTest::newRow("4096") << 4096 << "256";
}

// OK stores the shown entry, so an odd stored size such as 17 ends up in memory as 32.
void DialogsTest::hiddenPacketSizeEntry()
{
    QFETCH(int, stored);
    QFETCH(QString, shown);
    auto home = freshHome(QStringLiteral("[Settings]\nPacketSize=%1\n").arg(stored).toUtf8());
    TFormHiddenOpt d;
    d.show();
    QCOMPARE(d.packetSize()->currentText(), shown);
    d.okButton()->click();
    QCOMPARE(kelvo::settings().PacketSize, shown.toInt());
}

// UseAltPathD is checked with no folder given and is cleared on OK. UseAltPathR has a folder and
// stays on. The data folder remains <home>/Data.
void DialogsTest::hiddenAltPathNeedsAFolder()
{
    auto home = freshHome();
    TFormHiddenOpt d;
    d.show();
    d.box("UseAltPathD")->setChecked(true);
    d.box("UseAltPathR")->setChecked(true);
    d.altPathR()->setText(home->path() + QStringLiteral("/other"));
    d.okButton()->click();
    QVERIFY(!kelvo::settings().UseAltPathD);
    QVERIFY(kelvo::settings().UseAltPathR);
    // Both paths are compared after canonicalPath, so links in the temporary folder's path do not
    // cause a mismatch.
    QCOMPARE(QDir(kelvo::dataFolder()).canonicalPath(), QDir(home->path() + QStringLiteral("/Data")).canonicalPath());
    const QByteArray ini = guitest::iniText(*home);
    QVERIFY(ini.contains("UseAltPathD=0"));
    QVERIFY(ini.contains("UseAltPathR=1"));
}

// radio picks the range button and hours the Last count. readAll, readLast and readInterval are
// the flags expected in selectStatResults(). beg and end are the fixed date values expected when
// the range is All or Interval; the Last row checks Hours and Days instead.
void DialogsTest::selectStatResults_data()
{
    QTest::addColumn<int>("radio");          // 0 all, 1 interval, 2 last
    QTest::addColumn<bool>("uncheckMonth");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("autoDec");
    QTest::addColumn<int>("hours");
    QTest::addColumn<bool>("readAll");
    QTest::addColumn<bool>("readLast");
    QTest::addColumn<bool>("readInterval");
    QTest::addColumn<uint>("beg");
    QTest::addColumn<uint>("end");
    const QDate none;
    QTest::newRow("all kinds") << 0 << false << none << none << false << 24 << true << false << false << 0u
                               << 0xA0000000u;
    // With All chosen, unchecking monthly clears ReadAll, and all three flags end up false.
    QTest::newRow("all without monthly") << 0 << true << none << none << false << 24 << false << false << false
                                         << 0u << 0xA0000000u;
    // When From is later than To, both ends come out equal and the To field ends on the later of
    // the two dates (qMax below).
    QTest::newRow("interval reversed") << 1 << false << QDate(2024, 4, 15) << QDate(2024, 4, 14) << false << 24
                                       << false << false << true << 0x24041500u << 0x24041500u;
    // Same interval path, but with AutoDecDate=1 written to the file before the dialog opens.
    QTest::newRow("interval auto dec") << 1 << false << QDate(2024, 3, 1) << QDate(2024, 3, 10) << true << 24
                                       << false << false << true << 0x24022900u << 0x24031000u;
    // Zero hours is accepted with Last: only ReadLast is set and Hours passes on as 0.
    QTest::newRow("last 0 hours") << 2 << false << none << none << false << 0 << false << true << false
                                  << 0u << 0u;
}

// Each row opens the dialog in the same start state, applies its radio and edits, and accepts with
// OK. The shared selectStatResults() is then compared with the row. Whatever is chosen, the dialog
// writes only FlashSizeOverride to the file.
void DialogsTest::selectStatResults()
{
    QFETCH(int, radio);
    QFETCH(bool, uncheckMonth);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, autoDec);
    QFETCH(int, hours);
    auto home = freshHome(autoDec ? QByteArray("[Settings]\nAutoDecDate=1\n") : QByteArray());
    TSelectStatForm d;
    d.show();
    // On show: "Последних" selected, hourly off, daily on, monthly off, compat hidden.
    QVERIFY(d.lastButton()->isChecked());
    QVERIFY(!d.hourBox()->isChecked() && d.dayBox()->isChecked() && !d.monthBox()->isChecked());
    QVERIFY(!d.fromDate()->isEnabled());
    QVERIFY(d.compatBox()->isHidden());
    QCOMPARE(d.hoursBox()->value(), 24);
    QCOMPARE(d.daysBox()->value(), 31);
    if (radio == 0) {
        d.allButton()->click();
        // The All button checks the hourly, daily and monthly boxes together.
        QVERIFY(d.hourBox()->isChecked() && d.dayBox()->isChecked() && d.monthBox()->isChecked());
    } else if (radio == 1) {
        d.intervalButton()->click();
        // Interval enables the date fields, disables the hours count and starts with today back to
        // 31 days ago.
        QVERIFY(d.fromDate()->isEnabled() && !d.hoursBox()->isEnabled());
        QCOMPARE(d.toDate()->date(), QDate::currentDate());
        QCOMPARE(d.fromDate()->date(), QDate::currentDate().addDays(-31));
        d.fromDate()->setDate(from);
        d.toDate()->setDate(to);
    }
    if (uncheckMonth)
        d.monthBox()->setChecked(false);
    // Hours is set in every row, but only the Last row reads it back.
    d.hoursBox()->setValue(hours);
    d.okButton()->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    const SelectStatResults &r = kelvo::ui::selectStatResults();
    QTEST(r.ReadAll, "readAll");
    QTEST(r.ReadLast, "readLast");
    QTEST(r.ReadInterval, "readInterval");
    if (radio != 2) {
        QTEST(uint(r.BegDate), "beg");
        QTEST(uint(r.EndDate), "end");
    } else {
        QCOMPARE(r.Hours, hours);
        QCOMPARE(r.Days, 31);
    }
    if (radio == 1)
        QCOMPARE(d.toDate()->date(), qMax(from, to));
    // The compatibility box is written even when hidden.
    QVERIFY(guitest::iniText(*home).contains("FlashSizeOverride=1"));
    // freshHome itself wrote AutoDecDate in the auto-dec row, so that key is removed before the
    // comparison.
    QStringList written = iniKeys(*home);
    written.removeAll(QStringLiteral("Settings.AutoDecDate"));
    QCOMPARE(written, QStringList{"Settings.FlashSizeOverride"});
}

// A first accepted dialog sets Hours 5 and Days 6. A second one, opened with ShowFlashSize=1,
// shows the compatibility box, and clicking it changes memory at once. reject() still keeps the
// earlier results, and the file keeps FlashSizeOverride=0.
void DialogsTest::selectStatCancelKeepsResults()
{
    auto home = freshHome("[Settings]\nShowFlashSize=1\nFlashSizeOverride=0\n");
    {
        // The block destroys the first dialog, so the second one starts from the stored results
        // and not from widget state.
        TSelectStatForm d;
        d.show();
        d.hoursBox()->setValue(5);
        d.daysBox()->setValue(6);
        d.okButton()->click();
    }
    TSelectStatForm d;
    d.show();
    QVERIFY(!d.compatBox()->isHidden());
    QVERIFY(!d.compatBox()->isChecked());
    d.compatBox()->click();                    // copied to memory at once
    QVERIFY(kelvo::settings().FlashSizeOverride);
    d.intervalButton()->click();
    d.hoursBox()->setValue(99);
    d.reject();
    QCOMPARE(kelvo::ui::selectStatResults().Hours, 5);
    QCOMPARE(kelvo::ui::selectStatResults().Days, 6);
    // Only memory changed at click time; the file is written on OK alone, so it still holds 0.
    QVERIFY(guitest::iniText(*home).contains("FlashSizeOverride=0"));
}

// Expands to main(): builds the program's own application object and sets the Russian default
// locale before the test object and its dialogs are created.
KELVO_GUI_TEST_MAIN(DialogsTest)
#include "test_dialogs.moc"
