#pragma once
// Which serial ports can be opened: COM1…COM16 as the settings map them, and
// the serial devices of the system (with hardware behind them). Each port is
// opened exclusively and closed at once; its line settings stay as they were.
#include <QList>
#include <QString>

namespace kelvo::diag {

constexpr int kListedComPorts = 16;

struct ComPortState
{
    int n = 0;
    QString Name;       // "COM1"
    QString Device;     // comPortDevice(n)
    bool Mapped = false; // named in section [Ports]
    bool Available = false;
    QString Reason;     // why it did not open
};

struct SerialDeviceState
{
    QString Device;      // /dev/ttyUSB0
    QString ById;        // /dev/serial/by-id/... or empty
    QString Description; // USB description or empty
    bool Available = false;
    QString Reason;
    int Com = 0;         // COM n that maps to it (1..16), 0 when none
};

QList<ComPortState> comPortStates();
QList<SerialDeviceState> serialDevices();

// The hint of a list label: "COM1: доступен" / "COM1: занят или отсутствует"
// (then the reason, when there is one).
QString portHint(const ComPortState &s);

} // namespace kelvo::diag
