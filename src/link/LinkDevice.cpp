/*
 * Maps a COM port number to a device path; the Ports settings override the default.
 */
#include "link/LinkDevice.h"

#include "app/Settings.h"

namespace kelvo {

QString linkDeviceForComPort(int n)
{
    if (n <= 0)
        return QString();
    const QString mapped = settings().Ports.value(n);
    if (!mapped.isEmpty())
        return mapped;
    // COM1 gives /dev/ttyS0.
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

} // namespace kelvo
