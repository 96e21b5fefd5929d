// kelvo_screenshot OUT.png STATFILE: the main window with a statistics file
// open, drawn offscreen, for the software-centre listing. Run by the build.
#include "base/Settings.h"
#include "archive/Families.h"
#include "options/FromSettings.h"
#include "widgets/KelvoApplication.h"
#include "app/MainFrame.h"

#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

// The offscreen platform must be set before the application object is built, because Qt chooses
// its platform plugin then; the program then needs no display.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kelvo::ui::KelvoApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The argument list includes the program name, so exactly OUT.png and STATFILE are expected;
    // anything else exits with code 2.
    if (args.size() != 3) {
        std::fputs("usage: kelvo_screenshot OUT.png STATFILE\n", stderr);
        return 2;
    }
    // The temporary folder is removed when main returns, so the run leaves no settings behind.
    QTemporaryDir home; // a fresh program folder: default settings, nothing kept
    QString error;
    if (!home.isValid() || !kelvo::startProgram(home.path(), {}, &error)) {
        std::fprintf(stderr, "kelvo_screenshot: %s\n", qPrintable(error));
        return 1;
    }

    kelvo::ui::TMainFrm w;
    w.resize(1024, 700);
    w.setCommandLine({args[2]});
    w.show();
    int rc = 1;
    // After 1.5 s the file has had time to open; rc stays 1 unless at least one subwindow exists
    // and the PNG is written.
    QTimer::singleShot(1500, &w, [&] {
        if (auto *mdi = w.findChild<QMdiArea *>(); mdi && mdi->activeSubWindow())
            mdi->activeSubWindow()->showMaximized();
        // Pending events are handled so the maximised layout is drawn before the grab.
        QCoreApplication::processEvents();
        const QImage shot = w.grab().toImage();
        if (w.findChildren<QMdiSubWindow *>().isEmpty())
            std::fputs("kelvo_screenshot: the statistics file did not open\n", stderr);
        else if (shot.save(args[1], "PNG"))
            rc = 0;
        else
            std::fprintf(stderr, "kelvo_screenshot: cannot write %s\n", qPrintable(args[1]));
        w.close();
        // exit makes app.exec return, and main then returns the same rc.
        QCoreApplication::exit(rc);
    });
    app.exec();
    return rc;
}
