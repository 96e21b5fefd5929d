// kelvostat: the desktop program.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KelvoStat"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("KelvoStat"));
    w.setMinimumSize(400, 300);
    w.show();
    return app.exec();
}
