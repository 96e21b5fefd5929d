/*
 * Builds the program's main MDI window and the parts it owns: a client area that paints a picture
 * over its background, a thin progress bar under it, named actions shared by menus and tool bar,
 * and three status panels. Every action is made once by makeAction and stored in m_actions under
 * its name. Menus, tool bar and commands then find it by that name, so the names must match
 * exactly. The constructor loads the settings into the address box and the check actions, then
 * creates the long-lived windows and the reading controller. Children enter the area through
 * addChild, which keeps a chosen size and, once the window has been shown, fits them into the work
 * area.
 */
#include "app/MainFrame.h"

#include "base/Settings.h"
#include "adapter/ui/UUnv07.h"
#include "app/AboutBox.h"
#include "app/ConnParams.h"
#include "diagnostics/ui/ComTest.h"
#include "diagnostics/ui/SerTest.h"
#include "diagnostics/ui/UCmdTest.h"
#include "reports/ui/FormSysNames.h"
#include "reports/ui/RepParForm.h"
#include "app/GuiReadHost.h"
#include "app/HiddenOptions.h"
#include "widgets/Icons.h"
#include "app/LogChild.h"
#include "widgets/SettingsWrite.h"
#include "widgets/StatWindow.h"
#include "reading/ReadController.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {

// The client area with the program's picture in its middle.
class PictureMdiArea : public QMdiArea
{
public:
    using QMdiArea::QMdiArea;

protected:
    void paintEvent(QPaintEvent *e) override
    {
        // The base class paints the background first; the picture is loaded once per process (a
        // function-local static) and drawn centred on the viewport, so the subwindows, as child
        // widgets, paint over it.
        QMdiArea::paintEvent(e);
        static const QPixmap pic = backgroundPicture();
        QPainter p(viewport());
        const QRect r = viewport()->rect();
        // Example: viewport 800x500, whose rect centre is (399,249), and a picture 200x100 give a
        // top-left of (299,199); a picture wider than the viewport gets a negative offset and is
        // cut on both sides.
        p.drawPixmap(r.center() - QPoint(pic.width() / 2, pic.height() / 2), pic);
    }
};

} // namespace

TMainFrm::TMainFrm(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(QStringLiteral("KelvoStat"));
    setMinimumSize(400, 300);
    setAcceptDrops(true);
    // The program's own icon for its windows.
    if (QApplication::windowIcon().isNull() || QApplication::windowIcon().name().isEmpty())
        QApplication::setWindowIcon(toolIcon(QStringLiteral("read")));

    m_mdi = new PictureMdiArea;
    m_mdi->setBackground(QColor(90, 110, 140));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_progress = new QProgressBar;
    m_progress->setFixedHeight(10);
    m_progress->setTextVisible(false);
    // The bar starts at 0 of 100 and hidden.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->hide();
    auto *central = new QWidget;
    auto *lay = new QVBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(m_mdi, 1);
    lay->addWidget(m_progress);
    setCentralWidget(central);

    // Order matters: menus and tool bar look actions up by name, so buildActions must come first,
    // and the settings code below needs m_addr from the tool bar and m_panel from the status bar.
    buildActions();
    buildMenus();
    buildToolBar();
    buildStatusBar();

    const Settings &s = settings();
    // Signals are blocked while the stored address is shown, so NetAddrSpinChange does not write
    // the same value back; qBound maps a stored 200 to 127, the box's top.
    m_addr->blockSignals(true);
    m_addr->setValue(qBound(0, s.NetAddress, 127));
    m_addr->blockSignals(false);
    updateLinkPanel();
    // Panel 3 shows the settings' ShortAddress text; panel 2 was just set to the link description.
    m_panel[2]->setText(s.ShortAddress);
    m_actions[QStringLiteral("actAutoSave")]->setChecked(s.AutoSave);
    m_actions[QStringLiteral("actSaveToFolder")]->setChecked(s.SaveToFolder);
    FTopmost = s.TopMost;
    m_actions[QStringLiteral("actTopMost")]->setChecked(FTopmost);
    if (FTopmost)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // With ABox equal to 0 only the Help menu entry is removed; the action itself stays in
    // m_actions.
    if (s.ABox == 0)
        m_helpMenu->removeAction(m_actions[QStringLiteral("actAbout")]);

    // Changing the active child re-evaluates which statistics commands are enabled.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this] { updateChildCommands(); });

    resize(800, 600);
    // Centres the 800x600 window on the primary screen's available area; with no primary screen
    // the window keeps its default position.
    if (const QScreen *scr = QGuiApplication::primaryScreen()) {
        const QRect g = scr->availableGeometry();
        move(g.center() - QPoint(width() / 2, height() / 2));
    }

    m_host = new GuiReadHost(this);
    m_reads = new kelvo::ReadController(this);
    // When the controller reports the end of a session, sessionEnded releases it.
    connect(m_reads, &kelvo::ReadController::finished, this, &TMainFrm::sessionEnded);
    // The long-lived windows, in the order of the start-up.
    m_log = new TLogChildForm;
    // The log is the first child; its subwindow gets the larger of 369 pixels and the log's width
    // hint, and 250 of height. As the window has not been shown yet, addChild does not fit it
    // here; showEvent does.
    addChild(m_log)->resize(qMax(369, m_log->sizeHint().width()), 250);
    m_about = new AboutBox(this);
    m_hiddenForm = new TFormHiddenOpt(this);
    // The adapter window lives as long as this one; each downloaded file opens
    // here under its list text.
    m_adapterForm = new TFormUnv07(this);
    // Each statistics set that the adapter window delivers opens through PopupChild under the
    // caption it passes.
    m_adapterForm->setOpenStatistics([this](int devType, const QByteArray &rtc, const QByteArray &stat,
                                            const QString &caption) {
        PopupChild(devType, rtc, stat, caption);
    });
    m_connForm = new TConnParForm(this);
    EnableControls();
}

