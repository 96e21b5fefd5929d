/*
 * Serves one SimDevice over a single TCP client or a pseudo-terminal master with one-descriptor
 * poll loops. open sets up the descriptor and announces it. run repeats preparePoll, ppoll and
 * service until a signal flag or the idle time-out. A farm can instead drive preparePoll and
 * service itself. Device output becomes a queue of per-byte deadlines paced at the configured
 * baud. flushDue writes the due bytes in bursts and closes the client when a chunk asks for it.
 * The queue, the wire-free time and the last-activity time are shared between these steps.
 */
#include "sim/SimServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace kelvo::sim {

namespace {

// Set from signal context only; sig_atomic_t and volatile make the write visible to the loop.
volatile sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

// Reads errno at call time, so it must run straight after the failing call, before anything else
// can change errno.
QString sysError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromLocal8Bit(strerror(errno)));
}

// The loop never blocks on I/O: reads and writes return EAGAIN instead and ppoll does the waiting.
void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

} // namespace

// Monotonic nanoseconds, unaffected by wall-clock changes, so all deadlines and idle times are
// computed on this scale.
qint64 SimServer::nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void SimServer::installSignalHandlers()
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal; // no SA_RESTART: poll returns at once
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // Ignoring SIGPIPE makes a write to a closed peer fail with an error instead of ending the
    // process; send also passes MSG_NOSIGNAL.
    signal(SIGPIPE, SIG_IGN);
}

// Each descriptor is -1 when never opened or already closed, so only open ones are closed.
SimServer::~SimServer()
{
    for (int fd : {m_client, m_listen, m_slave, m_master})
        if (fd >= 0)
            ::close(fd);
}

bool SimServer::open(FILE *out, QString *error)
{
    if (m_opt.pty) {
        // The grant and unlock steps make the slave side openable; any failure of the three
        // reports one message with the current errno.
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
            *error = sysError("Невозможно создать псевдотерминал");
            return false;
        }
        const char *name = ptsname(m_master);
        if (!name) {
            *error = sysError("Невозможно получить имя псевдотерминала");
            return false;
        }
        const QByteArray path(name);
        // Holding the slave open keeps the master readable between clients; raw mode
        // so that no byte is echoed or translated.
        m_slave = ::open(path.constData(), O_RDWR | O_NOCTTY);
        if (m_slave < 0) {
            *error = sysError("Невозможно открыть псевдотерминал");
            return false;
        }
        termios tio;
        if (tcgetattr(m_slave, &tio) == 0) {
            cfmakeraw(&tio);
            tcsetattr(m_slave, TCSANOW, &tio);
        }
        setNonBlocking(m_master);
        fprintf(out, "PTY %s\n", path.constData());
    } else {
        in_addr ip;
        if (inet_pton(AF_INET, m_opt.host.toLatin1().constData(), &ip) != 1) {
            *error = QStringLiteral("Неверный IP-адрес: %1").arg(m_opt.host);
            return false;
        }
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listen < 0) {
            *error = sysError("Невозможно создать сокет");
            return false;
        }
        const int one = 1;
        // Lets the port be bound again at once after a previous run, even while old connections
        // linger in TIME_WAIT.
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in sa;
        memset(&sa, 0, sizeof sa);
        sa.sin_family = AF_INET;
        sa.sin_addr = ip;
        sa.sin_port = htons(m_opt.port);
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || ::listen(m_listen, 4) != 0) {
            *error = sysError("Невозможно открыть порт TCP");
            return false;
        }
        socklen_t len = sizeof sa;
        // With port 0 the kernel chose the port; getsockname reads it back so the announcement and
        // port() report the real one.
        getsockname(m_listen, reinterpret_cast<sockaddr *>(&sa), &len);
        setNonBlocking(m_listen);
        m_boundPort = ntohs(sa.sin_port);
        fprintf(out, "LISTEN %u\n", unsigned(m_boundPort));
    }
    // Flushed so a parent reading stdout through a pipe sees the announcement at once.
    fflush(out);
    return true;
}

