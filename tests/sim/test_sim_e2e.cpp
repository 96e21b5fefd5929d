// kelvostat-sim as a program: over TCP on 127.0.0.1 and over a pseudo-terminal.
#include "SimFixtures.h"
#include "support/SimProcess.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using kelvotest::SimProcess;
using simtest::hex;

namespace {

// Length of the reply frame at the start of buf, 0 while unknown.
int frameLength(const QByteArray &buf)
{
    // Six bytes are needed to see the length byte. The frame is that length plus 7, with 0 meaning
    // 256, so a 7-byte answer like FLK-386 makes a 14-byte frame.
    if (buf.size() < 6)
        return 0;
    return (quint8(buf[5]) == 0 ? 256 : quint8(buf[5])) + 7;
}

// Client end of the simulator's pseudo-terminal, opened non-blocking and without becoming the
// controlling terminal.
class PtyClient
{
public:
    explicit PtyClient(const QString &path)
    {
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd >= 0) {
            termios t;
            tcgetattr(m_fd, &t);
            // Raw mode stops the terminal layer from echoing or translating bytes, so frames
            // arrive exactly as sent.
            cfmakeraw(&t);
            tcsetattr(m_fd, TCSANOW, &t);
        }
    }
    ~PtyClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    // A short write is reported as a test failure and is not retried.
    void write(const QByteArray &b) { EXPECT_EQ(::write(m_fd, b.constData(), size_t(b.size())), b.size()); }
    // Reads until `done` says so or nothing comes for quietMs.
    template <class Done> QByteArray read(Done done, int quietMs = 3000)
    {
        QByteArray buf;
        // done is checked before each wait, so an already complete buffer returns at once. A poll
        // timeout or error ends the read with whatever has arrived.
        while (!done(buf)) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, quietMs) <= 0)
                break;
            char tmp[512];
            const ssize_t n = ::read(m_fd, tmp, sizeof tmp);
            if (n > 0)
                buf.append(tmp, int(n));
        }
        return buf;
    }
    QByteArray readFrame()
    {
        // Stops once the buffer holds at least one complete frame. Extra bytes after it stay in
        // the returned buffer.
        return read([](const QByteArray &b) { return frameLength(b) > 0 && b.size() >= frameLength(b); });
    }
    QByteArray readUntil(const QByteArray &text, int quietMs = 5000)
    {
        return read([&](const QByteArray &b) { return b.contains(text); }, quietMs);
    }

private:
    int m_fd = -1;
};

// Sends one request and collects bytes until a whole reply frame is buffered or waitMs passes. An
// empty result means no reply.
QByteArray tcpExchange(QTcpSocket &s, const QByteArray &req, int waitMs = 3000)
{
    s.write(req);
    s.waitForBytesWritten(1000);
    QByteArray buf;
    QElapsedTimer t;
    t.start();
    while ((frameLength(buf) == 0 || buf.size() < frameLength(buf)) && t.elapsed() < waitMs) {
        // Leaves early once the peer has disconnected and nothing remains to read.
        if (s.state() != QAbstractSocket::ConnectedState && s.bytesAvailable() == 0)
            break;
        if (s.waitForReadyRead(100))
            buf += s.readAll();
    }
    return buf;
}

class SimE2e : public ::testing::Test
{
protected:
    // Each test gets a fresh temporary folder holding a patterned 386 image as meter.386.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_image = simtest::patternedImage(386);
        m_file = simtest::writeImage(m_dir.path(), QStringLiteral("meter.386"), m_image);
        ASSERT_FALSE(m_file.isEmpty());
    }
    QTemporaryDir m_dir;
    kelvo::sim::StatImage m_image;
    QString m_file;
};

// Checks a reply frame: AA, the address and its inverse, the echoed group and code, the length
// byte, the data, and then the checksum over all preceding bytes.
void expectReply(const QByteArray &r, quint8 addr, const QByteArray &echo, const QByteArray &data)
{
    ASSERT_EQ(r.size(), data.size() + 7) << r.toHex().toStdString();
    EXPECT_EQ(r.left(5), hex("AA") + QByteArray(1, char(addr)) + QByteArray(1, char(~addr)) + echo);
    // Only the low byte of the data size is sent, so a 256-byte reply carries 0 here.
    EXPECT_EQ(quint8(r[5]), quint8(data.size() & 0xFF));
    EXPECT_EQ(r.mid(6, data.size()), data);
    EXPECT_EQ(quint8(r.back()), simtest::sum8inv(r.left(r.size() - 1)));
}

} // namespace

