// Request layouts of the memory commands and what reaches the caller.
#include "link/LinkFixture.h"

#include <QDateTime>
#include <QTimeZone>
#include <functional>

using namespace kelvotest;
using kelvo::Tmod07;

namespace {

// One CommandLayout parameter: a gtest name, a call that makes the link send exactly one request,
// and that request's bytes on the wire, written as hex.
struct LayoutCase
{
    const char *name;
    std::function<void(Tmod07 &)> call;
    const char *frame; // the request as sent, hex
};

class CommandLayout : public LinkTest, public ::testing::WithParamInterface<LayoutCase> {};

// The data count a request asks for (0 = 256), where its layout has one.
int askedCount(const QByteArray &req)
{
    // Bit 7 of the group byte is masked off, so a request sent with the GPRS flag maps to the same
    // command.
    const int group = uint8_t(req[3]) & 0x7F, code = uint8_t(req[4]);
    // Commands with no count byte in the table below default to 4 data bytes.
    int n = 4;
    // The count sits at a different offset per command: byte 8 for 0F/01 and 0C/01, byte 7 for
    // 0F/02, and byte 6 for 0F/03, or byte 10 when byte 6 is zero. This covers both flash layouts
    // in the table.
    if ((group == 0x0F && code == 0x01) || (group == 0x0C && code == 0x01))
        n = uint8_t(req[8]);
    else if (group == 0x0F && code == 0x02)
        n = uint8_t(req[7]);
    else if (group == 0x0F && code == 0x03)
        n = uint8_t(req[6]) ? uint8_t(req[6]) : uint8_t(req[10]);
    // A count byte of 0 stands for 256, the same rule replyFrame uses for its length byte.
    return n == 0 ? 256 : n;
}

// Each request is answered with the data count it asks for, so one write completes it. The last
// byte is the complement of the byte sum: for the device-id request, 55 + 01 + FE = 154, low byte
// 54, complement AB.
TEST_P(CommandLayout, SendsTheFrameByteForByte)
{
    line->responder = [](const QByteArray &req) { return echoReply(req, askedCount(req)); };
    GetParam().call(link);
    ASSERT_EQ(line->writes.size(), 1);
    EXPECT_EQ(line->writes[0].toHex(' '), hexBytes(GetParam().frame).toHex(' '));
    const QByteArray f = line->writes[0];
    EXPECT_EQ(uint8_t(f.back()), frameChecksum(f.left(f.size() - 1)));
}

// Target buffer for the calls in the table; only the frames they send are checked, never its
// contents.
uint8_t scratch[256];

// The lambda at the end makes each case's name its gtest parameter name, so names must be unique
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Requests, CommandLayout,
    ::testing::Values(
        LayoutCase{"DevIdChecksumAB", [](Tmod07 &l) { l.GetDevID(1); }, "5501FE000000AB"},
        LayoutCase{"SoftVer", [](Tmod07 &l) { l.GetSoftVer(1); }, "5501FE000100AA"},
        LayoutCase{"TimerRead", [](Tmod07 &l) { l.Read_Rtc2k(5, 256, {scratch, 64}, 64); },
                   "5505FA0F0103010040" "57"},
        LayoutCase{"TimerRead256", [](Tmod07 &l) { l.Read_Rtc2k(0, 0x1234, scratch, 0); },
                   "5500FF0F0103123400" "52"},
        LayoutCase{"ClockRead", [](Tmod07 &l) { l.Read_Rtc128(2, 0x10, {scratch, 8}, 8); },
                   "5502FD0F02021008" "80"},
        LayoutCase{"RamRead", [](Tmod07 &l) { l.Read_RAM(3, 0x0456, {scratch, 16}, 16); },
                   "5503FC0C0103045610" "31"},
        LayoutCase{"FlashCountFirst", [](Tmod07 &l) { l.Read_DataFlash(1, 0x00012345, {scratch, 64}, 64); },
                   "5501FE0F0305" "4000012345" "EB"},
        LayoutCase{"Flash3821CountLast", [](Tmod07 &l) { l.Read_DataFlash3821(1, 0x00012345, scratch, 64); },
                   "5501FE0F0305" "0001234540" "EB"},
        LayoutCase{"SearchRecLowByteFirst", [](Tmod07 &l) { l.SearchRec(1, 2, 0x11223344); },
                   "5501FE0D1105" "0244332211" "DC"},
        LayoutCase{"ClockWrite", [](Tmod07 &l) { uint8_t d[] = {0xA1, 0xB2}; l.Write_Rtc128(1, 0x20, d, 2); },
                   "5501FE0F820320A1B2" "A4"},
        LayoutCase{"TimerWrite", [](Tmod07 &l) { uint8_t d[] = {0x7E}; l.Write_Rtc2k(1, 0x0102, d, 1); },
                   "5501FE0F8103" "01027E" "97"},
        LayoutCase{"SetDateTimeSunday", [](Tmod07 &l) {
                       l.SetDateTime(1, QDateTime(QDate(2025, 1, 5), QTime(14, 7, 9)));
                   },
                   "5501FE0F820B00" "09000700140001050125" "BF"}),
    [](const auto &info) { return std::string(info.param.name); });

