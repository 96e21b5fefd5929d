#include "widgets/OpenDocument.h"

#include "base/Settings.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

namespace kelvo::ui {

bool openDocument(const QString &target, QWidget *parent)
{
    if (target.trimmed().isEmpty())
        return false;
    const bool isFile = QFileInfo::exists(target);
    bool ok = false;
    const QString command = settings().OpenCommand.trimmed();
    if (!command.isEmpty()) {
        QStringList args = QProcess::splitCommand(command);
        if (!args.isEmpty()) {
            const QString program = args.takeFirst();
            args << target;
            ok = QProcess::startDetached(program, args);
        }
    } else {
        const QUrl url = isFile ? QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath())
                                : QUrl(target, QUrl::StrictMode);
        ok = url.isValid() && QDesktopServices::openUrl(url);
    }
    if (!ok)
        QMessageBox::critical(parent, QStringLiteral("Ошибка"),
                              QStringLiteral("Не удалось открыть \"%1\".").arg(target));
    return ok;
}

} // namespace kelvo::ui