TMainFrm::~TMainFrm()
{
    // Children go away after this body; keep their signals from reaching us.
    disconnect(m_mdi, nullptr, this, nullptr);
    // A session still running is ended before m_host goes, since a session reaches this window
    // through that host.
    finishSessionForExit();
    // The host is deleted only after the session has finished, so no session can call through it.
    delete m_host;
}

QAction *TMainFrm::makeAction(const QString &name, const QString &text, const QString &hint,
                              const QString &icon, const QKeySequence &key)
{
    // Actions are parented to this window, which owns them; without a hint the text minus any
    // "..." becomes both tool tip and status tip, and the status tip is what event() shows in
    // panel 1.
    auto *a = new QAction(text, this);
    a->setObjectName(name);
    const QString tip = hint.isEmpty() ? QString(text).remove(QStringLiteral("...")) : hint;
    a->setToolTip(tip);
    a->setStatusTip(tip);
    if (!icon.isEmpty())
        a->setIcon(toolIcon(icon));
    if (!key.isEmpty())
        a->setShortcut(key);
    // Names must be unique: insert replaces an earlier action stored under the same name.
    m_actions.insert(name, a);
    return a;
}

void TMainFrm::buildActions()
{
    // Takes either a member function or a lambda; both are connected with this window as context,
    // so the connections end with it.
    auto on = [this](QAction *a, auto fn) { connect(a, &QAction::triggered, this, fn); };
    on(makeAction("actNew", "Создать...", "Создать файл", "new", QKeySequence(Qt::CTRL | Qt::Key_N)),
       &TMainFrm::NewClick);
    // A second New action with its own text, placed on the tool bar (where buildToolBar hides it)
    // while the menu uses actNew.
    on(makeAction("actNewButton", "Создать файл", "Создать файл", "new"), &TMainFrm::NewClick);
    on(makeAction("actOpen", "Открыть...", "Открыть файл", "open", QKeySequence(Qt::CTRL | Qt::Key_O)),
       &TMainFrm::ToolButtonOpenClick);
    on(makeAction("actSave", "Сохранить...", "Сохранить файл", "save", QKeySequence(Qt::CTRL | Qt::Key_S)),
       &TMainFrm::ToolButtonSaveClick);
    on(makeAction("actExit", "Выход", "Выход", {}, QKeySequence(Qt::CTRL | Qt::Key_X)),
       [this] { close(); });
    on(makeAction("actReadStat", "Прочитать из прибора статистику", "Прочитать статистику из прибора",
                  "read", QKeySequence(Qt::Key_F5)),
       &TMainFrm::ReadStatClick);
    on(makeAction("actReadSince", "Дочитать новые записи", "Дочитать новые записи к прочитанному файлу", "readsince"),
       &TMainFrm::ReadSinceClick);
    on(makeAction("actReadCurr", "Прочитать из прибора текущие", "Прочитать текущие из прибора",
                  "readcurr", QKeySequence(Qt::Key_F6)),
       &TMainFrm::ReadCurrClick);
    on(makeAction("actAdapter", "Прочитать статистику из адаптера УНВ-07КС...",
                  "Прочитать статистику из адаптера УНВ-07КС", "adapter", QKeySequence(Qt::Key_F7)),
       &TMainFrm::AdapterClick);
    on(makeAction("actStop", "Остановить чтение", "Остановить текущую операцию", "stop"),
       &TMainFrm::StopClick);
    on(makeAction("actTek", "Текущие показания", "Текущие показания", "tek",
                  QKeySequence(Qt::CTRL | Qt::Key_T)),
       &TMainFrm::TekClick);
    on(makeAction("actSetup", "Настроечная таблица", "Настроечная таблица", "setup",
                  QKeySequence(Qt::CTRL | Qt::Key_I)),
       &TMainFrm::SetupClick);
    on(makeAction("actEvents", "Архив событий", "Архив событий"), &TMainFrm::EventsClick);
    on(makeAction("actExport", "Экспорт в MS Excel", "Экспорт статистики в Microsoft Excel", "excel",
                  QKeySequence(Qt::CTRL | Qt::Key_P)),
       &TMainFrm::ExportClick);
    // The last-24-hours and last-31-days commands read their hour and day values from the settings
    // at click time, so a changed setting applies at the next click.
    on(makeAction("actRead24", "Прочитать статистику за последних 24 часа",
                  "Прочитать статистику за последних 24 часа", "read24"),
       [this] { ReadLastClick(settings().RH1, settings().RD1); });
    on(makeAction("actRead31", "Прочитать статистику за последних 31 суток",
                  "Прочитать статистику за последних 31 суток", "read31"),
       [this] { ReadLastClick(settings().RH2, settings().RD2); });
    on(makeAction("actConn", "Соединение...", "Параметры соединения", "conn"), &TMainFrm::ConnClick);
    on(makeAction("actReportParams", "Параметры отчета...", {}),
       [this] { showReportParams(this); });
    on(makeAction("actSysNames", "Названия систем...", {}),
       [this] { showSystemNames(this); });
    // Checkable; the constructor sets its check state from the settings.
    auto *autoSave = makeAction("actAutoSave", "Автосохранение файлов статистики при чтении", {});
    autoSave->setCheckable(true);
    on(autoSave, &TMainFrm::AutoSaveClick);
    auto *toFolder = makeAction("actSaveToFolder", "Сохранять файлы в отдельную папку с номером прибора", {});
    toFolder->setCheckable(true);
    on(toFolder, &TMainFrm::SaveToFolderClick);
    on(makeAction("actPortTest", "Тест последовательного порта", {}),
       [this] { showModal<TTestFrm>(); });
    on(makeAction("actComPorts", "Доступные COM-порты...", {}),
       [this] { showModal<TComTestForm>(); });
    on(makeAction("actBusScan", "Поиск приборов на шине...", {}), &TMainFrm::BusScanClick);
    // The console is also reached with Ctrl and "О программе..."; here a
    // technician finds it.
    on(makeAction("actPacketConsole", "Консоль пакетов...", {}),
       [this] { showModal<TTestPacketFrm>(); });
    auto *top = makeAction("actTopMost", "Режим \"Поверх всех окон\"", {});
    top->setCheckable(true);
    on(top, &TMainFrm::TopMostClick);
    on(makeAction("actCascade", "Разложить", {}), [this] { m_mdi->cascadeSubWindows(); });
    on(makeAction("actHelp", "Помощь...", {}, {}, QKeySequence(Qt::Key_F1)), &TMainFrm::HelpClick);
    on(makeAction("actAbout", "О программе...", {}), &TMainFrm::AboutClick);

    // These start disabled; updateChildCommands later enables the four statistics commands when
    // the active child allows.
    for (const char *n : {"actStop", "actTek", "actSetup", "actEvents", "actExport"})
        m_actions[QLatin1String(n)]->setEnabled(false);
}

