#pragma once
#include "link/Umod07.h"
#include "link/FakePort.h"
#include "link/MeterReply.h"

#include <gtest/gtest.h>

namespace kelvotest {

// A link on a fake line with short deadlines, and its own stop flag.
class LinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        line = std::make_shared<FakeLine>();
        link.SetStopFlag(&stop);
        link.SetTimeout_PktReceive_ms(40);
        link.SetTimeout_ByteReceive_ms(20);
        link.SetTimeout_RepeatCount(3);
        attach();
    }
    void attach(bool socket = false)
    {
        line->socket = socket;
        link.AttachTransport(std::make_unique<FakePort>(line));
    }
    // Every request answered by echoReply with dataLen bytes.
    void answerWith(int dataLen)
    {
        line->responder = [dataLen](const QByteArray &req) { return echoReply(req, dataLen); };
    }

    std::shared_ptr<FakeLine> line;
    std::atomic<bool> stop{false};
    kelvo::Tmod07 link;
};

} // namespace kelvotest
