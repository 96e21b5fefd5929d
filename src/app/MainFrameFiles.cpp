// Statistics files in TMainFrm: open, drop, command line and save.
#include "app/MainFrame.h"

#include "base/MessageLog.h"
#include "base/ProgramFolders.h"
#include "base/Settings.h"
#include "widgets/StatWindow.h"
#include "archive/Families.h"
#include "archive/StatChild.h"
#include "archive/StatFile.h"
#include "widgets/KelvoApplication.h"
#include "reports/CommandJob.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

namespace kelvo::ui {

namespace {

// "Text|patterns|Text|patterns" filters become Qt's "Text (patterns)"; the
// dialog hides the added pattern part, so the user sees the texts as written.
QStringList qtFilters(const QString &pairs)
{
    // The string splits into alternating text and pattern parts, and the loop needs a full pair,
    // so a final text with no patterns is dropped. Example: "Stat|*.st; *.bak|All|*.*" gives "Stat
    // (*.st *.bak)" and "All (*.*)".
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // Patterns are separated by semicolons. Empty ones are skipped, spaces are trimmed, and
        // the rest are rejoined with spaces.
        QStringList pats = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : pats)
            p = p.trimmed();
        out << QStringLiteral("%1 (%2)").arg(parts[i], pats.join(QLatin1Char(' ')));
    }
    return out;
}

// The dialog is not deleted on close: each caller reads the selection after exec and then deletes
// the dialog itself.
QFileDialog *makeFileDialog(QWidget *parent, const QString &filter)
{
    auto *dlg = new QFileDialog(parent);
    dlg->setAttribute(Qt::WA_DeleteOnClose, false);
    dlg->setOption(QFileDialog::HideNameFilterDetails, true);
    // The dialog is Qt's own widget rather than the platform dialog.
    dlg->setOption(QFileDialog::DontUseNativeDialog, true);
    dlg->setNameFilters(qtFilters(filter));
    // Every file dialog starts in the program's data folder.
    dlg->setDirectory(dataFolder());
    return dlg;
}

} // namespace

QString TMainFrm::dataFolder() const
{
    return kelvo::dataFolder();
}

// Returns whether the caller should go on to the next file. The name is made absolute first, so
// titles and messages show the full path. Only the dialog path retries a failed open, and only
// once. A command-line open stops on a failed open, just as a drop does.
bool TMainFrm::loadStatFile(const QString &fileName, OpenPath path)
{
    const QString name = QFileInfo(fileName).absoluteFilePath();
    StatChild child;
    StatLoadStatus st = LoadStatFile(name, child);
    if (st == StatLoadStatus::OpenFailed && path == OpenPath::Dialog)
        st = LoadStatFile(name, child);   // one retry
    if (st == StatLoadStatus::OpenFailed) {
        QMessageBox::critical(this, QStringLiteral("Ошибка"), OpenFailedMessage(name));
        // The open command goes on with the next file; a drop stops here.
        return path == OpenPath::Dialog;
    }

    StatWindow *sw = newStatWindow();
    if (!sw) {
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              QStringLiteral("Невозможно создать окно просмотра статистики"));
        return false;
    }
    sw->widget()->setWindowTitle(QStringLiteral("Статистика - ") + name);
    addChild(sw->widget());
    // A file of the wrong size still gets its titled window, but no images are loaded into it.
    if (st == StatLoadStatus::WrongSize) {
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              WrongSizeMessage(name, path == OpenPath::Dialog));
        updateChildCommands();
        // The open command stops; dropped files go on.
        return path != OpenPath::Dialog;
    }
    sw->loadImages(child.RTCBuff(), child.StatBuff(), child.DevType(), child.HasData());
    updateChildCommands();
    return true;
}

