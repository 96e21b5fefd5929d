#pragma once
// One set of link timings (sections "Serial", "Modem", "Ethernet").

namespace kelvo {

struct TimingSet
{
    int ByteConst = 100;   // Tb, ms
    int PacketConst = 400; // Tp, ms
    int PacketRetry = 5;   // N
};

// The standard timings of each link kind (section "Recommended"); a new link
// starts with the serial ones.
inline constexpr TimingSet kSerialTimings{};
inline constexpr TimingSet kModemTimings{400, 1500, 5};
inline constexpr TimingSet kEthernetTimings{100, 150, 10};

} // namespace kelvo
