/*
 * Runs many simulated meters in one process, each behind its own TCP server. parseFarm turns the
 * options into FarmArgs; runFarm then builds the fault plan and, for each meter, a synthesized
 * image, a model, a device and a server. It prints one line per meter and can write a CSV list of
 * them. A single ppoll loop then serves every server: preparePoll hands over a pollfd and may
 * lower the shared wake time, and service gets the events after the wait. The loop runs until a
 * stop signal arrives or every server's idle time has expired.
 */
#include "sim/FarmApp.h"

#include "base/OptionTable.h"
#include "base/SafeFile.h"
#include "sim/MeterDevice.h"
#include "sim/MeterModel.h"
#include "sim/SimServer.h"
#include "sim/Synth.h"

#include <QFile>
#include <QTextStream>
#include <arpa/inet.h>
#include <cerrno>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace kelvo::sim {

namespace {

// Settings gathered from the command line; a zero unreachableEvery lists every meter on a live
// port.
struct FarmArgs
{
    int count = 0;
    QStringList variants{QStringLiteral("386-long")};
    quint32 seed = 1;
    int advance = 0;
    ServerOptions server;
    bool tcp = false;
    QList<FaultPlan> faults;     // one plan per --fault, all applied to the faulty meters
    QStringList faultTexts;
    int faultyEvery = 1;         // faults on every K-th meter (1: all)
    int unreachableEvery = 0;    // every K-th meter listed but not listening
    QString metersCsv;
    int addr = 1;
};

void farmFail(const QString &text) { QTextStream(stderr) << "kelvostat-sim farm: " << text << Qt::endl; }

QString parseFarm(QStringList args, FarmArgs &a)
{
    // Makes a handler that parses a value within lo..hi into `to` and returns an error text, or an
    // empty one on success; `to` is a field of a, which outlives the table.
    auto number = [](const char *name, int lo, int hi, int &to) {
        return [name, lo, hi, &to](const QString &v) {
            return parseCmdNumber(v, lo, hi, &to) ? QString()
                                                  : QStringLiteral("неверное значение %1 \"%2\" (допустимо %3..%4)")
                                                        .arg(QLatin1String(name), v)
                                                        .arg(lo)
                                                        .arg(hi);
        };
    };
    QList<CmdOption> table{
        {QStringLiteral("--count"), true, number("--count", 1, 5000, a.count)},
        {QStringLiteral("--synth"), true,
         [&a](const QString &v) {
             // Each comma-separated name must be a known variant, and at least one must remain
             // after empty items are skipped.
             a.variants = v.split(u',', Qt::SkipEmptyParts);
             for (const QString &x : a.variants)
                 if (!synthVariants().contains(x))
                     return QStringLiteral("неизвестный вариант \"%1\" (%2)").arg(x, synthVariants().join(QStringLiteral(", ")));
             return a.variants.isEmpty() ? QStringLiteral("--synth ожидает варианты") : QString();
         }},
        {QStringLiteral("--seed"), true,
         [&a](const QString &v) {
             bool ok = false;
             a.seed = v.toUInt(&ok);
             return ok ? QString() : QStringLiteral("неверное значение --seed \"%1\"").arg(v);
         }},
        {QStringLiteral("--advance"), true, number("--advance", 0, 24 * 366 * 10, a.advance)},
        {QStringLiteral("--baud"), true, number("--baud", 0, 4000000, a.server.baud)},
        {QStringLiteral("--idle-exit"), true, number("--idle-exit", 0, 86400 * 365, a.server.idleExitS)},
        {QStringLiteral("--addr"), true, number("--addr", 0, 127, a.addr)},
        {QStringLiteral("--fault"), true,
         [&a](const QString &v) {
             // Kept as text here; runFarm checks each one and stops at the first bad one.
             a.faultTexts << v;
             return QString();
         }},
        {QStringLiteral("--faulty-every"), true, number("--faulty-every", 1, 5000, a.faultyEvery)},
        {QStringLiteral("--unreachable-every"), true, number("--unreachable-every", 1, 5000, a.unreachableEvery)},
        {QStringLiteral("--meters-csv"), true,
         [&a](const QString &v) {
             a.metersCsv = v;
             return QString();
         }},
        {QStringLiteral("--tcp"), true,
         [&a](const QString &v) {
             a.tcp = true;
             // The port is the text after the last colon. The host is replaced only when something
             // precedes that colon, so ":5000" keeps the default host. With no colon, colon is -1
             // and the whole text is read as the port.
             const int colon = v.lastIndexOf(QLatin1Char(':'));
             if (colon > 0)
                 a.server.host = v.left(colon);
             int port = 0;
             if (!parseCmdNumber(v.mid(colon + 1), 0, 65535, &port))
                 return QStringLiteral("неверный адрес TCP \"%1\" (ожидается АДРЕС:ПОРТ)").arg(v);
             a.server.port = quint16(port);
             return QString();
         }},
    };
    const QString err = takeCmdOptions(args, table,
                                       {QStringLiteral("параметр %1 требует значения"), QStringLiteral("неизвестный параметр %1")});
    if (!err.isEmpty())
        return err;
    // Both the meter count and a TCP address are required.
    if (a.count == 0)
        return QStringLiteral("не задано число счетчиков (--count N)");
    if (!a.tcp)
        return QStringLiteral("не задан адрес (--tcp АДРЕС:ПОРТ)");
    // A farm stands for modems on slow lines: its replies are paced on TCP too.
    a.server.paceTcp = a.server.baud > 0;
    return QString();
}

// A port nobody listens on: bound, then closed again.
quint16 closedPort(const QString &host)
{
    // Binding to port 0 lets the system pick a free port; getsockname reads it and the socket is
    // closed, so nothing listens there. Any failure yields port 0.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    inet_pton(AF_INET, host.toLatin1().constData(), &sa.sin_addr);
    quint16 port = 0;
    socklen_t len = sizeof sa;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0
        && getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len) == 0)
        port = ntohs(sa.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// One simulated meter of the farm and what serves it.
struct FarmMeter
{
    // Each FarmMeter is held through a unique_ptr, so moving it into the vector leaves model,
    // device and server at the same addresses.
    MeterModel model;
    std::unique_ptr<MeterDevice> device;
    std::unique_ptr<SimServer> server;
};

} // namespace

