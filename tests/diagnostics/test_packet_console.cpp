// Counters, dump and "ErrorsCS.log" lines of the packet console.
#include "diagnostics/FrameText.h"
#include "diagnostics/PacketConsole.h"
#include "link/Umod07.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvo::diag;
using kelvo::Tmod07;

namespace {

// A result as exchange() leaves it: request sent, reply frame with N data bytes.
ConsoleResult result(int code, int dataBytes, bool goodSum = true)
{
    // dataBytes of -1 leaves the reply empty (a time-out); 256 is written as length byte 0, as in
    // a full page.
    ConsoleResult r;
    r.opened = true;
    r.code = code;
    r.request = QByteArray::fromHex("5503FC000000AB");
    if (dataBytes < 0)
        return r; // nothing came
    // For example, 256 data bytes give L = 0, which frameLength reads back as 256, so the whole
    // frame is 263 bytes.
    const int L = dataBytes == 256 ? 0 : dataBytes;
    r.reply[0] = 0xAA;
    r.reply[1] = 3;
    r.reply[2] = 0xFC;
    r.reply[5] = uint8_t(L);
    for (int i = 0; i < dataBytes; ++i)
        r.reply[size_t(6 + i)] = uint8_t(i);
    // The checksum covers the 6 header bytes and the data; with goodSum false it is off by one, so
    // 4C turns into 4D.
    r.reply[size_t(6 + dataBytes)] = uint8_t(Tmod07::Checksum(r.reply.data(), 6 + dataBytes) + (goodSum ? 0 : 1));
    // 7 = 6 header bytes + 1 checksum, so 4 data bytes make an 11-byte reply.
    r.replyLen = 7 + dataBytes;
    return r;
}

// Reads the whole log and splits it on newlines; the empty piece after the final newline is
// dropped, and a log that does not open yields an empty list.
QStringList logLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList l = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

TEST(PacketConsole, CountersPrintZeroAsZero)
{
    ConsoleCounters c;
    // Zero is printed as the digit 0, and the CS field has no blank after its colon.
    EXPECT_EQ(c.text(), QStringLiteral("OK: 0 Errors: 0 CS:0"));
    c.nOk = 12;
    c.nErr = 3;
    c.nCS = 1;
    EXPECT_EQ(c.text(), QStringLiteral("OK: 12 Errors: 3 CS:1"));
}

TEST(PacketConsole, LogRulesOfGoodAndChecksumFailedExchanges)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("ErrorsCS.log"));
    PacketConsole c;

    // Only the first good exchange after a frame is composed writes to the log: an S line with the
    // request and "OK packet", then an R line with the reply.
    EXPECT_EQ(c.account(result(0, 4), log), QStringLiteral("Err Code: 0"));
    c.account(result(0, 4), log); // second good exchange: not logged
    QStringList l = logLines(log);
    ASSERT_EQ(l.size(), 2);
    EXPECT_TRUE(l[0].endsWith(QStringLiteral(" S: 5503FC000000AB| OK packet"))) << l[0].toStdString();
    EXPECT_TRUE(l[1].endsWith(QStringLiteral(" R: AA03FC000004000102034C"))) << l[1].toStdString();

    // A checksum error always writes two lines, and counts as an error too.
    const ConsoleResult bad = result(Tmod07::ErrChecksum, 4, false);
    // A checksum error writes the computed and the received sum, here 4C and 4D, whether or not an
    // earlier exchange was logged.
    EXPECT_EQ(c.account(bad, log), QStringLiteral("Err Code: 4"));
    l = logLines(log);
    ASSERT_EQ(l.size(), 4);
    EXPECT_TRUE(l[2].endsWith(QStringLiteral(" S: 5503FC000000AB| CS=4C,4D"))) << l[2].toStdString();
    EXPECT_TRUE(l[3].endsWith(QStringLiteral(" R: AA03FC000004000102034D"))) << l[3].toStdString();

    // A time-out: an error, no log line.
    c.account(result(Tmod07::ErrTimeout, -1), log);
    EXPECT_EQ(logLines(log).size(), 4);
    // Two good exchanges make OK 2; the checksum error and the time-out make Errors 2; only the
    // checksum error adds to CS.
    EXPECT_EQ(c.counters.text(), QStringLiteral("OK: 2 Errors: 2 CS:1"));

    // A frame composed again logs the next good exchange.
    c.FirstPacket = true;
    c.account(result(0, 4), log);
    EXPECT_EQ(logLines(log).size(), 6);
}

TEST(PacketConsole, FullPageReplyHas256DataBytes)
{
    const ConsoleResult r = result(0, 256);
    // Length byte 0 is read as 256 data bytes, so the frame is 6 + 256 + 1 = 263 and its sum
    // covers the first 262 bytes.
    EXPECT_EQ(r.replyFrameLength(), 263);
    EXPECT_EQ(r.ECS(), r.ECS2());
    EXPECT_EQ(r.ECS(), Tmod07::Checksum(r.reply.data(), 262));
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("ErrorsCS.log"));
    PacketConsole c;
    c.account(r, log);
    const QStringList l = logLines(log);
    ASSERT_EQ(l.size(), 2);
    // The R line holds every byte of the 263-byte frame as two hex digits, so 526 characters.
    EXPECT_EQ(l[1].section(QStringLiteral(" R: "), 1).size(), 263 * 2);
}

TEST(PacketConsole, DumpShowsSixteenLinesOfTheReplyBuffer)
{
    // The dump shows all 256 bytes of the reply buffer, 16 per line, each line headed by its
    // offset in hex, past the end of the reply too.
    const QStringList d = result(0, 20).dump();
    ASSERT_EQ(d.size(), 16);
    EXPECT_EQ(d[0], QStringLiteral("00: AA 03 FC 00 00 14 00 01 02 03 04 05 06 07 08 09"));
    // With 20 data bytes, the first line holds the 6 header bytes and data 00..09; the second goes
    // on from 0A to 13, then the checksum.
    EXPECT_TRUE(d[1].startsWith(QStringLiteral("10: 0A 0B 0C 0D 0E 0F 10 11 12 13 ")));
    // Bytes past the reply are shown as 00.
    EXPECT_EQ(d[15], QStringLiteral("F0: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
}

TEST(PacketConsole, UnwritableLogIsSaidAndNothingElseChanges)
{
    QTemporaryDir dir;
    PacketConsole c;
    // A folder in the place of the log file.
    const QString text = c.account(result(0, 4), dir.path());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Err Code: 0; журнал "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("не записан"))) << text.toStdString();
    EXPECT_EQ(c.counters.nOk, 1);
}

TEST(PacketConsole, PortThatDoesNotOpenShowsCodeAndReasonCountersUnchanged)
{
    PacketConsole c;
    ConsoleOptions o;
    o.device = QStringLiteral("/dev/kelvo-no-such-port");
    // The device does not exist, so the port never opens and nothing is sent.
    const ConsoleResult r = c.exchange(QByteArray::fromHex("5501FE000000"), o);
    EXPECT_FALSE(r.opened);
    QTemporaryDir dir;
    const QString text = c.account(r, dir.filePath(QStringLiteral("ErrorsCS.log")));
    // A port that did not open is reported with code 100 and the reason; it counts neither as good
    // nor as an error and creates no log file.
    EXPECT_EQ(text, QStringLiteral("Err Code: 100 устройство /dev/kelvo-no-such-port отсутствует"));
    EXPECT_EQ(c.counters.text(), QStringLiteral("OK: 0 Errors: 0 CS:0"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("ErrorsCS.log"))));
}

} // namespace
