// Big-endian numbers of meter images and the bounds checks of the readers.
#include "base/ByteOrder.h"

#include <gtest/gtest.h>

using namespace kelvo;

// Checks the byte-order helpers: swapping four-byte values of any type in place, reading and
// writing big-endian integers and floats through raw pointers, and the checked readers that take a
// QByteArray image and an offset. The pointer forms read whatever lies at the address. The image
// forms return zero, or false, whenever the requested span does not fit, and ReadBeU32 then leaves
// its output as it was.
TEST(ByteOrder, SwapBytes4)
{
    uint32_t u = 0x12345678u;
    SwapBytes4(u);
    EXPECT_EQ(u, 0x78563412u);
    // A negative value shows that the swap moves raw bytes and does no sign arithmetic: the low
    // byte 0x80 ends up on top, giving 0x80FFFFFF.
    int32_t i = int32_t(0xFFFFFF80u);
    SwapBytes4(i);
    EXPECT_EQ(uint32_t(i), 0x80FFFFFFu);

    // a float stored most significant byte first, read by copy and swap
    const uint8_t stored[4] = {0x3F, 0xC0, 0x00, 0x00}; // 1.5f
    float f = 0;
    CopyBytes(&f, stored, 4);
    SwapBytes4(f);
    EXPECT_EQ(f, 1.5f);
}

TEST(ByteOrder, PointerReadersAndWriters)
{
    const uint8_t b[] = {0x12, 0x34, 0x56, 0x78, 0xC2, 0xED, 0x40, 0x00};
    EXPECT_EQ(ReadBeU16(b), 0x1234);
    EXPECT_EQ(ReadBeU32(b), 0x12345678u);
    EXPECT_EQ(ReadBeI32(b + 4), int32_t(0xC2ED4000u));
    EXPECT_EQ(ReadBeFloat(b + 4), -118.625f);

    uint8_t w[10] = {};
    WriteBeU16(w, 0xBEEF);
    WriteBeU32(w + 2, 0xDEADBEEFu);
    WriteBeFloat(w + 6, -118.625f);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(w), 10),
              QByteArray("\xBE\xEF\xDE\xAD\xBE\xEF\xC2\xED\x40\x00", 10));
}

TEST(ByteOrder, CheckedReadersStayInsideTheImage)
{
    const QByteArray img("\x01\x02\x03\x04\x05", 5);
    EXPECT_EQ(ByteAt(img, 4), 0x05);
    EXPECT_EQ(BeU16At(img, 3), 0x0405);
    EXPECT_EQ(BeU32At(img, 1), 0x02030405u);
    EXPECT_EQ(BeI32At(img, 1), 0x02030405);

    // The offsets are a negative one, 2 (only three of the four bytes are left, 2 + 4 > 5),
    // exactly the end, one far past it, and the two extremes, where off + 4 overflows qsizetype.
    // All of them must be rejected.
    for (qsizetype off : {qsizetype(-1), qsizetype(2), qsizetype(5), qsizetype(1) << 40,
                          std::numeric_limits<qsizetype>::max(), std::numeric_limits<qsizetype>::min()}) {
        EXPECT_EQ(BeU32At(img, off), 0u) << off;
        EXPECT_EQ(BeFloatAt(img, off), 0.0f) << off;
        uint32_t v = 77;
        EXPECT_FALSE(ReadBeU32(img, off, v)) << off;
        EXPECT_EQ(v, 77u); // untouched on failure
        float f = 1.0f;
        EXPECT_FALSE(ReadBeFloat(img, off, f)) << off;
    }
    EXPECT_EQ(ByteAt(img, 5), 0);
    EXPECT_EQ(ByteAt(img, -1), 0);
    // Offset 4 leaves one byte, which is too few for a 16-bit read, so the result is 0 even though
    // ByteAt(img, 4) succeeds.
    EXPECT_EQ(BeU16At(img, 4), 0);
    uint16_t s = 0;
    EXPECT_TRUE(ReadBeU16(img, 3, s));
    EXPECT_EQ(s, 0x0405);
    EXPECT_EQ(BeU32At(QByteArray(), 0), 0u);
}
