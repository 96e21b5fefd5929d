// How close a paced reply of the simulated meter comes to its wire time on a
// pseudo-terminal: a 263-byte reply (256 data bytes) at several line speeds.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// Reads the monotonic clock in milliseconds, so clock adjustments cannot shift the measured
// intervals.
double nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Builds the request frame: the last byte is overwritten with the one's complement of the low byte
// of the sum of all the bytes before it.
QByteArray timerRead256()
{
    QByteArray f = QByteArray::fromHex("5501FE0F010300000000"); // last byte: checksum
    unsigned s = 0;
    for (int i = 0; i < f.size() - 1; ++i)
        s += quint8(f[i]);
    // The sum may pass 255; only its low 8 bits count. For example, a sum of 0x1A5 gives ~0x1A5 &
    // 0xFF = 0x5A.
    f[f.size() - 1] = char(~s & 0xFF);
    return f;
}

// Milliseconds from the request to the last reply byte; < 0 on failure.
double exchange(int fd, const QByteArray &req)
{
    // The clock starts before the write, so the time includes the request's own transmission as
    // well as the reply.
    const double t0 = nowMs();
    if (::write(fd, req.constData(), size_t(req.size())) != req.size())
        return -1;
    int got = 0;
    char buf[512];
    // Only the byte count is checked, not the contents. Each poll waits at most 5 s for the next
    // chunk, so a silent line gives -1 instead of hanging.
    while (got < 263) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0)
            return -1;
        // A failed or empty read adds nothing, and the loop polls again.
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            got += int(n);
    }
    return nowMs() - t0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The image file lives in a temporary directory that is removed when `dir` goes out of scope
    // at the end of main.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.386"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        // The image is 1 MiB plus 8,192 bytes of 0x11 with three bytes past the first MiB changed.
        // It is written once and reused for every line speed.
        QByteArray img(1048576 + 8192, char(0x11));
        img[1048576 + 1776] = 0;
        img[1048576 + 1777] = 0;
        img[1048576 + 35] = 2;
        f.write(img);
    }
    const int rounds = 10;
    std::printf("%8s %10s %10s %10s %10s %8s\n", "baud", "wire_ms", "min_ms", "mean_ms", "max_ms", "mean/wire");
    for (int baud : {1200, 4800, 9600, 19200, 57600}) {
        // Each line speed gets a fresh simulator process.
        QProcess sim;
        sim.start(QStringLiteral(KELVO_SIM), {QStringLiteral("meter"), QStringLiteral("--pty"), QStringLiteral("--file"),
                                              file, QStringLiteral("--baud"), QString::number(baud)});
        // Waits until a whole line is available. Each wait lasts up to 10 s, and the loop also
        // ends when a wait gets nothing.
        while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
        }
        const QByteArray line = sim.readLine().trimmed();
        if (!line.startsWith("PTY ")) {
            std::fprintf(stderr, "simulator did not start: %s\n", sim.readAllStandardError().constData());
            return 1;
        }
        // O_NOCTTY keeps the pseudo-terminal from becoming this process's controlling terminal.
        const int fd = ::open(line.mid(4).constData(), O_RDWR | O_NOCTTY);
        if (fd < 0) {
            std::perror("open");
            return 1;
        }
        termios t;
        tcgetattr(fd, &t);
        // Raw mode makes the line discipline pass bytes unchanged, with no echo, line buffering or
        // character translation.
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
        std::vector<double> ms;
        for (int i = 0; i < rounds; ++i) {
            const double m = exchange(fd, timerRead256());
            if (m < 0) {
                std::fprintf(stderr, "no whole reply at %d bit/s\n", baud);
                return 1;
            }
            ms.push_back(m);
        }
        ::close(fd);
        sim.terminate();
        sim.waitForFinished(3000);
        // Counts ten bit times per reply byte and leaves out the request. At 9600 bit/s: 263 * 10
        // * 1000 / 9600 = 274.0 ms.
        const double wire = 263 * 10 * 1000.0 / baud;
        double sum = 0;
        for (double m : ms)
            sum += m;
        const double mean = sum / ms.size();
        // A mean/wire ratio above 1 means the exchange took longer than the reply's wire time
        // alone; the request and scheduling are included in the measurement.
        std::printf("%8d %10.1f %10.1f %10.1f %10.1f %8.3f\n", baud, wire, *std::min_element(ms.begin(), ms.end()),
                    mean, *std::max_element(ms.begin(), ms.end()), mean / wire);
    }
    return 0;
}
