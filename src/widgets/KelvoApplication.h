#pragma once
// The application object of the desktop program. Qt has no hook for exceptions
// that escape an event handler, so notify() catches them: they are shown to the
// user, or, in an unattended job that asked to exit, end the program with -2.
#include <QApplication>

namespace kelvo::ui {

class KelvoApplication : public QApplication
{
    Q_OBJECT
public:
    KelvoApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *e) override;

    // Set by an unattended command-line job that ends the program when done.
    void setExitOnError(bool on) { m_exitOnError = on; }
    bool exitOnError() const { return m_exitOnError; }

    // What notify() does with an escaped exception (also for tests).
    void CustomExcept(const QString &what);

private:
    bool m_exitOnError = false;
    bool m_showing = false;
};

} // namespace kelvo::ui
