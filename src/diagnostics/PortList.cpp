/*
 * Builds two port lists by probing. Each COM n is resolved to its device through the settings'
 * mapping and probed. The system's ttyS, ttyUSB and ttyACM devices are also probed, and each is
 * matched to its by-id link and to the COM n that maps to it. Canonical paths are the common key
 * for these matches, so a symlink and its target count as one device. Each probe opens the port
 * and closes it again at once.
 */
#include "diagnostics/PortList.h"

#include "base/ComPorts.h"
#include "link/SerialTransport.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

namespace kelvo::diag {

namespace {

QString canonical(const QString &path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    // A path that cannot be resolved keeps its own text, so it still serves as a key.
    return c.isEmpty() ? path : c;
}

// by-id names of the system: canonical device -> link.
QHash<QString, QString> byIdNames()
{
    QHash<QString, QString> m;
    const QDir dir(QStringLiteral("/dev/serial/by-id"));
    // System lets the listing include device entries; two links to one device keep the last one
    // listed.
    for (const QFileInfo &fi : dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        m.insert(canonical(fi.filePath()), fi.filePath());
    return m;
}

} // namespace

QList<ComPortState> comPortStates()
{
    QList<ComPortState> out;
    for (int n = 1; n <= kListedComPorts; ++n) {
        ComPortState s;
        s.n = n;
        s.Name = QStringLiteral("COM%1").arg(n);
        s.Device = comPortDevice(n);
        s.Mapped = comPortMapped(n);
        s.Available = SerialTransport::probe(s.Device, &s.Reason);
        // A reason left by a successful probe is dropped, so Reason is set only for a port that
        // failed.
        if (s.Available)
            s.Reason.clear();
        out << s;
    }
    return out;
}

QList<SerialDeviceState> serialDevices()
{
    QHash<QString, int> comOf;
    // Filled from COM16 down, so the lowest n is written last: COM3 and COM7 both on /dev/ttyUSB0
    // give 3.
    for (int n = kListedComPorts; n >= 1; --n)
        comOf.insert(canonical(comPortDevice(n)), n); // the lowest n wins
    const QHash<QString, QString> byId = byIdNames();

    QList<SerialDeviceState> out;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        SerialDeviceState d;
        d.Device = info.systemLocation();
        const QString name = info.portName();
        if (!name.startsWith(QLatin1String("ttyS")) && !name.startsWith(QLatin1String("ttyUSB"))
            && !name.startsWith(QLatin1String("ttyACM")))
            continue;
        bool absent = false;
        d.Available = SerialTransport::probe(d.Device, &d.Reason, &absent);
        // Skipped only when the probe reports the device absent; busy or refused devices stay in
        // the list with their reason.
        if (absent)
            continue; // a UART node with no chip behind it
        if (d.Available)
            d.Reason.clear();
        const QString c = canonical(d.Device);
        d.ById = byId.value(c);
        // The manufacturer stands in when the description is empty.
        d.Description = info.description().isEmpty() ? info.manufacturer() : info.description();
        d.Com = comOf.value(c, 0);
        out << d;
    }
    std::sort(out.begin(), out.end(), [](const SerialDeviceState &a, const SerialDeviceState &b) {
        // Plain text order: /dev/ttyS1, /dev/ttyS10, /dev/ttyS2.
        return a.Device < b.Device;
    });
    return out;
}

QString portHint(const ComPortState &s)
{
    if (s.Available)
        return s.Name + QStringLiteral(": доступен");
    QString h = s.Name + QStringLiteral(": занят или отсутствует");
    if (!s.Reason.isEmpty())
        h += QStringLiteral(" (") + s.Reason + QLatin1Char(')');
    return h;
}

} // namespace kelvo::diag
