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

} // namespace kelvo
