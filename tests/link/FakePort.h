#pragma once
// An in-process line for the link: records every frame written and answers
// it through a responder, handing the answer out a few bytes per read.
#include "link/LinkTransport.h"

#include <QByteArray>
#include <QList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace kelvotest {

struct FakeLine
{
    QList<QByteArray> writes;
    QByteArray pending;                                   // bytes the link may read
    std::function<QByteArray(const QByteArray &)> responder;
    int chunk = 1 << 20;          // most bytes handed out per read
    int writeLimit = -1;          // most bytes accepted per write (-1: all)
    bool gone = false;            // the line has vanished
    bool socket = false;
    int reads = 0;                // read calls that found bytes
    int readDelayMs = 0;          // pause before each chunk is handed out (a trickle)
    std::atomic<bool> *raiseOnIdleRead = nullptr; // set when a read finds nothing
};

class FakePort final : public kelvo::LinkTransport
{
public:
    explicit FakePort(std::shared_ptr<FakeLine> l) : m(std::move(l)) {}

    int read(uint8_t *dst, int max, int waitMs) override
    {
        if (m->pending.isEmpty()) {
            if (m->gone)
                return -1;
            if (m->raiseOnIdleRead)
                m->raiseOnIdleRead->store(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
            return 0;
        }
        if (m->readDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(m->readDelayMs, waitMs)));
        const int n = std::min({max, m->chunk, int(m->pending.size())});
        std::copy_n(m->pending.constData(), n, dst);
        m->pending.remove(0, n);
        ++m->reads;
        return n;
    }

    int write(const uint8_t *src, int n, int) override
    {
        if (m->gone)
            return -1;
        const int w = m->writeLimit >= 0 ? std::min(n, m->writeLimit) : n;
        const QByteArray frame(reinterpret_cast<const char *>(src), w);
        m->writes.append(frame);
        if (m->responder)
            m->pending += m->responder(frame);
        return w;
    }

    void purge() override { m->pending.clear(); }
    bool isSocket() const override { return m->socket; }

private:
    std::shared_ptr<FakeLine> m;
};

} // namespace kelvotest
