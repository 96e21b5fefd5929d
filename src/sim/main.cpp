// kelvostat-sim: simulated meters, modem and synthesized statistics files.
#include "sim/SimApp.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return kelvo::sim::runSimulator(app.arguments().mid(1));
}
