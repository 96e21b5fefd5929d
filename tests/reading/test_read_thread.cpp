// TReadThread's parameters: constructor defaults and setter rules.
#include "link/Umod07.h"
#include "reading/ReadHost.h"
#include "reading/UReadThread.h"

#include <gtest/gtest.h>
#include <thread>

using namespace kelvo;

// A fresh TReadThread is expected to start on a serial link at port 1 and 9600 baud, with TCP port
// 10001, three retries and 64-byte packets, and with its images already sized (8192 bytes of timer
// memory, 1048576 of statistics memory) before any request is set.
TEST(ReadThread, Defaults)
{
    TReadThread s;
    const ReadRequest &r = s.Request();
    EXPECT_EQ(s.DevType(), 386);
    EXPECT_EQ(r.connectMode, ConnectMode::Serial);
    EXPECT_EQ(r.serialComPort, 1);
    EXPECT_EQ(r.serialBaudRate, 9600u);
    EXPECT_TRUE(r.winsockIP.isEmpty());
    EXPECT_EQ(r.winsockPort, 10001);
    EXPECT_FALSE(r.modemPulse);
    EXPECT_EQ(r.modemWait, 60u);
    EXPECT_EQ(s.RetryCount(), 3);
    EXPECT_EQ(r.begDate, 0u);
    EXPECT_EQ(r.endDate, 0xA0000000u);
    EXPECT_EQ(s.PacketSize(), 64u);
    EXPECT_FALSE(s.Verbose());
    EXPECT_FALSE(s.ReadCurr());
    EXPECT_EQ(s.TekForm(), nullptr);
    EXPECT_EQ(s.RTCImage().size(), 8192);
    EXPECT_EQ(s.StatImage().size(), 1048576);
}

TEST(ReadThread, RequestRules)
{
    // connectModeFromSetting is expected to map 0, 1 and 2 to Serial, Modem and Tcp, and any other
    // number, negative or above 2, to Serial.
    const struct { int in; ConnectMode out; } modes[] = {
        {0, ConnectMode::Serial}, {1, ConnectMode::Modem}, {2, ConnectMode::Tcp}, {3, ConnectMode::Serial},
        {255, ConnectMode::Serial}, {-1, ConnectMode::Serial}};
    for (auto m : modes)
        EXPECT_EQ(connectModeFromSetting(m.in), m.out) << m.in;
    TReadThread s;
    // The packet size is expected to become a power of two from 8 to 256: 8 or less gives 8, other
    // sizes round up to the next power (9→16, 33→64, 100→128, 129→256), and anything over 256 is
    // capped (300→256).
    const struct { uint32_t in, out; } sizes[] = {
        {0, 8}, {8, 8}, {9, 16}, {16, 16}, {33, 64}, {64, 64}, {100, 128}, {128, 128}, {129, 256}, {300, 256},
    };
    for (auto p : sizes) {
        ReadRequest r;
        r.packetSize = p.in;
        s.setRequest(r);
        EXPECT_EQ(s.PacketSize(), p.out) << p.in;
    }
    // A port, speed or address the request cannot mean keeps the default.
    const struct { uint8_t port; uint32_t baud; const char *ip; uint8_t portOut; uint32_t baudOut; const char *ipOut; }
        links[] = {{0, 0, "localhost", 1, 9600, ""}, {7, 115200, "10.0.0.5", 7, 115200, "10.0.0.5"}};
    // The same TReadThread is reused, so the first row shows that port 0, baud 0 and "localhost"
    // reset to port 1, 9600 and an empty address, while port 7, 115200 and a dotted address are
    // kept as given.
    for (const auto &l : links) {
        ReadRequest r;
        r.serialComPort = l.port;
        r.serialBaudRate = l.baud;
        r.winsockIP = QString::fromLatin1(l.ip);
        s.setRequest(r);
        EXPECT_EQ(s.Request().serialComPort, l.portOut);
        EXPECT_EQ(s.Request().serialBaudRate, l.baudOut);
        EXPECT_EQ(s.Request().winsockIP, QString::fromLatin1(l.ipOut));
    }
}

TEST(ReadThread, RunsAsAQtThreadAndOnAnyOtherThread)
{
    // Started as the desktop program's thread or run by a plain thread (as
    // the collector does), a session ends on its own; a refused connection
    // ends it at the open with the WinSock text.
    struct Host : ReadHost
    {
        QStringList log;
        void AddLogEvent(const QString &t) override { log << t; }
    };
    ReadRequest req;
    req.connectMode = ConnectMode::Tcp;
    req.winsockIP = QStringLiteral("127.0.0.1");
    req.winsockPort = 1; // nothing listens there
    req.readAll = true;
    // The code's text, then the system's reason.
    const QString refused = QStringLiteral("Ошибка WINSOCK соединения.\r\nДополнительная информация: "
                                           "Ошибка соединения WinSock [105]: соединение отклонено "
                                           "(на этом порту никто не принимает соединений)");
    {
        Host host;
        TReadThread s;
        s.setHost(&host);
        s.setRequest(req);
        // start() runs the session on a Qt thread; wait with a 30-second limit returns false if it
        // has not ended, which fails the test instead of hanging it.
        s.start();
        ASSERT_TRUE(s.wait(30000));
        EXPECT_EQ(s.Outcome(), ReadOutcome::OpenFailed);
        // The host's log must hold exactly one line, the refusal text, so nothing else may be
        // logged on this path.
        EXPECT_EQ(host.log, QStringList{refused});
    }
    Host host;
    // A ReadSession driven directly, without TReadThread, must behave the same when Execute runs
    // on a std::thread: the same outcome and the same single log line.
    ReadSession s;
    s.setHost(&host);
    s.setRequest(req);
    // The lambda holds s by reference, so the join below must finish Execute before s leaves
    // scope.
    std::thread t([&s] { s.Execute(); });
    t.join();
    EXPECT_EQ(s.Outcome(), ReadOutcome::OpenFailed);
    EXPECT_EQ(host.log, QStringList{refused});
}
