// The event archive grid: check byte, date digits, channel lists, door and
// system words, erased and empty records.
#include "archive/EventArchive.h"
#include "support/TestImages.h"
#include "archive/StatChild.h"

#include <gtest/gtest.h>

#include <array>

using namespace kelvo;
using namespace kelvotest;

namespace {

using Record = std::array<uint8_t, 16>;

// Writes record i with its check byte (or a wrong one).
void putEvent(QByteArray &rtc, int i, Record r, bool valid = true)
{
    // The check byte is the bitwise complement of the 8-bit sum of bytes 0..14. For the first case
    // below, 0x15+0x06+0x19+0x14+0x05+0x00+0x05 = 0x52, so the byte is 0xAD.
    uint8_t sum = 0;
    for (int k = 0; k < 15; ++k)
        sum = uint8_t(sum + r[k]);
    // Adding one to the complement always gives a different byte, 0xAE in the example, so `valid =
    // false` always produces a record that fails the check.
    r[15] = valid ? uint8_t(~sum) : uint8_t(~sum + 1);
    // The record is taken by value, so writing the check byte into it leaves the caller's array
    // unchanged.
    for (int k = 0; k < 16; ++k)
        put8(rtc, EventArchive::Offset + 16 * i + k, r[k]);
}

// Expected cells hold Cyrillic text, so each literal is converted from UTF-8 and not from Latin-1.
QStringList row(std::initializer_list<const char *> texts)
{
    QStringList l;
    for (const char *t : texts)
        l << QString::fromUtf8(t);
    return l;
}

} // namespace

// Each case places one record at index 0 of a zeroed image and compares the full row. For example,
// byte 6 = 0x05 has bits 0 and 2 set and shows as "3 1", listing channels from high to low. Byte 8
// = 0xFF lists all eight channels.
TEST(EventArchive, RecordsAsTheGridShowsThem)
{
    struct Case { Record bytes; bool valid; QStringList shown; };
    const Case cases[] = {
        {{0x15, 0x06, 0x19, 0x14, 0x05, 0x00, 0x05, 0, 0, 0, 0, 0, 0, 0, 0}, true,
         row({"0", "15.06.19 14:05:00", "3 1", "", "", "", "", "", "", ""})},
        {{0x01, 0x12, 0x20, 0x23, 0x59, 0x59, 0, 0x80, 0xFF, 0x02, 0x01, 0x11, 0x10, 0xAA, 0xE0}, true,
         row({"0", "01.12.20 23:59:59", "", "8 ", "8 7 6 5 4 3 2 1", "2 ", "1", "КЗ ОБР ", "ОБР ", "ПИТ АРХ КОНФ"})},
        {{0x01, 0x01, 0x21, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0x40}, true,
         row({"0", "01.01.21 00:00:00", "", "", "", "", "", "КЗ ", "", "АРХ "})},
        // A check byte that fits over a date that is no BCD: its hex digits.
        {{0x3F, 0xA1, 0xFF, 0x0B, 0x00, 0x7C, 0, 0, 0, 0, 0, 0, 0, 0, 0x20}, true,
         row({"0", "3F.A1.FF 0B:00:7C", "", "", "", "", "", "", "", "КОНФ"})},
        // Byte 13 is not shown.
        {{0x02, 0x02, 0x22, 0x10, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0}, true,
         row({"0", "02.02.22 10:00:00", "", "", "", "", "", "", "", ""})},
        {{0x15, 0x06, 0x19, 0x14, 0x05, 0x00, 0x05, 0, 0, 0, 0, 0, 0, 0, 0}, false,
         row({"0", "---", "", "", "", "", "", "", "", ""})},
    };
    // A fresh image for every case keeps one case's record from affecting the next.
    for (const Case &c : cases) {
        QByteArray rtc(RTCBuffSize, '\0');
        putEvent(rtc, 0, c.bytes, c.valid);
        // The streamed join prints the row that was actually produced, so a mismatch is readable.
        EXPECT_EQ(EventRow(rtc, 0), c.shown) << EventRow(rtc, 0).join(u'|').toStdString();
    }
}

