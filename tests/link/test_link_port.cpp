// Opening and closing the transports, raw bytes and the modem channel, on
// pseudo-terminals and loopback sockets.
#include "link/LinkFixture.h"
#include "link/PtyPair.h"
#include "base/Settings.h"

#include <QTemporaryDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

using namespace kelvotest;
using kelvo::Tmod07;

namespace {

// A listening socket on 127.0.0.1 and an ephemeral port.
struct Listener
{
    // Stays -1 until the constructor's socket call; the destructor closes whatever it holds.
    int fd = -1;
    uint16_t port = 0;
    Listener()
    {
        // The address is left at port 0, so bind lets the kernel pick a free ephemeral port on
        // loopback.
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(fd, 4);
        socklen_t len = sizeof a;
        // Reads the bound address back, because only the kernel knows which port it chose.
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
    }
    // Setting fd to -1 first, as the OpenFailuresGiveTheirCodes test does, keeps this from closing
    // a descriptor number that has been reused since.
    ~Listener() { ::close(fd); }
    // Returns the connected peer's descriptor (negative on failure); the caller owns it and must
    // close it.
    int accept() { return ::accept(fd, nullptr, nullptr); }
};

// Switches the link to socket mode and aims it at loopback, so the next OpenPort connects to the
// given port rather than a device.
void useTcp(Tmod07 &l, uint16_t port)
{
    l.SetUseSocket(true);
    l.SetSockIP(QStringLiteral("127.0.0.1"));
    l.SetSockPort(port);
}

TEST(LinkSerial, ExchangesFramesOnAPseudoTerminal)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    Tmod07 l;
    // The timeouts are 2000 ms for the packet and 200 ms between bytes, with one attempt, so a bad
    // exchange shows as an error instead of being retried.
    l.SetTimeout_PktReceive_ms(2000);
    l.SetTimeout_ByteReceive_ms(200);
    l.SetTimeout_RepeatCount(1);
    ASSERT_TRUE(l.OpenPort(pty.path(), 9600)) << l.OpenErrorDetail().toStdString();
    EXPECT_TRUE(l.PortOpen());
    EXPECT_EQ(l.PortBaudRate(), 9600u);
    // The meter side runs on its own thread because Read_Rtc2k blocks until the reply arrives; it
    // answers with two extra leading bytes before the reply frame.
    std::thread meter([&pty] {
        const QByteArray req = pty.read(10);
        pty.write(hexBytes("FF00") + echoReply(req, 64));
    });
    uint8_t out[64] = {};
    l.Read_Rtc2k(5, 256, out, 64);
    // Joined before the checks so the thread is done with pty before the test ends.
    meter.join();
    EXPECT_EQ(l.LastError(), 0) << l.LastErrorStr().toStdString();
    // The last of the 64 bytes is checked, so a reply copied short would fail here.
    EXPECT_EQ(out[63], uint8_t(0x10 + 63));
    l.ClosePort();
    EXPECT_FALSE(l.PortOpen());
    l.ClosePort(); // nothing open: nothing happens
}

TEST(LinkSerial, OpenIsExclusiveAndReopenCloses)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    Tmod07 a, b;
    ASSERT_TRUE(a.OpenPort(pty.path(), 9600));
    // While a holds the device, a second link cannot open it, and the failure leaves b closed.
    EXPECT_FALSE(b.OpenPort(pty.path(), 9600));
    EXPECT_EQ(b.LastError(), Tmod07::ErrPortInit);
    EXPECT_FALSE(b.PortOpen());
    // Opening again with new settings closes first, so the device is free for it.
    ASSERT_TRUE(a.OpenPort(pty.path(), 115200));
    EXPECT_EQ(a.PortBaudRate(), 115200u);
    a.ClosePort();
    EXPECT_TRUE(b.OpenPort(pty.path(), 14400)); // a speed termios has no constant for
}

