// TReadThread's parameters: constructor defaults and setter rules.
#include "link/Umod07.h"
#include "reading/ReadHost.h"
#include "reading/UReadThread.h"

#include <gtest/gtest.h>

using namespace kelvo;

TEST(ReadThread, Defaults)
{
    TReadThread s;
    EXPECT_EQ(s.DevType(), 386);
    EXPECT_EQ(s.ConnectMode(), 0);
    EXPECT_EQ(s.SerialComPort(), 1);
    EXPECT_EQ(s.SerialBaudRate(), 9600u);
    EXPECT_TRUE(s.WinsockIP().isEmpty());
    EXPECT_EQ(s.WinsockPort(), 10001);
    EXPECT_FALSE(s.ModemPulse());
    EXPECT_EQ(s.ModemWait(), 60u);
    EXPECT_EQ(s.RetryCount(), 3);
    EXPECT_EQ(s.BegDate(), 0u);
    EXPECT_EQ(s.EndDate(), 0xA0000000u);
    EXPECT_EQ(s.PacketSize(), 64u);
    EXPECT_FALSE(s.Verbose());
    EXPECT_FALSE(s.ReadCurr());
    EXPECT_EQ(s.TekForm(), nullptr);
    EXPECT_EQ(s.RTCImage().size(), 8192);
    EXPECT_EQ(s.StatImage().size(), 1048576);
}

TEST(ReadThread, SetterRules)
{
    TReadThread s;
    const struct { uint8_t in, out; } modes[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {255, 0}};
    for (auto m : modes) {
        s.setConnectMode(m.in);
        EXPECT_EQ(s.ConnectMode(), m.out) << int(m.in);
    }
    const struct { uint32_t in, out; } sizes[] = {
        {0, 8}, {8, 8}, {9, 16}, {16, 16}, {33, 64}, {64, 64}, {100, 128}, {128, 128}, {129, 256}, {300, 256},
    };
    for (auto p : sizes) {
        s.setPacketSize(p.in);
        EXPECT_EQ(s.PacketSize(), p.out) << p.in;
    }
    s.setSerialComPort(7);
    s.setSerialComPort(0);
    EXPECT_EQ(s.SerialComPort(), 7);
    s.setSerialBaudRate(115200);
    s.setSerialBaudRate(0);
    EXPECT_EQ(s.SerialBaudRate(), 115200u);
    s.setWinsockIP(QStringLiteral("10.0.0.5"));
    s.setWinsockIP(QStringLiteral("localhost"));
    EXPECT_EQ(s.WinsockIP(), QStringLiteral("10.0.0.5"));
}

TEST(ReadThread, RunsAsAThread)
{
    // A session started as a thread ends on its own; a refused connection
    // ends it at the open with the WinSock text.
    struct Host : ReadHost
    {
        QStringList log;
        void ShowPacketStats(uint32_t, uint32_t, uint32_t) override {}
        void AddLogEvent(const QString &t) override { log << t; }
        void ShowErrorBox(const QString &) override {}
        void ShowStatusText(const QString &) override {}
        void UpdateProgressMax(TReadThread &, int) override {}
        void UpdateProgressPos(TReadThread &, int) override {}
        void DisableUI(TReadThread &) override {}
        void EnableUI(TReadThread &) override {}
        void HandOverStatistics(TReadThread &) override {}
        void HandOverCurrent(TReadThread &) override {}
        void ReleaseTekForm(TReadThread &) override {}
    } host;
    TReadThread s;
    s.setHost(&host);
    s.setConnectMode(2);
    s.setWinsockIP(QStringLiteral("127.0.0.1"));
    s.setWinsockPort(1); // nothing listens there
    s.setReadAll(true);
    s.start();
    ASSERT_TRUE(s.wait(30000));
    EXPECT_EQ(s.Outcome(), ReadOutcome::OpenFailed);
    ASSERT_EQ(host.log.size(), 1);
    EXPECT_TRUE(host.log[0].startsWith(QStringLiteral("Ошибка WINSOCK соединения.\r\nДополнительная информация: ")));
}