QString farmUsageText()
{
    return QStringLiteral(
        "kelvostat-sim farm --count N --tcp HOST:PORT [--synth VARIANT[,VARIANT...]] [--seed S] [--advance H]\n"
        "    [--baud N] [--addr N] [--fault NAME:K[:MS]]... [--faulty-every K] [--unreachable-every K]\n"
        "    [--meters-csv FILE] [--idle-exit S]\n"
        "N meters (variants in turn, seeds S, S+1, ...) each on its own port (PORT+i, or any free one for 0);\n"
        "one \"LISTEN port\" line per meter; --meters-csv writes the list for \"kelvostat-cli meters import\".\n"
        "--baud paces the replies at N bit/s; faults go to every K-th meter (--faulty-every, default all);\n"
        "--unreachable-every K lists every K-th meter on a port nobody listens on.\n");
}

int runFarm(const QStringList &args)
{
    FarmArgs a;
    // Fault texts are added only while no error has appeared; usage errors exit with 2 and runtime
    // failures with 1.
    QString err = parseFarm(args, a);
    FaultPlan faults;
    for (const QString &f : a.faultTexts)
        if (err.isEmpty() && !faults.add(f, &err))
            break;
    if (!err.isEmpty()) {
        farmFail(err);
        QTextStream(stderr) << farmUsageText();
        return 2;
    }
    std::vector<std::unique_ptr<FarmMeter>> meters;
    // Every meter gets a CSV line, including the unreachable ones.
    QString csv = QStringLiteral("name;link;addr;every;read\n");
    FILE *out = stdout;
    for (int i = 0; i < a.count; ++i) {
        // Names are zero-padded to at least three digits: i = 0 gives farm-001.
        const QString name = QStringLiteral("farm-%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        quint16 port = 0;
        // Unreachable meters get no server and are not in meters, so fds can be shorter than
        // count. With every 5, meters 5, 10, 15 and so on are unreachable.
        if (a.unreachableEvery > 0 && (i + 1) % a.unreachableEvery == 0) {
            port = closedPort(a.server.host);
            fprintf(out, "UNREACHABLE %u\n", unsigned(port));
        } else {
            auto m = std::make_unique<FarmMeter>();
            SynthImage s;
            // Variants rotate and seeds rise by one: with variants "a,b" and seed 7, the third
            // meter gets "a" with seed 9.
            if (!synthesize(a.variants.at(i % a.variants.size()), a.seed + quint32(i), s, &err, a.advance)) {
                farmFail(err);
                return 1;
            }
            const StatImage img{s.archive, s.timer, s.devType, s.extension};
            if (!buildModel(img, ModelOverrides{}, m->model, &err)) {
                farmFail(err);
                return 1;
            }
            m->model.busAddr = a.addr;
            // Counts 1-based positions, including unreachable ones; the default of 1 makes every
            // meter faulty.
            const bool faulty = (i + 1) % a.faultyEvery == 0;
            m->device = std::make_unique<MeterDevice>(m->model, faulty ? faults : FaultPlan{});
            ServerOptions so = a.server;
            // Port 0 stays 0 so each server picks any free port. Otherwise meter i gets PORT+i,
            // and the slots of unreachable meters are simply left unused.
            if (so.port != 0)
                so.port = quint16(a.server.port + i);
            m->server = std::make_unique<SimServer>(so, *m->device);
            if (!m->server->open(out, &err)) {
                farmFail(err);
                return 1;
            }
            // The port the server printed is the one the list names.
            m->server->startClock();
            port = m->server->port();
            meters.push_back(std::move(m));
        }
        // Unreachable meters are listed with the port closedPort returned, which is 0 if it
        // failed.
        csv += QStringLiteral("%1;tcp:%2:%3;%4;24h;archive\n").arg(name, a.server.host).arg(port).arg(a.addr);
    }
    if (!a.metersCsv.isEmpty()) {
        if (QString why; !WriteGivenFile(a.metersCsv, csv.toUtf8(), &why)) {
            farmFail(why);
            return 1;
        }
    }
    // Printed only after every server is open and the CSV is written; the flush makes it reach a
    // pipe at once.
    fprintf(out, "READY %d\n", a.count);
    fflush(out);
    SimServer::installSignalHandlers();
    // One pollfd per serving meter, refilled by preparePoll on each turn.
    std::vector<pollfd> fds(meters.size());
    while (!SimServer::stopRequested()) {
        const qint64 now = SimServer::nowNs();
        // Each server may lower wake to its next timed event.
        qint64 wake = now + 200000000; // also the pace at which a stop request is seen
        // Exits only when idleExitS is set and every server is past it; with no serving meters
        // this is true at once.
        bool allIdle = a.server.idleExitS > 0;
        for (size_t i = 0; i < meters.size(); ++i) {
            fds[i] = meters[i]->server->preparePoll(now, wake);
            allIdle = allIdle && meters[i]->server->idleExpired(now);
        }
        if (allIdle)
            return 0;
        // A wake time already past gives a zero wait, so ppoll returns at once.
        const qint64 waitNs = qMax<qint64>(0, wake - now);
        timespec ts{time_t(waitNs / 1000000000), long(waitNs % 1000000000)};
        const int r = ppoll(fds.data(), nfds_t(fds.size()), &ts, nullptr);
        if (r < 0) {
            // A signal interrupts ppoll; looping back lets stopRequested see it. Any other error
            // ends the run with 1.
            if (errno == EINTR)
                continue;
            return 1;
        }
        // After a timeout every server is still serviced with no events, so timed replies keep
        // going.
        const qint64 t = SimServer::nowNs();
        for (size_t i = 0; i < meters.size(); ++i)
            meters[i]->server->service(r > 0 ? fds[i].revents : 0, t);
    }
    return 0;
}

} // namespace kelvo::sim
