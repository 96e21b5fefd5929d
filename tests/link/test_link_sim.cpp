// The link against the simulated meter, over loopback TCP and a pseudo-terminal.
#include "link/Umod07.h"
#include "support/SimProcess.h"
#include "support/TestCli.h"

#include <gtest/gtest.h>
#include <thread>

using kelvo::Tmod07;
using kelvotest::SimProcess;

namespace {

// Picks the transport to the simulator: loopback TCP or a pseudo-terminal.
enum class Via { Tcp, Pty };

// Builds the simulator command line: a meter on TCP port 0 (the process picks the port, read back
// with sim.port()) or on a pty at 115200, synthesizing the given variant at address 3, followed by
// any extra options.
QStringList simArgs(Via via, const QString &variant, const QStringList &extra = {})
{
    QStringList a{QStringLiteral("meter")};
    if (via == Via::Tcp)
        a << QStringLiteral("--tcp") << QStringLiteral("127.0.0.1:0");
    else
        a << QStringLiteral("--pty") << QStringLiteral("--baud") << QStringLiteral("115200");
    a << QStringLiteral("--synth") << variant << QStringLiteral("--addr") << QStringLiteral("3")
      << QStringLiteral("--idle-exit") << QStringLiteral("60") << extra;
    return a;
}

bool openTo(Tmod07 &l, SimProcess &sim, Via via)
{
    // Three attempts with 1000 ms per packet and 200 ms between bytes give the fault tests room to
    // recover by retrying.
    l.SetTimeout_PktReceive_ms(1000);
    l.SetTimeout_ByteReceive_ms(200);
    l.SetTimeout_RepeatCount(3);
    if (via == Via::Tcp) {
        l.SetUseSocket(true);
        l.SetSockIP(QStringLiteral("127.0.0.1"));
        l.SetSockPort(sim.port());
        // A socket connection opens with OpenPort(0, 0); the pty opens by path at the simulator's
        // 115200 speed.
        return l.OpenPort(0, 0);
    }
    return l.OpenPort(sim.ptyPath(), 115200);
}

// Each test runs once per Via value, listed at INSTANTIATE_TEST_SUITE_P below.
class LinkSim : public ::testing::TestWithParam<Via> {};

TEST_P(LinkSim, EveryCommandWorks)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start(simArgs(GetParam(), QStringLiteral("386-short")))) << sim.error().toStdString();
    Tmod07 l;
    ASSERT_TRUE(openTo(l, sim, GetParam())) << l.LastErrorStr().toStdString();

    EXPECT_FALSE(l.GetDevID(3).isEmpty());
    EXPECT_EQ(l.LastError(), 0);
    EXPECT_FALSE(l.GetSoftVer(3).isEmpty());
    EXPECT_EQ(l.LastError(), 0);

    // The same memory read in one piece and in two halves gives the same bytes.
    struct Read { const char *what; std::function<void(uint32_t, std::span<uint8_t>, uint8_t)> fn; uint32_t at; };
    // Each entry wraps one read method and casts the address to that method's width, so one loop
    // can compare whole and split reads for all four memories.
    const Read reads[] = {
        {"timer", [&](uint32_t a, std::span<uint8_t> b, uint8_t n) { l.Read_Rtc2k(3, uint16_t(a), b, n); }, 1024},
        {"clock", [&](uint32_t a, std::span<uint8_t> b, uint8_t n) { l.Read_Rtc128(3, uint8_t(a), b, n); }, 16},
        {"ram", [&](uint32_t a, std::span<uint8_t> b, uint8_t n) { l.Read_RAM(3, uint16_t(a), b, n); }, 256},
        {"flash", [&](uint32_t a, std::span<uint8_t> b, uint8_t n) { l.Read_DataFlash(3, a, b, n); }, 0x1000},
    };
    for (const Read &r : reads) {
        // The two buffers start with different fill bytes, so if a read left any byte untouched
        // the final comparison would fail.
        uint8_t whole[64], halves[64];
        std::fill(std::begin(whole), std::end(whole), 0xA5);
        std::fill(std::begin(halves), std::end(halves), 0x5A);
        r.fn(r.at, whole, 64);
        EXPECT_EQ(l.LastError(), 0) << r.what << ' ' << l.LastErrorStr().toStdString();
        // The second read is split into two 32-byte reads at the start address and 32 past it;
        // both must give the bytes the single 64-byte read gave.
        r.fn(r.at, {halves, 32}, 32);
        r.fn(r.at + 32, {halves + 32, 32}, 32);
        EXPECT_EQ(l.LastError(), 0) << r.what;
        EXPECT_EQ(QByteArray(reinterpret_cast<char *>(whole), 64), QByteArray(reinterpret_cast<char *>(halves), 64))
            << r.what;
    }
    uint8_t page[256];
    // A read with count 0 into a 256-byte buffer must also finish without error.
    l.Read_Rtc2k(3, 0, page, 0);
    EXPECT_EQ(l.LastError(), 0);

    uint8_t data[2] = {0, 0};
    // Reads two bytes and writes the same values back, so the write is tested without changing the
    // meter's memory.
    l.Read_Rtc2k(3, 100, data, 2);
    l.Write_Rtc2k(3, 100, data, 2);
    EXPECT_EQ(l.LastError(), 0) << l.LastErrorStr().toStdString();
    l.Read_Rtc128(3, 100, data, 2);
    l.Write_Rtc128(3, 100, data, 2);
    EXPECT_EQ(l.LastError(), 0) << l.LastErrorStr().toStdString();
    l.SetDateTime(3);
    EXPECT_EQ(l.LastError(), 0) << l.LastErrorStr().toStdString();
    l.SearchRec(3, 1, 0x25010100);
    EXPECT_EQ(l.LastError(), 0) << l.LastErrorStr().toStdString();
    // A clean run must have counted no packet errors.
    EXPECT_EQ(l.PacketErrors(), 0u);
}

