#include "sim/SimApp.h"

#include "sim/AdapterApp.h"

#include "sim/MeterDevice.h"
#include "sim/MeterModel.h"
#include "sim/ModemDevice.h"
#include "sim/SimServer.h"
#include "sim/Synth.h"

#include <QTextStream>
#include <cstdio>

namespace kelvo::sim {

namespace {

struct Args
{
    QString mode;
    QString variant;     // synth
    QString out;         // synth
    QString file, synth;
    quint32 seed = 1;
    ServerOptions server;
    bool tcp = false;
    int addr = 1;
    bool anyAddr = false;
    ModelOverrides ov;
    FaultPlan faults;
    QString log;
    ModemOptions modem;
};

void fail(const QString &text)
{
    QTextStream err(stderr);
    err << "kelvostat-sim: " << text << Qt::endl;
}

bool toInt(const QString &s, int lo, int hi, int &v)
{
    bool ok = false;
    const qlonglong x = s.toLongLong(&ok);
    if (!ok || x < lo || x > hi)
        return false;
    v = int(x);
    return true;
}

bool parse(const QStringList &a, Args &r, QString &err)
{
    if (a.isEmpty()) {
        err = QStringLiteral("не задан режим (meter, modem или synth)");
        return false;
    }
    r.mode = a.first();
    if (r.mode != QLatin1String("meter") && r.mode != QLatin1String("modem") && r.mode != QLatin1String("synth")) {
        err = QStringLiteral("неизвестный режим \"%1\" (meter, modem или synth)").arg(r.mode);
        return false;
    }
    int i = 1;
    if (r.mode == QLatin1String("synth")) {
        if (a.size() < 2 || a.at(1).startsWith(QLatin1String("--"))) {
            err = QStringLiteral("не задан вариант образа");
            return false;
        }
        r.variant = a.at(1);
        i = 2;
    }
    const bool isModem = r.mode == QLatin1String("modem");
    const bool isSynth = r.mode == QLatin1String("synth");
    for (; i < a.size(); ++i) {
        const QString opt = a.at(i);
        const auto value = [&](QString &v) {
            if (i + 1 >= a.size()) {
                err = QStringLiteral("параметр %1 требует значения").arg(opt);
                return false;
            }
            v = a.at(++i);
            return true;
        };
        const auto number = [&](int lo, int hi, int &v) {
            QString s;
            if (!value(s))
                return false;
            if (!toInt(s, lo, hi, v)) {
                err = QStringLiteral("неверное значение %1 \"%2\" (допустимо %3..%4)").arg(opt, s).arg(lo).arg(hi);
                return false;
            }
            return true;
        };
        QString s;
        int n = 0;
        if (opt == QLatin1String("--seed")) {
            if (!value(s))
                return false;
            bool ok = false;
            r.seed = s.toUInt(&ok);
            if (!ok) {
                err = QStringLiteral("неверное значение --seed \"%1\"").arg(s);
                return false;
            }
        } else if (isSynth && opt == QLatin1String("--out")) {
            if (!value(r.out))
                return false;
        } else if (isSynth) {
            err = QStringLiteral("неизвестный параметр %1").arg(opt);
            return false;
        } else if (opt == QLatin1String("--pty")) {
            r.server.pty = true;
        } else if (opt == QLatin1String("--tcp")) {
            if (!value(s))
                return false;
            r.tcp = true;
            const int colon = s.lastIndexOf(QLatin1Char(':'));
            if (colon >= 0)
                r.server.host = s.left(colon).isEmpty() ? r.server.host : s.left(colon);
            if (!toInt(s.mid(colon + 1), 0, 65535, n)) {
                err = QStringLiteral("неверный адрес TCP \"%1\" (ожидается АДРЕС:ПОРТ)").arg(s);
                return false;
            }
            r.server.port = quint16(n);
        } else if (opt == QLatin1String("--file")) {
            if (!value(r.file))
                return false;
        } else if (opt == QLatin1String("--synth")) {
            if (!value(r.synth))
                return false;
        } else if (opt == QLatin1String("--addr")) {
            if (!number(0, 127, r.addr))
                return false;
        } else if (opt == QLatin1String("--any-addr")) {
            r.anyAddr = true;
        } else if (opt == QLatin1String("--baud")) {
            if (!number(0, 4000000, r.server.baud))
                return false;
        } else if (opt == QLatin1String("--idle-exit")) {
            if (!number(0, 86400 * 365, r.server.idleExitS))
                return false;
        } else if (opt == QLatin1String("--ident")) {
            if (!value(r.ov.ident))
                return false;
        } else if (opt == QLatin1String("--softver")) {
            if (!value(r.ov.softVer))
                return false;
            r.ov.softVerSet = true;
        } else if (opt == QLatin1String("--model")) {
            if (!number(0, 255, r.ov.modelCode))
                return false;
        } else if (opt == QLatin1String("--modif")) {
            if (!number(0, 255, r.ov.modifCode))
                return false;
        } else if (opt == QLatin1String("--fault")) {
            if (!value(s) || !r.faults.add(s, &err))
                return false;
        } else if (opt == QLatin1String("--log")) {
            if (!value(r.log))
                return false;
        } else if (isModem && opt == QLatin1String("--connect-delay")) {
            if (!number(0, 600000, r.modem.connectDelayMs))
                return false;
        } else if (isModem && opt == QLatin1String("--busy")) {
            if (!number(0, 1000, r.modem.busyDials))
                return false;
        } else if (isModem && opt == QLatin1String("--no-carrier")) {
            if (!number(0, 1000, r.modem.noCarrierDials))
                return false;
        } else if (isModem && opt == QLatin1String("--guard")) {
            if (!number(0, 60000, r.modem.guardMs))
                return false;
        } else if (isModem && opt == QLatin1String("--connect-text")) {
            if (!value(s))
                return false;
            r.modem.connectText = s.toLatin1();
        } else {
            err = QStringLiteral("неизвестный параметр %1").arg(opt);
            return false;
        }
    }
    if (isSynth) {
        if (r.out.isEmpty()) {
            err = QStringLiteral("не задан файл результата (--out FILE)");
            return false;
        }
        return true;
    }
    if (r.tcp == r.server.pty) {
        err = QStringLiteral("нужно задать ровно одно из --tcp АДРЕС:ПОРТ и --pty");
        return false;
    }
    if (r.file.isEmpty() == r.synth.isEmpty()) {
        err = QStringLiteral("нужно задать ровно одно из --file ФАЙЛ и --synth ВАРИАНТ");
        return false;
    }
    return true;
}

bool makeImage(const Args &a, StatImage &img, QString &err)
{
    if (!a.file.isEmpty())
        return loadStatImage(a.file, img, &err);
    SynthImage s;
    if (!synthesize(a.synth, a.seed, s, &err))
        return false;
    img.archive = s.archive;
    img.timer = s.timer;
    img.devType = s.devType;
    img.extension = s.extension;
    return true;
}

} // namespace

QString usageText()
{
    return QStringLiteral(
        "kelvostat-sim meter (--tcp [HOST:]PORT | --pty) (--file STATFILE | --synth VARIANT [--seed N])\n"
        "    [--addr N] [--any-addr] [--baud N] [--idle-exit S] [--log FILE]\n"
        "    [--ident TEXT] [--softver TEXT] [--model N] [--modif N] [--fault NAME:K[:MS]]...\n"
        "kelvostat-sim modem (--pty | --tcp [HOST:]PORT) ...meter options...\n"
        "    [--connect-delay MS] [--busy K] [--no-carrier K] [--guard MS] [--connect-text TEXT]\n"
        "kelvostat-sim synth VARIANT [--seed N] --out FILE\n"
        "--baud N paces replies on the pseudo-terminal at N bit/s (10 bits a byte); without it they go at once.\n"
        "A fault NAME:K hits every K-th answered request; delay and gap take milliseconds (NAME:K:MS).\n"
        "faults: %1\n"
        "variants: %2\n")
        .arg(FaultPlan::faultNames().join(QStringLiteral(", ")), synthVariants().join(QStringLiteral(", ")));
}

int runSimulator(const QStringList &args)
{
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        QTextStream(stdout) << usageText() << adapterUsageText();
        return 0;
    }
    if (args.value(0) == QLatin1String("adapter"))
        return runAdapterSimulator(args.mid(1));
    Args a;
    QString err;
    if (!parse(args, a, err)) {
        fail(err);
        QTextStream(stderr) << usageText();
        return 2;
    }
    if (a.mode == QLatin1String("synth")) {
        SynthImage s;
        if (!synthesize(a.variant, a.seed, s, &err) || !writeStatFile(s, a.out, &err)) {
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
    model.busAddr = a.addr;
    model.anyAddr = a.anyAddr;
    MeterDevice meter(model, a.faults);
    if (!a.log.isEmpty() && !meter.openLog(a.log, &err)) {
        fail(err);
        return 1;
    }
    ModemDevice modem(meter, a.modem);
    SimDevice &dev = a.mode == QLatin1String("modem") ? static_cast<SimDevice &>(modem) : meter;
    SimServer::installSignalHandlers();
    SimServer server(a.server, dev);
    if (!server.open(stdout, &err)) {
        fail(err);
        return 1;
    }
    return server.run();
}

} // namespace kelvo::sim