TEST(LinkSerial, OnlyTerminalsOpen)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("frame.bin"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The cases are a regular file, a character device that is not a terminal, a path that does
    // not exist and an empty path; each must fail with ErrPortInit and a non-empty detail text.
    for (const QString &path : {file, QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("missing")), QString()}) {
        Tmod07 l;
        EXPECT_FALSE(l.OpenPort(path, 9600)) << path.toStdString();
        EXPECT_EQ(l.LastError(), Tmod07::ErrPortInit);
        EXPECT_FALSE(l.OpenErrorDetail().isEmpty());
    }
    // The file is still empty, so the failed open wrote nothing into it.
    EXPECT_EQ(QFileInfo(file).size(), 0);
}

TEST(LinkSerial, VanishedTerminalFailsTheReadPromptly)
{
    auto pty = std::make_unique<PtyPair>();
    ASSERT_TRUE(pty->ok());
    Tmod07 l;
    // The timeout is ten minutes with one attempt, so a test that finishes at all shows the
    // vanished device was noticed without waiting out the deadline.
    l.SetTimeout_PktReceive_ms(600000); // a hang would be ten minutes
    l.SetTimeout_RepeatCount(1);
    ASSERT_TRUE(l.OpenPort(pty->path(), 9600));
    // Destroys the pair while the link still has the terminal open.
    pty.reset();
    l.GetDevID(1);
    EXPECT_EQ(l.LastError(), Tmod07::ErrTimeout);
    uint8_t b[4];
    l.ReceiveBytes(b, 4);
    EXPECT_EQ(l.LastError(), Tmod07::ErrTimeout);
}

TEST(LinkSerial, ComNumberResolvesToTtySOrThePortsSection)
{
    Tmod07 l;
    // Number 0 does not resolve to any device.
    EXPECT_FALSE(l.OpenPort(uint8_t(0), 9600));
    EXPECT_EQ(l.LastError(), Tmod07::ErrPortInit);
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    // Maps port number 12 to the pseudo-terminal through the shared settings; the entry is removed
    // at the end so other tests do not see it.
    kelvo::settings().Ports[12] = pty.path();
    EXPECT_TRUE(l.OpenPort(uint8_t(12), 4800)) << l.OpenErrorDetail().toStdString();
    EXPECT_EQ(l.PortIndex(), 12);
    EXPECT_EQ(l.PortDevice(), pty.path());
    kelvo::settings().Ports.remove(12);
}

TEST(LinkSerial, ModemCommandsAndRawBytes)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    Tmod07 l;
    ASSERT_TRUE(l.OpenPort(pty.path(), 9600));
    // Append code 1 adds one byte after the command, 2 adds two, and 0 and the unlisted 7 add
    // none.
    const struct { uint8_t append; const char *hex; } cases[] = {{1, "41540d"}, {2, "41540d0a"}, {0, "4154"}, {7, "4154"}};
    for (const auto &c : cases) {
        l.ModemSendCommand(QStringLiteral("AT"), c.append);
        EXPECT_EQ(l.LastError(), 0);
        // Reads exactly the expected byte count (hex length / 2) with a 2000 ms wait, so an extra
        // or missing byte shows up in the comparison.
        EXPECT_EQ(pty.read(int(strlen(c.hex) / 2), 2000).toHex(), QByteArray(c.hex));
    }
    pty.write("\r\nOK\r\n");
    EXPECT_EQ(l.ModemRead(), QStringLiteral("\r\nOK\r\n"));

    const uint8_t raw[] = {0x00, 0xFF, 0x55};
    l.SendBytes(raw, 3);
    EXPECT_EQ(l.LastError(), 0);
    EXPECT_EQ(pty.read(3, 2000), hexBytes("00FF55"));
    pty.write(hexBytes("0102"));
    uint8_t in[3] = {};
    l.SetTimeout_PktReceive_ms(2000);
    // The 40 ms gap limit ends the wait for the missing third byte quickly, and the two bytes that
    // did arrive must still be stored.
    l.SetTimeout_ByteReceive_ms(40);
    l.ReceiveBytes(in, 3); // the third never comes
    EXPECT_EQ(l.LastError(), Tmod07::ErrTimeout);
    EXPECT_EQ(in[0], 1);
    EXPECT_EQ(in[1], 2);
}

