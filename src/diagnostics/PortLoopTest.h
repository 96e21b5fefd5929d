#pragma once
// The port loop test without its window: a 10-byte pattern goes out and must
// come back unchanged (a loop-back plug joins pins 2 and 3). Runs in the
// thread that owns it; the pause between send and receive lets the caller
// process its events.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace kelvo {
class SerialTransport;
}

namespace kelvo::diag {

class PortLoopTest
{
public:
    static constexpr int kPeriodMs = 700;            // one round per timer tick
    static constexpr int kPauseSteps = 6;            // 120 ms between send and receive
    static constexpr int kPauseStepMs = 20;
    static constexpr int kTriesPerByte = 3;
    static constexpr int kReadWaitMs = 25;           // one read: 5 ms per byte + 20 ms
    static constexpr int kRetrySleepMs = 10;
    static constexpr std::array<uint8_t, 10> Pattern{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

    PortLoopTest();
    ~PortLoopTest();

    // Opens DEVICE exclusively, 8N1 at baud; false and the reason in *why.
    bool open(const QString &device, uint32_t baud, QString *why);
    void close();
    bool isOpen() const { return m_port != nullptr; }

    // Discards what is pending and writes the pattern byte by byte.
    bool send();
    // Waits 120 ms in six steps, calling pump after each.
    void pause(const std::function<void()> &pump = {});
    // Reads the pattern back: three tries per byte.
    bool receive();

    struct Round
    {
        bool sendOk = false;
        bool receiveOk = false;
    };
    Round round(const std::function<void()> &pump = {});

private:
    std::unique_ptr<SerialTransport> m_port;
    uint32_t m_baud = 0;
};

} // namespace kelvo::diag
