#pragma once
// kelvostat-sim arguments of one simulated ФЛК-386 at bus address 3, over
// loopback TCP or a pseudo-terminal paced at 57600 bit/s.
#include <QStringList>

namespace kelvotest {

inline QStringList meterSimArgs(bool tcp, const QStringList &extra = {})
{
    QStringList a{QStringLiteral("meter")};
    if (tcp)
        a << QStringLiteral("--tcp") << QStringLiteral("127.0.0.1:0");
    else
        a << QStringLiteral("--pty") << QStringLiteral("--baud") << QStringLiteral("57600");
    return a << QStringLiteral("--synth") << QStringLiteral("386-short") << QStringLiteral("--addr")
             << QStringLiteral("3") << QStringLiteral("--idle-exit") << QStringLiteral("60") << extra;
}

} // namespace kelvotest
