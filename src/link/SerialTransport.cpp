#include "link/SerialTransport.h"

#include "link/WriteWithin.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kelvo {

std::unique_ptr<SerialTransport> SerialTransport::open(const QString &device, uint32_t br, QString *why)
{
    auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return nullptr;
    };
    if (device.isEmpty())
        return fail(QStringLiteral("не задано имя устройства"));
    const QByteArray path = device.toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(strerror(errno)));
    // Only terminals: a frame must never end up written into an ordinary file.
    if (!isatty(fd)) {
        ::close(fd);
        return fail(QStringLiteral("%1 не является последовательным портом").arg(device));
    }
    // No sharing, as a COM port: a second user of the same line would steal replies.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return fail(QStringLiteral("порт %1 занят").arg(device));
    }
    ioctl(fd, TIOCEXCL);

    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        // Raw 8N1; flow control and modem lines stay as the driver reports them.
        tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
        tio.c_oflag &= ~OPOST;
        tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
        tio.c_cflag |= CS8 | CREAD | CLOCAL;
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &tio); // result ignored, as the line speed below
    }
    setSerialSpeed(fd, br);
    tcflush(fd, TCIOFLUSH);
    return std::unique_ptr<SerialTransport>(new SerialTransport(fd));
}

SerialTransport::~SerialTransport()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int SerialTransport::read(uint8_t *dst, int max, int waitMs)
{
    if (m_gone)
        return -1;
    pollfd p{m_fd, POLLIN, 0};
    const int r = ::poll(&p, 1, waitMs < 0 ? 0 : waitMs);
    if (r < 0)
        return errno == EINTR ? 0 : (m_gone = true, -1);
    if (r == 0)
        return 0;
    if (!(p.revents & POLLIN)) {
        // Hang-up or error without data: the device has gone (USB unplugged,
        // the other end of a pseudo-terminal closed).
        m_gone = true;
        return -1;
    }
    const ssize_t n = ::read(m_fd, dst, size_t(max));
    if (n > 0)
        return int(n);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    m_gone = true;
    return -1;
}

int SerialTransport::write(const uint8_t *src, int n, int waitMs)
{
    return writeWithin(m_fd, src, n, waitMs, m_gone,
                       [](int fd, const uint8_t *p, size_t k) { return ::write(fd, p, k); });
}

void SerialTransport::purge()
{
    if (!m_gone)
        tcflush(m_fd, TCIOFLUSH);
}

} // namespace kelvo