TEST_F(SimE2e, ExampleFramesOverTcpAndPty)
{
    struct Case { bool pty; int addr; QByteArray req, echo, data; };
    // 55 01 FE 00 00 00 AB is address 1, group 0, code 0, no data, checksum AB. The same requests
    // go over TCP and over the pseudo-terminal, and the last one, built by request(), expects 256
    // timer bytes.
    const Case cases[] = {
        {false, 1, hex("55 01 FE 00 00 00 AB"), hex("00 00"), QByteArray("FLK-386")},
        {false, 5, hex("55 05 FA 0F 01 03 01 00 40 57"), hex("0F 01"), m_image.timer.mid(256, 64)},
        {true, 1, hex("55 01 FE 00 00 00 AB"), hex("00 00"), QByteArray("FLK-386")},
        {true, 5, hex("55 05 FA 0F 01 03 01 00 40 57"), hex("0F 01"), m_image.timer.mid(256, 64)},
        {true, 5, simtest::request(5, 0x0F, 0x01, hex("00 00 00")), hex("0F 01"), m_image.timer.mid(0, 256)},
    };
    for (const Case &c : cases) {
        // Each case starts a fresh simulator. TCP port 0 lets the system choose a free port, read
        // back with port().
        SimProcess sim;
        QStringList args{QStringLiteral("meter"), QStringLiteral("--file"), m_file, QStringLiteral("--addr"),
                         QString::number(c.addr)};
        args << (c.pty ? QStringList{QStringLiteral("--pty")} : QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")});
        ASSERT_TRUE(sim.start(args)) << sim.error().toStdString();
        if (c.pty) {
            PtyClient pty(sim.ptyPath());
            ASSERT_TRUE(pty.ok());
            pty.write(c.req);
            expectReply(pty.readFrame(), quint8(c.addr), c.echo, c.data);
        } else {
            QTcpSocket s;
            s.connectToHost(QStringLiteral("127.0.0.1"), sim.port());
            ASSERT_TRUE(s.waitForConnected(3000));
            expectReply(tcpExchange(s, c.req), quint8(c.addr), c.echo, c.data);
        }
    }
}

TEST_F(SimE2e, BrokenClientsDoNotStopTheServer)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("meter"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--file"), m_file}));
    const QByteArray ident = hex("55 01 FE 00 00 00 AB");
    {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), sim.port());
        ASSERT_TRUE(s.waitForConnected(3000));
        s.write(hex("13 55 55 AA 00") + ident.left(4)); // garbage and half a frame, then gone
        s.waitForBytesWritten(1000);
        s.abort();
    }
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), sim.port());
    ASSERT_TRUE(s.waitForConnected(3000));
    // The simulator, started without --addr, answers address 1, so a request for address 2 must
    // get no reply within 500 ms.
    EXPECT_TRUE(tcpExchange(s, simtest::request(2, 0, 0, {}), 500).isEmpty()) << "other bus address";
    // The prefix FF 00 55 01 holds a start byte and address not followed by FE, so the valid frame
    // after it must still be found.
    expectReply(tcpExchange(s, hex("FF 00 55 01") + ident), 1, hex("00 00"), QByteArray("FLK-386"));
}