TEST_P(LinkSim, GprsFramingAndTheSecondFlashLayout)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start(simArgs(GetParam(), QStringLiteral("102")))) << sim.error().toStdString();
    Tmod07 l;
    ASSERT_TRUE(openTo(l, sim, GetParam()));
    uint8_t a[64], b[64];
    // The read returns how many bytes it got; all 64 must come back.
    EXPECT_EQ(l.Read_DataFlash3821(3, 0x200, a, 64), 64);
    EXPECT_EQ(l.LastError(), 0) << l.LastErrorStr().toStdString();
    // After switching to GPRS framing, later commands on the same connection must still succeed.
    l.SetGPRSMode(true);
    EXPECT_FALSE(l.GetDevID(3).isEmpty());
    l.Read_Rtc2k(3, 0x0123, b, 64);
    EXPECT_EQ(l.LastError(), 0) << l.LastErrorStr().toStdString();
    l.Read_RAM(3, 0x0040, b, 16);
    EXPECT_EQ(l.LastError(), 0) << l.LastErrorStr().toStdString();
}

TEST_P(LinkSim, FaultsAreRecoveredWithinTheAttempts)
{
    const char *faults[] = {"noise:2", "bad-checksum:3", "silence:3", "wrong-echo:3", "bad-complement:3",
                            "truncate:3", "delay:3:50", "gap:3:50"};
    for (const char *f : faults) {
        // Drop faults run only over TCP, in the LinkSimDrop test below.
        if (GetParam() == Via::Pty && QByteArray(f).startsWith("drop"))
            continue;
        SimProcess sim;
        ASSERT_TRUE(sim.start(simArgs(GetParam(), QStringLiteral("386-short"),
                                      {QStringLiteral("--fault"), QString::fromLatin1(f)})))
            << f << ' ' << sim.error().toStdString();
        Tmod07 l;
        ASSERT_TRUE(openTo(l, sim, GetParam()));
        // The packet timeout is cut to 300 ms so that silence and delay faults are retried within
        // the three attempts without slowing the test.
        l.SetTimeout_PktReceive_ms(300);
        for (int i = 0; i < 8; ++i) {
            uint8_t out[64];
            l.Read_Rtc2k(3, uint16_t(i * 64), out, 64);
            EXPECT_EQ(l.LastError(), 0) << f << " read " << i << ' ' << l.LastErrorStr().toStdString();
        }
        // Eight reads need at least eight packets; retries only add to the count.
        EXPECT_GE(l.PacketsSend(), 8u) << f;
    }
}

