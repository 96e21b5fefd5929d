/*
 * Opens a path or URL by starting a launcher process: the OpenCommand setting first, else
 * xdg-open, else the desktop services. Every failure goes through sayNotOpened, which writes a log
 * line and shows a box that does not wait. launch() reports a failed start at once. Through the
 * process's finished signal it also reports a launcher that ends with an error within OpenWatchMs.
 * Shared pointers carry the stderr buffer and the start timer into the signal handlers, which
 * outlive launch(). The process object deletes itself when it finishes.
 */
#include "widgets/OpenDocument.h"

#include "base/MessageLog.h"
#include "base/Settings.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace kelvo::ui {

namespace {

// Caps the collected stderr so a talkative launcher cannot grow the buffer without bound; only the
// last line of what was kept appears in the reason.
constexpr qsizetype KeptErrorBytes = 4096; // of the launcher's stderr, for the reason

// The box does not wait: the failure may come while another window is busy.
void sayNotOpened(const QString &target, bool isFile, const QString &reason, QWidget *parent)
{
    // A file path is shown with native separators; a URL is shown as given.
    const QString what = isFile ? QStringLiteral("Не удалось открыть файл \"%1\"").arg(QDir::toNativeSeparators(target))
                                : QStringLiteral("Не удалось открыть \"%1\"").arg(target);
    const QString text = what + QStringLiteral(": ") + reason;
    messageLog().AddEvent(text);
    // Heap-allocated with WA_DeleteOnClose and shown with open(), so this returns at once and the
    // box frees itself when the user closes it.
    auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Ошибка"),
                                isFile ? text + QStringLiteral("\nФайл сохранен, его можно открыть вручную.") : text,
                                QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("OpenDocumentFailedBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// The last non-empty line of what the launcher wrote to stderr.
QString lastLine(const QByteArray &bytes)
{
    // trimmed() on the last piece also drops a trailing '\r', so CRLF output gives the same text
    // as LF output.
    const QStringList lines = QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

// Starts program with args and watches it for OpenWatchMs. The process object
// lives until the launcher ends (never killed: it may be the viewer itself).
bool launch(const QString &program, const QStringList &args, const QString &target, bool isFile, QWidget *parent)
{
    auto *p = new QProcess;
    p->setProgram(program);
    p->setArguments(args);
    // Standard output is thrown away so an unread pipe cannot fill and stall the launcher; stderr
    // stays piped for the reason.
    p->setStandardOutputFile(QProcess::nullDevice());
    auto errors = std::make_shared<QByteArray>();
    auto watch = std::make_shared<QElapsedTimer>();
    QObject::connect(p, &QProcess::readyReadStandardError, p, [p, errors] {
        const QByteArray more = p->readAllStandardError();
        // All output is read so the pipe keeps draining, but only up to the cap is kept. Example:
        // with 4000 bytes held and 500 arriving, 96 are appended; once 4096 are held, the rest is
        // dropped.
        if (errors->size() < KeptErrorBytes)
            errors->append(more.left(KeptErrorBytes - errors->size()));
    });
    // The QPointer turns null if the parent is destroyed before the launcher ends, so the late box
    // then gets no parent instead of a dangling one.
    QPointer<QWidget> owner(parent);
    const QString name = QFileInfo(program).fileName();
    QObject::connect(p, &QProcess::finished, p,
                     [p, errors, watch, owner, name, target, isFile](int code, QProcess::ExitStatus status) {
                         // deleteLater rather than delete, because the process object is the one
                         // emitting this signal.
                         p->deleteLater();
                         // A launcher that ran longer than OpenWatchMs is taken to have opened the
                         // document, whatever its exit code. For example, a viewer closed after a
                         // minute with code 1 is not reported; one ending with code 3 after one
                         // second is.
                         if (watch->elapsed() > OpenWatchMs || (status == QProcess::NormalExit && code == 0))
                             return;
                         QString reason = status == QProcess::NormalExit
                                              ? QStringLiteral("программа %1 завершилась с кодом %2").arg(name).arg(code)
                                              : QStringLiteral("программа %1 завершилась аварийно").arg(name);
                         if (const QString said = lastLine(*errors); !said.isEmpty())
                             reason += QStringLiteral(" (") + said + QLatin1Char(')');
                         sayNotOpened(target, isFile, reason, owner);
                     });
    watch->start();
    p->start();
    // The process never ran, so it is deleted here; deleting it also drops both lambda connections
    // and the shared state they held.
    if (!p->waitForStarted(5000)) {
        sayNotOpened(target, isFile,
                     QStringLiteral("не удалось запустить программу %1: %2").arg(program, p->errorString()), parent);
        delete p;
        return false;
    }
    return true;
}

} // namespace

bool openDocument(const QString &target, QWidget *parent)
{
    // A blank target opens nothing and shows no box.
    if (target.trimmed().isEmpty())
        return false;
    // Anything that exists on disk is treated as a file, and everything else as a URL.
    const bool isFile = QFileInfo::exists(target);
    const QString command = settings().OpenCommand.trimmed();
    if (!command.isEmpty()) {
        // The first word is the program and the rest are its fixed arguments. The target is
        // appended last as one argument, with no shell involved.
        QStringList args = QProcess::splitCommand(command);
        if (args.isEmpty()) {
            sayNotOpened(target, isFile, QStringLiteral("команда OpenCommand не разобрана"), parent);
            return false;
        }
        const QString program = args.takeFirst();
        return launch(program, args << target, target, isFile, parent);
    }
    // StrictMode makes a malformed link invalid instead of silently corrected, so it is reported
    // below.
    const QUrl url = isFile ? QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()) : QUrl(target, QUrl::StrictMode);
    if (!url.isValid()) {
        sayNotOpened(target, isFile, QStringLiteral("неверный адрес"), parent);
        return false;
    }
    // xdg-open says by its exit code when no program takes the type; the
    // desktop services only say whether they could hand the link over.
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty())
        return launch(xdgOpen, {isFile ? QFileInfo(target).absoluteFilePath() : url.toString()}, target, isFile, parent);
    // A true result only means the link was handed over, so a later failure to open it is not seen
    // here.
    if (QDesktopServices::openUrl(url))
        return true;
    sayNotOpened(target, isFile, QStringLiteral("нет программы, которая открывает такие файлы"), parent);
    return false;
}

} // namespace kelvo::ui