TEST(LinkTcp, OpenFailuresGiveTheirCodes)
{
    Listener closed; // bound, then closed below: nothing listens on its port
    const uint16_t deadPort = closed.port;
    ::close(closed.fd);
    closed.fd = -1;

    // The cases are an empty IP, an IP that is not in dotted numeric form, a valid IP with
    // WinsockReady false, and a valid IP on the port nobody listens on.
    struct Case { const char *ip; bool winsock; uint16_t port; int code; } cases[] = {
        {"", true, 1, Tmod07::ErrIPFormat},
        {"12.ab.3.4", true, 1, Tmod07::ErrIPFormat},
        {"127.0.0.1", false, 1, Tmod07::ErrWinsock},
        {"127.0.0.1", true, deadPort, Tmod07::ErrConnect},
    };
    for (const Case &c : cases) {
        Tmod07 l;
        l.SetUseSocket(true);
        l.SetSockIP(QString::fromLatin1(c.ip));
        l.SetSockPort(c.port);
        // WinsockReady is process-wide, so it is set for each case and put back to true after the
        // loop for the tests that follow.
        kelvo::WinsockReady = c.winsock;
        EXPECT_FALSE(l.OpenPort(1, 9600)) << c.ip;
        EXPECT_EQ(l.LastError(), c.code) << c.ip;
        EXPECT_FALSE(l.PortOpen());
    }
    kelvo::WinsockReady = true;
}

TEST(LinkTcp, ExchangeAndPeerClose)
{
    Listener srv;
    Tmod07 l;
    useTcp(l, srv.port);
    // A ten-minute packet timeout means the run would hang visibly if the link waited on the
    // closed peer.
    l.SetTimeout_PktReceive_ms(600000);
    l.SetTimeout_ByteReceive_ms(2000);
    l.SetTimeout_RepeatCount(1);
    ASSERT_TRUE(l.OpenPort(0, 0));
    const int peer = srv.accept();
    ASSERT_GE(peer, 0);
    std::thread meter([peer] {
        char req[7];
        size_t got = 0;
        // recv may return fewer bytes than asked, so it loops until the whole 7-byte request is
        // in; on error or close the thread just returns.
        while (got < sizeof req) {
            const ssize_t r = ::recv(peer, req + got, sizeof req - got, 0);
            if (r <= 0)
                return;
            got += size_t(r);
        }
        const QByteArray rep = replyFrame(1, 0, 0, QByteArray("FLK-386"));
        (void)!::send(peer, rep.constData(), size_t(rep.size()), 0);
        ::shutdown(peer, SHUT_RDWR);
    });
    EXPECT_EQ(l.GetDevID(1), QStringLiteral("FLK-386"));
    meter.join();
    // The peer has closed: the next exchange fails at once instead of waiting.
    l.GetSoftVer(1);
    EXPECT_NE(l.LastError(), 0);
    ::close(peer);
    // Modem channel on TCP: nothing sent, nothing read.
    l.ModemSendCommand(QStringLiteral("AT"), 1);
    // In TCP mode the modem channel sends nothing and reads an empty string.
    EXPECT_EQ(l.ModemRead(), QString());
}

TEST(LinkTcp, NoSocketIsCode101)
{
    // Socket mode is set but OpenPort is never called, so every transfer must report ErrSocket.
    Tmod07 l;
    l.SetUseSocket(true);
    l.SetTimeout_RepeatCount(1);
    l.GetDevID(1);
    EXPECT_EQ(l.LastError(), Tmod07::ErrSocket);
    const uint8_t b[] = {1};
    l.SendBytes(b, 1);
    EXPECT_EQ(l.LastError(), Tmod07::ErrSocket);
    EXPECT_EQ(l.ModemRead(), QString());
}

} // namespace
