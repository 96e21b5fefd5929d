// Device link figures against kelvostat-sim:
//  - 64-byte timer reads per second over loopback TCP;
//  - wire-time efficiency (request and reply bits at the line speed divided by
//    the elapsed time) over a pseudo-terminal paced at 4800, 9600 and 115200 bit/s,
//    once against the simulator (which paces what it sends) and once against a
//    line model here that paces both directions, as a real line does.
// Usage: bench_link [seconds per figure, default 3]
#include "link/Umod07.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>

using kelvo::Tmod07;

namespace {

// Starts the simulator with the given arguments and keeps its first output line, which the callers
// check for "LISTEN <port>" or "PTY <path>"; start fails if the process does not start within 5 s
// or prints no line within 10 s.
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
        // Polls in 50 ms steps and stops early if the simulator exits, so a crashed simulator does
        // not hold the bench for the full 10 s.
        while (!p.canReadLine() && t.elapsed() < 10000 && p.state() == QProcess::Running)
            p.waitForReadyRead(50);
        first = QString::fromUtf8(p.readLine()).trimmed();
        return !first.isEmpty();
    }
    // Asks the simulator to terminate, then kills it if it has not finished after 3 s.
    ~Sim()
    {
        p.terminate();
        if (!p.waitForFinished(3000))
            p.kill();
        p.waitForFinished(3000);
    }
};

// The same packet wait, byte gap and repeat count go on every link in this bench, so the figures
// from the different lines can be compared.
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
    QString firstError;
};

// Issues back-to-back 64-byte timer reads until `seconds` have passed; a failed read still counts
// in `reads` and also in `failed`.
Run readLoop(Tmod07 &l, double seconds)
{
    Run r;
    uint8_t out[64];
    QElapsedTimer t;
    t.start();
    uint16_t addr = 0;
    while (t.nsecsElapsed() < qint64(seconds * 1e9)) {
        l.Read_Rtc2k(1, addr, out, 64);
        // Steps the address by 64 and wraps at 8192, so the reads cycle over the first 8 KiB: 8128
        // + 64 = 8192 becomes 0.
        addr = uint16_t((addr + 64) % 8192);
        // The post-increment compares the old count, so only the first failure stores its message;
        // later failures are only counted.
        if (l.LastError() != 0 && r.failed++ == 0)
            r.firstError = l.LastErrorStr();
        ++r.reads;
    }
    r.seconds = double(t.nsecsElapsed()) / 1e9;
    return r;
}

