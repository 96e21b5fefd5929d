// kelvostat-sim: simulated meters, modem and adapter.
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream(stderr) << "kelvostat-sim: not built yet\n";
    return 2;
}
