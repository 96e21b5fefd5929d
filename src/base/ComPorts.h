#pragma once
// COM port numbers and the devices behind them (section [Ports] of the
// settings): what the link and the port list need of the settings when they
// open or list a numbered port, and nothing more.
#include <QString>

namespace kelvo {

// Device path of COM port n: key "COM<n>" of section [Ports] when present,
// else "/dev/ttyS<n-1>".
QString comPortDevice(int n);
// Section [Ports] names a device for COM n.
bool comPortMapped(int n);

// "COM5 (/dev/ttyUSB0)": the port as the user chose it and the device behind it.
QString comPortText(int n);
// "Ошибка открытия порта COM5 (/dev/ttyUSB0): нет доступа": a port that does
// not open, named with the system's reason (nothing after the port without one).
QString portOpenFailedText(const QString &port, const QString &reason);

} // namespace kelvo
