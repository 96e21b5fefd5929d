#pragma once
// The far end of a serial line for loop tests: a thread that sends back what
// the pseudo-terminal's master gets, one byte may be changed on the way, and
// the echo may be switched off.
#include "link/PtyPair.h"

#include <atomic>
#include <thread>

namespace kelvotest {

class PtyEcho
{
public:
    // changeAt: index of the byte (counted from the start) to change; -1 none.
    explicit PtyEcho(PtyPair &pty, int changeAt = -1)
        : m_thread([this, &pty, changeAt] {
            int seen = 0;
            while (!m_stop.load()) {
                QByteArray b = pty.read(1, 20);
                if (b.isEmpty() || !on.load())
                    continue;
                if (seen++ == changeAt)
                    b[0] = char(b[0] ^ 0x40);
                pty.write(b);
            }
        })
    {
    }
    ~PtyEcho()
    {
        m_stop.store(true);
        m_thread.join();
    }
    PtyEcho(const PtyEcho &) = delete;
    PtyEcho &operator=(const PtyEcho &) = delete;

    std::atomic<bool> on{true};

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace kelvotest
