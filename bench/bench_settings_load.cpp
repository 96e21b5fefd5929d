// Loading a settings file of 1 MiB and of 16 MiB (the size limit): the INI
// store reading the file and every key of the settings table looked up in it.
// The files hold the real sections with many unknown keys and comment lines,
// as a file grown by hand or by a faulty tool would. Prints the best of N rounds,
// wall clock and processor time (the two differ on a busy machine).
// Usage: bench_settings_load [rounds, default 5]
#include "base/IniFile.h"
#include "base/Settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace kelvo;

namespace {

QByteArray makeFile(qsizetype size)
{
    QByteArray b = "[Settings]\nComPort=3\nSockPort=4001\n";
    const char *sections[] = {"Settings", "Reports", "SystemNames", "Ports", "Junk"};
    for (int n = 0; b.size() < size; ++n) {
        if (n % 500 == 0)
            b += QByteArray("[") + sections[(n / 500) % 5] + "]\n";
        b += n % 7 == 0 ? QByteArray("; comment line ") + QByteArray::number(n) + '\n'
                        : QByteArray("Unknown") + QByteArray::number(n) + "=value " + QByteArray::number(n) + '\n';
    }
    b.truncate(size);
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    for (const qsizetype size : {qsizetype(1) << 20, qsizetype(16) << 20}) {
        const QString path = dir.filePath(QStringLiteral("KelvoStat.ini"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(makeFile(size));
        f.close();
        double best = 1e9, bestCpu = 1e9;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer t;
            t.start();
            const std::clock_t c0 = std::clock();
            IniFile ini;
            QString error;
            const bool ok = ini.load(path, &error);
            Settings s;
            loadSettings(s, ini);
            best = std::min(best, double(t.nsecsElapsed()) / 1e6);
            bestCpu = std::min(bestCpu, double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC);
            if (!ok || s.ComPort != 3 || s.SockPort != 4001)
                std::printf("unexpected result: %s\n", qPrintable(error));
        }
        std::printf("settings file %6.1f MiB: load and read every key %8.1f ms wall, %8.1f ms processor (best of %d)\n",
                    double(size) / 1048576.0, best, bestCpu, rounds);
    }
    return 0;
}
