// One link configuration: applied by one function, which brings the timings
// into their ranges and hands the session's stop flag to the link.
#include "link/LinkConfig.h"
#include "link/LinkFixture.h"

#include <QElapsedTimer>

using namespace kelvo;
using kelvotest::LinkTest;

TEST(LinkConfig, TimingsAreLimitedAndEachCorrectionSaid)
{
    const struct
    {
        TimingSet in, out;
        QStringList notes;
    } cases[] = {
        {{100, 400, 5}, {100, 400, 5}, {}},
        {{0, 0, 0}, {0, 0, 0}, {}},
        {{10000, 60000, 50}, {10000, 60000, 50}, {}},
        {{-1, 1000000, 51},
         {0, 60000, 50},
         {QStringLiteral("Значение PacketRetry=51 вне допустимых пределов (0..50), используется 50"),
          QStringLiteral("Значение PacketConst=1000000 вне допустимых пределов (0..60000), используется 60000"),
          QStringLiteral("Значение ByteConst=-1 вне допустимых пределов (0..10000), используется 0")}},
    };
    for (const auto &c : cases) {
        LinkConfig config;
        config.tcp = true;
        config.ip = QStringLiteral("127.0.0.1");
        config.port = 4001;
        config.gprs = true;
        config.timing = c.in;
        config.additionalDelay = 7;
        Tmod07 link;
        EXPECT_EQ(applyLinkConfig(link, config), c.notes);
        EXPECT_EQ(link.Timeout_ByteReceive_ms(), uint32_t(c.out.ByteConst));
        EXPECT_EQ(link.Timeout_PktReceive_ms(), uint32_t(c.out.PacketConst));
        EXPECT_EQ(link.Timeout_RepeatCount(), uint32_t(c.out.PacketRetry));
        EXPECT_TRUE(link.UseSocket());
        EXPECT_EQ(link.SockIP(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(link.SockPort(), 4001);
        EXPECT_TRUE(link.GPRSMode());
        EXPECT_EQ(link.AdditionalDelay(), 7u);
    }
}

TEST(LinkConfig, NewLinkHasTheSerialDefaults)
{
    const Tmod07 link;
    EXPECT_EQ(link.Timeout_ByteReceive_ms(), uint32_t(kSerialTimings.ByteConst));
    EXPECT_EQ(link.Timeout_PktReceive_ms(), uint32_t(kSerialTimings.PacketConst));
    EXPECT_EQ(link.Timeout_RepeatCount(), uint32_t(kSerialTimings.PacketRetry));
}

// The stop request of the session reaches its link: a minute-long wait for a
// silent meter ends at once.
TEST_F(LinkTest, TheSessionsStopFlagEndsItsLinksWait)
{
    std::atomic<bool> sessionStop{true};
    LinkConfig config;
    config.timing = {20, 60000, 1};
    config.stop = &sessionStop;
    applyLinkConfig(link, config);
    line->responder = [](const QByteArray &) { return QByteArray(); }; // silence
    uint8_t out[4] = {};
    QElapsedTimer t;
    t.start();
    link.Read_Rtc128(1, 0, out, 4);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(link.LastError(), 0); // a stop is no link error
}
