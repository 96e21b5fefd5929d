// Bus scan figures against kelvostat-sim over loopback TCP: 128 addresses,
// one simulated meter at address 3. Prints the whole time, the time per
// silent address and how it compares with the configured reply wait
// (goal: within 5 % + 5 ms of it).
// Usage: bench_scan [timeout ms, default 150 (the Ethernet PacketConst)]
#include "diagnostics/BusScan.h"
#include "link/Umod07.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <atomic>
#include <cstdio>

using namespace kelvo;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The reply wait is at least 1 ms; without an argument it is 150 ms.
    const int timeout = argc > 1 ? std::max(1, atoi(argv[1])) : 150;

    QProcess sim;
    sim.start(QStringLiteral(KELVO_SIM),
              {QStringLiteral("meter"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
               QStringLiteral("--synth"), QStringLiteral("386-short"), QStringLiteral("--addr"),
               QStringLiteral("3"), QStringLiteral("--idle-exit"), QStringLiteral("120")});
    // Waits for the simulator's first output line, which carries the listening port.
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(10000)) {
        std::fprintf(stderr, "kelvostat-sim did not start\n");
        return 1;
    }
    const QString first = QString::fromUtf8(sim.readLine()).trimmed();
    // The port is the second space-separated field of that line: "LISTEN 40123" gives 40123.
    const int port = first.section(QLatin1Char(' '), 1).toInt();

    Tmod07 link;
    link.SetUseSocket(true);
    link.SetSockIP(QStringLiteral("127.0.0.1"));
    link.SetSockPort(uint16_t(port));
    link.SetTimeout_ByteReceive_ms(100);
    if (!link.OpenPort(0, 0)) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(link.LastErrorStr()));
        return 1;
    }
    diag::ScanOptions o;
    o.timeoutMs = timeout;
    std::atomic<bool> stop{false};
    int found = 0;
    QElapsedTimer hitClock;
    qint64 hitMs = 0, lastMark = 0;
    diag::ScanCallbacks cb;
    cb.found = [&](const diag::ScanHit &) { ++found; };
    // Each progress call stores the time since the previous call; the interval ending at address 3
    // is taken as the answering address's time.
    cb.progress = [&](int addr, int, int) {
        const qint64 now = hitClock.elapsed();
        if (addr == 3)
            hitMs = now - lastMark;
        lastMark = now;
    };
    hitClock.start();
    const diag::ScanEnd end = diag::runBusScan(link, o, stop, cb);
    const qint64 total = hitClock.elapsed();
    sim.terminate();
    sim.waitForFinished(3000);

    // The answering address is taken out of the total, and the rest is spread over the other 127
    // addresses: a 19,230 ms total with a 30 ms hit gives 151.2 ms each.
    const double silent = double(total - hitMs) / 127.0;
    // The allowance is 5 % of the wait plus 5 ms: at 150 ms that is 162.5 ms.
    const double goal = timeout * 1.05 + 5.0;
    std::printf("bus scan 0..127 over loopback TCP, reply wait %d ms\n", timeout);
    std::printf("  whole scan            %8.0f ms (%s, %d found)\n", double(total),
                end == diag::ScanEnd::Done ? "done" : "ended early", found);
    std::printf("  answering address     %8.1f ms\n", double(hitMs));
    // The last figure is the overshoot relative to the wait: 151.2 ms against 150 ms prints +0.8
    // %.
    std::printf("  per silent address    %8.1f ms  (goal <= %.1f ms: %s; %+.1f %% of the wait)\n", silent, goal,
                silent <= goal ? "met" : "missed", (silent / timeout - 1.0) * 100.0);
    return 0;
}