// Files from the dialog skip the existence check; only drops and the command line are checked. The
// loop ends at the first file for which loadStatFile says not to go on. An empty list opens
// nothing.
void TMainFrm::openFiles(const QStringList &names, OpenPath path)
{
    for (const QString &n : names) {
        if (path != OpenPath::Dialog && !QFileInfo(n).isFile())
            continue;   // vanished or never there: skipped without a word
        if (!loadStatFile(n, path))
            break;
    }
}

namespace {

// The report job's statistics windows: made as opening a file makes them,
// without any box (a job with "-X" never shows one).
class GuiJobHost final : public JobHost
{
public:
    // Opens statistics windows for RunCommandJob, shows its messages in boxes and sends its log
    // lines to the message log.
    explicit GuiJobHost(TMainFrm &main) : m_main(main) {}
    // The status is set from the load even when null is returned. An open failure makes no window,
    // a window that cannot be created also gives null, and a wrong-size file gives a window
    // without images.
    JobWindow *openStatWindow(const QString &path, StatLoadStatus &status) override
    {
        StatChild child;
        status = LoadStatFile(path, child);
        if (status == StatLoadStatus::OpenFailed)
            return nullptr;
        StatWindow *sw = m_main.newStatWindow();
        if (!sw || !sw->widget())
            return nullptr;
        sw->widget()->setWindowTitle(QStringLiteral("Статистика - ") + path);
        m_main.addChild(sw->widget());
        if (status == StatLoadStatus::Ok)
            sw->loadImages(child.RTCBuff(), child.StatBuff(), child.DevType(), child.HasData());
        // A window that cannot make reports makes none.
        auto *job = dynamic_cast<JobWindow *>(sw);
        // m_noReports lives inside the host, so this pointer is valid only while the host exists;
        // runCommandJob keeps the host on its stack for the whole job.
        return job ? job : &m_noReports;
    }
    void showMessage(const QString &text) override
    {
        QMessageBox::critical(&m_main, QStringLiteral("Ошибка"), text);
    }
    void logLine(const QString &text) override { messageLog().AddEvent(text); }

private:
    struct NoReports final : JobWindow
    {
        void setFileDestination() override {}
        void chooseKind(int) override {}
        // Reports no system as present, so any question about a system gets false.
        bool systemPresent(int) override { return false; }
        void chooseSystem(int) override {}
        void setPeriod(const QDate &, const QDate &) override {}
        ReportResult makeExcelReport() override { return {}; }
    };
    TMainFrm &m_main;
    NoReports m_noReports;
};

} // namespace

// Two or more arguments run a report job. A single argument is opened as a statistics file, but
// only if it is an existing file. Anything else does nothing.
void TMainFrm::processCommandLine(const QStringList &args)
{
    if (args.size() >= 2) {
        runCommandJob(args);
        return;
    }
    if (args.size() == 1 && QFileInfo(args.first()).isFile())
        openFiles(args, OpenPath::CommandLine);
}

void TMainFrm::runCommandJob(const QStringList &args)
{
    // Dates in the parameters are parsed relative to today. The date locale is then always
    // replaced by the one from the settings.
    JobParams params = ParseJobParams(args, QDate::currentDate());
    params.DateLocale = settings().DateLocale;
    // Exit on error is switched on only when DoExit is set and the running application is a
    // KelvoApplication.
    if (auto *app = qobject_cast<KelvoApplication *>(QCoreApplication::instance()); app && params.DoExit)
        app->setExitOnError(true);
    GuiJobHost host(*this);
    const JobResult r = RunCommandJob(params, host);
    updateChildCommands();
    if (!r.exit)
        return;
    // A normal close (the log is saved), then the job's exit code.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Closing the last window would otherwise quit the event loop by itself, before exit could
    // pass on the job's code.
    close();
    QCoreApplication::exit(r.code);
}

