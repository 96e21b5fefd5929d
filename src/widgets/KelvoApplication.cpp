/*
 * Routes exceptions that escape any event handler into CustomExcept. That call either ends the
 * program with code -2 when exit-on-error is set, or logs the error and shows it, with at most one
 * error box open at a time.
 */
#include "widgets/KelvoApplication.h"

#include "base/MessageLog.h"

#include <QMessageBox>
#include <exception>

namespace kelvo::ui {

KelvoApplication::KelvoApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("KelvoStat"));
    setApplicationDisplayName(QStringLiteral("KelvoStat"));
}

bool KelvoApplication::notify(QObject *receiver, QEvent *e)
{
    try {
        return QApplication::notify(receiver, e);
    } catch (const std::exception &ex) {
        CustomExcept(QString::fromLocal8Bit(ex.what()));
    } catch (...) {
        CustomExcept(QStringLiteral("Неизвестная ошибка"));
    }
    // Reached only after an exception was caught. False tells Qt the event was not handled.
    return false;
}

void KelvoApplication::CustomExcept(const QString &what)
{
    if (m_exitOnError) {
        // exit() only asks the event loop to stop and then returns, so the return is needed to
        // skip the log line and the box.
        exit(-2);
        return;
    }
    messageLog().AddEvent(QStringLiteral("Ошибка: ") + what);
    // One box at a time: an exception while the box is up only goes to the log.
    if (m_showing)
        return;
    m_showing = true;
    QMessageBox::critical(activeWindow(), QStringLiteral("Ошибка"), what);
    m_showing = false;
}

} // namespace kelvo::ui
