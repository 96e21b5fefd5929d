#pragma once
// The read benchmarks' shared pieces: a session host that shows nothing (the
// last log line kept, error boxes on stderr), the simulator's start and the
// link that reaches it.
#include "base/Settings.h"
#include "reading/ReadHost.h"
#include "reading/ReadRequest.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdio>

namespace kelvo {

struct QuietHost : ReadHost
{
    void AddLogEvent(const QString &t) override { last = t; }
    void ShowErrorBox(const QString &t) override { std::fprintf(stderr, "error: %s\n", qPrintable(t)); }
    QString last;
};

// `kelvostat-sim meter` on a pseudo-terminal paced at baud (baud > 0) or on
// TCP, with ARGS after the link; its first line ("PTY <path>" or
// "LISTEN <port>"), empty when it did not start.
inline QString startBenchMeter(QProcess &sim, int baud, const QStringList &args, const QString &logPath)
{
    QStringList all{QStringLiteral("meter")};
    if (baud > 0)
        all << QStringLiteral("--pty") << QStringLiteral("--baud") << QString::number(baud);
    else
        all << QStringLiteral("--tcp") << QStringLiteral("127.0.0.1:0");
    all << args;
    if (!logPath.isEmpty())
        all << QStringLiteral("--log") << logPath;
    sim.start(QStringLiteral(KELVO_SIM), all);
    if (!sim.waitForStarted() || !sim.waitForReadyRead(10000)) {
        std::fprintf(stderr, "simulator did not start\n");
        return {};
    }
    return QString::fromUtf8(sim.readLine()).trimmed();
}

// The request's link to the meter whose first line is `first`, address 1,
// with the settings' default time-outs of the link kind.
inline void linkToBenchMeter(ReadRequest &req, const QString &first, int baud)
{
    req.devAddr = 1;
    if (baud > 0) {
        req.connectMode = ConnectMode::Serial;
        req.serialDevice = first.mid(4);
        req.serialBaudRate = uint32_t(baud);
        req.session.timing = Settings().Serial;
    } else {
        req.connectMode = ConnectMode::Tcp;
        req.winsockIP = QStringLiteral("127.0.0.1");
        req.winsockPort = first.mid(7).toUShort();
        req.session.timing = Settings().Ethernet;
    }
}

} // namespace kelvo
