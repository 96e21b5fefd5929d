// Reply reception, attempts, counters, stop requests and result texts.
#include "link/LinkFixture.h"

using namespace kelvotest;
using kelvo::Tmod07;

namespace {

// One single-attempt reception: the whole answer is handed out chunk bytes per read, and the test
// checks the code, both counters and the frame bytes taken in.
struct ReplyCase
{
    const char *name;
    std::function<QByteArray(const QByteArray &req)> reply; // the whole answer on the line
    int chunk;       // bytes per read
    int code;        // LastError after one attempt
    // received counts whole frames, even those with a bad checksum. errors counts receptions lost
    // to framing, checksum or time-out, but not a wrong echo (see
    // WrongEchoOnEveryAttemptIsNotSuccess).
    uint32_t received, errors;
    int replyLen;    // bytes of the reply frame taken in
};

class OneReception : public LinkTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(OneReception, EndsWithItsCodeAndCounters)
{
    const ReplyCase &c = GetParam();
    // Only one attempt, so the counters describe a single reception.
    link.SetTimeout_RepeatCount(1);
    line->chunk = c.chunk;
    line->responder = c.reply;
    uint8_t out[8];
    link.Read_Rtc128(1, 0, out, 8);
    EXPECT_EQ(link.LastError(), c.code);
    EXPECT_EQ(link.PacketsSend(), 1u);
    EXPECT_EQ(link.PacketsReceived(), c.received);
    EXPECT_EQ(link.PacketErrors(), c.errors);
    EXPECT_EQ(link.ReplyLength(), c.replyLen);
}

// 8 data bytes make 6 + 8 + 1 = 15 frame bytes, the replyLen of every complete case.
QByteArray good(const QByteArray &req) { return echoReply(req, 8); }

// Noise before the AA start byte is skipped and not counted. A bad complement at byte 2 stops
// reception after three bytes. CutOff and HeaderOnly time out, reporting the bytes they got.
INSTANTIATE_TEST_SUITE_P(
    Replies, OneReception,
    ::testing::Values(
        ReplyCase{"Good", good, 1 << 20, 0, 1, 0, 15},
        ReplyCase{"GoodByteByByte", good, 1, 0, 1, 0, 15},
        ReplyCase{"NoiseBeforeStart", [](const QByteArray &r) { return hexBytes("0055FF13") + good(r); },
                  1, 0, 1, 0, 15},
        ReplyCase{"BadChecksum", [](const QByteArray &r) { QByteArray f = good(r); f.back() = char(f.back() + 1); return f; },
                  1, Tmod07::ErrChecksum, 1, 1, 15},
        ReplyCase{"BadComplementStopsAtByte2", [](const QByteArray &r) { QByteArray f = good(r); f[2] = 0x00; return f; },
                  1, Tmod07::ErrAddress, 0, 1, 3},
        ReplyCase{"Silence", [](const QByteArray &) { return QByteArray(); }, 1, Tmod07::ErrTimeout, 0, 1, 0},
        ReplyCase{"OnlyNoise", [](const QByteArray &) { return QByteArray(40, '\x55'); }, 1, Tmod07::ErrTimeout, 0, 1, 0},
        ReplyCase{"CutOff", [](const QByteArray &r) { return good(r).left(9); }, 1, Tmod07::ErrTimeout, 0, 1, 9},
        ReplyCase{"HeaderOnly", [](const QByteArray &r) { return good(r).left(6); }, 2, Tmod07::ErrTimeout, 0, 1, 6}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LinkTest, LengthByteZeroIs263BytesAndOnlyThose)
{
    link.SetTimeout_RepeatCount(1);
    // A frame of 256 data bytes followed by the start of something else.
    line->responder = [](const QByteArray &r) { return echoReply(r, 256) + hexBytes("AA01FE"); };
    uint8_t out[256];
    link.Read_Rtc2k(1, 0, out, 0);
    EXPECT_EQ(link.LastError(), 0);
    EXPECT_EQ(link.ReplyLength(), 263);
    EXPECT_EQ(out[255], uint8_t(0x10 + 255));
}

TEST_F(LinkTest, WrongEchoOnEveryAttemptIsNotSuccess)
{
    // Every try gets a well-formed frame with the wrong group and code. It counts as received but
    // not as an error, all three tries are used, and out keeps its fill.
    line->responder = [](const QByteArray &) { return replyFrame(1, 0x0F, 0x02, pattern(8)); };
    uint8_t out[8];
    std::fill(std::begin(out), std::end(out), 0x77);
    link.Read_RAM(1, 0, out, 8); // 0C/01 asked, 0F/02 answered
    EXPECT_EQ(line->writes.size(), 3);
    EXPECT_EQ(link.LastError(), Tmod07::ErrAddress);
    EXPECT_EQ(link.PacketsReceived(), 3u);
    EXPECT_EQ(link.PacketErrors(), 0u);
    EXPECT_EQ(out[0], 0x77);
}

TEST_F(LinkTest, FaultyAttemptsAreRepeatedUntilOneSucceeds)
{
    int n = 0;
    line->responder = [&n](const QByteArray &r) {
        // The checksum failure is the only one counted in PacketErrors; the wrong echo is not.
        // out[7] ends as 0x10 + 7 = 0x17.
        switch (n++) {
        case 0: { QByteArray f = echoReply(r, 8); f.back() = char(f.back() ^ 0xFF); return f; }
        case 1: return replyFrame(1, 0x00, 0x00, pattern(8)); // another command's echo
        default: return echoReply(r, 8);
        }
    };
    uint8_t out[8] = {};
    link.Read_Rtc128(1, 0, out, 8);
    EXPECT_EQ(link.LastError(), 0);
    EXPECT_EQ(link.PacketsSend(), 3u);
    EXPECT_EQ(link.PacketsReceived(), 3u);
    EXPECT_EQ(link.PacketErrors(), 1u);
    EXPECT_EQ(out[7], 0x17);
    // Every attempt sends the same frame.
    EXPECT_EQ(line->writes[0], line->writes[2]);
}

TEST_F(LinkTest, ZeroAttemptsSendNothingAndKeepTheCode)
{
    link.SetTimeout_RepeatCount(1);
    link.GetDevID(1); // silence: code 2
    ASSERT_EQ(link.LastError(), Tmod07::ErrTimeout);
    // With 0 repeats no attempt is made: no second frame is written and LastError keeps the
    // time-out from GetDevID.
    link.SetTimeout_RepeatCount(0);
    answerWith(4);
    uint8_t out[4];
    link.Read_Rtc128(1, 0, out, 4);
    EXPECT_EQ(line->writes.size(), 1);
    EXPECT_EQ(link.LastError(), Tmod07::ErrTimeout);
}

TEST_F(LinkTest, StopDuringReceiveEndsAtOnceWithCode0AndNoData)
{
    link.SetTimeout_PktReceive_ms(60000);
    // The flag is raised at the first empty read, right after the request went out.
    line->raiseOnIdleRead = &stop; // the stop arrives while the link waits for the reply
    uint8_t out[8];
    std::fill(std::begin(out), std::end(out), 0x42);
    link.Read_Rtc2k(1, 0, out, 8);
    EXPECT_EQ(link.LastError(), 0);
    EXPECT_EQ(line->writes.size(), 1);
    EXPECT_EQ(out[0], 0x42);
    // With stop still set, SearchRec returns 0xFFFE, the same value as on a time-out.
    EXPECT_EQ(link.SearchRec(1, 1, 0), 0xFFFE); // stop still set: nothing taken
}

TEST_F(LinkTest, StopAfterAGoodReplyCopiesNothing)
{
    // stop is set before the good frame is read. The exchange still ends with code 0, but nothing
    // is copied into out.
    line->responder = [this](const QByteArray &r) { stop = true; return echoReply(r, 8); };
    uint8_t out[8];
    std::fill(std::begin(out), std::end(out), 0x42);
    link.Read_DataFlash(1, 0, out, 8);
    EXPECT_EQ(link.LastError(), 0);
    EXPECT_EQ(out[0], 0x42);
}

TEST_F(LinkTest, StopDuringThePauseBetweenAttemptsEndsWithCode0)
{
    link.SetTimeout_PktReceive_ms(60000); // a pause of minutes unless it is interrupted
    int n = 0;
    // Every reply fails its checksum, so the link pauses before retrying. n staying 1 shows the
    // stop ended that pause before a second request, and the code is 0 rather than a checksum
    // error.
    line->responder = [&](const QByteArray &r) {
        ++n;
        QByteArray f = echoReply(r, 4);
        f.back() = char(f.back() ^ 1);
        return f;
    };
    // The bad frame is taken at once; the stop comes while the link pauses.
    std::thread t([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
    });
    uint8_t out[4];
    link.Read_Rtc128(1, 0, out, 4);
    t.join();
    EXPECT_EQ(link.LastError(), 0);
    EXPECT_EQ(n, 1);
}

TEST_F(LinkTest, VanishedLineIsATimeoutNotAHang)
{
    link.SetTimeout_PktReceive_ms(60000);
    link.SetTimeout_RepeatCount(1);
    // Every read and write now returns -1. The link turns that into ErrTimeout and one packet
    // error instead of waiting out 60 s.
    line->gone = true;
    link.GetDevID(1);
    EXPECT_EQ(link.LastError(), Tmod07::ErrTimeout);
    EXPECT_EQ(link.PacketErrors(), 1u);
}

TEST_F(LinkTest, SendFailureShowsAsTheReceptionOutcome)
{
    link.SetTimeout_RepeatCount(1);
    // Only 3 of the 7 request bytes are accepted, so no full request reaches the meter, and the
    // attempt ends as a reception time-out.
    line->writeLimit = 3;
    link.GetDevID(1);
    EXPECT_EQ(link.PacketsSend(), 1u); // serial counts short writes too
    EXPECT_EQ(link.LastError(), Tmod07::ErrTimeout);
}

TEST_F(LinkTest, TcpShortSendIsNotCounted)
{
    attach(true);
    link.SetTimeout_RepeatCount(1);
    line->writeLimit = 3;
    link.GetDevID(1);
    // On a socket the short write is not counted as sent.
    EXPECT_EQ(link.PacketsSend(), 0u);
    EXPECT_EQ(link.LastError(), Tmod07::ErrTimeout);
}

TEST_F(LinkTest, TcpLateReplyOfAnEarlierAttemptIsDropped)
{
    attach(true);
    int n = 0;
    line->responder = [&n](const QByteArray &r) {
        ++n;
        // The first try goes unanswered and the second is answered, so the first read succeeds on
        // its retry.
        return n == 1 ? QByteArray() : echoReply(r, 4);
    };
    uint8_t out[4];
    link.Read_Rtc2k(1, 0, out, 4);
    ASSERT_EQ(link.LastError(), 0);
    // A stale frame waits on the socket when the next request goes out.
    line->pending = replyFrame(1, 0x0F, 0x01, hexBytes("DEADBEEF"));
    line->responder = [](const QByteArray &r) { return echoReply(r, 4); };
    // The stale DEADBEEF frame echoes the same group and code. out[0] being 0x10 shows the fresh
    // reply to address 4 was taken, not the stale one.
    link.Read_Rtc2k(1, 4, out, 4);
    EXPECT_EQ(link.LastError(), 0);
    EXPECT_EQ(out[0], 0x10);
}

TEST_F(LinkTest, SendAnyRecomputesTheChecksumAndReturnsTheRawReply)
{
    answerWith(3);
    // The trailing zero is not sent as given: the link writes AB, the complement of the byte sum.
    // The return value is the raw reply length, 10 bytes for 3 data bytes.
    const uint8_t frame[] = {0x55, 0x01, 0xFE, 0x00, 0x00, 0x00, 0x00};
    uint8_t reply[512] = {};
    const int n = link.SendAny(frame, sizeof frame, reply);
    ASSERT_EQ(line->writes.size(), 1);
    EXPECT_EQ(line->writes[0], hexBytes("5501FE000000AB"));
    EXPECT_EQ(n, 10);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(reply), n), echoReply(line->writes[0], 3));
    EXPECT_EQ(link.LastError(), 0);

