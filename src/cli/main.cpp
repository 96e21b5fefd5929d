// kelvostat-cli: the engine without windows.
#include "base/Settings.h"
#include "archive/Families.h"
#include "cli/CliCommand.h"

#include <QCoreApplication>

using namespace kelvo::cli;

static void printHelp()
{
    out() << "Использование: kelvostat-cli [--home DIR] [--set Section.Key=Value]... COMMAND ...\n\n"
             "Команды:\n";
    for (const Command &c : commands())
        out() << "  " << c.usage << '\n';
    out().flush();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KelvoStat"));

    QStringList args = app.arguments().mid(1);
    QString home;
    QStringList sets;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--help")) {
            printHelp();
            return 0;
        }
        if (args.isEmpty())
            return usageError(QStringLiteral("не задано значение ключа %1").arg(opt));
        if (opt == QLatin1String("--home"))
            home = args.takeFirst();
        else if (opt == QLatin1String("--set"))
            sets << args.takeFirst();
        else
            return usageError(QStringLiteral("неизвестный ключ %1").arg(opt));
    }
    if (args.isEmpty() || args.first() == QLatin1String("help")) {
        printHelp();
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (const Command &c : commands()) {
        if (name == QLatin1String(c.name)) {
            QString error;
            if (!kelvo::startProgram(home, sets, &error))
                return usageError(error);
            kelvo::BuildNamingTables(); // the "letters" choice of the settings
            const QString warning = kelvo::settingsLoadWarning();
            if (!warning.isEmpty())
                err() << "kelvostat-cli: " << warning << "; действуют значения по умолчанию" << Qt::endl;
            const int rc = c.run(args);
            out().flush();
            err().flush();
            return rc;
        }
    }
    return usageError(QStringLiteral("неизвестная команда %1").arg(name));
}