// The data start at 0x10 because echoReply fills them with pattern(n, 0x10).
TEST_F(LinkTest, ReadCopiesRequestedCountOnlyOnSuccess)
{
    answerWith(64);
    uint8_t out[64] = {};
    link.Read_Rtc2k(5, 256, out, 64);
    EXPECT_EQ(link.LastError(), 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(out), 64), pattern(64, 0x10));
}

TEST_F(LinkTest, LenZeroAsksAndCopies256Bytes)
{
    // With length 0 the request's count byte is 0. The reply is 6 header bytes, 256 data bytes and
    // a checksum: 263 in all.
    answerWith(256); // length byte 0 on the wire
    uint8_t out[256] = {};
    link.Read_DataFlash(1, 0x1000, out, 0);
    EXPECT_EQ(line->writes[0][6], char(0)); // count byte
    EXPECT_EQ(link.LastError(), 0);
    EXPECT_EQ(link.ReplyLength(), 263);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(out), 256), pattern(256, 0x10));
}

TEST_F(LinkTest, FailedReadLeavesBufferUntouched)
{
    // Good frame, wrong checksum, every time.
    line->responder = [](const QByteArray &req) {
        QByteArray r = echoReply(req, 8);
        r.back() = char(r.back() ^ 0x01);
        return r;
    };
    // The 0xEE fill shows any byte the link writes after failing on the checksum.
    uint8_t out[8];
    std::fill(std::begin(out), std::end(out), 0xEE);
    link.Read_RAM(1, 0x10, out, 8);
    EXPECT_EQ(link.LastError(), Tmod07::ErrChecksum);
    EXPECT_TRUE(std::all_of(std::begin(out), std::end(out), [](uint8_t b) { return b == 0xEE; }));
}

TEST_F(LinkTest, ShortReplyIsASizeErrorNotStaleBytes)
{
    // Ten data bytes against 64 asked gives ErrSize, and out stays all zero, so no part of the
    // short reply is copied.
    answerWith(10); // asked for 64
    uint8_t out[64] = {};
    link.Read_Rtc2k(1, 0, out, 64);
    EXPECT_EQ(link.LastError(), Tmod07::ErrSize);
    EXPECT_TRUE(std::all_of(std::begin(out), std::end(out), [](uint8_t b) { return b == 0; }));
}

TEST_F(LinkTest, IdentityTextKeepsEveryByteValue)
{
    line->responder = [](const QByteArray &req) {
        // The data hold bytes above 0x7F. Each byte must become one character of the same value,
        // so nine bytes give nine characters.
        return replyFrame(1, req[3], req[4], QByteArray("\xD4\xCB\xCA-386 v", 9));
    };
    const QString id = link.GetDevID(1);
    ASSERT_EQ(id.size(), 9);
    EXPECT_EQ(id.at(0).unicode(), 0xD4);
    EXPECT_EQ(id.mid(3), QStringLiteral("-386 v"));
}

TEST_F(LinkTest, WriteCopiesTheReplyBackWithinTheBuffer)
{
    // The meter answers with more data than the caller's buffer holds.
    line->responder = [](const QByteArray &req) { return echoReply(req, 200); };
    // The reply carries 200 data bytes, but only the first four, 10 11 12 13, may land in the
    // four-byte span.
    uint8_t data[4] = {1, 2, 3, 4};
    uint8_t guard[4] = {9, 9, 9, 9};
    std::span<uint8_t> s(data, 4);
    link.Write_Rtc128(1, 0, s, 4);
    EXPECT_EQ(link.LastError(), 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(data), 4), pattern(4, 0x10));
    EXPECT_EQ(guard[0], 9);
}

