#pragma once
// Serves one SimDevice on TCP (one client at a time) or on a pseudo-terminal,
// pacing its bytes at the line speed on the pseudo-terminal.
#include "sim/SimDevice.h"

#include <QString>
#include <cstdio>
#include <poll.h>

namespace kelvo::sim {

struct ServerOptions
{
    bool pty = false;
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 0;
    int baud = 0;        // pseudo-terminal pacing, 10 bits a byte; 0: as fast as possible
    int idleExitS = 0;   // 0: never
    bool paceTcp = false; // pace TCP replies at baud too (a farm standing for modems on slow lines)
};

class SimServer
{
public:
    SimServer(const ServerOptions &opt, SimDevice &dev) : m_opt(opt), m_dev(dev) {}
    ~SimServer();

    // Opens the listening socket or the pseudo-terminal and prints the first line
    // ("LISTEN <port>" / "PTY <path>") to `out`.
    bool open(FILE *out, QString *error);
    // Runs until SIGTERM/SIGINT or idle time-out; returns the exit code.
    int run();

    // One step of a poll loop shared by many servers: preparePoll sends what
    // is due and says what to wait for (wake is lowered to its next deadline);
    // service handles what the poll returned (revents 0 after a time-out).
    pollfd preparePoll(qint64 now, qint64 &wake);
    void service(short revents, qint64 now);
    bool idleExpired(qint64 now) const;
    quint16 port() const { return m_boundPort; } // the TCP port open() took
    qint64 lastActivity() const { return m_lastActivity; }
    void startClock() { m_lastActivity = nowNs(); }

    static void installSignalHandlers();
    static bool stopRequested();
    static qint64 nowNs();

private:
    struct Pending
    {
        qint64 due;
        char byte;
        bool isByte;
        bool dropAfter;
    };
    void schedule(const QList<OutChunk> &chunks, qint64 now);
    void flushDue(qint64 now);
    void closeClient();
    int ioFd() const { return m_opt.pty ? m_master : m_client; }

    ServerOptions m_opt;
    SimDevice &m_dev;
    quint16 m_boundPort = 0;
    int m_listen = -1, m_client = -1, m_master = -1, m_slave = -1;
    QList<Pending> m_queue;
    qint64 m_wireFree = 0;
    qint64 m_lastActivity = 0;
};

} // namespace kelvo::sim
