#include "link/TcpTransport.h"

#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvo {

std::unique_ptr<TcpTransport> TcpTransport::connect(uint32_t addrNet, uint16_t port, int connectMs,
                                                    const std::atomic<bool> *stop, Fail *fail)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *fail = Fail::Socket;
        return nullptr;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = addrNet;
    bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
    if (!ok && errno == EINPROGRESS) {
        // Wait in short slices: an unreachable endpoint must not hold the
        // session for minutes, and a stop request ends the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(connectMs);
        for (;;) {
            pollfd p{fd, POLLOUT, 0};
            const int r = ::poll(&p, 1, 20);
            if (r > 0) {
                int err = 0;
                socklen_t len = sizeof err;
                ok = getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
                break;
            }
            if (r < 0 && errno != EINTR)
                break;
            if ((stop && stop->load()) || std::chrono::steady_clock::now() >= end)
                break;
        }
    }
    if (!ok) {
        ::close(fd);
        *fail = Fail::Connect;
        return nullptr;
    }
    const int one = 1;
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
    ssize_t n = ::recv(m_fd, dst, size_t(max), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && waitMs > 0) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0)
            return 0;
        n = ::recv(m_fd, dst, size_t(max), MSG_DONTWAIT);
    }
    if (n > 0)
        return int(n);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    m_gone = true; // closed by the peer or reset
    return -1;
}

int TcpTransport::write(const uint8_t *src, int n, int waitMs)
{
    if (m_gone)
        return -1;
    int done = 0;
    int waited = 0;
    while (done < n) {
        const ssize_t w = ::send(m_fd, src + done, size_t(n - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            done += int(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            m_gone = true;
            return done > 0 ? done : -1;
        }
        if (waited >= waitMs)
            break;
        pollfd p{m_fd, POLLOUT, 0};
        ::poll(&p, 1, 20);
        waited += 20;
    }
    return done;
}

void TcpTransport::purge()
{
    if (m_gone)
        return;
    uint8_t scratch[512];
    for (int i = 0; i < 128; ++i) {
        const ssize_t n = ::recv(m_fd, scratch, sizeof scratch, MSG_DONTWAIT);
        if (n <= 0) {
            if (n == 0)
                m_gone = true;
            break;
        }
    }
}

} // namespace kelvo