    // No GPRS bit, no echo check: whatever comes back is the answer.
    link.SetGPRSMode(true);
    line->responder = [](const QByteArray &) { return replyFrame(1, 0x33, 0x44, hexBytes("00")); };
    link.SendAny(frame, sizeof frame, reply);
    // SendAny leaves the group byte without the GPRS bit, and a reply echoing 33 44 is accepted as
    // it is.
    EXPECT_EQ(uint8_t(line->writes[1][3]), 0x00);
    EXPECT_EQ(link.LastError(), 0);
    EXPECT_EQ(reply[3], 0x33);
}

TEST_F(LinkTest, SendAnyRefusesFramesThatDoNotHoldTheirLength)
{
    uint8_t reply[16];
    const uint8_t tooShort[] = {0x55, 0x01, 0xFE, 0x00, 0x00};
    // tooShort lacks a full 6-byte header. missingData announces 3 data bytes, which with the
    // checksum would need 10 bytes, but has 7. overlong announces 0xF9 = 249 data bytes, one above
    // the limit.
    const uint8_t missingData[] = {0x55, 0x01, 0xFE, 0x0F, 0x01, 0x03, 0x00};
    const uint8_t overlong[] = {0x55, 0x01, 0xFE, 0x0F, 0x01, 0xF9};
    for (auto [p, n] : {std::pair{tooShort, sizeof tooShort}, std::pair{missingData, sizeof missingData},
                        std::pair{overlong, sizeof overlong}}) {
        // Each frame is refused with 0 and ErrSize before anything is written.
        EXPECT_EQ(link.SendAny(p, uint8_t(n), reply), 0);
        EXPECT_EQ(link.LastError(), Tmod07::ErrSize);
    }
    EXPECT_TRUE(line->writes.isEmpty());
}