void TMainFrm::buildMenus()
{
    // value() gives null for a name that buildActions never made.
    auto a = [this](const char *n) { return m_actions.value(QLatin1String(n)); };
    QMenu *file = menuBar()->addMenu(QStringLiteral("Файл"));
    file->addAction(a("actNew"));
    file->addAction(a("actOpen"));
    file->addAction(a("actSave"));
    file->addSeparator();
    file->addAction(a("actExit"));

    QMenu *stat = menuBar()->addMenu(QStringLiteral("Статистика"));
    stat->addAction(a("actReadStat"));
    stat->addAction(a("actReadSince"));
    stat->addAction(a("actReadCurr"));
    stat->addSeparator();
    stat->addAction(a("actAdapter"));
    stat->addSeparator();
    stat->addAction(a("actStop"));
    stat->addAction(a("actTek"));
    stat->addAction(a("actSetup"));
    stat->addAction(a("actEvents"));
    stat->addAction(a("actExport"));

    QMenu *opts = menuBar()->addMenu(QStringLiteral("Настройки"));
    opts->addAction(a("actConn"));
    QMenu *rep = opts->addMenu(QStringLiteral("Отчет"));
    rep->addAction(a("actReportParams"));
    rep->addAction(a("actSysNames"));
    QMenu *st = opts->addMenu(QStringLiteral("Статистика"));
    st->addAction(a("actAutoSave"));
    st->addAction(a("actSaveToFolder"));

    QMenu *more = menuBar()->addMenu(QStringLiteral("Дополнительно"));
    more->addAction(a("actPortTest"));
    more->addAction(a("actComPorts"));
    more->addAction(a("actBusScan"));
    more->addAction(a("actPacketConsole"));
    more->addSeparator();

    // The Window menu is rebuilt each time it opens, so its list of children is current.
    m_windowMenu = menuBar()->addMenu(QStringLiteral("Окна"));
    connect(m_windowMenu, &QMenu::aboutToShow, this, &TMainFrm::fillWindowMenu);
    fillWindowMenu();

    m_helpMenu = menuBar()->addMenu(QStringLiteral("Справка"));
    m_helpMenu->addAction(a("actHelp"));
    m_helpMenu->addAction(a("actAbout"));
}

