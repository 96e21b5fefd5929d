#include "link/SerialTransport.h"

#include "link/WriteWithin.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <linux/serial.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kelvo {

namespace {

// Why DEVICE cannot be used, from the errno of its open, in the user's words.
QString openReason(const QString &device, int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав на доступ к %1: добавьте пользователя в группу dialout "
                              "(sudo usermod -aG dialout ИМЯ) и войдите в систему заново")
            .arg(device);
    case EBUSY:
    case EWOULDBLOCK:
        return QStringLiteral("порт %1 занят другой программой").arg(device);
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return QStringLiteral("устройство %1 отсутствует").arg(device);
    default:
        return QStringLiteral("не удалось открыть %1: %2").arg(device, QString::fromLocal8Bit(strerror(err)));
    }
}

// A UUCP lock file (/run/lock/LCK..ttyS0) of a living process: programs such
// as minicom take the port this way.
bool heldByLockFile(const QString &device)
{
    const QString name = QStringLiteral("LCK..") + device.section(QLatin1Char('/'), -1);
    for (const char *dir : {"/run/lock/", "/var/lock/"}) {
        const QByteArray path = QByteArray(dir) + name.toLocal8Bit();
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char text[64] = {};
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (n < 4)
            continue;
        // Binary (4-byte) or text pid.
        long pid = n == 4 ? long(*reinterpret_cast<const int32_t *>(text)) : std::strtol(text, nullptr, 10);
        if (pid > 0 && pid != long(getpid()) && (kill(pid_t(pid), 0) == 0 || errno == EPERM))
            return true;
    }
    return false;
}

// A /dev/ttyS* node exists for every possible UART; one with no chip behind
// it opens but moves nothing.
bool noUartBehind(int fd)
{
    serial_struct ss{};
    if (ioctl(fd, TIOCGSERIAL, &ss) != 0)
        return false; // not a UART driver (USB, pseudo-terminal): nothing to say
    return ss.type == PORT_UNKNOWN;
}

bool isAbsence(int err) { return err == ENOENT || err == ENODEV || err == ENXIO; }

// Opens DEVICE without sharing; -1 and the reason when it cannot be used.
int openExclusive(const QString &device, QString *why, bool *absent = nullptr)
{
    if (absent)
        *absent = false;
    auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return -1;
    };
    if (device.isEmpty())
        return fail(QStringLiteral("не задано имя устройства"));
    const QByteArray path = device.toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (absent)
            *absent = isAbsence(err);
        return fail(openReason(device, err));
    }
    // Only terminals: a frame must never end up written into an ordinary file.
    if (!isatty(fd)) {
        ::close(fd);
        return fail(QStringLiteral("%1 не является последовательным портом").arg(device));
    }
    if (device.startsWith(QLatin1String("/dev/ttyS")) && noUartBehind(fd)) {
        ::close(fd);
        if (absent)
            *absent = true;
        return fail(openReason(device, ENODEV));
    }
    // No sharing, as a COM port: a second user of the same line would steal replies.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || heldByLockFile(device)) {
        ::close(fd);
        return fail(openReason(device, EBUSY));
    }
    return fd;
}

} // namespace

bool SerialTransport::probe(const QString &device, QString *why, bool *absent)
{
    const int fd = openExclusive(device, why, absent);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::unique_ptr<SerialTransport> SerialTransport::open(const QString &device, uint32_t br, QString *why)
{
    const int fd = openExclusive(device, why);
    if (fd < 0)
        return nullptr;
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
