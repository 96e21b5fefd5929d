// kelvostat-cli: the engine without windows.
#include "base/Settings.h"
#include "archive/Families.h"
#include "options/FromSettings.h"
#include "base/SafeFile.h"
#include "cli/CliCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace kelvo::cli;

// --home must name a folder that exists or can be made: settings, data and
// reports would otherwise go nowhere (or next to a file of that name).
static QString homeProblem(const QString &home)
{
    if (home.isEmpty())
        return QStringLiteral("--home: не задана папка программы");
    const QFileInfo fi(home);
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
        if (opt == QLatin1String("--version")) {
            out() << "kelvostat-cli " << kelvo::programVersion() << Qt::endl;
            return 0;
        }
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
            kelvo::BuildNamingTables(kelvo::familyOptionsFromSettings()); // letters and kind names
            const QString warning = kelvo::settingsLoadWarning();
            if (!warning.isEmpty())
                err() << "kelvostat-cli: " << warning << "; действуют значения по умолчанию" << Qt::endl;
            for (const QString &note : kelvo::settingsCorrections())
                err() << "kelvostat-cli: " << note << Qt::endl;
            const int rc = c.run(args);
            out().flush();
            err().flush();
            return rc;
        }
    }
    return usageError(QStringLiteral("неизвестная команда %1").arg(name));
}
