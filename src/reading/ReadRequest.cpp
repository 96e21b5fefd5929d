/*
 * Converts stored settings: the connection number to ConnectMode, and a packet size to a supported
 * power of two.
 */
#include "reading/ReadRequest.h"

namespace kelvo {

ConnectMode connectModeFromSetting(int v)
{
    switch (v) {
    case 1: return ConnectMode::Modem;
    case 2: return ConnectMode::Tcp;
    default: return ConnectMode::Serial;
    }
}

uint32_t RoundPacketSize(uint32_t v)
{
    // 100 gives 128, 0 gives 8, and 1000 stops at 256.
    uint32_t r = 8;
    while (r < v && r < 256)
        r *= 2;
    return r;
}

} // namespace kelvo
