// UniUnv: the requests, the statuses of a reply, and the runner's tries.
#include "adapter/UnvPlan.h"
#include "adapter/UniUnv.h"
#include "link/FakePort.h"

#include <gtest/gtest.h>

using namespace kelvo;
using kelvotest::FakeLine;
using kelvotest::FakePort;

namespace {

QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

// Byte i of the block is (i * 7 + seed) & 0xFF, so seed 3 starts 03 0A 11 and different seeds give
// different blocks; only the low eight bits of the seed matter.
QByteArray block(int seed)
{
    QByteArray b(256, '\0');
    for (int i = 0; i < 256; ++i)
        b[i] = char((i * 7 + seed) & 0xFF);
    return b;
}

// A good reply, as these tests build it, is 0x55, the 256 data bytes, then 0x33: 258 bytes in all.
QByteArray reply(const QByteArray &data) { return char(0x55) + data + char(0x33); }

// The port and the returned line share one FakeLine, so the test can script the responder and then
// inspect what was written or is still pending.
std::shared_ptr<FakeLine> attach(UniUnv &link)
{
    auto line = std::make_shared<FakeLine>();
    link.AttachTransport(std::make_unique<FakePort>(line));
    return line;
}

} // namespace

// Each request is six bytes: AA FF, the command, the address high byte then low byte, and a last
// byte that makes all six sum to 0xFF modulo 256. For example AA+FF+45+03+00+0E = 0x1FF.
TEST(UniUnv, RequestsSumToFF)
{
    struct Case { uint8_t cmd; uint16_t addr; const char *bytes; };
    const Case cases[] = {
        {UniUnv::CmdEeprom, 0x0300, "aaff4503000e"},
        {UniUnv::CmdFlash, 0x0012, "aaff460012fe"},
        {UniUnv::CmdEeprom, 0x0000, "aaff45000011"},
        {UniUnv::CmdFlash, 0xFFFF, "aaff46ffff12"},
    };
    for (const Case &c : cases) {
        const auto r = UniUnv::MakeRequest(c.cmd, c.addr);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(r.data()), 6), hex(c.bytes)) << c.bytes;
    }
}

TEST(UniUnv, GoodReplyFillsTheBlockWithOneWriteOfTheRequest)
{
    UniUnv link;
    auto line = attach(link);
    line->chunk = 7;
    // The responder answers every request with the same framed block, whatever was asked.
    line->responder = [](const QByteArray &) { return reply(block(3)); };
    QByteArray out(256, '\0');
    link.AdapterReadFlashBlock(0x0012, reinterpret_cast<uint8_t *>(out.data()));
    EXPECT_EQ(link.Status(), UniUnv::StatusOk);
    EXPECT_EQ(out, block(3));
    // A single write shows that a good reply is taken without any repeat of the request.
    ASSERT_EQ(line->writes.size(), 1);
    EXPECT_EQ(line->writes.first(), hex("aaff460012fe"));
}

TEST(UniUnv, AnotherFirstByteIsRejectedWithoutReadingFurther)
{
    for (const uint8_t cmd : {UniUnv::CmdEeprom, UniUnv::CmdFlash}) {
        UniUnv link;
        auto line = attach(link);
        line->chunk = 1;
        // The reply starts with 0x54 instead of 0x55; the rest is 257 bytes that must stay unread.
        line->responder = [](const QByteArray &) { return char(0x54) + block(1) + char(0); };
        QByteArray out(256, char(0xEE));
        if (cmd == UniUnv::CmdEeprom)
            link.AdapterReadEeprom(0x100, reinterpret_cast<uint8_t *>(out.data()));
        else
            link.AdapterReadFlashBlock(9, reinterpret_cast<uint8_t *>(out.data()));
        // The bad-first-byte status differs by command: 2 for EEPROM reads and 3 for flash reads.
        EXPECT_EQ(link.Status(), cmd == UniUnv::CmdEeprom ? 2 : 3);
        EXPECT_EQ(line->pending.size(), 257); // nothing read after the first byte
        // The 0xEE filler proves that nothing was copied into the caller's buffer.
        EXPECT_EQ(out, QByteArray(256, char(0xEE)));
    }
}

TEST(UniUnv, ReplyCutAfter100BytesLeavesThem)
{
    UniUnv link;
    auto line = attach(link);
    // Only the start byte and 100 data bytes arrive, with no trailer, so the read runs out of
    // data.
    line->responder = [](const QByteArray &) { return char(0x55) + block(5).left(100); };
    QByteArray out(256, char(0xEE));
    link.AdapterReadFlashBlock(1, reinterpret_cast<uint8_t *>(out.data()));
    EXPECT_EQ(link.Status(), UniUnv::StatusNoAnswer);
    // The bytes that did arrive are already in the buffer, and the rest keeps its filler.
    EXPECT_EQ(out.left(100), block(5).left(100));
    EXPECT_EQ(out.mid(100), QByteArray(156, char(0xEE)));
}

TEST(UniUnv, SilenceAndClosedPortAreStatusOne)
{
    UniUnv link;
    uint8_t out[256];
    // With no transport attached yet, the read reports no answer.
    link.AdapterReadEeprom(0, out);
    EXPECT_EQ(link.Status(), UniUnv::StatusNoAnswer);
    auto line = attach(link);
    link.AdapterReadEeprom(0, out);
    EXPECT_EQ(link.Status(), UniUnv::StatusNoAnswer);
    // Once a line is attached, the request is written once even though nothing answers.
    EXPECT_EQ(line->writes.size(), 1);
}

