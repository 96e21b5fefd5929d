// kelvostat-cli ports [--json]: the COM port list and the serial devices of the
// system. kelvostat-cli porttest [DEV|COMn] [--baud N] [--rounds K]: the loop test.
#include "base/Settings.h"
#include "cli/CliCommand.h"
#include "cli/JsonOut.h"
#include "diagnostics/PortList.h"
#include "diagnostics/PortLoopTest.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>

namespace {

using namespace kelvo;
using namespace kelvo::cli;

// Builds the state column shared by the port lines and the device lines. The reason text is shown
// only when the port or device is not available.
QString stateText(bool available, const QString &reason)
{
    return available ? QStringLiteral("доступен") : QStringLiteral("занят или отсутствует: ") + reason;
}

// Accepts only --json. Any other argument ends with a usage error before any port is queried.
int runPorts(const QStringList &args)
{
    bool json = false;
    for (const QString &a : args) {
        if (a == QLatin1String("--json"))
            json = true;
        else
            return usageError(QStringLiteral("неизвестный параметр %1").arg(a));
    }
    // Both lists are fetched once and feed either the JSON form or the text form.
    const auto ports = diag::comPortStates();
    const auto devices = diag::serialDevices();
    if (json) {
        QJsonArray p, d;
        for (const auto &s : ports)
            p.append(QJsonObject{{"Name", s.Name}, {"Device", s.Device}, {"Mapped", s.Mapped},
                                 {"Available", s.Available}, {"Reason", s.Reason}});
        // Com is null in JSON when it is 0, otherwise a "COMn" string; for example, Com 3 gives
        // "COM3".
        for (const auto &s : devices)
            d.append(QJsonObject{{"Device", s.Device}, {"ById", s.ById}, {"Description", s.Description},
                                 {"Available", s.Available}, {"Reason", s.Reason},
                                 {"Com", s.Com ? QJsonValue(QStringLiteral("COM%1").arg(s.Com)) : QJsonValue()}});
        printJson(QJsonObject{{"Ports", p}, {"Devices", d}});
        return 0;
    }
    // Each port line is tab-separated: name, device with " [Ports]" when Mapped, then the state
    // text.
    for (const auto &s : ports)
        out() << s.Name << '\t' << s.Device << (s.Mapped ? " [Ports]" : "") << '\t'
              << stateText(s.Available, s.Reason) << '\n';
    out() << "\nПоследовательные устройства системы:\n";
    if (devices.isEmpty())
        out() << "  (нет)\n";
    for (const auto &s : devices) {
        out() << "  " << s.Device;
        // A device shows its COM number only when one is mapped (nonzero).
        if (s.Com)
            out() << " = COM" << s.Com;
        if (!s.Description.isEmpty())
            out() << " (" << s.Description << ')';
        out() << '\t' << stateText(s.Available, s.Reason) << '\n';
        if (!s.ById.isEmpty())
            out() << "    " << s.ById << '\n';
    }
    // The exit code is 0 whether or not any port is available; only a bad argument fails.
    return 0;
}

int runPortTest(const QStringList &args)
{
    QString port;
    // A baud of 0 means none was given. It is replaced after parsing by effectiveBaudRate();
    // rounds defaults to 3.
    int baud = 0, rounds = 3;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        bool ok = true;
        // Both value keys share one check. --baud must be 1..4000000 and --rounds 1..100000, so
        // "--rounds 0" or "--baud x" is a usage error.
        if (a == QLatin1String("--baud") || a == QLatin1String("--rounds")) {
            if (i + 1 >= args.size())
                return usageError(QStringLiteral("не задано значение ключа %1").arg(a));
            const int v = args[++i].toInt(&ok);
            if (!ok || v <= 0 || v > (a == QLatin1String("--baud") ? 4000000 : 100000))
                return usageError(QStringLiteral("неверное значение %1: %2").arg(a, args[i]));
            (a == QLatin1String("--baud") ? baud : rounds) = v;
        } else if (a.startsWith(QLatin1String("--")) || !port.isEmpty()) {
            return usageError(QStringLiteral("неизвестный параметр %1").arg(a));
        } else {
            port = a;
        }
    }
    QString device = port;
    QString shown = port;
    // Matches "COM" plus one to three digits, case-insensitively, so "com7" captures 7.
    const auto com = QRegularExpression(QStringLiteral("^COM(\\d{1,3})$"),
                                        QRegularExpression::CaseInsensitiveOption).match(port);
    // With no port, the ComPort setting is used. With COMn, n is used. Any other text gives 0, and
    // the text is opened as a device path as given.
    int n = port.isEmpty() ? settings().ComPort : com.hasMatch() ? com.captured(1).toInt() : 0;
    // Only a COM number typed on the command line is range-checked; "COM0" and "COM300" are
    // rejected.
    if ((!port.isEmpty() && com.hasMatch()) && (n < 1 || n > 255))
        return usageError(QStringLiteral("неверный номер порта %1").arg(port));
    if (n > 0) {
        device = comPortDevice(n);
        shown = QStringLiteral("COM%1 (%2)").arg(n).arg(device);
    }
    if (baud == 0)
        baud = effectiveBaudRate();

    diag::PortLoopTest t;
    QString why;
    // On an open failure the reason goes to stderr and the exit is 1 before any round runs.
    if (!t.open(device, uint32_t(baud), &why)) {
        err() << "Ошибка открытия порта " << device << ": " << why << Qt::endl;
        return 1;
    }
    out() << "Тест: " << shown << ", " << baud << " bps" << Qt::endl;
    int failed = 0;
    for (int r = 1; r <= rounds; ++r) {
        QElapsedTimer clock;
        clock.start();
        const auto res = t.round();
        // A round counts as failed if either the send or the receive step failed.
        if (!res.sendOk || !res.receiveOk)
            ++failed;
        out() << r << ": " << (res.sendOk ? "SEND OK" : "ERROR") << ", "
              << (res.receiveOk ? "RECEIVE OK" : "ERROR") << Qt::endl;
        // Sleeps the rest of kPeriodMs so rounds start one period apart. There is no wait after
        // the last round, and none when a round took the whole period.
        if (r < rounds && clock.elapsed() < diag::PortLoopTest::kPeriodMs)
            QThread::msleep(ulong(diag::PortLoopTest::kPeriodMs - clock.elapsed()));
    }
    // Exit 0 only when every round both sent and received.
    return failed == 0 ? 0 : 1;
}

} // namespace

// Binds the command name and usage text to its run function.
const kelvo::cli::Command kelvo::cli::cmdPorts = {"ports", "ports [--json]", &runPorts};
const kelvo::cli::Command kelvo::cli::cmdPorttest = {
    "porttest", "porttest [DEV|COMn] [--baud N] [--rounds K]", &runPortTest};
