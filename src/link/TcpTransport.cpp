/*
 * connect opens a nonblocking IPv4 socket and waits for the connection in 20 ms polls, until
 * connectMs runs out or a stop request comes. It then wraps the descriptor with TCP_NODELAY. read,
 * write and purge never wait past their limits, and they set m_gone once the peer has closed.
 * connectFailureText turns the errno that connect reports into the user's words.
 */
#include "link/TcpTransport.h"

#include "link/WriteWithin.h"

#include <cerrno>
#include <cstring>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvo {

std::unique_ptr<TcpTransport> TcpTransport::connect(uint32_t addrNet, uint16_t port, int connectMs,
                                                    const std::atomic<bool> *stop, Fail *fail,
                                                    int *sysErr)
{
    // why holds the errno of a failure; 0 stands for a stopped attempt, for which
    // connectFailureText gives empty text.
    int why = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (sysErr)
            *sysErr = errno;
        *fail = Fail::Socket;
        return nullptr;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    // addrNet is expected already in network byte order and is stored unchanged.
    sa.sin_addr.s_addr = addrNet;
    bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
    if (!ok)
        why = errno;
    if (!ok && why == EINPROGRESS) {
        // A nonblocking connect continues in the background. The default ETIMEDOUT means that
        // running out of time reports "нет ответа от узла".
        why = ETIMEDOUT;
        // Wait in short slices: an unreachable endpoint must not hold the
        // session for minutes, and a stop request ends the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(connectMs);
        for (;;) {
            pollfd p{fd, POLLOUT, 0};
            const int r = ::poll(&p, 1, 20);
            if (r > 0) {
                int err = 0;
                socklen_t len = sizeof err;
                // POLLOUT signals the end of the attempt whether it succeeded or not; SO_ERROR of
                // 0 is the only success.
                ok = getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
                why = err;
                break;
            }
            if (r < 0 && errno != EINTR) {
                why = errno;
                break;
            }
            if (stop && stop->load()) {
                // A stop leaves ok false, so the result is Fail::Connect with sysErr 0.
                why = 0;
                break;
            }
            if (std::chrono::steady_clock::now() >= end)
                break;
        }
    }
    if (!ok) {
        ::close(fd);
        if (sysErr)
            *sysErr = why;
        *fail = Fail::Connect;
        return nullptr;
    }
    const int one = 1;
    // Small frames go out at once instead of being held back to merge with later data; the result
    // is ignored.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    *fail = Fail::None;
    return std::unique_ptr<TcpTransport>(new TcpTransport(fd));
}

TcpTransport::~TcpTransport()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int TcpTransport::read(uint8_t *dst, int max, int waitMs)
{
    if (m_gone)
        return -1;
    // A first nonblocking recv takes data that is already waiting. Only when nothing is there and
    // waitMs is positive does it poll once and try again.
    ssize_t n = ::recv(m_fd, dst, size_t(max), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && waitMs > 0) {
        pollfd p{m_fd, POLLIN, 0};
        // A poll timeout or a poll error counts as nothing received.
        if (::poll(&p, 1, waitMs) <= 0)
            return 0;
        n = ::recv(m_fd, dst, size_t(max), MSG_DONTWAIT);
    }
    if (n > 0)
        return int(n);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    // recv returning 0 is an orderly close by the peer; any other error also ends the line.
    m_gone = true; // closed by the peer or reset
    return -1;
}

int TcpTransport::write(const uint8_t *src, int n, int waitMs)
{
    return writeWithin(m_fd, src, n, waitMs, m_gone, [](int fd, const uint8_t *p, size_t k) {
        // MSG_NOSIGNAL turns a send to a closed peer into EPIPE instead of a SIGPIPE that would
        // end the program.
        return ::send(fd, p, k, MSG_NOSIGNAL | MSG_DONTWAIT);
    });
}

void TcpTransport::purge()
{
    if (m_gone)
        return;
    uint8_t scratch[512];
    // At most 128 reads of 512 bytes (64 KiB), so a peer that sends without pause cannot keep
    // purge looping.
    for (int i = 0; i < 128; ++i) {
        const ssize_t n = ::recv(m_fd, scratch, sizeof scratch, MSG_DONTWAIT);
        if (n <= 0) {
            // 0 means the peer closed. -1, for example EAGAIN, means the input is drained.
            if (n == 0)
                m_gone = true;
            break;
        }
    }
}

} // namespace kelvo

namespace kelvo {

QString connectFailureText(int sysErr)
{
    switch (sysErr) {
    // No error: the attempt was stopped, so there is nothing to show.
    case 0: return QString();
    case ECONNREFUSED: return QStringLiteral("соединение отклонено (на этом порту никто не принимает соединений)");
    case ETIMEDOUT: return QStringLiteral("нет ответа от узла");
    case EHOSTUNREACH: return QStringLiteral("узел недоступен");
    case ENETUNREACH: return QStringLiteral("сеть недоступна");
    case ECONNRESET: return QStringLiteral("соединение сброшено");
    case EACCES:
    case EPERM: return QStringLiteral("соединение запрещено системой");
    case EADDRNOTAVAIL: return QStringLiteral("адрес недоступен");
    // Other codes fall back to the system's own message in the local encoding.
    default: return QString::fromLocal8Bit(strerror(sysErr));
    }
}

} // namespace kelvo