// A meter behind a line of `baud` bit/s on the master side of a pseudo-
// terminal: a request counts as received when its last bit would have
// arrived, and each reply byte is handed out when its last bit would have.
class PacedLine
{
public:
    // One byte takes 10 bits on the line, so its time in ns is 10e9 / baud: at 9600 that is
    // 1,041,666 ns.
    explicit PacedLine(int baud) : m_byteNs(10'000'000'000LL / baud)
    {
        m_fd = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(m_fd);
        unlockpt(m_fd);
        termios t{};
        tcgetattr(m_fd, &t);
        // Raw mode passes the binary frames through unchanged, with no echo and no line editing.
        cfmakeraw(&t);
        tcsetattr(m_fd, TCSANOW, &t);
        m_path = QString::fromLocal8Bit(ptsname(m_fd));
        // The serving thread starts last, once the descriptor and the path are ready.
        m_thread = std::thread([this] { serve(); });
    }
    ~PacedLine()
    {
        // The thread checks the flag between 20 ms polls, so the join waits at most about one poll
        // plus any reply still being paced; the descriptor is closed only after the join.
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    QString path() const { return m_path; }

private:
    static int64_t nowNs()
    {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    }
    static void sleepUntil(int64_t ns)
    {
        timespec ts{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
    }
    void serve()
    {
        uint8_t req[300];
        int have = 0;
        int64_t firstNs = 0;
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(m_fd, req + have, sizeof req - size_t(have));
            if (n <= 0)
                continue;
            // The arrival of a request's first byte is the moment its wire time starts.
            if (have == 0)
                firstNs = nowNs();
            have += int(n);
            // Needs 6 bytes to see the length in req[5], then req[5] + 7 bytes in all: req[5] = 3
            // gives a 10-byte request, the size that main's wire figure assumes.
            if (have < 6 || have < req[5] + 7)
                continue;
            const int reqLen = req[5] + 7;
            have = 0;
            // Reply: 64 bytes of timer memory (the content does not matter here).
            uint8_t rep[71];
            // Header: 0xAA, byte 1 of the request and its complement, bytes 3 and 4 echoed, then a
            // payload length of 64.
            rep[0] = 0xAA;
            rep[1] = req[1];
            rep[2] = uint8_t(~req[1]);
            rep[3] = req[3];
            rep[4] = req[4];
            rep[5] = 64;
            uint8_t sum = 0;
            for (int i = 0; i < 6; ++i)
                sum = uint8_t(sum + rep[i]);
            for (int i = 0; i < 64; ++i) {
                rep[6 + i] = uint8_t(i);
                sum = uint8_t(sum + rep[6 + i]);
            }
            // The checksum is the complement of the 8-bit sum of all 70 bytes before it.
            rep[70] = uint8_t(~sum);
            // The reply may begin only when the whole request would have crossed the line: reqLen
            // byte times after its first byte.
            const int64_t start = firstNs + reqLen * m_byteNs; // request fully on the line
            int sent = 0;
            while (sent < 71) {
                // Sleeps until byte `sent` is complete, then writes every byte that is due by now,
                // at least one and at most all 71; after a late wake the backlog goes out in one
                // write, and a failed write is retried from the same point.
                sleepUntil(start + (sent + 1) * m_byteNs);
                int due = int((nowNs() - start) / m_byteNs);
                due = std::min(71, std::max(due, sent + 1));
                if (::write(m_fd, rep + sent, size_t(due - sent)) > 0)
                    sent = due;
            }
        }
    }

    int64_t m_byteNs;
    int m_fd = -1;
    QString m_path;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // No lower bound is applied here, unlike the other benches' round counts.
    const double seconds = argc > 1 ? atof(argv[1]) : 3.0;

    {
        Sim sim;
        // Port 0 lets the simulator choose a free port; it reports it as "LISTEN <port>", and
        // mid(7) drops that prefix.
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
        // The simulator paces only what it sends; its first line is "PTY <path>", and mid(4)
        // leaves the path.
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
        // Each read is counted as 10 request and 71 reply bytes of 10 bits each: 100 reads at 9600
        // give 100 × 81 × 10 / 9600 = 8.44 s. Efficiency 1.0 would mean the line never idled.
        const double wire = double(r.reads) * (10 + 71) * 10.0 / baud; // request + reply bytes
        printf("pty %6d bit/s: %ld reads in %.2f s, wire time %.2f s, efficiency %.3f (%ld failed)\n", baud,
               r.reads, r.seconds, wire, wire / r.seconds, r.failed);
    }

    for (int baud : {4800, 9600, 115200}) {
        // The line lives for one loop pass; its destructor stops the serving thread before the
        // next baud rate starts.
        PacedLine line(baud);
        Tmod07 l;
        timings(l);
        if (!l.OpenPort(line.path(), uint32_t(baud))) {
            fprintf(stderr, "pty open failed: %s\n", qPrintable(l.OpenErrorDetail()));
            return 1;
        }
        const Run r = readLoop(l, seconds);
        const double wire = double(r.reads) * (10 + 71) * 10.0 / baud;
        printf("paced line %6d bit/s: %ld reads in %.2f s, wire time %.2f s, efficiency %.3f (%ld failed%s%s)\n",
               baud, r.reads, r.seconds, wire, wire / r.seconds, r.failed, r.failed ? ": " : "",
               qPrintable(r.firstError));
    }
    return 0;
}