// Cancelling leaves the list empty, so openFiles opens nothing. The dialog is deleted before any
// file is loaded.
void TMainFrm::ToolButtonOpenClick()
{
    QFileDialog *dlg = makeFileDialog(this, OpenFilter());
    dlg->setObjectName(QStringLiteral("OpenDialog"));
    dlg->setWindowTitle(QStringLiteral("Открыть"));
    dlg->setFileMode(QFileDialog::ExistingFiles);
    dlg->setAcceptMode(QFileDialog::AcceptOpen);
    QStringList names;
    if (dlg->exec() == QDialog::Accepted)
        names = dlg->selectedFiles();
    delete dlg;
    openFiles(names, OpenPath::Dialog);
}

// Returns the chosen path, or an empty string when the dialog is cancelled or nothing is selected.
QString TMainFrm::chooseStatFile(const QString &title)
{
    QFileDialog *dlg = makeFileDialog(this, OpenFilter());
    dlg->setObjectName(QStringLiteral("SinceDialog"));
    dlg->setWindowTitle(title);
    dlg->setFileMode(QFileDialog::ExistingFile);
    dlg->setAcceptMode(QFileDialog::AcceptOpen);
    QString name;
    if (dlg->exec() == QDialog::Accepted && !dlg->selectedFiles().isEmpty())
        name = dlg->selectedFiles().first();
    delete dlg;
    return name;
}

void TMainFrm::ToolButtonSaveClick()
{
    StatWindow *sw = activeStatWindow();
    if (!sw)
        return;
    const QByteArray rtc = sw->rtcImage();
    // Together with the device type, the byte at ModCodeOffset of the RTC image picks the save
    // filter and the default suffix. An RTC image too short to hold that byte gives 0.
    const uint8_t mod = rtc.size() > ModCodeOffset ? uint8_t(rtc.at(ModCodeOffset)) : 0;
    QFileDialog *dlg = makeFileDialog(this, SaveFilter(sw->devType(), mod));
    dlg->setObjectName(QStringLiteral("SaveDialog"));
    dlg->setWindowTitle(QStringLiteral("Сохранить файл"));
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    dlg->setFileMode(QFileDialog::AnyFile);
    dlg->setDefaultSuffix(SaveDefaultSuffix(sw->devType(), mod));
    QString name;
    if (dlg->exec() == QDialog::Accepted && !dlg->selectedFiles().isEmpty())
        name = dlg->selectedFiles().first();
    delete dlg;
    if (name.isEmpty())
        return;
    // A target whose folder does not exist is refused with the create-failure message before
    // anything is written.
    if (!QFileInfo(QFileInfo(name).absolutePath()).isDir()) {
        QMessageBox::critical(this, QStringLiteral("Ошибка"), CreateFailedMessage(name));
        return;
    }
    StatChild child;
    child.setImage(sw->statImage(), rtc, sw->devType());
    QString err;
    // SaveStatFile's own error text is shown when it gives one; otherwise the generic
    // create-failure message is shown.
    if (!SaveStatFile(name, child, &err))
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              err.isEmpty() ? CreateFailedMessage(name) : err);
}

void TMainFrm::dragEnterEvent(QDragEnterEvent *e)
{
    // The drag is accepted as soon as one URL is a local file; every other drag goes to
    // QMainWindow's handling.
    if (e->mimeData()->hasUrls()) {
        for (const QUrl &u : e->mimeData()->urls()) {
            if (u.isLocalFile()) {
                e->acceptProposedAction();
                return;
            }
        }
    }
    QMainWindow::dragEnterEvent(e);
}

void TMainFrm::dropEvent(QDropEvent *e)
{
    QStringList names;
    // Non-local URLs are left out. A drop with no local files gives an empty list and opens
    // nothing.
    for (const QUrl &u : e->mimeData()->urls())
        if (u.isLocalFile())
            names << u.toLocalFile();
    e->acceptProposedAction();
    // Loading shows message boxes: leave the drop handling first.
    QMetaObject::invokeMethod(this, [this, names] { openFiles(names, OpenPath::Drop); },
                              Qt::QueuedConnection);
}

} // namespace kelvo::ui
