// kelvostat-sim: simulated meters, modem and synthesized statistics files.
#include "base/Settings.h"
#include "sim/SimApp.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // --version prints the version and exits. Otherwise the arguments, without the program name,
    // go to runSimulator, whose result is the exit code.
    if (args.value(0) == QLatin1String("--version")) {
        QTextStream(stdout) << "kelvostat-sim " << kelvo::programVersion() << Qt::endl;
        return 0;
    }
    return kelvo::sim::runSimulator(args);
}
