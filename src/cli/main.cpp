// kelvostat-cli: the engine without windows.
#include "base/Settings.h"
#include "archive/Families.h"
#include "options/FromSettings.h"
#include "base/SafeFile.h"
#include "cli/CliCommand.h"

#include <QCoreApplication>
#ifdef KELVO_CLI_CHARTS
#include <QApplication>
#endif
#include <QDir>
#include <QFileInfo>
#include <memory>

using namespace kelvo::cli;

// --home must name a folder that exists or can be made: settings, data and
// reports would otherwise go nowhere (or next to a file of that name).
static QString homeProblem(const QString &home)
{
    // An empty --home value is refused before anything on disk is checked.
    if (home.isEmpty())
        return QStringLiteral("--home: не задана папка программы");
    const QFileInfo fi(home);
    // An existing file of that name is refused. Otherwise MakeUserFolder accepts or creates the
    // folder, and its reason for a failure is reported after a "--home: " prefix.
    if (fi.exists() && !fi.isDir())
        return QStringLiteral("--home: %1 не является папкой").arg(home);
    QString why;
    return kelvo::MakeUserFolder(home, &why) ? QString() : QStringLiteral("--home: ") + why;
}

static void printHelp()
{
    out() << "Использование: kelvostat-cli [--home DIR] [--set Section.Key=Value]... COMMAND ...\n"
             "       kelvostat-cli --help | --version\n\n"
             "Команды:\n";
    // Prints one usage line per entry of the command table, in table order.
    for (const Command &c : commands())
        out() << "  " << c.usage << '\n';
    out().flush();
}

#ifdef KELVO_CLI_CHARTS
// The command word of argv (after --home DIR and --set X), or null.
static const Command *commandOf(int argc, char **argv)
{
    int i = 1;
    // This walk runs on the raw argv because the application object is not made yet. It skips
    // --home and --set two words at a time, so any other leading option means no command is found
    // and a plain QCoreApplication is made.
    while (i < argc && (qstrcmp(argv[i], "--home") == 0 || qstrcmp(argv[i], "--set") == 0))
        i += 2;
    for (const Command &c : commands())
        if (i < argc && qstrcmp(argv[i], c.name) == 0)
            return &c;
    return nullptr;
}
#endif

// Commands that draw get the widgets' application object on the offscreen
// platform: they never show a window and need no display.
static std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv)
{
#ifdef KELVO_CLI_CHARTS
    const Command *c = commandOf(argc, argv);
    if (c && c->drawsPictures) {
        // The platform has to be set before QApplication is constructed, which is why it is chosen
        // here rather than later.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }
#endif
    return std::make_unique<QCoreApplication>(argc, argv);
}

int main(int argc, char **argv)
{
    const std::unique_ptr<QCoreApplication> application = makeApplication(argc, argv);
    QCoreApplication &app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("KelvoStat"));

    QStringList args = app.arguments().mid(1);
    QString home;
    QStringList sets;
    // Leading "--" words are options; the first word without that prefix is the command name.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--help")) {
            printHelp();
            return 0;
        }
        if (opt == QLatin1String("--version")) {
            out() << "kelvostat-cli " << kelvo::programVersion() << Qt::endl;
            return 0;
        }
        // --help and --version take no value, but every other option needs one. So an unknown
        // option in last place reports a missing value rather than an unknown key.
        if (args.isEmpty())
            return usageError(QStringLiteral("не задано значение ключа %1").arg(opt));
        if (opt == QLatin1String("--home")) {
            home = args.takeFirst();
            if (const QString bad = homeProblem(home); !bad.isEmpty())
                return usageError(bad);
        }
        else if (opt == QLatin1String("--set"))
            sets << args.takeFirst();
        else
            return usageError(QStringLiteral("неизвестный ключ %1").arg(opt));
    }
    // With no command at all, help is printed and exit code 2 is returned; the explicit word
    // "help" returns 0.
    if (args.isEmpty() || args.first() == QLatin1String("help")) {
        printHelp();
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (const Command &c : commands()) {
        if (name == QLatin1String(c.name)) {
            QString error;
            // Settings are loaded only once a known command is matched, so an unknown command
            // never touches the home folder's settings.
            if (!kelvo::startProgram(home, sets, &error))
                return usageError(error);
            const QString warning = kelvo::settingsLoadWarning();
            if (!warning.isEmpty())
                err() << "kelvostat-cli: " << warning << "; действуют значения по умолчанию" << Qt::endl;
            for (const QString &note : kelvo::settingsCorrections())
                err() << "kelvostat-cli: " << note << Qt::endl;
            const int rc = c.run(args);
            // Both streams are flushed so that everything the command wrote is out before main
            // returns its code.
            out().flush();
            err().flush();
            return rc;
        }
    }
    return usageError(QStringLiteral("неизвестная команда %1").arg(name));
}