void TMainFrm::fillWindowMenu()
{
    // clear() deletes the title items the menu made itself; the shared actions added from
    // m_actions stay owned by this window.
    m_windowMenu->clear();
    m_windowMenu->addAction(m_actions.value(QStringLiteral("actTopMost")));
    m_windowMenu->addSeparator();
    m_windowMenu->addAction(m_actions.value(QStringLiteral("actCascade")));
    m_windowMenu->addSeparator();
    const auto list = m_mdi->subWindowList();
    int n = 0;
    for (QMdiSubWindow *w : list) {
        ++n;
        QString title = w->windowTitle();
        // A single & would turn the next letter into a mnemonic; doubling it shows the character
        // as it is.
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The first nine children get &1 to &9 as keyboard accelerators and later ones only their
        // title; the third child titled "A&B" appears as "&3 A&&B".
        QAction *item = m_windowMenu->addAction(n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(title)
                                                       : title);
        item->setCheckable(true);
        item->setChecked(w == m_mdi->activeSubWindow());
        // The child is held through QPointer, so an item clicked after its child was closed does
        // nothing; a minimised child is restored before it is made active.
        connect(item, &QAction::triggered, this, [this, w = QPointer<QMdiSubWindow>(w)] {
            if (w) {
                if (w->isMinimized())
                    w->showNormal();
                m_mdi->setActiveSubWindow(w);
            }
        });
    }
}

