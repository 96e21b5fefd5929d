#pragma once
// TCP client connection over POSIX sockets, non-blocking after connect,
// TCP_NODELAY set.
#include "link/LinkTransport.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

namespace kelvo {

class TcpTransport final : public LinkTransport
{
public:
    enum class Fail { None, Socket, Connect };
    // Connects to the IPv4 address (network byte order) and port. Gives up
    // after connectMs (*sysErr ETIMEDOUT) or when *stop becomes true (*sysErr 0);
    // otherwise *sysErr is the system's reason for a failure.
    static std::unique_ptr<TcpTransport> connect(uint32_t addrNet, uint16_t port, int connectMs,
                                                 const std::atomic<bool> *stop, Fail *fail,
                                                 int *sysErr = nullptr);
    ~TcpTransport() override;

    int read(uint8_t *dst, int max, int waitMs) override;
    int write(const uint8_t *src, int n, int waitMs) override;
    void purge() override;
    bool isSocket() const override { return true; }

private:
    explicit TcpTransport(int fd) : m_fd(fd) {}
    int m_fd = -1;
    bool m_gone = false;
};

// The system's reason why a connection failed, in Russian for the log (empty for 0).
QString connectFailureText(int sysErr);

} // namespace kelvo