TEST_F(SimE2e, DroppedConnectionThenServedAgain)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("meter"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--file"), m_file, QStringLiteral("--fault"), QStringLiteral("drop:2")}));
    const QByteArray ident = hex("55 01 FE 00 00 00 AB");
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), sim.port());
    ASSERT_TRUE(s.waitForConnected(3000));
    expectReply(tcpExchange(s, ident), 1, hex("00 00"), QByteArray("FLK-386"));
    // With drop:2 the second request gets no reply, and the simulator then closes the connection.
    EXPECT_TRUE(tcpExchange(s, ident).isEmpty());
    s.waitForDisconnected(3000);
    EXPECT_EQ(s.state(), QAbstractSocket::UnconnectedState);
    // A new connection on the same port is served normally again.
    QTcpSocket s2;
    s2.connectToHost(QStringLiteral("127.0.0.1"), sim.port());
    ASSERT_TRUE(s2.waitForConnected(3000));
    expectReply(tcpExchange(s2, ident), 1, hex("00 00"), QByteArray("FLK-386"));
}

TEST_F(SimE2e, FaultsAndRequestLogOverPty)
{
    const QString log = m_dir.filePath(QStringLiteral("req.jsonl"));
    SimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("meter"), QStringLiteral("--pty"), QStringLiteral("--file"), m_file,
                           QStringLiteral("--fault"), QStringLiteral("noise:2"), QStringLiteral("--log"), log}));
    PtyClient pty(sim.ptyPath());
    ASSERT_TRUE(pty.ok());
    const QByteArray ident = hex("55 01 FE 00 00 00 AB");
    pty.write(ident);
    // With noise:2 the first reply is clean. The second is expected to end with the same clean
    // frame after extra bytes.
    const QByteArray clean = pty.readFrame();
    expectReply(clean, 1, hex("00 00"), QByteArray("FLK-386"));
    pty.write(ident);
    // Reads until the clean frame appears at the end, so the noise before it is collected too.
    const QByteArray noisy = pty.read([&](const QByteArray &b) { return b.endsWith(clean); });
    EXPECT_TRUE(noisy.endsWith(clean));
    EXPECT_GT(noisy.size(), clean.size());
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The log holds one line per request, two in all, and names the noise fault.
    EXPECT_EQ(text.count('\n'), 2);
    EXPECT_TRUE(text.contains("\"fault\":\"noise\""));
}

TEST_F(SimE2e, ModemDialogueOverPty)
{
    SimProcess sim;
    // With --busy 1 the test expects the first dial to get BUSY and the second to connect.
    ASSERT_TRUE(sim.start({QStringLiteral("modem"), QStringLiteral("--pty"), QStringLiteral("--file"), m_file,
                           QStringLiteral("--connect-delay"), QStringLiteral("200"), QStringLiteral("--busy"),
                           QStringLiteral("1")}));
    PtyClient pty(sim.ptyPath());
    ASSERT_TRUE(pty.ok());
    pty.write("AT\r");
    EXPECT_TRUE(pty.readUntil("OK\r\n").contains("OK"));
    pty.write("ATDT5551234\r");
    EXPECT_TRUE(pty.readUntil("BUSY\r\n").contains("\r\nBUSY\r\n"));
    pty.write("ATDT5551234\r");
    EXPECT_TRUE(pty.readUntil("CONNECT 9600\r\n").contains("\r\nCONNECT 9600\r\n"));
    pty.write(hex("55 01 FE 00 00 00 AB"));
    expectReply(pty.readFrame(), 1, hex("00 00"), QByteArray("FLK-386"));
    // Half a second of silence before +++ gives the Hayes-style escape its guard time. The modem
    // then answers OK in command mode.
    usleep(500000);
    pty.write("+++");
    EXPECT_TRUE(pty.readUntil("OK\r\n").contains("\r\nOK\r\n"));
    pty.write("ATH0\r");
    // In command mode the modem echoes the command, so ATH0 and its carriage return come back
    // before the OK.
    EXPECT_TRUE(pty.readUntil("OK\r\n").contains("ATH0\r\r\nOK\r\n"));
}

