// kelvostat: the desktop program.
#include "base/MessageLog.h"
#include "base/Settings.h"
#include "archive/Families.h"
#include "options/FromSettings.h"
#include "widgets/KelvoApplication.h"
#include "app/MainFrame.h"

#include <QIcon>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {
std::atomic<bool> closeRequested{false};
void onCloseSignal(int) { closeRequested.store(true); }

const char HelpText[] =
    "Использование: kelvostat [--home DIR] [ФАЙЛ]\n"
    "       kelvostat [--home DIR] КЛЮЧ... ФАЙЛ\n"
    "\n"
    "Открывает главное окно; файл статистики (.386, .3k2, .3m9, .382, .391),\n"
    "названный в командной строке, открывается в окне статистики.\n"
    "Два и более параметра - задание на отчеты: книги Excel файла статистики\n"
    "сохраняются в папке отчетов.\n"
    "\n"
    "Ключи задания:\n"
    "  -A<буквы>             H - часовые отчеты, D - суточные отчеты\n"
    "  -HBддммгг             дата часовых отчетов (по умолчанию сегодня)\n"
    "  -DBддммгг -DEддммгг   период суточных отчетов (не более 31 суток)\n"
    "  -S<цифры>             только эти системы\n"
    "  -X                    завершить работу по окончании: код 1 - готово,\n"
    "                        255 - файла нет или неверный размер, 254 - ошибка\n"
    "\n"
    "Ключи программы:\n"
    "  --home DIR            папка программы (KelvoStat.ini, Data, Reports, Logs);\n"
    "                        иначе переменная KELVOSTAT_HOME, папка рядом с программой\n"
    "                        или ~/.local/share/KelvoStat\n"
    "  --help                эта справка\n"
    "  --version             версия программы\n";

// --help and --version answer before any window exists, so they work without
// a display (the manual page is made from them at build time).
int answerInfoOption(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(HelpText, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("kelvostat %s\n", kelvo::programVersion().toUtf8().constData());
            return 0;
        }
    }
    return -1;
}
} // namespace

int main(int argc, char **argv)
{
    if (const int rc = answerInfoOption(argc, argv); rc >= 0)
        return rc;
    kelvo::ui::KelvoApplication app(argc, argv);
    // The menu entry this window belongs to, and the installed icon when the
    // theme has it (the drawn one otherwise).
    QGuiApplication::setDesktopFileName(QStringLiteral(KELVO_APP_ID));
    if (QIcon::hasThemeIcon(QStringLiteral("kelvostat")))
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kelvostat")));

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