void TMainFrm::buildToolBar()
{
    auto a = [this](const char *n) { return m_actions.value(QLatin1String(n)); };
    m_toolBar = addToolBar(QStringLiteral("Панель инструментов"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->addAction(a("actNewButton"));
    // Added to the tool bar but hidden, so only the menu's actNew is in use.
    a("actNewButton")->setVisible(false);
    m_toolBar->addAction(a("actOpen"));
    m_toolBar->addAction(a("actSave"));
    m_toolBar->addSeparator();
    m_toolBar->addAction(a("actConn"));
    m_toolBar->addSeparator();
    m_toolBar->addAction(a("actAdapter"));
    m_toolBar->addSeparator();
    m_toolBar->addAction(a("actReadStat"));
    m_toolBar->addAction(a("actRead24"));
    m_toolBar->addAction(a("actRead31"));
    m_toolBar->addAction(a("actReadSince"));
    m_toolBar->addAction(a("actReadCurr"));
    // The network address box sits before Stop; each change goes to NetAddrSpinChange, which
    // stores it.
    m_addr = new QSpinBox;
    m_addr->setObjectName(QStringLiteral("NetAddrSpin"));
    m_addr->setRange(0, 127);
    m_addr->setToolTip(QStringLiteral("Сетевой адрес"));
    m_addr->setStatusTip(QStringLiteral("Сетевой адрес"));
    m_addr->setMinimumWidth(52);
    connect(m_addr, &QSpinBox::valueChanged, this, &TMainFrm::NetAddrSpinChange);
    m_toolBar->addWidget(m_addr);
    m_toolBar->addAction(a("actStop"));
    m_toolBar->addSeparator();
    m_toolBar->addAction(a("actTek"));
    m_toolBar->addAction(a("actSetup"));
    m_toolBar->addAction(a("actExport"));
    m_toolBar->addSeparator();
}

void TMainFrm::buildStatusBar()
{
    // Panels 1 and 2 have fixed widths of 320 and 128; panel 3 has at least 50 and stretch factor
    // 1, so it takes the remaining space.
    static const int widths[3] = {320, 128, 50};
    for (int i = 0; i < 3; ++i) {
        m_panel[i] = new QLabel;
        m_panel[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        m_panel[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (i < 2)
            m_panel[i]->setFixedWidth(widths[i]);
        else
            m_panel[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(m_panel[i], i == 2 ? 1 : 0);
    }
}

bool TMainFrm::event(QEvent *e)
{
    // Automatic hints go to panel 1 unless a session owns it.
    if (e->type() == QEvent::StatusTip) {
        // While m_hintsOn is false the tip is dropped so a session's text stays; returning true in
        // both cases keeps QMainWindow from also putting the tip in the status bar's message area.
        if (m_hintsOn)
            m_panel[0]->setText(static_cast<QStatusTipEvent *>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

QString TMainFrm::statusPanelText(int panel) const
{
    // Panels are numbered 1 to 3 from the left; any other number gives an empty string.
    return panel >= 1 && panel <= 3 ? m_panel[panel - 1]->text() : QString();
}

QMdiSubWindow *TMainFrm::addChild(QWidget *w)
{
    // WA_Resized tells whether the widget was given a size before it was added; the size is taken
    // before addSubWindow may change it.
    const bool sized = w->testAttribute(Qt::WA_Resized);
    const QSize want = w->size();
    QMdiSubWindow *sub = m_mdi->addSubWindow(w);
    w->show();
    sub->show();
    // A child that chose its size keeps it; the frame comes around it.
    if (sized)
        sub->resize(want + (sub->size() - w->size()));
    fitInWorkArea(sub);
    m_mdi->setActiveSubWindow(sub);
    return sub;
}

void TMainFrm::fitInWorkArea(QMdiSubWindow *sub) const
{
    // Before the main window is first shown the area has no size of its own;
    // the first show fits every child then.
    if (!m_shownOnce)
        return;
    // The work area in viewport coordinates, with its top-left at 0,0.
    const QRect area(QPoint(0, 0), m_mdi->viewport()->size());
    if (area.isEmpty())
        return;
    QRect g = sub->geometry();
    // A child larger than the area is first shrunk to it, then moved left or up until its right
    // and bottom edges lie inside, and its top-left is clamped to 0,0. Example: in a 600x400 area,
    // a 300x200 child at (500,100) moves to (300,100).
    g.setSize(g.size().boundedTo(area.size()));
    if (g.right() > area.right())
        g.moveRight(area.right());
    if (g.bottom() > area.bottom())
        g.moveBottom(area.bottom());
    g.moveTopLeft(QPoint(qMax(0, g.left()), qMax(0, g.top())));
    sub->setGeometry(g);
}

void TMainFrm::updateLinkPanel()
{
    m_panel[1]->setText(linkText());
}

QString TMainFrm::linkText() const
{
    const Settings &s = settings();
    // ConnectMode 1 is shown as a modem on a COM port, 2 as socket address and port, and any other
    // value as a direct COM link with its speed.
    switch (s.ConnectMode) {
    case 1:
        return QStringLiteral("Модем, COM%1").arg(s.ComPort);
    case 2:
        return QStringLiteral("%1:%2").arg(s.SockIP).arg(s.SockPort);
    default: {
        // BaudRate is a 1-based index into BaudRateTable; a value outside 1 to 11 is treated as 4.
        const int pos = s.BaudRate >= 1 && s.BaudRate <= 11 ? s.BaudRate : 4;
        return QStringLiteral("COM%1, %2 bps").arg(s.ComPort).arg(BaudRateTable[pos - 1]);
    }
    }
}

void TMainFrm::applyTopMost()
{
    // setWindowFlag hides a top-level window, so the geometry is saved and restored, and a window
    // that was visible is shown again.
    const QRect g = geometry();
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, FTopmost);
    setGeometry(g);
    if (visible)
        show();
}

} // namespace kelvo::ui