void SimServer::schedule(const QList<OutChunk> &chunks, qint64 now)
{
    // A byte is due when its last bit would have left a real line, counted from
    // a fixed start: no drift however many bytes follow.
    const qint64 byteNs = ((m_opt.pty || m_opt.paceTcp) && m_opt.baud > 0) ? 10000000000LL / m_opt.baud : 0;
    for (const OutChunk &c : chunks) {
        // A chunk never starts before the previous one has left the wire. Example: a 3-byte chunk
        // at 9600 baud with no delay or gap is due at start+1.04, +2.08 and +3.13 ms.
        const qint64 start = qMax(now, m_wireFree) + c.delayNs;
        qint64 due = start;
        for (int i = 0; i < c.bytes.size(); ++i) {
            due = start + (i + 1) * byteNs + i * c.gapNs;
            // Only the chunk's last byte carries the drop flag, so the connection closes after the
            // whole reply is out.
            m_queue.append({due, c.bytes.at(i), true, c.drop && i == c.bytes.size() - 1});
        }
        if (c.bytes.isEmpty() && c.drop)
            m_queue.append({start, 0, false, true});
        // For an empty chunk due stays at start, so the delay also pushes back later chunks.
        m_wireFree = qMax(m_wireFree, due);
    }
}

// Ends the TCP session: pending output belongs to that client, so the queue is cleared. The wire
// time restarts, and the device forgets half-received input.
void SimServer::closeClient()
{
    if (m_client >= 0)
        ::close(m_client);
    m_client = -1;
    m_queue.clear();
    m_wireFree = 0;
    m_dev.reset();
}

void SimServer::flushDue(qint64 now)
{
    while (!m_queue.isEmpty() && m_queue.first().due <= now) {
        const int fd = ioFd();
        // No client (TCP between connections): output has nowhere to go and is discarded.
        if (fd < 0) {
            m_queue.clear();
            return;
        }
        QByteArray burst;
        bool drop = false;
        int n = 0;
        // Gathers every due entry into one write, stopping after a drop marker so that nothing
        // queued after it goes out before the close.
        while (n < m_queue.size() && m_queue.at(n).due <= now) {
            const Pending &p = m_queue.at(n++);
            if (p.isByte)
                burst.append(p.byte);
            if (p.dropAfter) {
                drop = true;
                break;
            }
        }
        if (!burst.isEmpty()) {
            const ssize_t w = m_opt.pty ? ::write(fd, burst.constData(), size_t(burst.size()))
                                        : ::send(fd, burst.constData(), size_t(burst.size()), MSG_NOSIGNAL);
            if (w < 0) {
                // No room now: the queue stays as it is and preparePoll asks for POLLOUT, which
                // retries the write.
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                    return;
                // A hard error on the pseudo-terminal discards output but keeps the master open;
                // on TCP the client is closed.
                if (m_opt.pty)
                    m_queue.clear();
                else
                    closeClient();
                return;
            }
            if (w < burst.size()) {
                // Partial write: entries map one-to-one to bytes here, since a drop marker can
                // only end the burst. Removing w entries leaves the rest for the next POLLOUT.
                m_queue.remove(0, int(w));
                return;
            }
        }
        m_queue.remove(0, n);
        // Drop requests have no effect on the pseudo-terminal, where there is no connection to
        // close.
        if (drop && !m_opt.pty) {
            closeClient();
            return;
        }
    }
}

bool SimServer::idleExpired(qint64 now) const
{
    // Never expires while output is queued, and never when idleExitS is 0.
    return m_opt.idleExitS > 0 && m_queue.isEmpty() && now - m_lastActivity >= qint64(m_opt.idleExitS) * 1000000000;
}

