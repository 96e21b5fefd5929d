#pragma once
// One set of link timings (sections "Serial", "Modem", "Ethernet").

namespace kelvo {

struct TimingSet
{
    int ByteConst = 100;   // Tb, ms
    int PacketConst = 400; // Tp, ms
    int PacketRetry = 5;   // N
};

} // namespace kelvo
