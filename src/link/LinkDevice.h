#pragma once
#include <QString>
#include <cstdint>

namespace kelvo {

// Device path of COM port n: key COM<n> of section Ports when present, else
// /dev/ttyS<n-1>; empty for n = 0.
QString linkDeviceForComPort(int n);

} // namespace kelvo
