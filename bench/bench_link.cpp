// Device link figures against kelvostat-sim:
//  - 64-byte timer reads per second over loopback TCP;
//  - wire-time efficiency (request and reply bits at the line speed divided by
//    the elapsed time) over a pseudo-terminal paced at 4800, 9600 and 115200 bit/s.
// Usage: bench_link [seconds per figure, default 3]
#include "link/Umod07.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>

using kelvo::Tmod07;

namespace {

struct Sim
{
    QProcess p;
    QString first;
    bool start(const QStringList &args)
    {
        p.setProgram(QStringLiteral(KELVO_SIM));
        p.setArguments(args);
        p.start();
        if (!p.waitForStarted(5000))
            return false;
        QElapsedTimer t;
        t.start();
        while (!p.canReadLine() && t.elapsed() < 10000 && p.state() == QProcess::Running)
            p.waitForReadyRead(50);
        first = QString::fromUtf8(p.readLine()).trimmed();
        return !first.isEmpty();
    }
    ~Sim()
    {
        p.terminate();
        if (!p.waitForFinished(3000))
            p.kill();
        p.waitForFinished(3000);
    }
};

void timings(Tmod07 &l)
{
    l.SetTimeout_PktReceive_ms(1000);
    l.SetTimeout_ByteReceive_ms(100);
    l.SetTimeout_RepeatCount(1);
}

struct Run
{
    long reads = 0, failed = 0;
    double seconds = 0;
};

Run readLoop(Tmod07 &l, double seconds)
{
    Run r;
    uint8_t out[64];
    QElapsedTimer t;
    t.start();
    uint16_t addr = 0;
    while (t.nsecsElapsed() < qint64(seconds * 1e9)) {
        l.Read_Rtc2k(1, addr, out, 64);
        addr = uint16_t((addr + 64) % 8192);
        if (l.LastError() != 0)
            ++r.failed;
        ++r.reads;
    }
    r.seconds = double(t.nsecsElapsed()) / 1e9;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? atof(argv[1]) : 3.0;

    {
        Sim sim;
        if (!sim.start({QStringLiteral("meter"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                        QStringLiteral("--synth"), QStringLiteral("386-short"), QStringLiteral("--addr"),
                        QStringLiteral("1")}) || !sim.first.startsWith(QLatin1String("LISTEN "))) {
            fprintf(stderr, "simulator (TCP) did not start: %s\n", qPrintable(sim.first));
            return 1;
        }
        Tmod07 l;
        timings(l);
        l.SetUseSocket(true);
        l.SetSockIP(QStringLiteral("127.0.0.1"));
        l.SetSockPort(sim.first.mid(7).toUShort());
        if (!l.OpenPort(0, 0)) {
            fprintf(stderr, "TCP open failed: %s\n", qPrintable(l.LastErrorStr()));
            return 1;
        }
        const Run r = readLoop(l, seconds);
        printf("tcp loopback: %ld reads of 64 bytes in %.2f s = %.0f reads/s (%ld failed)\n", r.reads,
               r.seconds, r.reads / r.seconds, r.failed);
    }

    for (int baud : {4800, 9600, 115200}) {
        Sim sim;
        if (!sim.start({QStringLiteral("meter"), QStringLiteral("--pty"), QStringLiteral("--synth"),
                        QStringLiteral("386-short"), QStringLiteral("--addr"), QStringLiteral("1"),
                        QStringLiteral("--baud"), QString::number(baud)}) ||
            !sim.first.startsWith(QLatin1String("PTY "))) {
            fprintf(stderr, "simulator (pty) did not start: %s\n", qPrintable(sim.first));
            return 1;
        }
        Tmod07 l;
        timings(l);
        if (!l.OpenPort(sim.first.mid(4), uint32_t(baud))) {
            fprintf(stderr, "pty open failed: %s\n", qPrintable(l.OpenErrorDetail()));
            return 1;
        }
        const Run r = readLoop(l, seconds);
        const double wire = double(r.reads) * (10 + 71) * 10.0 / baud; // request + reply bytes
        printf("pty %6d bit/s: %ld reads in %.2f s, wire time %.2f s, efficiency %.3f (%ld failed)\n", baud,
               r.reads, r.seconds, wire, wire / r.seconds, r.failed);
    }
    return 0;
}