pollfd SimServer::preparePoll(qint64 now, qint64 &wake)
{
    flushDue(now);
    // Queued output counts as activity, so a slow paced reply does not trigger the idle time-out
    // in the middle.
    if (!m_queue.isEmpty())
        m_lastActivity = now;
    // POLLOUT only while a due byte waits for room, else it would spin.
    const short wantOut = (!m_queue.isEmpty() && m_queue.first().due <= now) ? POLLOUT : 0;
    pollfd fd;
    if (m_opt.pty)
        fd = {m_master, short(POLLIN | wantOut), 0};
    else if (m_client >= 0)
        fd = {m_client, short(POLLIN | wantOut), 0};
    else
        fd = {m_listen, POLLIN, 0};
    // A future byte deadline sets the wake time. A due byte waiting for room is covered by POLLOUT
    // instead.
    if (!m_queue.isEmpty() && !wantOut)
        wake = qMin(wake, m_queue.first().due);
    if (m_dev.deadline() >= 0)
        wake = qMin(wake, m_dev.deadline());
    // Wakes at the idle deadline, so idleExpired can end the run without waiting for traffic.
    if (m_opt.idleExitS > 0)
        wake = qMin(wake, m_lastActivity + qint64(m_opt.idleExitS) * 1000000000);
    return fd;
}

void SimServer::service(short revents, qint64 t)
{
    char buf[4096];
    QList<OutChunk> out;
    // Timer work runs first, on every call, including the revents-0 call after a time-out. Its
    // output is scheduled together with any reply below.
    if (m_dev.deadline() >= 0 && m_dev.deadline() <= t)
        m_dev.tick(t, out);
    if (revents & (POLLIN | POLLHUP | POLLERR)) {
        // Without a client the readable descriptor is the listening socket; one client at a time,
        // and further ones wait in the backlog.
        if (!m_opt.pty && m_client < 0) {
            const int c = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (c >= 0) {
                const int one = 1;
                // Disables Nagle so that small paced bursts leave immediately.
                setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                m_client = c;
                m_dev.reset();
                m_lastActivity = t;
            }
        } else {
            const ssize_t n = ::read(ioFd(), buf, sizeof buf);
            if (n > 0) {
                m_lastActivity = t;
                m_dev.received(QByteArray(buf, int(n)), t, out);
            } else if (!m_opt.pty && (n == 0 || (errno != EAGAIN && errno != EINTR))) {
                m_lastActivity = t;
                closeClient();
            } else if (m_opt.pty && n < 0 && errno != EAGAIN && errno != EINTR) {
                // Sleeping here keeps a master that reports the error without a slave reader from
                // spinning the loop.
                usleep(20000); // no slave side yet; try again shortly
            }
        }
    }
    // Chunks are scheduled from the service time t, after both tick and receive have added theirs.
    schedule(out, t);
}

bool SimServer::stopRequested() { return g_stop != 0; }

int SimServer::run()
{
    // The idle timer counts from the start of serving, not from open.
    m_lastActivity = nowNs();
    while (!g_stop) {
        const qint64 now = nowNs();
        // The 200 ms cap bounds how long a stop flag set between checks waits to be noticed.
        qint64 wake = now + 200000000; // also the pace at which a stop request is seen
        pollfd fds[1] = {preparePoll(now, wake)};
        // Checked after preparePoll, so a queue just emptied by flushDue can allow the exit.
        if (idleExpired(now))
            return 0;
        const qint64 waitNs = qMax<qint64>(0, wake - now);
        timespec ts{time_t(waitNs / 1000000000), long(waitNs % 1000000000)};
        const int r = ppoll(fds, 1, &ts, nullptr);
        if (r < 0) {
            // Signals are installed without SA_RESTART, so ppoll returns EINTR and the loop
            // re-tests g_stop at once.
            if (errno == EINTR)
                continue;
            return 1;
        }
        // On a time-out revents is 0, so only due ticks run; the time is read again because ppoll
        // may have waited.
        service(r > 0 ? fds[0].revents : 0, nowNs());
    }
    return 0;
}

} // namespace kelvo::sim
