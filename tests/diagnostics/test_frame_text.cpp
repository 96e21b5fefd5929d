// Frames typed by hand and composed by the console's buttons.
#include "diagnostics/FrameText.h"
#include "diagnostics/PacketConsole.h"
#include "link/Umod07.h"

#include <gtest/gtest.h>

using namespace kelvo::diag;

namespace {

// Each row pairs a typed text with the frame parseFrameText should return (in hex) and a piece of
// the reason it should give. An accepted frame has the 6 header bytes plus as many data bytes as
// header byte 5 says; the checksum byte may be missing. For example, "55 01 FE 0F 01 03 00 7C"
// says 3 data bytes but has 2 (00 7C), so it is rejected, and F9 = 249 is over the 248 limit.
TEST(FrameText, TypedFramesAreCheckedBeforeSending)
{
    struct Case { const char *text; const char *frame; const char *why; };
    const Case cases[] = {
        // Blanks between bytes; the checksum byte is whatever was typed (the link replaces it).
        {"55 01 FE 00 00 00 12", "5501fe00000012", ""},
        {"5501fe000000", "5501fe000000", ""},
        {"55 01 FE 0F 01 03 00 7C 04", "5501fe0f0103007c04", ""},
        {"55 01 FE 0F 01 03 00 7C 04 18 77", "5501fe0f0103007c041877", ""}, // bytes after the frame stay
        {"55 01 FE 00 00 0G", "", "недопустимый символ \"G\""},
        {"55 01 FE 00 00 0", "", "нечетное число"},
        {"55 01 FE 00 00", "", "короче заголовка: 5 байт из 6"},
        {"55 01 FE 0F 01 03 00 7C", "", "2 байт данных, а указано 3"},
        {"55 01 FE 0F 01 F9", "", "длина данных 249 больше 248"},
        {"   ", "", "пакет не задан"},
    };
    for (const Case &c : cases) {
        QString why;
        const QByteArray f = parseFrameText(QString::fromUtf8(c.text), &why);
        EXPECT_EQ(f.toHex().toStdString(), std::string(c.frame)) << c.text;
        // For accepted rows c.why is empty, and any reason contains the empty string, so the next
        // check is what pins the reason down to empty.
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.why))) << c.text << " -> " << why.toStdString();
        // A result and a reason never come together: either the frame is non-empty or a reason is
        // given, never both and never neither.
        EXPECT_EQ(why.isEmpty(), f.size() > 0) << c.text;
    }
}

TEST(FrameText, ConsoleIgnoresTextsOfFourCharactersOrFewer)
{
    QString why = QStringLiteral("old");
    // "5501" has 4 characters, so prepare returns nothing and also clears the earlier reason
    // "old".
    EXPECT_TRUE(PacketConsole::prepare(QStringLiteral("5501"), &why).isEmpty());
    EXPECT_TRUE(why.isEmpty());
    // "55 01" has 5 characters, so it is handled: it must give either a frame or a reason, not an
    // empty frame with an empty reason.
    EXPECT_FALSE(PacketConsole::prepare(QStringLiteral("55 01"), &why).isEmpty() && why.isEmpty());
}

TEST(FrameText, TimerReadFrame)
{
    // 124 = 0x007C goes in as two address bytes 00 7C, then the count 04 and the checksum 18,
    // after a header whose length byte is 03.
    EXPECT_EQ(hexText(composeTimerRead(124, 4)), QStringLiteral("5500FF0F0103007C0418"));
    // The count is the low byte of what was typed; the address is 16 bits.
    EXPECT_EQ(hexText(composeTimerRead(0x1234, 0x110)).left(18), QStringLiteral("5500FF0F0103123410"));
}

TEST(FrameText, ArchiveSearchFrameCarriesBcd)
{
    // Day 2, month 13, then 31, 12, 24 go in as BCD bytes (13 becomes 0x13), so the frame is 6
    // header bytes + 5 data bytes + 1 checksum = 12.
    const QByteArray f = composeArchiveSearch(2, 13, 31, 12, 24);
    ASSERT_EQ(f.size(), 12);
    EXPECT_EQ(hexText(f.left(11)), QStringLiteral("5500FF0D11050213311224"));
    EXPECT_EQ(uint8_t(f[11]), kelvo::Tmod07::Checksum(reinterpret_cast<const uint8_t *>(f.constData()), 11));
}

TEST(FrameText, HexText)
{
    const uint8_t b[] = {0x00, 0xAB, 0x7f};
    EXPECT_EQ(hexText(b, 3), QStringLiteral("00AB7F"));
    EXPECT_EQ(hexText(b, 3, QStringLiteral(" ")), QStringLiteral("00 AB 7F"));
    // A length byte of 0 stands for 256 data bytes: 6 + 256 + 1 = 263; with 4 data bytes it is 6 +
    // 4 + 1 = 11.
    EXPECT_EQ(frameLength(0), 263);
    EXPECT_EQ(frameLength(4), 11);
}

TEST(FrameText, ConsoleSpeedFloor)
{
    // Speeds below 9600 are raised to 9600; 9600 and faster are kept as given.
    EXPECT_EQ(consoleBaud(600), 9600);
    EXPECT_EQ(consoleBaud(4800), 9600);
    EXPECT_EQ(consoleBaud(9600), 9600);
    EXPECT_EQ(consoleBaud(57600), 57600);
}

} // namespace
