#pragma once
// TMainFrm: the MDI frame of the program. Menus and tool bar start every
// operation; the status bar and progress bar show a running reading session,
// which reaches this window only through GuiReadHost; child windows reach its
// progress bar and status through ChildHost.
#include <QByteArray>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include "widgets/ChildHost.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QSpinBox;
class QToolBar;

namespace kelvo {
class ReadController;
class TReadThread;
struct ReadRequest;
}

namespace kelvo::ui {

class AboutBox;
class GuiReadHost;
class StatWindow;
class TConnParForm;
class TFormHiddenOpt;
class TFormUnv07;
class TLogChildForm;

class TMainFrm : public QMainWindow, public ChildHost
{
    Q_OBJECT
public:
    explicit TMainFrm(QWidget *parent = nullptr);
    ~TMainFrm() override;

    // ---- called by the reading session's host (GUI thread)
    void DisableControls();
    void EnableControls();
    // Opens a statistics window on copies of the images (timer 8192 bytes,
    // archive 1,048,576; shorter ones are padded with zeros). Empty caption:
    // "Статистика N". Null (after the error box) when it cannot be made.
    StatWindow *PopupChild(int devType, const QByteArray &rtc, const QByteArray &stat, const QString &caption = QString());
    // Opens a current readings window on a copy of the timer image (null when this build has none).
    QWidget *PopupTek(int devType, const QByteArray &rtc);
    void setSessionStatus(const QString &text);
    void setProgressMax(int max);
    void setProgressPos(int pos);
    void showPacketStats(quint32 sent, quint32 received, quint32 errors);
    void showErrorBox(const QString &text);
    // An incremental read cannot use its file: read everything instead?
    bool askFullRead(const QString &reason);

    // ---- message log
    TLogChildForm *logForm() const { return m_log; }
    void AddEvent(const QString &text);

    // ---- statistics files
    enum class OpenPath { Dialog, Drop, CommandLine };
    // Loads one file into a new statistics window; false when the caller's
    // path must not go on with the next file.
    bool loadStatFile(const QString &fileName, OpenPath path);
    void openFiles(const QStringList &names, OpenPath path);
    // Program arguments without the program name and the program's own
    // options; handled once, when the window is first shown.
    void setCommandLine(const QStringList &args) { m_commandLine = args; }
    void processCommandLine(const QStringList &args);
    // A new, empty statistics window that reports to this window; null on failure.
    StatWindow *newStatWindow();
    // Two or more parameters: the unattended report job (-AH, -AD, -X).
    void runCommandJob(const QStringList &args);

    // ---- state
    bool FTopmost = false;

    QString linkText() const;
    QString statusPanelText(int panel) const;
    bool sessionRunning() const;
    // Any reading session holds the link (this window's or a current readings window's).
    bool linkBusy() const;
    kelvo::TReadThread *session() const;
    QMdiArea *mdiArea() const { return m_mdi; }
    QProgressBar *progressBar() const { return m_progress; }
    QSpinBox *addressBox() const { return m_addr; }
    QAction *action(const QString &name) const { return m_actions.value(name); }

    // Places a widget in a new MDI child and shows it.
    QMdiSubWindow *addChild(QWidget *w);
    // Makes a child no larger than the MDI work area and moves it inside.
    void fitInWorkArea(QMdiSubWindow *sub) const;

    // ---- ChildHost
    void childProgressStart(int maximum) override;
    void childProgressStep() override;
    void childProgressEnd() override;
    void childStatus(const QString &text) override;

signals:
    // A reading session ended and its host was released (tests wait for it).
    void sessionFinished();

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    QAction *makeAction(const QString &name, const QString &text, const QString &hint,
                        const QString &icon = QString(), const QKeySequence &key = {});
    void updateLinkPanel();
    void updateChildCommands();
    void fillWindowMenu();
    void applyTopMost();

    // commands
    void NewClick();
    void ToolButtonOpenClick();
    void ToolButtonSaveClick();
    void ReadStatClick();
    void ReadLastClick(int hours, int days);
    void ReadCurrClick();
    void ReadSinceClick();
    // One existing statistics file from an open dialog; empty when cancelled.
    QString chooseStatFile(const QString &title);
    void StopClick();
    void AdapterClick();
    void TekClick();
    void SetupClick();
    void EventsClick();
    void ExportClick();
    void ConnClick();
    void AutoSaveClick();
    void SaveToFolderClick();
    void TopMostClick();
    void HelpClick();
    void AboutClick();
    void BusScanClick();
    void NetAddrSpinChange(int value);
    // A modal service window of its own, parented to this one.
    template <class Form>
    void showModal()
    {
        Form f(this);
        f.exec();
    }
    // A window that is not part of this build: the command says so.
    void notAvailable(const QString &what);

    // A session for the range in r, with the link of the settings.
    void startRead(kelvo::ReadRequest r, bool high);
    void sessionEnded();
    void finishSessionForExit();
    void stopSessions(); // the Stop command
    StatWindow *activeStatWindow() const;
    QString dataFolder() const;

    QMdiArea *m_mdi = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_panel[3] = {nullptr, nullptr, nullptr};
    QSpinBox *m_addr = nullptr;
    QToolBar *m_toolBar = nullptr;
    QMenu *m_windowMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QHash<QString, QAction *> m_actions;
    QStringList m_commandLine;
    bool m_hintsOn = true;
    bool m_shownOnce = false;
    bool m_closing = false;
    int m_statCounter = 0;

    TLogChildForm *m_log = nullptr;
    AboutBox *m_about = nullptr;
    TFormHiddenOpt *m_hiddenForm = nullptr;
    TFormUnv07 *m_adapterForm = nullptr;
    TConnParForm *m_connForm = nullptr;
    GuiReadHost *m_host = nullptr;
    kelvo::ReadController *m_reads = nullptr;
};

} // namespace kelvo::ui
