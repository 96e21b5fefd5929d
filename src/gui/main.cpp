// kelvostat: the desktop program.
#include "base/MessageLog.h"
#include "base/Settings.h"
#include "archive/Families.h"
#include "options/FromSettings.h"
#include "widgets/KelvoApplication.h"
#include "app/MainFrame.h"

#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <csignal>

namespace {
std::atomic<bool> closeRequested{false};
void onCloseSignal(int) { closeRequested.store(true); }
} // namespace

int main(int argc, char **argv)
{
    kelvo::ui::KelvoApplication app(argc, argv);

    // Our own option --home DIR (or --home=DIR); everything else is the
    // command line of the program: one file to open, or a report job.
    QString home;
    QStringList rest;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--home") && i + 1 < args.size())
            home = args[++i];
        else if (a.startsWith(QLatin1String("--home=")))
            home = a.mid(7);
        else
            rest << a;
    }

    QString error;
    const bool started = kelvo::startProgram(home, {}, &error);
    kelvo::BuildNamingTables(kelvo::familyOptionsFromSettings());

    kelvo::ui::TMainFrm w;
    w.setCommandLine(rest);
    w.show();
    if (const QString warning = kelvo::settingsLoadWarning(); !warning.isEmpty())
        kelvo::messageLog().AddEvent(warning);
    for (const QString &note : kelvo::settingsCorrections())
        kelvo::messageLog().AddEvent(note);
    if (!started && !error.isEmpty())
        QMessageBox::warning(&w, QStringLiteral("KelvoStat"), error);
    // kill and a closed session end the program as its close does: a running
    // read is stopped and keeps what it read, the log is saved.
    std::signal(SIGTERM, onCloseSignal);
    std::signal(SIGHUP, onCloseSignal);
    QTimer closeWatch;
    QObject::connect(&closeWatch, &QTimer::timeout, &w, [&w] {
        if (closeRequested.exchange(false)) {
            QApplication::closeAllWindows();
            w.close();
        }
    });
    closeWatch.start(100);
    return app.exec();
}
