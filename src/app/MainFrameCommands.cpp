// Menu and tool bar commands of TMainFrm that do not read meters or files.
#include "app/MainFrame.h"

#include "adapter/ui/UUnv07.h"

#include "base/ProgramFolders.h"
#include "base/SafeFile.h"
#include "base/Settings.h"
#include "app/AboutBox.h"
#include "app/ConnParams.h"
#include "app/HiddenOptions.h"
#include "app/LogChild.h"
#include "widgets/OpenDocument.h"
#include "current/ui/CurrForm.h"
#include "widgets/SettingsWrite.h"
#include "diagnostics/ui/BusScanForm.h"
#include "diagnostics/ui/UCmdTest.h"
#include "views/ui/EventForm.h"
#include "views/ui/StatChildFrm.h"
#include "views/ui/TechInfo.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QSpinBox>
#include <QStandardPaths>

// Q_INIT_RESOURCE must be used outside any namespace, hence this free function; it registers the
// appui resources before the built-in help page is read.
static void initAppUiResources()
{
    Q_INIT_RESOURCE(appui);
}

namespace kelvo::ui {

void TMainFrm::AddEvent(const QString &text)
{
    // Without a log window the text is dropped.
    if (m_log)
        m_log->AddEvent(text);
}

void TMainFrm::NewClick()
{
    // On failure the error box is shown and no number is used; the counter goes up before use, so
    // the first window is "Статистика 1".
    StatWindow *sw = newStatWindow();
    if (!sw) {
        showErrorBox(QStringLiteral("Невозможно создать окно просмотра статистики"));
        return;
    }
    QWidget *w = sw->widget();
    w->setWindowTitle(QStringLiteral("Статистика %1").arg(++m_statCounter));
    addChild(w);
}

StatWindow *TMainFrm::activeStatWindow() const
{
    QMdiSubWindow *sub = m_mdi->activeSubWindow();
    return sub ? asStatWindow(sub->widget()) : nullptr;
}

void TMainFrm::updateChildCommands()
{
    // Commands on the active statistics window follow the active child.
    StatWindow *sw = activeStatWindow();
    // Current readings, setup and events need loaded data; export needs only a statistics window,
    // even an empty one.
    const bool withData = sw && sw->hasData();
    m_actions[QStringLiteral("actTek")]->setEnabled(withData);
    m_actions[QStringLiteral("actSetup")]->setEnabled(withData);
    m_actions[QStringLiteral("actEvents")]->setEnabled(withData);
    m_actions[QStringLiteral("actExport")]->setEnabled(sw != nullptr);
}

StatWindow *TMainFrm::newStatWindow()
{
    // A constructor that throws gives a null result, which NewClick reports.
    try {
        auto *w = new TStatChildFrm;
        w->setChildHost(this);
        return w;
    } catch (const std::exception &) {
        return nullptr;
    }
}

void TMainFrm::notAvailable(const QString &what)
{
    QMessageBox::information(this, QStringLiteral("KelvoStat"),
                             QStringLiteral("Окно \"%1\" в этой сборке программы недоступно.").arg(what));
}

void TMainFrm::BusScanClick()
{
    TBusScanForm f(this);
    // An address chosen in the scan goes into the address box, whose change signal then stores it
    // through NetAddrSpinChange.
    connect(&f, &TBusScanForm::addressChosen, m_addr, &QSpinBox::setValue);
    f.exec();
}

void TMainFrm::TekClick()
{
    StatWindow *sw = activeStatWindow();
    // Does nothing without an active statistics window holding data.
    if (!sw || !sw->hasData())
        return;
    // nothrow new gives null instead of throwing, and then nothing opens.
    auto *w = new (std::nothrow) TTekForm;
    if (!w)
        return;
    w->LoadData(sw->rtcImage(), sw->devType());
    addChild(w);
}

void TMainFrm::SetupClick()
{
    StatWindow *sw = activeStatWindow();
    if (!sw || !sw->hasData())
        return;
    auto *w = new TTIForm;
    w->LoadData(*sw);
    addChild(w);
}

void TMainFrm::EventsClick()
{
    StatWindow *sw = activeStatWindow();
    if (!sw || !sw->hasData())
        return;
    auto *w = new TEvtForm;
    w->LoadData(*sw);
    addChild(w);
}

void TMainFrm::ExportClick()
{
    if (StatWindow *sw = activeStatWindow())
        sw->reportCommand();
}

void TMainFrm::AdapterClick()
{
    // Init runs before each showing of the same long-lived dialog.
    m_adapterForm->Init();
    m_adapterForm->exec();
}

void TMainFrm::ConnClick()
{
    // Holding Shift opens the hidden options instead; as they can change AutoSave, the check mark
    // is refreshed from the settings afterwards.
    if (QApplication::keyboardModifiers() & Qt::ShiftModifier) {
        m_hiddenForm->exec();
        m_actions[QStringLiteral("actAutoSave")]->setChecked(settings().AutoSave);
        return;
    }
    // The link panel changes only when the dialog is accepted.
    if (m_connForm->exec() == QDialog::Accepted)
        updateLinkPanel();
}

void TMainFrm::AutoSaveClick()
{
    QAction *a = m_actions[QStringLiteral("actAutoSave")];
    // The flag is set in memory first; SettingsWriter then stores only that field, and
    // report(this) comes last.
    settings().AutoSave = a->isChecked();
    SettingsWriter w;
    w.field(settings().AutoSave);
    w.report(this);
}

void TMainFrm::SaveToFolderClick()
{
    QAction *a = m_actions[QStringLiteral("actSaveToFolder")];
    settings().SaveToFolder = a->isChecked();
    SettingsWriter w;
    w.field(settings().SaveToFolder);
    w.report(this);
}

void TMainFrm::TopMostClick()
{
    // Toggles its own flag rather than reading the check state, then sets the check mark to match;
    // applyTopMost runs before the report, so the window has already changed.
    FTopmost = !FTopmost;
    settings().TopMost = FTopmost;
    SettingsWriter w;
    w.field(settings().TopMost);
    m_actions[QStringLiteral("actTopMost")]->setChecked(FTopmost);
    applyTopMost();
    w.report(this);
}

void TMainFrm::NetAddrSpinChange(int value)
{
    settings().NetAddress = value;
    SettingsWriter w;
    w.field(settings().NetAddress);
    // The link panel is refreshed after each address change.
    updateLinkPanel();
    w.report(this);
}

void TMainFrm::HelpClick()
{
    // Our help page: the installed one, else the copy built into the program,
    // written out once so that a browser can show it.
    QString page = findResource(QStringLiteral("help/KelvoStat.html"));
    // The built-in copy is written out only when no installed page is found, and then on every
    // such call, overwriting the cached file.
    if (page.isEmpty()) {
        initAppUiResources();
        // The user's own cache folder: a shared temporary folder could hold
        // another user's link at this name.
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                            + QStringLiteral("/help");
        page = dir + QStringLiteral("/KelvoStat.html");
        QFile src(QStringLiteral(":/kelvo/help/KelvoStat.html"));
        SafeFile dst(page, FileName::Own);
        // Any failing step stops before the page is opened; the box names the target path and
        // SafeFile's error text.
        if (!src.open(QIODevice::ReadOnly) || !dst.open() || !dst.write(src.readAll()) || !dst.commit()) {
            QMessageBox::critical(this, QStringLiteral("Ошибка"),
                                  QStringLiteral("Не удалось подготовить файл справки %1\n%2").arg(page, dst.error()));
            return;
        }
    }
    openDocument(page, this);
}

void TMainFrm::AboutClick()
{
    // Holding Ctrl opens the packet console instead of the About box.
    if (QApplication::keyboardModifiers() & Qt::ControlModifier) {
        showModal<TTestPacketFrm>();
        return;
    }
    m_about->exec();
}

void TMainFrm::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // Only the first show does this work; later shows, such as a restore from minimised, return
    // here.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Children added before the first show, such as the log, are fitted now that the area has a
    // size.
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        fitInWorkArea(sub);
    // A report job runs from the event loop: an exit asked before the loop
    // runs would be lost.
    if (m_commandLine.size() >= 2)
        QMetaObject::invokeMethod(this, [this] { processCommandLine(m_commandLine); }, Qt::QueuedConnection);
    else
        processCommandLine(m_commandLine);
}

void TMainFrm::closeEvent(QCloseEvent *e)
{
    // A second close is accepted at once, so the exit steps run only once.
    if (m_closing) {
        e->accept();
        return;
    }
    m_closing = true;
    // A session still running is stopped first, so that its last lines reach
    // the saved log and it never calls into a window that is going away.
    finishSessionForExit();
    // The closing event is logged before the autosave, so it is in the saved file.
    AddEvent(QStringLiteral("Завершение работы программы"));
    if (m_log)
        m_log->AutoSaveLog();

    // Keep a copy of the users database beside it.
    const QString home = programFolder();
    const QString mdb = childInAnyCase(home, QStringLiteral("users.mdb"));
    QByteArray users;
    SafeFile copy(home + QStringLiteral("users.mb0"), FileName::Own);
    // The copy users.mb0 is committed only when the database loads within the 256 MiB limit and
    // the copy opens and is written; otherwise commit is not called.
    if (LoadFile(mdb, 256 * 1024 * 1024, users, nullptr) && copy.open() && copy.write(users))
        copy.commit();
    // The close is accepted whether or not the copy was made.
    e->accept();
}

} // namespace kelvo::ui