TEST_F(SimE2e, BadInputGivesAMessageAndNonZeroExit)
{
    // A 1000-byte file is far shorter than a full image.
    const QString shortFile = simtest::writeSized(m_dir.path(), QStringLiteral("short.386"), 1000);
    // Each argument list must be refused: no command, a misspelled command, no image source, a
    // missing file, a short file, synth 999, address 200, a TCP target written as host, the fault
    // loud:3, the synth variant nope, and synth 386-short with no other options.
    const QStringList cases[] = {
        {},
        {QStringLiteral("meeter")},
        {QStringLiteral("meter"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")},
        {QStringLiteral("meter"), QStringLiteral("--pty"), QStringLiteral("--file"), m_dir.filePath(QStringLiteral("none.386"))},
        {QStringLiteral("meter"), QStringLiteral("--pty"), QStringLiteral("--file"), shortFile},
        {QStringLiteral("meter"), QStringLiteral("--pty"), QStringLiteral("--synth"), QStringLiteral("999")},
        {QStringLiteral("meter"), QStringLiteral("--pty"), QStringLiteral("--file"), m_file, QStringLiteral("--addr"), QStringLiteral("200")},
        {QStringLiteral("meter"), QStringLiteral("--tcp"), QStringLiteral("host"), QStringLiteral("--file"), m_file},
        {QStringLiteral("meter"), QStringLiteral("--pty"), QStringLiteral("--file"), m_file, QStringLiteral("--fault"), QStringLiteral("loud:3")},
        {QStringLiteral("synth"), QStringLiteral("nope"), QStringLiteral("--out"), m_dir.filePath(QStringLiteral("x.386"))},
        {QStringLiteral("synth"), QStringLiteral("386-short")},
    };
    for (const QStringList &args : cases) {
        QProcess p;
        p.start(kelvotest::simPath(), args);
        ASSERT_TRUE(p.waitForFinished(10000)) << args.join(' ').toStdString();
        EXPECT_NE(p.exitCode(), 0) << args.join(' ').toStdString();
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // The error text must contain Cyrillic letters, and nothing may be written to stdout.
        EXPECT_TRUE(err.contains(QRegularExpression(QStringLiteral("[а-яА-Я]")))) << err.toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty()) << "no first line on a failure";
    }
}

TEST_F(SimE2e, EndsWhenIdleAndOnTerminate)
{
    SimProcess idle;
    ASSERT_TRUE(idle.start({QStringLiteral("meter"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                            QStringLiteral("--file"), m_file, QStringLiteral("--idle-exit"), QStringLiteral("1")}));
    // With --idle-exit 1 the simulator must end on its own, with exit code 0, within ten seconds.
    EXPECT_TRUE(idle.process().waitForFinished(10000));
    EXPECT_EQ(idle.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(idle.process().exitCode(), 0);

    SimProcess term;
    ASSERT_TRUE(term.start({QStringLiteral("meter"), QStringLiteral("--pty"), QStringLiteral("--file"), m_file}));
    // terminate() sends SIGTERM on Unix. A normal exit with code 0 means the simulator handles the
    // signal instead of being killed by it.
    term.process().terminate();
    EXPECT_TRUE(term.process().waitForFinished(5000));
    EXPECT_EQ(term.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(term.process().exitCode(), 0);
}

TEST_F(SimE2e, SynthWritesAFileOfTheFullForm)
{
    const QString out = m_dir.filePath(QStringLiteral("s.386"));
    QProcess p;
    p.start(kelvotest::simPath(), {QStringLiteral("synth"), QStringLiteral("386-short"), QStringLiteral("--seed"),
                                   QStringLiteral("7"), QStringLiteral("--out"), out});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // 1056768 is the 1048576-byte archive plus the 8192-byte timer, the full file form.
    EXPECT_EQ(QFileInfo(out).size(), 1056768);
}

TEST_F(SimE2e, SynthesizedMeterAnswers)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("meter"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--synth"), QStringLiteral("382"), QStringLiteral("--seed"),
                           QStringLiteral("5"), QStringLiteral("--addr"), QStringLiteral("12")}))
        << sim.error().toStdString();
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), sim.port());
    ASSERT_TRUE(s.waitForConnected(3000));
    const QByteArray r = tcpExchange(s, simtest::request(12, 0, 0, {}));
    ASSERT_GT(r.size(), 7);
    // The reply data, between the 6-byte header and the checksum, must name FLK-382 and must not
    // contain the text 382-1.
    EXPECT_TRUE(r.mid(6, r.size() - 7).contains("FLK-382"));
    EXPECT_FALSE(r.mid(6, r.size() - 7).contains("382-1"));
}
