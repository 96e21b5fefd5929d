// kelvostat: the desktop program.
#include "app/MessageLog.h"
#include "app/Settings.h"
#include "archive/Families.h"
#include "app/ui/KelvoApplication.h"
#include "app/ui/GuiHooks.h"
#include "app/ui/MainFrame.h"
#include "adapter/ui/UUnv07.h"
#include "reports/ui/FormSysNames.h"
#include "views/ui/StatChildFrm.h"

#include <QMessageBox>
#include <QStringList>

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
    kelvo::BuildNamingTables();

    kelvo::ui::registerStatChildFrm();
    kelvo::ui::installReportDialogHooks();
    kelvo::ui::TMainFrm w;
    // The adapter window lives as long as the main window; each download opens
    // through the main window's PopupChild under its list text.
    auto *adapter = new kelvo::ui::TFormUnv07(&w);
    adapter->setOpenStatistics([&w](int devType, const QByteArray &rtc, const QByteArray &stat, const QString &caption) {
        w.tmpRTCBuff = rtc.leftJustified(8192, '\0', true);
        w.tmpStatBuff = stat.leftJustified(1048576, '\0', true);
        w.PopupChild(devType, caption);
    });
    kelvo::ui::guiHooks().adapter = [adapter](QWidget *) {
        adapter->Init();
        adapter->exec();
    };
    w.setCommandLine(rest);
    w.show();
    if (const QString warning = kelvo::settingsLoadWarning(); !warning.isEmpty())
        kelvo::messageLog().AddEvent(warning);
    if (!started && !error.isEmpty())
        QMessageBox::warning(&w, QStringLiteral("KelvoStat"), error);
    return app.exec();
}