TEST(EventArchive, ErasedAndZeroRecordsFailTheCheck)
{
    QByteArray rtc(RTCBuffSize, '\0');
    // An erased record also fails the check: fifteen 0xFF bytes sum to 0xF1 and the complement is
    // 0x0E, not 0xFF. An all-zero record fails too, because ~0 = 0xFF and the stored byte is 0.
    std::memset(rtc.data() + EventArchive::Offset + 16, 0xFF, 16); // record 1 erased
    // Index 255 is the last record, so the grid has the header row plus 256 record rows.
    putEvent(rtc, 255, {0x31, 0x12, 0x99, 0x23, 0x59, 0x59, 0, 0, 0, 0, 0, 0, 0, 0, 0x80});
    const QList<QStringList> grid = EventGrid(rtc);
    ASSERT_EQ(grid.size(), 257);
    EXPECT_EQ(grid[0], row({"№", "Дата/время", "Tкз", "Tобрыв", "Gкз", "Gобрыв", "Поток", "Датч1", "Датч2",
                            "Системные"}));
    // Records that fail the check keep their number and all ten cells; only the date cell becomes
    // "---".
    for (int i = 0; i < 255; ++i) {
        EXPECT_EQ(grid[i + 1][0], QString::number(i));
        EXPECT_EQ(grid[i + 1][1], QStringLiteral("---")) << i;
        EXPECT_EQ(grid[i + 1].size(), 10);
    }
    EXPECT_EQ(grid[256][1], QStringLiteral("31.12.99 23:59:59"));
    // Byte 14 = 0x80 is the only set bit, so the system column holds just this one word.
    EXPECT_EQ(grid[256][9], QStringLiteral("ПИТ "));
    EXPECT_FALSE(EventAreaEmpty(rtc));
}

TEST(EventArchive, EmptyAreaAndShortImages)
{
    EXPECT_TRUE(EventAreaEmpty(QByteArray(RTCBuffSize, '\0')));
    // An image with no bytes at all counts as empty.
    EXPECT_TRUE(EventAreaEmpty(QByteArray()));
    QByteArray rtc(RTCBuffSize, '\0');
    // A single nonzero byte at 8191 is enough to make the area non-empty.
    rtc[8191] = 1;
    EXPECT_FALSE(EventAreaEmpty(rtc));
    // A record cut by the end of the image reads zeros past it.
    QByteArray cut(RTCBuffSize, '\0');
    putEvent(cut, 0, {0x15, 0x06, 0x19, 0x14, 0x05, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Only 8 bytes of record 0 survive. The rest read as zero, so the stored check byte becomes 0,
    // while the sum 0x4D needs 0xB2.
    const QByteArray half = cut.left(EventArchive::Offset + 8);
    EXPECT_EQ(EventRow(half, 0)[1], QStringLiteral("---"));
    // The grid keeps its 257 rows even for an empty image.
    EXPECT_EQ(EventGrid(QByteArray()).size(), 257);
}

TEST(EventArchive, CellHintsSayWhatTheCodesMean)
{
    struct Case { int column; const char *text; const char *hint; };
    const Case cases[] = {
        {3, "7", "Обрыв датчика температуры: канал 7"},
        {6, "4 ", "Неисправность потока: канал 4"},
        {4, "3 1", "Короткое замыкание цепи датчика расхода: каналы 3, 1"},
        {7, "КЗ ОБР ", "Датчик двери 1: КЗ - короткое замыкание; ОБР - обрыв"},
        {8, "ОБР ", "Датчик двери 2: ОБР - обрыв"},
        {9, "ПИТ АРХ КОНФ", "Системные события: ПИТ - питание; АРХ - архив; КОНФ - конфигурация"},
        {2, "", ""},
        {5, "  ", ""},
    };
    // Text made of spaces, or no text at all, gets an empty hint, as the last two cases show.
    for (const Case &c : cases)
        EXPECT_EQ(EventCellHint(c.column, QString::fromUtf8(c.text)), QString::fromUtf8(c.hint)) << c.text;
    EXPECT_TRUE(EventCellHint(0, QStringLiteral("17")).startsWith(QStringLiteral("Номер записи")));
    // Every column index from 0 to Columns-1 has a header hint, and the first index past the end
    // returns an empty string.
    for (int c = 0; c < EventArchive::Columns; ++c)
        EXPECT_FALSE(EventColumnHint(c).isEmpty()) << c;
    EXPECT_TRUE(EventColumnHint(EventArchive::Columns).isEmpty());
}
