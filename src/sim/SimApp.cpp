/*
 * Parses the kelvostat-sim command line and runs one of its modes. A one-word mode picks the rows
 * of a shared option table. The parsed arguments then go one of two ways. In synth mode they
 * produce a statistics file. In meter and modem mode they build a MeterModel from a loaded or
 * synthesized image, wrap it in a MeterDevice (and, for modem, a ModemDevice) and hand it to a
 * SimServer. The server runs until a signal or idle time-out. Usage errors return 2, and failures
 * while building or serving return 1.
 */
#include "sim/SimApp.h"

#include "base/OptionTable.h"
#include "sim/AdapterApp.h"
#include "sim/FarmApp.h"
#include "sim/MeterDevice.h"
#include "sim/MeterModel.h"
#include "sim/ModemDevice.h"
#include "sim/SimServer.h"
#include "sim/Synth.h"

#include <QTextStream>
#include <cstdio>
#include <functional>

namespace kelvo::sim {

namespace {

// Parsed command line; each field is written by one option row of optionTable, and defaults stand
// for options not given.
struct Args
{
    QString mode;
    QString variant;     // synth
    QString out;         // synth
    QString file, synth;
    quint32 seed = 1;
    // Range 0..87840 (24·366·10), enforced by the --advance row; parse rejects a positive value
    // together with --file.
    int advance = 0;     // hours after the synthesized image
    ServerOptions server;
    bool tcp = false;
    // Bus address copied into the model; the --addr row limits it to 0..127.
    int addr = 1;
    bool anyAddr = false;
    ModelOverrides ov;
    FaultPlan faults;
    QString log;
    ModemOptions modem;
};

// Prints one message to stderr, prefixed with the program name; the caller chooses the exit code.
void fail(const QString &text)
{
    QTextStream err(stderr);
    err << "kelvostat-sim: " << text << Qt::endl;
}

// Bit flags so that one option row can belong to several modes: Served covers meter and modem, Any
// adds synth, and parse keeps a row when its bits share one with the chosen mode.
enum Mode : unsigned { Meter = 1, Modem = 2, Synth = 4, Served = Meter | Modem, Any = Served | Synth };

// One option of the table: the modes it belongs to and the row itself.
struct SimOption
{
    // Mode bits from Mode.
    unsigned modes;
    CmdOption option;
};

// Every option of the simulator. A new mode adds its bit and its rows.
QList<SimOption> optionTable(Args &r)
{
    // Builds a setter that stores the value as given and never fails; it holds a reference to the
    // target field, so the table must not outlive the Args it was built from.
    auto text = [](QString &to) {
        return [&to](const QString &v) { to = v; return QString(); };
    };
    // Builds a setter that accepts only whole numbers in lo..hi via parseCmdNumber and otherwise
    // returns a message naming the option, the value and the range, e.g. --addr 200 reports the
    // range 0..127.
    auto number = [](const char *name, int lo, int hi, int &to) {
        return [name, lo, hi, &to](const QString &v) {
            if (parseCmdNumber(v, lo, hi, &to))
                return QString();
            return QStringLiteral("неверное значение %1 \"%2\" (допустимо %3..%4)")
                .arg(QLatin1String(name), v)
                .arg(lo)
                .arg(hi);
        };
    };
    // Wraps one row; value tells the option parser whether the option takes an argument (flags
    // such as --pty pass false).
    auto row = [](unsigned modes, const char *name, bool value, std::function<QString(const QString &)> take) {
        return SimOption{modes, {QLatin1String(name), value, std::move(take)}};
    };
    return {
        row(Any, "--seed", true,
            [&r](const QString &v) {
                // toUInt accepts the full unsigned 32-bit range, so any seed from 0 to 4294967295
                // is kept; anything else is rejected.
                bool ok = false;
                r.seed = v.toUInt(&ok);
                return ok ? QString() : QStringLiteral("неверное значение --seed \"%1\"").arg(v);
            }),
        row(Synth, "--out", true, text(r.out)),
        row(Any, "--advance", true, number("--advance", 0, 24 * 366 * 10, r.advance)),
        row(Served, "--pty", false, [&r](const QString &) { r.server.pty = true; return QString(); }),
        row(Served, "--tcp", true,
            [&r](const QString &v) {
                // The last colon splits host from port; with no colon, colon is -1 and mid(0)
                // makes the whole value the port. An empty host (":5020") keeps the default host.
                // Port 0 passes the 0..65535 range and lets bind pick a free port.
                r.tcp = true;
                const int colon = v.lastIndexOf(QLatin1Char(':'));
                if (colon >= 0)
                    r.server.host = v.left(colon).isEmpty() ? r.server.host : v.left(colon);
                int port = 0;
                if (!parseCmdNumber(v.mid(colon + 1), 0, 65535, &port))
                    return QStringLiteral("неверный адрес TCP \"%1\" (ожидается АДРЕС:ПОРТ)").arg(v);
                r.server.port = quint16(port);
                return QString();
            }),
        row(Served, "--file", true, text(r.file)),
        row(Served, "--synth", true, text(r.synth)),
        row(Served, "--addr", true, number("--addr", 0, 127, r.addr)),
        row(Served, "--any-addr", false, [&r](const QString &) { r.anyAddr = true; return QString(); }),
        row(Served, "--baud", true, number("--baud", 0, 4000000, r.server.baud)),
        row(Served, "--idle-exit", true, number("--idle-exit", 0, 86400 * 365, r.server.idleExitS)),
        row(Served, "--ident", true, text(r.ov.ident)),
        row(Served, "--softver", true,
            [&r](const QString &v) {
                // The flag marks the version as given even when the text is empty, so an empty
                // version can be told apart from an absent option.
                r.ov.softVer = v;
                r.ov.softVerSet = true;
                return QString();
            }),
        row(Served, "--model", true, number("--model", 0, 255, r.ov.modelCode)),
        row(Served, "--modif", true, number("--modif", 0, 255, r.ov.modifCode)),
        row(Served, "--fault", true,
            [&r](const QString &v) {
                QString err;
                // FaultPlan::add does its own syntax check and supplies the message; each --fault
                // adds another entry.
                return r.faults.add(v, &err) ? QString() : err;
            }),
        row(Served, "--log", true, text(r.log)),
        row(Modem, "--connect-delay", true, number("--connect-delay", 0, 600000, r.modem.connectDelayMs)),
        row(Modem, "--busy", true, number("--busy", 0, 1000, r.modem.busyDials)),
        row(Modem, "--no-carrier", true, number("--no-carrier", 0, 1000, r.modem.noCarrierDials)),
        row(Modem, "--guard", true, number("--guard", 0, 60000, r.modem.guardMs)),
        row(Modem, "--connect-text", true,
            [&r](const QString &v) {
                // Stored as Latin-1 bytes because it is sent verbatim on the line.
                r.modem.connectText = v.toLatin1();
                return QString();
            }),
    };
}

bool parse(const QStringList &a, Args &r, QString &err)
{
    // With no arguments there is no mode to select rows by.
    if (a.isEmpty()) {
        err = QStringLiteral("не задан режим (meter, modem или synth)");
        return false;
    }
    r.mode = a.first();
    const unsigned mode = r.mode == QLatin1String("meter")   ? Meter
                          : r.mode == QLatin1String("modem") ? Modem
                          : r.mode == QLatin1String("synth") ? Synth
                                                             : 0u;
    if (mode == 0) {
        err = QStringLiteral("неизвестный режим \"%1\" (meter, modem или synth)").arg(r.mode);
        return false;
    }
    QStringList rest = a.mid(1);
    // Synth takes its variant as a bare word right after the mode; a word starting with -- there
    // means the variant was left out.
    if (mode == Synth) {
        if (rest.isEmpty() || rest.first().startsWith(QLatin1String("--"))) {
            err = QStringLiteral("не задан вариант образа");
            return false;
        }
        r.variant = rest.takeFirst();
    }
    QList<CmdOption> table;
    // Rows of other modes are left out of the table, so an option such as --busy given in meter
    // mode is handled as unknown, not silently accepted.
    for (SimOption &o : optionTable(r))
        if (o.modes & mode)
            table << std::move(o.option);
    // takeCmdOptions runs the setters and returns an empty string on success or the first message;
    // the two templates format a missing value and an unknown option.
    err = takeCmdOptions(rest, table,
                         {QStringLiteral("параметр %1 требует значения"), QStringLiteral("неизвестный параметр %1")});
    if (!err.isEmpty())
        return false;
    // Synth needs only its output path; the transport and image checks below apply to served
    // modes.
    if (mode == Synth) {
        if (r.out.isEmpty()) {
            err = QStringLiteral("не задан файл результата (--out FILE)");
            return false;
        }
        return true;
    }
    // Both false (neither given) or both true (both given) fail, so exactly one transport is left.
    if (r.tcp == r.server.pty) {
        err = QStringLiteral("нужно задать ровно одно из --tcp АДРЕС:ПОРТ и --pty");
        return false;
    }
    // Same exclusive-choice test for the image source: an empty and a non-empty path are required.
    if (r.file.isEmpty() == r.synth.isEmpty()) {
        err = QStringLiteral("нужно задать ровно одно из --file ФАЙЛ и --synth ВАРИАНТ");
        return false;
    }
    // Only a synthesized meter knows how it goes on writing its records.
    if (r.advance > 0 && !r.file.isEmpty()) {
        err = QStringLiteral("--advance работает только с --synth ВАРИАНТ");
        return false;
    }
    return true;
}

// Produces the meter's memory image either from a statistics file or by synthesis. Only the
// synthesized path honours seed and advance, which parse has already tied to --synth.
bool makeImage(const Args &a, StatImage &img, QString &err)
{
    if (!a.file.isEmpty())
        return loadStatImage(a.file, img, &err);
    SynthImage s;
    if (!synthesize(a.synth, a.seed, s, &err, a.advance))
        return false;
    // Only the image parts that StatImage holds are copied from the synthesized image.
    img.archive = s.archive;
    img.timer = s.timer;
    img.devType = s.devType;
    img.extension = s.extension;
    return true;
}

} // namespace

// The fault and variant lists are filled in at run time from FaultPlan and synthVariants, so the
// help text follows those lists.
QString usageText()
{
    return QStringLiteral(
        "kelvostat-sim meter (--tcp [HOST:]PORT | --pty) (--file STATFILE | --synth VARIANT [--seed N] [--advance H])\n"
        "    [--addr N] [--any-addr] [--baud N] [--idle-exit S] [--log FILE]\n"
        "    [--ident TEXT] [--softver TEXT] [--model N] [--modif N] [--fault NAME:K[:MS]]...\n"
        "kelvostat-sim modem (--pty | --tcp [HOST:]PORT) ...meter options...\n"
        "    [--connect-delay MS] [--busy K] [--no-carrier K] [--guard MS] [--connect-text TEXT]\n"
        "kelvostat-sim synth VARIANT [--seed N] [--advance H] --out FILE\n"
        "--advance H: the same meter H hours later (new records, rings, pointers and clock moved on).\n"
        "--baud N paces replies on the pseudo-terminal at N bit/s (10 bits a byte); without it they go at once.\n"
        "A fault NAME:K hits every K-th answered request; delay and gap take milliseconds (NAME:K:MS).\n"
        "faults: %1\n"
        "variants: %2\n")
        .arg(FaultPlan::faultNames().join(QStringLiteral(", ")), synthVariants().join(QStringLiteral(", ")));
}

int runSimulator(const QStringList &args)
{
    // Help is honoured anywhere on the line and prints the usage of all three front ends before
    // any mode checking.
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        QTextStream(stdout) << usageText() << farmUsageText() << adapterUsageText();
        return 0;
    }
    // farm and adapter have their own parsers and receive the arguments after their name.
    if (args.value(0) == QLatin1String("farm"))
        return runFarm(args.mid(1));
    if (args.value(0) == QLatin1String("adapter"))
        return runAdapterSimulator(args.mid(1));
    Args a;
    QString err;
    if (!parse(args, a, err)) {
        fail(err);
        QTextStream(stderr) << usageText();
        // Exit code 2 marks a command-line error; later failures use 1.
        return 2;
    }
    if (a.mode == QLatin1String("synth")) {
        SynthImage s;
        // The short-circuit stops at the first failure, leaving its message in err.
        if (!synthesize(a.variant, a.seed, s, &err, a.advance) || !writeStatFile(s, a.out, &err)) {
            fail(err);
            return 1;
        }
        return 0;
    }
    StatImage img;
    MeterModel model;
    if (!makeImage(a, img, err) || !buildModel(img, a.ov, model, &err)) {
        fail(err);
        return 1;
    }
    // Bus addressing is applied after buildModel, so these values take effect whatever the image
    // held.
    model.busAddr = a.addr;
    model.anyAddr = a.anyAddr;
    MeterDevice meter(model, a.faults);
    // The request log is optional; a log path that cannot be opened stops the simulator before any
    // transport opens.
    if (!a.log.isEmpty() && !meter.openLog(a.log, &err)) {
        fail(err);
        return 1;
    }
    // Built in both modes because it only wraps the meter; only modem mode serves it, while meter
    // mode serves the MeterDevice directly.
    ModemDevice modem(meter, a.modem);
    SimDevice &dev = a.mode == QLatin1String("modem") ? static_cast<SimDevice &>(modem) : meter;
    // Handlers are in place before the server opens, so a stop request is seen by the loop in run.
    SimServer::installSignalHandlers();
    SimServer server(a.server, dev);
    // open prints the LISTEN or PTY line to stdout for whoever started the simulator.
    if (!server.open(stdout, &err)) {
        fail(err);
        return 1;
    }
    return server.run();
}

} // namespace kelvo::sim