TEST(UnvRunner, TriesEachCommandAndReopensALineThatWentAway)
{
    UniUnv link;
    UnvRunner runner(link);
    UnvEndpoint ep;
    // Each plan step may be tried three times before the run gives up.
    ep.tries = 3;
    int opened = 0, calls = 0;
    std::shared_ptr<FakeLine> current;
    ep.make = [&]() {
        ++opened;
        current = std::make_shared<FakeLine>();
        current->responder = [&](const QByteArray &req) -> QByteArray {
            ++calls;
            // Call 2 drops the connection, which must make the runner open a new line through
            // make.
            if (calls == 2) { // the connection drops instead of answering
                current->gone = true;
                return {};
            }
            // Call 3 sends a wrong first byte, so the same step is tried again on the same line.
            if (calls == 3)
                return QByteArray("\x00\x13\x55", 3); // noise: another first byte
            // Request byte 4 is the low byte of the block address, so block 256 + k is answered
            // with block(k).
            return reply(block(uint8_t(req[4])));
        };
        return std::make_unique<FakePort>(current);
    };
    UnvEntry e;
    e.firstBlock = 256;
    e.units = 1;
    // One unit gives 128 block steps starting at block 256.
    const UnvPlan plan = UnvDownloadPlan(e);
    QByteArray dst;
    std::vector<int> progress;
    const UnvRunResult r = runner.run(ep, plan, dst, [&](int done) { progress.push_back(done); });
    EXPECT_EQ(r.outcome, UnvOutcome::Done);
    EXPECT_EQ(opened, 2);
    // Progress is reported once for each of the 128 steps, and dst holds every block at its step's
    // offset.
    EXPECT_EQ(int(progress.size()), 128);
    for (int k = 0; k < 128; ++k)
        ASSERT_EQ(dst.mid(k * 256, 256), block(uint8_t(256 + k))) << k;

    // Every try fails: the step and its last status are reported.
    calls = 0;
    ep.make = [&]() {
        current = std::make_shared<FakeLine>();
        current->responder = [&](const QByteArray &) -> QByteArray {
            // The first five calls succeed, then every call gets a lone 0x41, so step 5 (the
            // sixth) fails on all three of its tries.
            return ++calls > 5 ? QByteArray(1, char(0x41)) : reply(block(0));
        };
        return std::make_unique<FakePort>(current);
    };
    const UnvRunResult bad = runner.run(ep, plan, dst);
    EXPECT_EQ(bad.outcome, UnvOutcome::ReadFailed);
    EXPECT_EQ(bad.step, 5);
    EXPECT_EQ(bad.status, UniUnv::StatusBadFlash);
    // Five good calls plus three failed tries of step 5 make eight, and no later step is tried.
    EXPECT_EQ(calls, 5 + 3);
}

TEST(UnvPlan, RefreshAndDownloadPlans)
{
    const UnvPlan r = UnvRefreshPlan();
    // The refresh plan is 8 EEPROM reads at addresses k * 256 (the last is 1792), then 256 flash
    // blocks placed after the 2048 EEPROM bytes.
    ASSERT_EQ(r.steps.size(), 8 + 256);
    EXPECT_EQ(r.steps.at(0).cmd, UniUnv::CmdEeprom);
    EXPECT_EQ(r.steps.at(7).addr, 1792);
    EXPECT_EQ(r.steps.at(8).cmd, UniUnv::CmdFlash);
    EXPECT_EQ(r.steps.at(8).offset, 2048);
    EXPECT_EQ(r.steps.last().addr, 255);
    EXPECT_EQ(r.bytes, 2048 + 65536);

    UnvEntry e;
    e.kind = 0;
    e.firstBlock = 300;
    e.units = 2;
    // Two units are 256 blocks, from 300 to 555, each at offset k * 256 in the download.
    const UnvPlan d = UnvDownloadPlan(e);
    ASSERT_EQ(d.steps.size(), 256);
    EXPECT_EQ(d.steps.first().addr, 300);
    EXPECT_EQ(d.steps.last().addr, 555);
    EXPECT_EQ(d.steps.last().offset, 255 * 256);
    EXPECT_EQ(d.bytes, 65536);
}

TEST(UnvRunner, OpenFailureAndStop)
{
    UniUnv link;
    UnvRunner runner(link);
    UnvEndpoint ep;
    ep.device = QStringLiteral("/nonexistent/tty");
    QByteArray dst;
    // The device path does not exist, so opening fails and the result explains why.
    UnvRunResult r = runner.run(ep, UnvRefreshPlan(), dst);
    EXPECT_EQ(r.outcome, UnvOutcome::OpenFailed);
    EXPECT_FALSE(r.detail.isEmpty());

    // The stop flag is already set when the run starts, so the test only requires that the run
    // does not finish.
    std::atomic<bool> stop{true};
    link.SetStopFlag(&stop);
    ep.device.clear();
    ep.host = QStringLiteral("127.0.0.1");
    ep.port = 9; // discard: refused or stopped at once, never a wait
    r = runner.run(ep, UnvRefreshPlan(), dst);
    EXPECT_NE(r.outcome, UnvOutcome::Done);
}