TEST(LinkErrorText, CodesAndTexts)
{
    const std::pair<int, const char *> table[] = {
        {1, "Ошибка посылки пакета [1]"},
        {2, "Тайм-аут [2]"},
        {3, "Неверный размер пакета [3]"},
        {4, "Неверная контрольная сумма пакета [4]"},
        {5, "Неверный адрес [5]"},
        {10, "Прервано пользователем [10]"},
        {100, "Ошибка инициализации порта [100]"},
        {101, "Ошибка INVALID_SOCKET операции чтения/записи [101]"},
        {102, "Ошибка инициализации WinSock [102]"},
        {105, "Ошибка соединения WinSock [105]"},
        {111, "Неверный формат IP-адреса [111]"},
        {7, "Неизвестная ошибка [7]"},
    };
    // ErrorText returns the text without the code, so the bracketed code is appended before
    // comparing. An unknown code such as 7 gets the generic text.
    for (auto [code, text] : table)
        EXPECT_EQ(Tmod07::ErrorText(code) + QStringLiteral(" [%1]").arg(code), QString::fromUtf8(text));
    Tmod07 l;
    // Before any exchange the error string is empty.
    EXPECT_EQ(l.LastErrorStr(), QString());
    l.SetUseSocket(true);
    l.SetSockIP(QStringLiteral("1.2.3"));
    // SetSockIP ignores an empty address, so 1.2.3 stays.
    l.SetSockIP(QString());
    EXPECT_EQ(l.SockIP(), QStringLiteral("1.2.3"));
    // Init puts the link back in serial mode with port 10001 and an empty address, so OpenPort in
    // socket mode then fails with code 111.
    l.Init();
    EXPECT_FALSE(l.UseSocket());
    EXPECT_EQ(l.SockPort(), 10001);
    l.SetUseSocket(true);
    EXPECT_FALSE(l.OpenPort(1, 9600)); // empty address after Init
    EXPECT_EQ(l.LastErrorStr(), QStringLiteral("Неверный формат IP-адреса [111]"));
}

} // namespace
