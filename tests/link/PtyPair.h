/*
 * Opens a POSIX pseudo-terminal so serial tests can talk to a link over a real tty. The
 * constructor allocates and unlocks the master, records the slave's path and puts the line in raw
 * mode. The test writes and reads through the master while the link opens path(). ok() tells
 * whether every step succeeded, and closeMaster() or the destructor releases the master.
 */
#pragma once
// A pseudo-terminal for serial tests: the test holds the master side, the
// link opens the slave by its path.
#include <QByteArray>
#include <QString>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace kelvotest {

class PtyPair
{
public:
    PtyPair()
    {
        m_fd = posix_openpt(O_RDWR | O_NOCTTY);
        // A failing step returns early with m_path empty, so ok() is false; a descriptor that did
        // open is still closed by the destructor.
        if (m_fd < 0 || grantpt(m_fd) != 0 || unlockpt(m_fd) != 0)
            return;
        m_path = QString::fromLocal8Bit(ptsname(m_fd));
        termios t{};
        tcgetattr(m_fd, &t);
        // cfmakeraw turns off canonical input and echo, so frame bytes are neither altered nor
        // echoed back.
        cfmakeraw(&t);
        tcsetattr(m_fd, TCSANOW, &t);
    }
    ~PtyPair() { closeMaster(); }
    bool ok() const { return m_fd >= 0 && !m_path.isEmpty(); }
    QString path() const { return m_path; }
    void closeMaster()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Resetting to -1 makes a second call, including the destructor's, do nothing.
        m_fd = -1;
    }
    void write(const QByteArray &b) { (void)!::write(m_fd, b.constData(), size_t(b.size())); }
    // Reads n bytes, waiting up to waitMs in all.
    QByteArray read(int n, int waitMs = 5000)
    {
        QByteArray got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        // Polls in 20 ms slices until n bytes arrive or the deadline passes, and returns a partial
        // result rather than failing.
        while (got.size() < n && std::chrono::steady_clock::now() < end) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                char c[512];
                // Never asks for more than the bytes still missing, so anything beyond n stays in
                // the pty.
                const ssize_t r = ::read(m_fd, c, size_t(std::min<qsizetype>(512, n - got.size())));
                if (r > 0)
                    got.append(c, r);
                else if (r < 0 && errno != EAGAIN && errno != EINTR)
                    break;
            }
        }
        return got;
    }

private:
    int m_fd = -1;
    QString m_path;
};

} // namespace kelvotest
