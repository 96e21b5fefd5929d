// The main window: start-up, commands, status bar, window list, log, end.
#include "GuiTestUtil.h"

#include "app/AboutBox.h"
#include "app/ConnParams.h"
#include "app/HiddenOptions.h"
#include "widgets/KelvoApplication.h"
#include "app/LogChild.h"
#include "app/MainFrame.h"
#include "current/ui/CurrForm.h"
#include "widgets/StatWindow.h"

#include <QAction>
#include <QDateTime>
#include <QFontMetrics>
#include <QCheckBox>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

using namespace kelvo::ui;
using guitest::freshHome;

namespace {

// Lists a menu's item texts in order, with "-" for each separator, so a whole menu can be compared
// against one QStringList.
QStringList menuTexts(QMenu *m)
{
    QStringList out;
    for (QAction *a : m->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Matches the top-level caption exactly, accelerator ampersands included, and returns nullptr when
// no menu bar entry has that text.
QMenu *topMenu(TMainFrm &w, const QString &title)
{
    for (QAction *a : w.menuBar()->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

} // namespace

class MainFrameTest : public QObject
{
    Q_OBJECT
private slots:
    void startupInEmptyFolder();
    void menusAndToolBar();
    void aboutItemFollowsABox();
    void linkDescription_data();
    void linkDescription();
    void addressBoxWritesNetAddress();
    void toggledSettingsAreWritten();
    void modifiersChooseTheDialog();
    void windowListAndLogWindow();
    void childCommandsFollowActiveWindow();
    void popupTekSaysWhatWasRead();
    void endOfProgram();
    void escapedExceptionIsShown();
    void helpNamesEveryMenuCommand();
};

// The help page is kept up to date: it names every command of the menus.
void MainFrameTest::helpNamesEveryMenuCommand()
{
    // ABox=1 makes the "О программе..." item exist, so its command is checked against the page as
    // well.
    auto home = freshHome("[Settings]\nABox=1\n");
    TMainFrm w;
    QFile page(QStringLiteral(":/kelvo/help/KelvoStat.html"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    // Newlines become spaces, so a command name broken across lines in the HTML source still
    // matches.
    const QString html = QString::fromUtf8(page.readAll()).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QStringList missing;
    // findChildren reaches nested submenus as well as the top menus, so commands at any depth are
    // checked.
    for (QMenu *menu : w.menuBar()->findChildren<QMenu *>())
        for (QAction *a : menu->actions()) {
            // Only leaf actions whose object names begin with "act" count; separators and items
            // that open a submenu are skipped.
            if (a->isSeparator() || a->menu() || !a->objectName().startsWith(QLatin1String("act")))
                continue;
            // Accelerator ampersands are dropped and quotes are written as the HTML entity; the
            // plain form below covers a page that keeps literal quotes, so a caption with quotes,
            // such as the top-most mode item, matches either way.
            const QString text = a->text().remove(QLatin1Char('&')).replace(QLatin1Char('"'), QStringLiteral("&quot;"));
            QString plain = text;
            plain.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
            if (!html.contains(text) && !html.contains(plain))
                missing << a->text();
        }
    // On failure the message lists every command text not found in the page, joined by " | ", so
    // one run shows them all.
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(" | "))));
}

void MainFrameTest::startupInEmptyFolder()
{
    // No ini file, so every setting takes its default.
    auto home = freshHome();
    TMainFrm w;
    QCOMPARE(w.windowTitle(), QStringLiteral("KelvoStat"));
    QCOMPARE(w.minimumSize(), QSize(400, 300));
    // The version line only: the workbook writer is always there.
    const QStringList lines = kelvo::messageLog().Lines();
    // Starting writes exactly one line to the message log, and the log window shows that same
    // line.
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines[0].endsWith(kelvo::settings().VersionText));
    QVERIFY(kelvo::settings().VersionText.startsWith(QStringLiteral("KelvoStat v5.16b от ")));
    QCOMPARE(w.logForm()->memo()->toPlainText(), lines[0]);
    QCOMPARE(w.logForm()->windowTitle(), QStringLiteral("Сообщения"));
    // 250 high and wide enough for a typical line: a result naming its file.
    QCOMPARE(w.logForm()->parentWidget()->height(), 250);
    const QString typical = kelvo::MessageLog::FormatLine(
        QDateTime(QDate(2026, 12, 13), QTime(10, 57, 44)),
        QStringLiteral("Чтение статистики успешно завершено: /home/user/KelvoStat/Data/12345678/2612131057.386"));
    const int typicalWidth = QFontMetrics(w.logForm()->memo()->font()).horizontalAdvance(typical);
    // The log window must be at least 40 pixels wider than the measured width of the sample line;
    // the failure message gives both widths.
    QVERIFY2(w.logForm()->parentWidget()->width() >= typicalWidth + 40,
             qPrintable(QStringLiteral("%1 < %2").arg(w.logForm()->parentWidget()->width()).arg(typicalWidth)));
    // Status panel 2 describes the link; with default settings it is serial COM1 at 4800.
    QCOMPARE(w.statusPanelText(2), QStringLiteral("COM1, 4800 bps"));
    QCOMPARE(w.addressBox()->value(), 0);
    QVERIFY(!w.progressBar()->isVisible());
    QCOMPARE(w.progressBar()->height(), 10);
    // Commands that work on a statistics window start disabled because none is open yet; reading,
    // opening, connection and new are available at once.
    for (const char *n : {"actStop", "actTek", "actSetup", "actEvents", "actExport"})
        QVERIFY2(!w.action(QLatin1String(n))->isEnabled(), n);
    for (const char *n : {"actReadStat", "actOpen", "actConn", "actNew"})
        QVERIFY2(w.action(QLatin1String(n))->isEnabled(), n);
    // The working folders exist.
    for (const char *d : {"Data", "Logs", "Reports"})
        QVERIFY2(QDir(home->path()).exists(QLatin1String(d)), d);
    // No settings file is written by starting.
    QVERIFY(!QFile::exists(home->path() + QStringLiteral("/KelvoStat.ini")));
}

void MainFrameTest::menusAndToolBar()
{
    auto home = freshHome("[Settings]\nABox=1\n");
    TMainFrm w;
    QStringList tops;
    for (QAction *a : w.menuBar()->actions())
        tops << a->text();
    QCOMPARE(tops, (QStringList{"Файл", "Статистика", "Настройки", "Дополнительно", "Окна", "Справка"}));
    QCOMPARE(menuTexts(topMenu(w, "Файл")), (QStringList{"Создать...", "Открыть...", "Сохранить...", "-", "Выход"}));
    QCOMPARE(menuTexts(topMenu(w, "Статистика")),
             (QStringList{"Прочитать из прибора статистику", "Дочитать новые записи", "Прочитать из прибора текущие", "-",
                          "Прочитать статистику из адаптера УНВ-07КС...", "-", "Остановить чтение",
                          "Текущие показания", "Настроечная таблица", "Архив событий", "Экспорт в MS Excel"}));
    // Only the first four items of "Окна" are fixed; the rest is the window list, built when the
    // menu is about to show.
    QCOMPARE(menuTexts(topMenu(w, "Окна")).mid(0, 4),
             (QStringList{"Режим \"Поверх всех окон\"", "-", "Разложить", "-"}));
    QCOMPARE(menuTexts(topMenu(w, "Справка")), (QStringList{"Помощь...", "О программе..."}));
    // Each action's expected shortcut; the loop below names the failing action in its message.
    const struct { const char *name; QKeySequence key; } keys[] = {
        {"actNew", QKeySequence(Qt::CTRL | Qt::Key_N)},  {"actOpen", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"actSave", QKeySequence(Qt::CTRL | Qt::Key_S)}, {"actExit", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"actReadStat", QKeySequence(Qt::Key_F5)},       {"actReadCurr", QKeySequence(Qt::Key_F6)},
        {"actAdapter", QKeySequence(Qt::Key_F7)},        {"actTek", QKeySequence(Qt::CTRL | Qt::Key_T)},
        {"actSetup", QKeySequence(Qt::CTRL | Qt::Key_I)}, {"actExport", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"actHelp", QKeySequence(Qt::Key_F1)}};
    for (const auto &k : keys)
        QVERIFY2(w.action(QLatin1String(k.name))->shortcut() == k.key, k.name);

    // Tool bar: hints in order, the hidden "Создать файл" first, the address box.
    auto *bar = w.findChild<QToolBar *>(QStringLiteral("ToolBar"));
    QVERIFY(bar);
    QStringList hints;
    // Each tool bar action gives one entry: "-" for a separator, "[адрес]" for the action carrying
    // the spin box, otherwise its tool tip, marked " (скрыта)" when the action is invisible.
    for (QAction *a : bar->actions()) {
        if (a->isSeparator())
            hints << QStringLiteral("-");
        else if (qobject_cast<QSpinBox *>(bar->widgetForAction(a)))
            hints << QStringLiteral("[адрес]");
        else
            hints << a->toolTip() + (a->isVisible() ? QString() : QStringLiteral(" (скрыта)"));
    }
    QCOMPARE(hints, (QStringList{"Создать файл (скрыта)", "Открыть файл", "Сохранить файл", "-",
                                 "Параметры соединения", "-", "Прочитать статистику из адаптера УНВ-07КС", "-",
                                 "Прочитать статистику из прибора", "Прочитать статистику за последних 24 часа",
                                 "Прочитать статистику за последних 31 суток",
                          "Дочитать новые записи к прочитанному файлу", "Прочитать текущие из прибора",
                                 "[адрес]", "Остановить текущую операцию", "-", "Текущие показания",
                                 "Настроечная таблица", "Экспорт статистики в Microsoft Excel", "-"}));
    QCOMPARE(w.addressBox()->minimum(), 0);
    // The range 0..127 is what makes setValue(200) in addressBoxWritesNetAddress end up as 127.
    QCOMPARE(w.addressBox()->maximum(), 127);
    QCOMPARE(w.addressBox()->toolTip(), QStringLiteral("Сетевой адрес"));
}

void MainFrameTest::aboutItemFollowsABox()
{
    {
        // Without ABox the help menu holds only its help item; the inner scope removes this window
        // and home before the next start.
        auto home = freshHome();
        TMainFrm w;
        QCOMPARE(menuTexts(topMenu(w, "Справка")), QStringList{"Помощь..."});
    }
    // ABox=2 with web caption, URL and copyleft text; the box's labels must show these values.
    auto home = freshHome("[Settings]\nABox=2\nLWeb=Сайт\nUrl=http://example.invalid/\nCopyleft=(c) Служба\n");
    TMainFrm w;
    QCOMPARE(menuTexts(topMenu(w, "Справка")), (QStringList{"Помощь...", "О программе..."}));
    QString version, copyleft, web, mail;
    // The handler is set up before triggering because the modal box holds control until it is
    // closed; Escape closes it so the trigger call returns and the captured texts can be compared.
    guitest::whenModal<AboutBox>([&](AboutBox *box) {
        version = box->versionLabel()->text();
        copyleft = box->copyleftLabel()->text();
        web = box->webLabel()->text();
        mail = box->mailLabel()->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    w.action("actAbout")->trigger();
    QCOMPARE(version, kelvo::settings().VersionText);
    QCOMPARE(copyleft, QStringLiteral("(c) Служба"));
    QCOMPARE(web, QStringLiteral("Сайт"));
    // The mail label shows "mail" even though the ini sets no mail key.
    QCOMPARE(mail, QStringLiteral("mail"));
}

void MainFrameTest::linkDescription_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("text");
    QTest::newRow("serial default") << QByteArray() << "COM1, 4800 bps";
    // BaudRate is an index into a speed table: 5 gives 9600, 11 gives 115200, while 40 lies
    // outside the table and falls back to 4800.
    QTest::newRow("serial 9600") << QByteArray("[Settings]\nComPort=1\nBaudRate=5\n") << "COM1, 9600 bps";
    // ConnectMode 1 is the modem, shown with its port but no speed.
    QTest::newRow("modem COM3") << QByteArray("[Settings]\nConnectMode=1\nComPort=3\n") << "Модем, COM3";
    // TCP is kept across starts.
    QTest::newRow("tcp from file") << QByteArray("[Settings]\nConnectMode=2\nSockIP=10.0.0.5\n") << "10.0.0.5:10001";
    // Without SockPort the port shown is 10001; an explicit 50000 is kept as given.
    QTest::newRow("tcp high port") << QByteArray("[Settings]\nConnectMode=2\nSockIP=10.0.0.5\nSockPort=50000\n")
                                   << "10.0.0.5:50000";
    // ConnectMode 7 matches no link kind and is shown as the serial default.
    QTest::newRow("link kind out of range") << QByteArray("[Settings]\nConnectMode=7\n") << "COM1, 4800 bps";
    QTest::newRow("speed 115200") << QByteArray("[Settings]\nComPort=12\nBaudRate=11\n") << "COM12, 115200 bps";
    QTest::newRow("speed out of table") << QByteArray("[Settings]\nBaudRate=40\n") << "COM1, 4800 bps";
}

void MainFrameTest::linkDescription()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, text);
    auto home = freshHome(ini);
    TMainFrm w;
    QCOMPARE(w.statusPanelText(2), text);
    // TCP chosen in this run shows address and port.
    kelvo::settings().ConnectMode = 2;
    kelvo::settings().SockIP = QStringLiteral("192.168.1.7");
    kelvo::settings().SockPort = 4001;
    // The text follows settings changed after the window was built, with no restart.
    QCOMPARE(w.linkText(), QStringLiteral("192.168.1.7:4001"));
}

void MainFrameTest::addressBoxWritesNetAddress()
{
    // Reports.Address feeds status panel 3.
    auto home = freshHome("[Reports]\nAddress=ул. Тепловая, 1\n");
    {
        TMainFrm w;
        QCOMPARE(w.statusPanelText(3), QStringLiteral("ул. Тепловая, 1"));
        // Changing the box writes the in-memory setting and the ini file at once.
        w.addressBox()->setValue(17);
        QCOMPARE(kelvo::settings().NetAddress, 17);
        QVERIFY(guitest::iniText(*home).contains("NetAddress=17"));
        w.addressBox()->setValue(200);   // clamped by the box
        // The clamped value 127, not 200, reaches the setting.
        QCOMPARE(kelvo::settings().NetAddress, 127);
    }
    // The next start shows the last address used.
    QString err;
    // The program is started again on the same folder; the new window's box must show the saved
    // 127.
    QVERIFY(kelvo::startProgram(home->path(), {}, &err));
    TMainFrm w2;
    QCOMPARE(w2.addressBox()->value(), 127);
}

void MainFrameTest::toggledSettingsAreWritten()
{
    auto home = freshHome();
    TMainFrm w;
    // Both options are on by default.
    QVERIFY(w.action("actAutoSave")->isChecked());
    QVERIFY(w.action("actSaveToFolder")->isChecked());
    w.action("actAutoSave")->trigger();
    w.action("actSaveToFolder")->trigger();
    w.action("actTopMost")->trigger();
    QVERIFY(!kelvo::settings().AutoSave);
    QVERIFY(!kelvo::settings().SaveToFolder);
    QVERIFY(kelvo::settings().TopMost);
    QVERIFY(w.action("actTopMost")->isChecked());
    // The top-most toggle sets the stays-on-top window flag as well as the check mark.
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    // Only the three toggled keys are written; nothing else lands in the ini.
    QCOMPARE(guitest::iniKeys(*home),
             (QStringList{"Settings.AutoSave", "Settings.SaveToFolder", "Settings.TopMost"}));
    QVERIFY(guitest::iniText(*home).contains("AutoSave=0"));
    QVERIFY(guitest::iniText(*home).contains("TopMost=1"));
}

void MainFrameTest::modifiersChooseTheDialog()
{
    auto home = freshHome("[Settings]\nABox=1\n");
    TMainFrm w;
    w.show();
    // The window is shown and exposed so the modifier key events below reach it.
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // Shift + "Соединение..." (menu or tool button): the hidden options.
    QString opened;
    // Each whenModal catches the next dialog, records its object name and rejects it, so the
    // trigger call returns.
    guitest::whenModal<QDialog>([&](QDialog *d) { opened = d->objectName(); d->reject(); });
    // Shift is pressed before the trigger and released after, so the command sees the modifier
    // held while it chooses which dialog to open.
    QTest::keyPress(&w, Qt::Key_Shift, Qt::ShiftModifier);
    w.action("actConn")->trigger();
    QTest::keyRelease(&w, Qt::Key_Shift, Qt::NoModifier);
    QCOMPARE(opened, QStringLiteral("FormHiddenOpt"));

    // Without Shift: the connection dialog.
    opened.clear();
    guitest::whenModal<QDialog>([&](QDialog *d) { opened = d->objectName(); d->reject(); });
    w.action("actConn")->trigger();
    QCOMPARE(opened, QStringLiteral("ConnParForm"));

    // Ctrl + "О программе...": the packet console.
    opened.clear();
    guitest::whenModal<QDialog>([&](QDialog *d) { opened = d->objectName(); d->reject(); });
    QTest::keyPress(&w, Qt::Key_Control, Qt::ControlModifier);
    w.action("actAbout")->trigger();
    QTest::keyRelease(&w, Qt::Key_Control, Qt::NoModifier);
    QCOMPARE(opened, QStringLiteral("TTestPacketFrm"));
    // ... and "Консоль пакетов..." in the "Дополнительно" menu, without keys.
    opened.clear();
    guitest::whenModal<QDialog>([&](QDialog *d) { opened = d->objectName(); d->reject(); });
    QAction *console = w.action("actPacketConsole");
    QVERIFY(console);
    QCOMPARE(console->text(), QStringLiteral("Консоль пакетов..."));
    // A non-empty list means the action sits in a menu or tool bar, not only in the window's
    // action list.
    QVERIFY(console->associatedObjects().size() > 0);
    console->trigger();
    QCOMPARE(opened, QStringLiteral("TTestPacketFrm"));

    // After the hidden options' OK the auto-save item shows their box.
    guitest::whenModal<TFormHiddenOpt>([&](TFormHiddenOpt *d) {
        d->box("AutoSave")->setChecked(false);
        d->okButton()->click();
    });
    QTest::keyPress(&w, Qt::Key_Shift, Qt::ShiftModifier);
    w.action("actConn")->trigger();
    QTest::keyRelease(&w, Qt::Key_Shift, Qt::NoModifier);
    QVERIFY(!w.action("actAutoSave")->isChecked());
}

void MainFrameTest::windowListAndLogWindow()
{
    auto home = freshHome();
    TMainFrm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Each "Создать" opens a numbered statistics window after the log window.
    w.action("actNew")->trigger();
    w.action("actNew")->trigger();
    QStringList titles;
    for (QMdiSubWindow *s : w.mdiArea()->subWindowList())
        titles << s->windowTitle();
    QCOMPARE(titles, (QStringList{"Сообщения", "Статистика 1", "Статистика 2"}));

    QMenu *windows = topMenu(w, "Окна");
    // The window list is built on aboutToShow, so the signal is emitted by hand before the items
    // are read.
    emit windows->aboutToShow();
    // Items after the four fixed ones, numbered with accelerators in window order.
    QStringList items = menuTexts(windows).mid(4);
    QCOMPARE(items, (QStringList{"&1 Сообщения", "&2 Статистика 1", "&3 Статистика 2"}));
    // Index 4 is the "&1 Сообщения" item; triggering it must activate the log window.
    windows->actions().at(4)->trigger();
    QCOMPARE(w.mdiArea()->activeSubWindow()->widget(), static_cast<QWidget *>(w.logForm()));

    // The log: empty texts add nothing; closing only minimises.
    const int before = kelvo::messageLog().LineCount();
    // An empty text adds no line.
    w.AddEvent(QString());
    QCOMPARE(kelvo::messageLog().LineCount(), before);
    w.AddEvent(QStringLiteral("проверка"));
    // The text follows the "]  " that closes the timestamp.
    QVERIFY(w.logForm()->memo()->toPlainText().endsWith(QStringLiteral("]  проверка")));
    QMdiSubWindow *logSub = w.mdiArea()->activeSubWindow();
    // Closing the log's subwindow keeps it in the MDI area, only minimised.
    logSub->close();
    QVERIFY(w.mdiArea()->subWindowList().contains(logSub));
    QVERIFY(logSub->isMinimized());
    // Clearing empties both the view and the shared message log.
    w.logForm()->clearAction()->trigger();
    QVERIFY(w.logForm()->memo()->toPlainText().isEmpty());
    QCOMPARE(kelvo::messageLog().LineCount(), 0);
}

void MainFrameTest::childCommandsFollowActiveWindow()
{
    auto home = freshHome();
    TMainFrm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // An empty statistics window: export yes, the data commands no.
    w.action("actNew")->trigger();
    // An empty statistics window already enables export, but the data commands stay off.
    QVERIFY(w.action("actExport")->isEnabled());
    QVERIFY(!w.action("actTek")->isEnabled());
    // A window holding an image: all of them.
    const QByteArray rtc(8192, '\x01'), stat(1048576, '\x02');
    StatWindow *sw = w.PopupChild(386, rtc, stat, QStringLiteral("Прочитано"));
    QVERIFY(sw);
    QCOMPARE(sw->widget()->windowTitle(), QStringLiteral("Прочитано"));
    QVERIFY(sw->hasData());
    QCOMPARE(sw->statImage(), stat);
    for (const char *n : {"actTek", "actSetup", "actEvents", "actExport"})
        QVERIFY2(w.action(QLatin1String(n))->isEnabled(), n);
    // The log active: "Текущие показания" does nothing, and is disabled.
    const int children = w.mdiArea()->subWindowList().size();
    // The first subwindow is the log.
    w.mdiArea()->setActiveSubWindow(w.mdiArea()->subWindowList().first());
    QVERIFY(!w.action("actTek")->isEnabled());
    // Enabled by force to show that the command itself does nothing without an active statistics
    // window: the window count stays the same.
    w.action("actTek")->setEnabled(true);
    w.action("actTek")->trigger();
    QCOMPARE(w.mdiArea()->subWindowList().size(), children);
    // A caption-less window counts on.
    StatWindow *next = w.PopupChild(382, QByteArray(), QByteArray());
    QCOMPARE(next->widget()->windowTitle(), QStringLiteral("Статистика 2"));
}

void MainFrameTest::popupTekSaysWhatWasRead()
{
    auto home = freshHome();
    TMainFrm w;
    // Address 5 must reach the current readings window as DevAddr.
    w.addressBox()->setValue(5);
    QByteArray rtc(8192, '\0');
    const char number[4] = {0x00, 0x01, (char)0xE2, 0x40};   // 123456
    // Four bytes at offset 338 of the clock image; the window title must end with the number they
    // hold.
    rtc.replace(338, 4, QByteArray(number, 4));
    // A statistics window holding this image makes actTek available.
    QVERIFY(w.PopupChild(386, rtc, QByteArray(), QStringLiteral("Прочитано")));
    QVERIFY(w.action("actTek")->isEnabled());
    auto *tek = qobject_cast<TTekForm *>(w.PopupTek(386, rtc));
    QVERIFY(tek);
    QVERIFY2(tek->windowTitle().endsWith(QStringLiteral("№ 123456")), qPrintable(tek->windowTitle()));
    QCOMPARE(int(tek->DevAddr), 5);
    QCOMPARE(tek->RTCBuff, rtc);
    // The current readings window active: the commands on statistics windows are off.
    for (const char *n : {"actTek", "actSetup", "actEvents", "actExport"})
        QVERIFY2(!w.action(QLatin1String(n))->isEnabled(), n);
}

void MainFrameTest::endOfProgram()
{
    auto home = freshHome();
    QFile mdb(home->path() + QStringLiteral("/users.mdb"));
    QVERIFY(mdb.open(QIODevice::WriteOnly));
    mdb.write("база пользователей");
    mdb.close();
    {
        QFile old(home->path() + QStringLiteral("/users.mb0"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old copy is longer than the new content, so the exact compare at the end fails if
        // any of its tail is left behind.
        old.write("старая копия, длиннее новой ........................................");
    }
    TMainFrm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.AddEvent(QStringLiteral("строка перед выходом"));
    // Exit hides the window, logs the final line, writes the autosave log and copies users.mdb
    // over users.mb0.
    w.action("actExit")->trigger();
    QVERIFY(!w.isVisible());
    const QStringList lines = kelvo::messageLog().Lines();
    QVERIFY(lines.last().endsWith(QStringLiteral("]  Завершение работы программы")));
    // Exactly one autosave log is expected in the logs folder.
    const QStringList logs = QDir(kelvo::logsFolder()).entryList({QStringLiteral("KelvoStat-autosave-*.log")});
    QCOMPARE(logs.size(), 1);
    // The name is appended without a separator, so logsFolder() must already end with one.
    QFile saved(kelvo::logsFolder() + logs.first());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QString savedText = QString::fromUtf8(saved.readAll());
    QVERIFY(savedText.contains(QStringLiteral("строка перед выходом")));
    QVERIFY(savedText.contains(QStringLiteral("Завершение работы программы")));
    QFile copy(home->path() + QStringLiteral("/users.mb0"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(copy.readAll()), QStringLiteral("база пользователей"));
}

void MainFrameTest::escapedExceptionIsShown()
{
    auto home = freshHome();
    // The application object must be KelvoApplication, which turns an exception escaping an event
    // handler into a message box.
    auto *app = qobject_cast<KelvoApplication *>(qApp);
    QVERIFY(app);
    // Throws only for a User event; every other event goes on to QObject.
    struct Thrower : QObject {
        bool event(QEvent *e) override
        {
            if (e->type() == QEvent::User)
                throw std::runtime_error("сбой обработчика");
            return QObject::event(e);
        }
    } thrower;
    guitest::BoxCatcher boxes;
    // The event is posted and delivered later by the event loop that QTRY_COMPARE runs while
    // waiting.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QTRY_COMPARE(boxes.texts.size(), 1);
    QCOMPARE(boxes.titles[0], QStringLiteral("Ошибка"));
    QCOMPARE(boxes.texts[0], QStringLiteral("сбой обработчика"));
    // The program goes on.
    QVERIFY(kelvo::messageLog().Lines().last().endsWith(QStringLiteral("Ошибка: сбой обработчика")));
}

KELVO_GUI_TEST_MAIN(MainFrameTest)
#include "test_mainframe.moc"
