#include "reading/SessionLimits.h"

#include <QString>
#include <algorithm>

namespace kelvo {

QStringList LimitSessionCounts(SessionCounts &c)
{
    const struct { const char *key; int *value; int lo, hi; } limits[] = {
        {"DevIDRetryCount", &c.devIdTries, 2, 100},
        {"PacketRetry", &c.packetRetry, 0, 50},
        {"PacketConst", &c.packetConst, 0, 60000},
        {"ByteConst", &c.byteConst, 0, 10000},
    };
    QStringList lines;
    for (const auto &l : limits) {
        const int v = std::clamp(*l.value, l.lo, l.hi);
        if (v != *l.value)
            lines << QStringLiteral("Значение %1=%2 вне допустимых пределов (%3..%4), используется %5")
                         .arg(QLatin1String(l.key))
                         .arg(*l.value)
                         .arg(l.lo)
                         .arg(l.hi)
                         .arg(v);
        *l.value = v;
    }
    return lines;
}

} // namespace kelvo
