// Late replies and endless replies: a reply that comes after its request
// timed out is never taken for the answer to a later request, and no reply,
// however its bytes trickle in, holds an exchange past its deadline.
#include "link/FrameTrace.h"
#include "link/LinkFixture.h"

#include <QElapsedTimer>

using namespace kelvotest;
using kelvo::Tmod07;

namespace {

// An in-order meter whose answers may come late. One letter per request it
// receives: A answers now (after every answer it still owes), W owes the
// answer, R sends what it owes and owes this one, L never answers.
struct LateMeter
{
    QByteArray script;
    int n = 0;
    QByteArray owed;

    // Flash reads answered with data that tell the pages apart.
    static QByteArray answer(const QByteArray &req)
    {
        return replyFrame(uint8_t(req[1]), uint8_t(req[3]), uint8_t(req[4]),
                          pattern(uint8_t(req[6]), uint8_t(req[10])));
    }
    QByteArray operator()(const QByteArray &req)
    {
        const char what = n < script.size() ? script[n] : 'A';
        ++n;
        QByteArray out;
        switch (what) {
        case 'A': out = owed + answer(req); owed.clear(); break;
        case 'W': owed += answer(req); break;
        case 'R': out = owed; owed = answer(req); break;
        default: break;
        }
        return out;
    }
};

struct LateCase
{
    const char *name;
    const char *script;     // requests of read A (its tries), then read B
    int codeA;              // what read A ends with
    int writes;             // frames sent in all
};

class LateReplies : public LinkTest, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateReplies, NeverPassForTheNextRead)
{
    const LateCase &c = GetParam();
    link.SetTimeout_RepeatCount(3);
    LateMeter meter{c.script, 0, {}};
    line->responder = [&meter](const QByteArray &req) { return meter(req); };
    uint8_t a[16] = {}, b[16] = {};
    link.Read_DataFlash(1, 0x0100, a, 16);
    EXPECT_EQ(link.LastError(), c.codeA);
    if (c.codeA == 0) {
        EXPECT_EQ(a[0], 0x00);
    }
    link.Read_DataFlash(1, 0x0140, b, 16);
    EXPECT_EQ(link.LastError(), 0);
    EXPECT_EQ(b[0], 0x40) << "the answer to another page was taken";
    EXPECT_EQ(b[15], 0x4F);
    EXPECT_EQ(line->writes.size(), c.writes);
}

INSTANTIATE_TEST_SUITE_P(
    Link, LateReplies,
    ::testing::Values(
        // The first try's answer comes while the second waits; the second's
        // answer comes with the next read's.
        LateCase{"RetryAnsweredLate", "WRA", 0, 3},
        // Every try of A is answered only when B is asked.
        LateCase{"EveryTryLate", "WWWA", Tmod07::ErrTimeout, 4},
        // A lost answer costs nothing beyond its own repeat.
        LateCase{"AnswerLost", "LAA", 0, 3},
        // Answers that come at once, as ever.
        LateCase{"InTime", "AA", 0, 2}),
    [](const auto &info) { return std::string(info.param.name); });

// A reply with a bad checksum is the answer its request was owed: the next
// read's good reply, even with the same bytes, is taken at once. The trace
// tells the story frame by frame.
TEST_F(LinkTest, BadChecksumAnswersItsRequestAndShowsInTheTrace)
{
    struct Lines : kelvo::TraceSink
    {
        QStringList lines;
        void writeLine(const QString &l) override { lines << l.trimmed().section(QLatin1Char(' '), 1); }
    } sink;
    kelvo::FrameTrace trace(sink, QStringLiteral("test"));
    link.SetTrace(&trace);
    int n = 0;
    line->responder = [&n](const QByteArray &req) {
        QByteArray r = replyFrame(uint8_t(req[1]), uint8_t(req[3]), uint8_t(req[4]), QByteArray(4, '\0'));
        if (n++ == 0)
            r[r.size() - 1] = char(r[r.size() - 1] ^ 0xFF);
        return r;
    };
    uint8_t a[4] = {1, 1, 1, 1}, b[4] = {1, 1, 1, 1};
    link.Read_DataFlash(1, 0x0100, a, 4);
    EXPECT_EQ(link.LastError(), 0);
    link.Read_DataFlash(1, 0x0140, b, 4);
    EXPECT_EQ(link.LastError(), 0);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(line->writes.size(), 3);
    link.SetTrace(nullptr);
    QStringList kinds;
    for (const QString &l : sink.lines.mid(1))
        kinds << l.left(2);
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("TX"), QStringLiteral("RX"), QStringLiteral("!!"),
                                  QStringLiteral("--"), QStringLiteral("TX"), QStringLiteral("RX"),
                                  QStringLiteral("TX"), QStringLiteral("RX")}))
        << sink.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sink.lines.value(3), QStringLiteral("!! код 4: Неверная контрольная сумма пакета"));
    EXPECT_EQ(sink.lines.value(4), QStringLiteral("-- повтор 2 из 3"));
}

TEST_F(LinkTest, AnswerOfAnotherCommandIsNotMistakenForALateOne)
{
    // The version query goes unanswered; the timer read that follows is
    // answered at once and must not wait for it.
    link.SetTimeout_RepeatCount(1);
    line->responder = [](const QByteArray &req) {
        return uint8_t(req[3]) == 0x00 ? QByteArray() : echoReply(req, 8);
    };
    link.GetSoftVer(1);
    ASSERT_EQ(link.LastError(), Tmod07::ErrTimeout);
    uint8_t out[8] = {};
    link.Read_Rtc2k(1, 0, out, 8);
    EXPECT_EQ(link.LastError(), 0);
    EXPECT_EQ(out[0], 0x10);
    EXPECT_EQ(line->writes.size(), 2);
}

TEST_F(LinkTest, ReplyFromAnotherBusAddressOrOfAnotherLengthIsRefused)
{
    const struct { const char *name; QByteArray reply; int code; } cases[] = {
        {"other bus address", replyFrame(2, 0x0F, 0x01, pattern(8, 0x10)), Tmod07::ErrAddress},
        {"other length", replyFrame(1, 0x0F, 0x01, pattern(9, 0x10)), Tmod07::ErrSize},
    };
    for (const auto &c : cases) {
        line->writes.clear();
        line->responder = [&c](const QByteArray &) { return c.reply; };
        uint8_t out[8];
        std::fill(std::begin(out), std::end(out), 0x77);
        link.Read_Rtc2k(1, 0, out, 8);
        EXPECT_EQ(link.LastError(), c.code) << c.name;
        EXPECT_EQ(line->writes.size(), 3) << c.name; // every try made
        EXPECT_EQ(out[0], 0x77) << c.name;
    }
}

TEST_F(LinkTest, NoiseTrickleCannotHoldAnExchange)
{
    // Each noise byte comes well within the first-byte deadline, but the start
    // byte must come within the packet time-out plus the wire time of the
    // longest frame, however long the noise goes on.
    link.SetTimeout_RepeatCount(1);
    link.SetTimeout_PktReceive_ms(40);
    link.SetTimeout_ByteReceive_ms(60);
    line->responder = [](const QByteArray &) { return QByteArray(5000, '\x55'); };
    line->chunk = 1;
    line->readDelayMs = 10;
    QElapsedTimer t;
    t.start();
    link.GetDevID(1);
    EXPECT_EQ(link.LastError(), Tmod07::ErrTimeout);
    // 40 + 274 (263 bytes at 9600 bit/s) + 60 ms, and some slack; 50 s without the bound.
    EXPECT_LT(t.elapsed(), 1500);
}

} // namespace