TEST_F(LinkTest, SearchRecReturnsFirstTwoDataBytesOr0xFFFE)
{
    line->responder = [](const QByteArray &req) { return replyFrame(1, req[3], req[4], hexBytes("0123")); };
    EXPECT_EQ(link.SearchRec(1, 1, 0x25010500), 0x0123);
    // With no responder the line stays silent, so one attempt ends in ErrTimeout and SearchRec
    // returns 0xFFFE.
    line->responder = nullptr;
    link.SetTimeout_RepeatCount(1);
    EXPECT_EQ(link.SearchRec(1, 1, 0x25010500), 0xFFFE);
    EXPECT_EQ(link.LastError(), Tmod07::ErrTimeout);
}

TEST_F(LinkTest, OverlongRequestsAndSmallBuffersAreRefusedUnsent)
{
    uint8_t big[256] = {};
    // The table shows the count byte includes the address bytes: one for Write_Rtc128 and two for
    // Write_Rtc2k. So 248 and 247 both reach 249 and are refused.
    link.Write_Rtc128(1, 0, big, 248); // 249 data bytes
    EXPECT_EQ(link.LastError(), Tmod07::ErrSize);
    link.Write_Rtc2k(1, 0, big, 247);
    EXPECT_EQ(link.LastError(), Tmod07::ErrSize);
    uint8_t small[16];
    link.Read_Rtc2k(1, 0, small, 0); // 256 wanted
    EXPECT_EQ(link.LastError(), Tmod07::ErrSize);
    // Refused requests neither reach the line nor raise PacketsSend.
    EXPECT_TRUE(line->writes.isEmpty());
    EXPECT_EQ(link.PacketsSend(), 0u);

    answerWith(1);
    link.Write_Rtc128(1, 0, big, 247); // exactly 248 data bytes: allowed
    ASSERT_EQ(line->writes.size(), 1);
    // 247 data bytes plus one address byte make 248. The frame adds six header bytes and the
    // checksum.
    EXPECT_EQ(line->writes[0].size(), 248 + 7);
    EXPECT_EQ(uint8_t(line->writes[0][5]), 248);
}

TEST_F(LinkTest, GprsSetsBit7AndSkipsTheEchoForReads)
{
    link.SetGPRSMode(true);
    // A GPRS modem answers with the address bytes where the echo would be.
    line->responder = [](const QByteArray &req) {
        // The reply's b3 and b4 copy request bytes 6 and 7 (timer address 0A 0B) and its length
        // copies byte 8. One write is enough, and the group byte goes out with bit 7 set.
        return replyFrame(1, uint8_t(req[6]), uint8_t(req[7]), pattern(uint8_t(req[8]), 0x30));
    };
    uint8_t out[32] = {};
    link.Read_Rtc2k(1, 0x0A0B, out, 32);
    EXPECT_EQ(uint8_t(line->writes[0][3]), 0x8F);
    EXPECT_EQ(link.LastError(), 0);
    EXPECT_EQ(out[0], 0x30);
    EXPECT_EQ(line->writes.size(), 1);
}

TEST_F(LinkTest, GprsReplyForAnotherAddressIsCode5)
{
    link.SetGPRSMode(true);
    // b3/b4 of 00 99 do not match the address asked, so the read ends in ErrAddress and out keeps
    // its 0x5A fill.
    line->responder = [](const QByteArray &) { return replyFrame(1, 0x00, 0x99, pattern(16)); };
    uint8_t out[16];
    std::fill(std::begin(out), std::end(out), 0x5A);
    link.Read_RAM(1, 0x0010, out, 16);
    EXPECT_EQ(link.LastError(), Tmod07::ErrAddress);
    EXPECT_EQ(out[0], 0x5A);
    EXPECT_EQ(out[15], 0x5A);
}

TEST_F(LinkTest, GprsFlashCheckUsesLowAddressBytesAndCount)
{
    link.SetGPRSMode(true);
    const uint32_t addr = 0x00012345;
    // In GPRS mode a flash reply must carry the two low address bytes, 23 45, and the requested
    // count; either mismatch gives code 5.
    struct Case { uint8_t b3, b4, len; int code; } cases[] = {
        {0x23, 0x45, 64, 0},
        {0x01, 0x23, 64, 5}, // high bytes instead of the low ones
        {0x23, 0x45, 32, 5}, // another count
    };
    for (const Case &c : cases) {
        line->responder = [c](const QByteArray &) { return replyFrame(1, c.b3, c.b4, pattern(c.len)); };
        uint8_t out[64] = {};
        link.Read_DataFlash(1, addr, out, 64);
        EXPECT_EQ(link.LastError(), c.code) << int(c.b3) << ' ' << int(c.len);
    }
}

} // namespace
