/*
 * Runs the adapter simulator from command-line words. parseAdapter turns them into AdapterArgs.
 * runAdapterSimulator then builds the adapter model from the statistics files and applies any byte
 * patches. It wraps the model in an AdapterDevice with the fault plan and serves it over TCP or a
 * pseudo-terminal until the server's run loop returns. Failures go to stderr and map to exit
 * codes: 2 for bad arguments or patches, 1 for model, log or server setup errors.
 */
#include "sim/AdapterApp.h"

#include "sim/AdapterDevice.h"
#include "sim/SimServer.h"

#include <QTextStream>

namespace kelvo::sim {

namespace {

// Holds the collected options. files and dir exclude each other, as do tcp and server.pty;
// parseAdapter checks both pairs after its loop.
struct AdapterArgs
{
    ServerOptions server;
    bool tcp = false;
    QStringList files;
    QString dir;
    QDateTime copyTime;
    QString log;
    FaultPlan faults;
    QList<QPair<bool, QString>> patches; // descriptor?, text
};

// Walks the words left to right, with each option consuming its values by advancing i. The first
// problem sets err and returns false, leaving r partly filled. A repeated option overwrites its
// earlier value, except that --file, --fault and the patch options accumulate.
bool parseAdapter(const QStringList &a, AdapterArgs &r, QString &err)
{
    for (int i = 0; i < a.size(); ++i) {
        const QString opt = a.at(i);
        QString s;
        // Takes the next word as the option's value; an option at the end of the list is an error.
        const auto value = [&](QString &v) {
            if (i + 1 >= a.size()) {
                err = QStringLiteral("параметр %1 требует значения").arg(opt);
                return false;
            }
            v = a.at(++i);
            return true;
        };
        // Parses the next word as a 64-bit integer and requires lo <= x <= hi before narrowing, so
        // text beyond the int range is rejected rather than wrapped.
        const auto number = [&](int lo, int hi, int &v) {
            if (!value(s))
                return false;
            bool ok = false;
            const qlonglong x = s.toLongLong(&ok);
            if (!ok || x < lo || x > hi) {
                err = QStringLiteral("неверное значение %1 \"%2\" (допустимо %3..%4)").arg(opt, s).arg(lo).arg(hi);
                return false;
            }
            v = int(x);
            return true;
        };
        if (opt == QLatin1String("--pty")) {
            r.server.pty = true;
        } else if (opt == QLatin1String("--tcp")) {
            if (!value(s))
                return false;
            r.tcp = true;
            const int colon = s.lastIndexOf(QLatin1Char(':'));
            if (colon > 0)
                r.server.host = s.left(colon);
            bool ok = false;
            const int port = s.mid(colon + 1).toInt(&ok);
            if (!ok || port < 0 || port > 65535) {
                err = QStringLiteral("неверный адрес TCP \"%1\" (ожидается АДРЕС:ПОРТ)").arg(s);
                return false;
            }
            r.server.port = quint16(port);
        } else if (opt == QLatin1String("--file")) {
            // One or more files, up to the next option.
            if (!value(s))
                return false;
            r.files << s;
            // Further words are taken as files until one starts with "--", so "--file a b --pty"
            // yields a and b.
            while (i + 1 < a.size() && !a.at(i + 1).startsWith(QLatin1String("--")))
                r.files << a.at(++i);
        } else if (opt == QLatin1String("--dir")) {
            if (!value(r.dir))
                return false;
        } else if (opt == QLatin1String("--copy-time")) {
            if (!value(s))
                return false;
            r.copyTime = QDateTime::fromString(s, Qt::ISODate);
            // Only ISO date-times with a year from 2000 to 2099 are accepted.
            if (!r.copyTime.isValid() || r.copyTime.date().year() < 2000 || r.copyTime.date().year() > 2099) {
                err = QStringLiteral("неверное время копии \"%1\" (ожидается ГГГГ-ММ-ДДTЧЧ:ММ:СС)").arg(s);
                return false;
            }
        } else if (opt == QLatin1String("--baud")) {
            if (!number(0, 4000000, r.server.baud))
                return false;
        } else if (opt == QLatin1String("--idle-exit")) {
            // The upper bound is one year in seconds, 31536000.
            if (!number(0, 86400 * 365, r.server.idleExitS))
                return false;
        } else if (opt == QLatin1String("--log")) {
            if (!value(r.log))
                return false;
        } else if (opt == QLatin1String("--fault")) {
            // The fault text is parsed and checked by FaultPlan::add, which writes its own error
            // into err.
            if (!value(s) || !r.faults.add(s, &err))
                return false;
        } else if (opt == QLatin1String("--patch-entry") || opt == QLatin1String("--patch-desc")) {
            if (!value(s))
                return false;
            r.patches.append({opt == QLatin1String("--patch-desc"), s});
        } else {
            err = QStringLiteral("неизвестный параметр %1").arg(opt);
            return false;
        }
    }
    // Equal flags mean that both transports, or neither, were given.
    if (r.tcp == r.server.pty) {
        err = QStringLiteral("нужно задать ровно одно из --tcp АДРЕС:ПОРТ и --pty");
        return false;
    }
    // An empty --dir value counts as no folder.
    if (r.files.isEmpty() == r.dir.isEmpty()) {
        err = QStringLiteral("нужно задать ровно одно из --file ФАЙЛ... и --dir ПАПКА");
        return false;
    }
    return true;
}

} // namespace

QString adapterUsageText()
{
    return QStringLiteral(
        "kelvostat-sim adapter (--tcp [HOST:]PORT | --pty) (--file STATFILE... | --dir FOLDER)\n"
        "    [--copy-time YYYY-MM-DDTHH:MM:SS] [--baud N] [--idle-exit S] [--log FILE] [--fault NAME:K[:MS]]...\n"
        "    [--patch-entry N:OFF:HEX]... [--patch-desc N:OFF:HEX]...\n"
        "Each statistics file becomes adapter file 1, 2, ...; the copy time comes from the file's name\n"
        "unless --copy-time is given. bad-complement has no meaning for the adapter.\n");
}

int runAdapterSimulator(const QStringList &args)
{
    QTextStream err(stderr);
    AdapterArgs a;
    QString why;
    if (!parseAdapter(args, a, why)) {
        err << "kelvostat-sim: " << why << Qt::endl << adapterUsageText();
        return 2;
    }
    AdapterModel model;
    // A folder is expanded by statFilesIn; otherwise the files are used in command-line order.
    const QStringList files = a.dir.isEmpty() ? a.files : statFilesIn(a.dir);
    if (!buildAdapter(files, a.copyTime, model, &why)) {
        err << "kelvostat-sim: " << why << Qt::endl;
        return 1;
    }
    // Patches are applied in the order given, after the model is built, and first = true marks a
    // descriptor patch.
    for (const auto &p : a.patches) {
        if (!patchAdapter(model, p.first, p.second, &why)) {
            err << "kelvostat-sim: " << why << Qt::endl;
            return 2;
        }
    }
    AdapterDevice dev(model, a.faults);
    if (!a.log.isEmpty() && !dev.openLog(a.log, &why)) {
        err << "kelvostat-sim: " << why << Qt::endl;
        return 1;
    }
    // Signal handlers are installed before the server is created and opened.
    SimServer::installSignalHandlers();
    SimServer server(a.server, dev);
    if (!server.open(stdout, &why)) {
        err << "kelvostat-sim: " << why << Qt::endl;
        return 1;
    }
    // The exit code is whatever the server's run loop returns.
    return server.run();
}

} // namespace kelvo::sim