TEST_P(LinkSim, StopDuringReceiveReturnsWithCode0)
{
    SimProcess sim;
    // The silence:1 fault makes the meter give no answer, so the read is still waiting when the
    // stop flag is raised.
    ASSERT_TRUE(sim.start(simArgs(GetParam(), QStringLiteral("386-short"), {QStringLiteral("--fault"), QStringLiteral("silence:1")})))
        << sim.error().toStdString();
    Tmod07 l;
    std::atomic<bool> stop{false};
    l.SetStopFlag(&stop);
    ASSERT_TRUE(openTo(l, sim, GetParam()));
    // A 100-second packet timeout means only the stop flag can end the read within the test.
    l.SetTimeout_PktReceive_ms(100000);
    std::thread t([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    uint8_t out[64];
    std::fill(std::begin(out), std::end(out), 0x33);
    l.Read_Rtc2k(3, 0, out, 64);
    t.join();
    // A stopped read reports code 0, leaves the output buffer untouched (still 0x33) and sends
    // only the one packet, with no retry.
    EXPECT_EQ(l.LastError(), 0);
    EXPECT_EQ(out[0], 0x33);
    EXPECT_EQ(l.PacketsSend(), 1u);
}

// Names the two instances Tcp and Pty in the test output.
INSTANTIATE_TEST_SUITE_P(Links, LinkSim, ::testing::Values(Via::Tcp, Via::Pty),
                         [](const auto &info) { return info.param == Via::Tcp ? "Tcp" : "Pty"; });

TEST(LinkSimDrop, DroppedConnectionIsAFailedReadAndReopenRecovers)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start(simArgs(Via::Tcp, QStringLiteral("386-short"), {QStringLiteral("--fault"), QStringLiteral("drop:2")})))
        << sim.error().toStdString();
    Tmod07 l;
    ASSERT_TRUE(openTo(l, sim, Via::Tcp));
    // With one attempt and a 60-second deadline, a dropped connection has to surface as ErrTimeout
    // early for the test to finish in time.
    l.SetTimeout_PktReceive_ms(60000); // waiting out this deadline would fail the test
    l.SetTimeout_RepeatCount(1);
    int failed = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t out[64];
        l.Read_Rtc2k(3, 0, out, 64);
        if (l.LastError() != 0) {
            EXPECT_EQ(l.LastError(), Tmod07::ErrTimeout);
            ++failed;
            // After a failed read the link is opened again, and the following reads in the loop
            // must work on the new connection.
            ASSERT_TRUE(l.OpenPort(0, 0)); // reconnect, as the session does
        }
    }
    EXPECT_GE(failed, 1);
}

// Both outputs of one run: the reply goes to stdout, a failure to stderr.
QString runCli(const QStringList &args, int *rc)
{
    // Waits up to 30000 ms for the command to finish.
    const kelvotest::CliRun r = kelvotest::runCli(args, 30000);
    *rc = r.rc;
    // Joins stdout and stderr with a newline so a single contains check finds text from either
    // stream.
    return r.out + QLatin1Char('\n') + r.err;
}

TEST(LinkSimCli, SendOverBothLinks)
{
    for (Via via : {Via::Tcp, Via::Pty}) {
        SimProcess sim;
        ASSERT_TRUE(sim.start(simArgs(via, QStringLiteral("386-short")))) << sim.error().toStdString();
        QStringList link = via == Via::Tcp
            ? QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(sim.port())}
            : QStringList{QStringLiteral("--serial"), sim.ptyPath(), QStringLiteral("--baud"), QStringLiteral("115200")};
        int rc = -1;
        // Frame typed for address 0 with a wrong checksum; --addr puts 3 in.
        const QString outText = runCli(QStringList{QStringLiteral("send")} << link
                                           << QStringLiteral("--addr") << QStringLiteral("3")
                                           << QStringLiteral("55 00 FF 0F 01 03 00 00 10 00"), &rc);
        EXPECT_EQ(rc, 0) << outText.toStdString();
        // With --addr 3 the address byte becomes 03 and the byte after it FC, its bitwise
        // complement (0x03 ^ 0xFF), and the last byte is recomputed from 00 to 88.
        EXPECT_TRUE(outText.contains(QStringLiteral("Запрос: 55 03 FC 0F 01 03 00 00 10 88"))) << outText.toStdString();
        EXPECT_TRUE(outText.contains(QStringLiteral("Ответ: AA 03 FC 0F 01 10 "))) << outText.toStdString();
        EXPECT_TRUE(outText.contains(QStringLiteral("Err Code: 0"))) << outText.toStdString();

        // This frame is addressed to 09 (with F6 as its complement), which the simulator at
        // address 3 does not answer, so the command exits with 1 and reports the timeout code.
        const QString silent = runCli(QStringList{QStringLiteral("send")} << link << QStringLiteral("5509F6000000"), &rc);
        EXPECT_EQ(rc, 1) << silent.toStdString();
        EXPECT_TRUE(silent.contains(QStringLiteral("Err Code: 2 Тайм-аут [2]"))) << silent.toStdString();
    }
    int rc = 0;
    const QString bad = runCli({QStringLiteral("send"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:1"),
                                QStringLiteral("55ZZ")}, &rc);
    // Input that is not hexadecimal is rejected with exit code 2.
    EXPECT_EQ(rc, 2);
    EXPECT_TRUE(bad.contains(QStringLiteral("шестнадцатеричных"))) << bad.toStdString();
}

} // namespace
