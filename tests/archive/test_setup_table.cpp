// The setup table as the timer memory stores it: 386 masks and blocks, the
// КЕЛВО-386/2 columns, 382 system blocks, the ФЛК-382-1, bad counts and kinds.
#include "archive/DevInfo.h"
#include "archive/Families.h"
#include "support/TestImages.h"
#include "archive/SetupTable.h"
#include "archive/StatChild.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvotest;

namespace {

// Checks DecodeSetupTable on hand-built timer images of the 386 family, the КЕЛВО-386/2 flow meter
// columns, the 382 family and DevType102, and checks SchemePicture on its own. Each test starts
// from the zeroed image of rtc(), writes the bytes a case needs with put8, put16, put32, putF or
// putText, decodes, and reads cells through cell(row, col). Row 0 and column 0 hold labels. A data
// cell the decoder leaves alone reads "---", which untouched() checks over rows 1 to 20. SetUp
// fixes the C locale for the dotted numbers expected, and TearDown puts the system locale back.
class SetupTable : public ::testing::Test
{
protected:
    // The expected cells use a dot as the decimal separator. QLocale::setDefault is process-wide,
    // so it is fixed here and reset in TearDown to keep other tests unaffected.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Every byte a test does not set decodes as zero, so each case controls exactly which fields
    // are present.
    static QByteArray rtc() { return QByteArray(RTCBuffSize, '\0'); }
    static QString cell(const TSetupTable &t, int row, int col) { return t.Cells[row][col]; }
    // Every data cell of a column is "---".
    static bool untouched(const TSetupTable &t, int col)
    {
        // Only the labelled rows 1 to 20 are checked, because blocks past the third flow channel
        // can legitimately spill into rows beyond 20.
        for (int r = 1; r <= 20; ++r)
            if (t.Cells[r][col] != QLatin1String("---"))
                return false;
        return true;
    }
};

// A 386 flow channel c with nominal flow, limit codes, Ду, frequency and weight.
void channel386(QByteArray &r, int c, float nominal, uint8_t gmin, uint8_t gmax, uint16_t du, float fmax, float kv)
{
    // Each field is an array indexed by the channel number c itself: floats step 4 bytes, Ду 2
    // bytes and limit codes 1 byte. For c = 3 this gives nominal 316, gmin 1216, gmax 334, Ду 754,
    // Fmax 268 and weight 216.
    putF(r, 304 + 4 * c, nominal);
    put8(r, 1213 + c, gmin);
    put8(r, 331 + c, gmax);
    put16(r, 748 + 2 * c, du);
    putF(r, 256 + 4 * c, fmax);
    putF(r, 204 + 4 * c, kv);
}

} // namespace

TEST_F(SetupTable, Labels386AndFirstBlocksByMask)
{
    QByteArray r = rtc();
    // The 386 serial number is a 32-bit value at 338, and the decoder copies it into the caption.
    put32(r, 338, 1234567);
    // Byte 0 is the system count, and ColCount is one label column plus one per system, giving 2
    // here.
    put8(r, 0, 1);
    put8(r, 1, 2);          // Р-Подача
    put8(r, 7, 0x05);       // flow channels 1 and 3
    put8(r, 13, 0x03);      // t 1, 2
    put8(r, 19, 0x80);      // P 8
    putF(r, 68, 2.5f);      // dTmin of system 1
    // The expected limits fit Gmin = nominal × gmin / 2000 and Gmax = nominal × gmax / 100. For
    // channel 1 that is 20 × 10 / 2000 = 0.100 and 20 × 50 / 100 = 10.000, and for channel 3 it is
    // 0.400 and 40.000.
    channel386(r, 1, 20.0f, 10, 50, 50, 500.0f, 0.25f);
    channel386(r, 3, 40.0f, 20, 100, 80, 1000.0f, 1.5f);
    put8(r, 25, 0x04);      // channel 3 is a pulse input in both masks
    put8(r, 30, 0x04);
    const TSetupTable t = DecodeSetupTable(r, DevType386);

    EXPECT_EQ(t.Caption, QStringLiteral("Настроечная таблица - прибор № 1234567"));
    EXPECT_EQ(t.ColCount, 2);
    EXPECT_EQ(cell(t, 0, 0), QStringLiteral("Система"));
    EXPECT_EQ(cell(t, 0, 8), QStringLiteral("8"));
    EXPECT_EQ(cell(t, 20, 0), QStringLiteral("Ду3, мм"));
    EXPECT_EQ(cell(t, 21, 0), QString());

    // Rows 1 to 5 describe the system: the kind name, the flow, temperature and pressure channel
    // lists (each number followed by a space), and dTmin with two decimals. From row 6, each flow
    // channel in the mask takes a five-row block of Gmin, Gmax, Fmax, weight and Ду. A frequency
    // input hides its weight and a pulse input hides its Fmax.
    struct Case { int row; const char *text; };
    const Case cases[] = {
        {1, "Р-Подача"}, {2, "1 3 "}, {3, "1 2 "}, {4, "8 "}, {5, "2.50"},
        // first block: channel 1 (frequency input)
        {6, "0.100"}, {7, "10.000"}, {8, "500.00"}, {9, "---"}, {10, "50"},
        // second block: channel 3 (pulse input: weight, no frequency)
        {11, "0.400"}, {12, "40.000"}, {13, "---"}, {14, "1.500"}, {15, "80"},
        // no third channel
        {16, "---"}, {20, "---"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cell(t, c.row, 1), QString::fromUtf8(c.text)) << "row " << c.row;
    // The picture follows the kind of each system; a column without a system keeps -1.
    EXPECT_EQ(t.Picture[0], 2);
    EXPECT_EQ(t.Picture[1], -1);
}

TEST_F(SetupTable, FourthFlowChannelContinuesBelowTheLabelledRows)
{
    QByteArray r = rtc();
    put8(r, 0, 1);
    put8(r, 7, 0x1F); // five channels: blocks from rows 6, 11, 16, 21, 26
    for (int c = 1; c <= 5; ++c)
        channel386(r, c, 10.0f * c, 20, 100, uint16_t(10 * c), 100.0f, 1.0f);
    const TSetupTable t = DecodeSetupTable(r, DevType386);
    // Row 21 has no label but still holds data, because five-row blocks put channel 4 at 6 + 3 × 5
    // = 21.
    EXPECT_EQ(cell(t, 21, 1), QStringLiteral("0.400"));  // Gmin of channel 4
    EXPECT_EQ(cell(t, 25, 1), QStringLiteral("40"));     // its Ду
    EXPECT_EQ(cell(t, 26, 1), QStringLiteral("0.500"));  // channel 5 as far as the grid reaches
    EXPECT_EQ(cell(t, 28, 1), QStringLiteral("100.00")); // its Fmax; its Ду would be row 30
    // Row 29 reads back empty rather than "---", so the fifth block is cut after its Fmax row.
    EXPECT_EQ(cell(t, 29, 1), QString());
}

TEST_F(SetupTable, ModelCode3HidesPulseSettingsOfChannels1And2)
{
    QByteArray r = rtc();
    put8(r, 0, 1);
    put8(r, 7, 0x07);
    put8(r, 25, 0x02);
    put8(r, 30, 0x02); // channel 2 pulse
    for (int c = 1; c <= 3; ++c)
        channel386(r, c, 10.0f, 20, 100, 32, 250.0f, 2.0f);
    // Model code 3 hides Fmax of channel 1 (a frequency input) and the weight of channel 2 (a
    // pulse input), while channel 3 keeps its Fmax. Rows 8, 14 and 18 are those fields in the
    // blocks that start at 6, 11 and 16.
    put8(r, ModelCodeOffset, 3);
    const TSetupTable t = DecodeSetupTable(r, DevType386);
    EXPECT_EQ(cell(t, 8, 1), QStringLiteral("---"));    // channel 1: Fmax hidden
    EXPECT_EQ(cell(t, 14, 1), QStringLiteral("---"));   // channel 2: Kv hidden
    EXPECT_EQ(cell(t, 18, 1), QStringLiteral("250.00")); // channel 3 shown
}

TEST_F(SetupTable, Kelvo2AddsTwoFlowMeterColumns)
{
    QByteArray r = rtc();
    // Two systems fill columns 1 and 2. Model code 4 with modification 0x3E adds the meters of
    // channels 7 and 8 as columns 3 and 4, giving ColCount 5.
    put8(r, 0, 2);
    put8(r, 1, 0);
    put8(r, 2, 1);
    put8(r, 7, 0x01);
    put8(r, 8, 0x02);
    put8(r, 25, 0x03);
    put8(r, 30, 0x43); // channel 7 pulse (bit 6), channel 8 frequency
    channel386(r, 1, 10.0f, 20, 100, 32, 250.0f, 2.0f);
    channel386(r, 2, 10.0f, 20, 100, 32, 250.0f, 2.0f);
    put8(r, ModelCodeOffset, 4);
    put8(r, ModCodeOffset, 0x3E);
    // These writes come after the channel386 calls on purpose. 208 and 264 are also channel 1's
    // weight and channel 2's Fmax slots, and the meter columns read them: 208 for meter 7's weight
    // and 264 for meter 8's Fmax. 240 and 244 give the meters' row 7, and 762 and 764 give their
    // Ду.
    putF(r, 240, 12.0f);
    putF(r, 244, 24.0f);
    put16(r, 762, 25);
    put16(r, 764, 32);
    putF(r, 208, 10.0f);
    putF(r, 264, 300.0f);
    const TSetupTable t = DecodeSetupTable(r, DevType386);
    EXPECT_EQ(t.ColCount, 5);
    // Model code 4: channels 1 and 2 show no frequency or weight.
    EXPECT_EQ(cell(t, 8, 1), QStringLiteral("---"));
    EXPECT_EQ(cell(t, 9, 1), QStringLiteral("---"));
    EXPECT_EQ(cell(t, 9, 2), QStringLiteral("---"));

    struct Case { int row; const char *m7, *m8; };
    const Case cases[] = {
        {1, "Расходомер V", "Расходомер V"}, {2, "7", "8"}, {3, "---", "---"}, {6, "0.000", "0.000"},
        {7, "12.000", "24.000"}, {8, "---", "300.00"}, {9, "10.00", "---"}, {10, "25", "32"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cell(t, c.row, 3), QString::fromUtf8(c.m7)) << "row " << c.row;
        EXPECT_EQ(cell(t, c.row, 4), QString::fromUtf8(c.m8)) << "row " << c.row;
    }
    EXPECT_EQ(t.Picture[2], -1); // the flow meters have no scheme
}

TEST_F(SetupTable, CountsOutsideTheFamilyRangeFillNothing)
{
    // cols is the expected ColCount. It still follows byte 0 and stops at 9 in these cases, but a
    // count outside what the family decodes fills no data cell and sets no picture. For the
    // КЕЛВО-386/2 rows, no meter columns are added either.
    struct Case { int devType; int count; int cols; bool kelvo2; };
    const Case cases[] = {
        {DevType386, 0, 1, false}, {DevType386, 7, 8, false}, {DevType386, 8, 9, false},
        {DevType386, 200, 9, false}, {DevType386, 0, 1, true}, {DevType386, 7, 8, true},
        {DevType382, 0, 1, false}, {DevType382, 5, 6, false}, {DevType382, 255, 9, false},
    };
    for (const Case &c : cases) {
        QByteArray r = rtc();
        put8(r, 0, uint8_t(c.count));
        // Every kind byte is 1 and every mask is 0xFF, so an untouched table can come only from
        // the count check.
        for (int i = 1; i <= 8; ++i) {
            put8(r, i, 1);
            put8(r, 6 + i, 0xFF);
        }
        // These are the kind bytes of the eight 382 system blocks, which lie 64 bytes apart from
        // 1536.
        for (int i = 0; i < 8; ++i)
            put8(r, 1536 + 64 * i, 1);
        if (c.kelvo2) {
            put8(r, ModelCodeOffset, 4);
            put8(r, ModCodeOffset, 0x3E);
        }
        const TSetupTable t = DecodeSetupTable(r, c.devType);
        EXPECT_EQ(t.ColCount, c.cols) << c.devType << " " << c.count;
        // Column 0 holds labels and is skipped.
        for (int col = 1; col < TSetupTable::MaxCols; ++col)
            EXPECT_TRUE(untouched(t, col)) << c.devType << " " << c.count << " column " << col;
        for (int p : t.Picture)
            EXPECT_EQ(p, -1);
    }
}

TEST_F(SetupTable, System382Blocks)
{
    QByteArray r = rtc();
    // The 382 serial is read from 124, not from 338 as in the 386 family.
    put32(r, 124, 7654321);
    put8(r, 0, 2);
    put8(r, 1, 1); // pulse weights
    // System 1: kind 2 "Магистраль" (one flow, one temperature), flow channel byte 0.
    const int b1 = 1536;
    put8(r, b1, 2);
    put8(r, b1 + 5, 0);
    put8(r, b1 + 13, 2);
    put8(r, b1 + 21, 3);
    put8(r, b1 + 40, 9);
    // Per-channel values are indexed by the zero-based channel byte: the nominal float at 204 + 4
    // × byte, gmin at 224 + byte, gmax at 220 + byte and the weight float at 228 + 4 × byte. Ду is
    // a 16-bit value at 194 + 2 × (byte + 1).
    putF(r, 204, 10.0f);
    put8(r, 224, 20);
    put8(r, 220, 100);
    put8(r, 196, 2); // Ду code of channel 1: 32 mm
    // System 2: kind 12 "Источник" (three flows), channels 3, 4, 1 stored as 2, 3, 0.
    const int b2 = 1536 + 64;
    put8(r, b2, 12);
    put8(r, b2 + 5, 2);
    put8(r, b2 + 6, 3);
    put8(r, b2 + 7, 0);
    put8(r, b2 + 40, 4);
    putF(r, 204 + 8, 50.0f);
    put8(r, 224 + 2, 2);
    put8(r, 220 + 2, 10);
    put16(r, 194 + 6, 100); // Ду of channel 3
    putF(r, 228 + 8, 0.5f);  // weight of channel 3
    putF(r, 228 + 12, 2.0f); // weight of channel 4
    const TSetupTable t = DecodeSetupTable(r, DevType382);
    EXPECT_EQ(t.Caption, QStringLiteral("Настроечная таблица - прибор № 7654321"));
    EXPECT_EQ(t.ColCount, 3);
    EXPECT_EQ(t.Picture[0], SchemePicture(DevType382, 2));
    EXPECT_EQ(t.Picture[1], 12);

    // The temperature count of kind 12 is not fixed by this test, so row 5 is compared through
    // TempChannelCount382 further down.
    const int fc = FlowChannelCount382(12), tc = TempChannelCount382(12);
    ASSERT_EQ(fc, 3);
    struct Case { int row, col; QString text; };
    const Case cases[] = {
        {1, 1, QStringLiteral("Магистраль")}, {2, 1, QStringLiteral("1 ")}, {3, 1, QStringLiteral("3 ")},
        {4, 1, QStringLiteral("4 ")}, {6, 1, QStringLiteral("0.100")}, {7, 1, QStringLiteral("10.000")},
        {8, 1, QStringLiteral("---")}, {9, 1, QStringLiteral("---")}, // channel byte 0: no pulse settings
        {10, 1, QStringLiteral("32")},
        {2, 2, QStringLiteral("3 4 1 ")}, {6, 2, QStringLiteral("0.050")}, {7, 2, QStringLiteral("5.000")},
        {9, 2, QStringLiteral("0.500")}, {8, 2, QStringLiteral("---")}, {10, 2, QStringLiteral("100")},
        {14, 2, QStringLiteral("2.000")}, {19, 2, QStringLiteral("---")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cell(t, c.row, c.col), c.text) << "row " << c.row << " col " << c.col;
    // Row 5 shows the byte at block offset 40 only when the kind has more than one temperature
    // channel.
    EXPECT_EQ(cell(t, 5, 1), TempChannelCount382(2) > 1 ? QStringLiteral("9") : QStringLiteral("---"));
    EXPECT_EQ(cell(t, 5, 2), tc > 1 ? QStringLiteral("4") : QStringLiteral("---"));
}

TEST_F(SetupTable, ChannelBytesUpTo255ReadInsideTheImage)
{
    QByteArray r = rtc();
    put8(r, 0, 1);
    put8(r, 1536, 12);
    // Channel byte 255 is shown as 256, because the display adds one without wrapping to a byte.
    // The two zero bytes that follow show as 1.
    put8(r, 1536 + 5, 255);
    put8(r, 1536 + 13, 255);
    const TSetupTable t = DecodeSetupTable(r, DevType382);
    EXPECT_EQ(cell(t, 2, 1), QStringLiteral("256 1 1 "));
    EXPECT_EQ(cell(t, 10, 1), QStringLiteral("0"));
    // A cut image reads zeros past its end.
    const TSetupTable cut = DecodeSetupTable(r.left(1600), DevType382);
    EXPECT_EQ(cell(cut, 2, 1), QStringLiteral("256 1 1 "));
}

TEST_F(SetupTable, Kinds382WithoutChannelTable)
{
    // These kinds get no name and no channel lists, their rows from 6 stay "---", and the picture
    // is 100, the value SchemePicture gives for kinds it has no scheme for.
    for (int kind : {14, 15, 200}) {
        QByteArray r = rtc();
        put8(r, 0, 1);
        put8(r, 1536, uint8_t(kind));
        const TSetupTable t = DecodeSetupTable(r, DevType382);
        EXPECT_EQ(cell(t, 1, 1), QString()) << kind;
        EXPECT_EQ(cell(t, 2, 1), QString()) << kind;
        EXPECT_EQ(cell(t, 6, 1), QStringLiteral("---")) << kind;
        EXPECT_EQ(t.Picture[0], 100) << kind;
    }
}

TEST_F(SetupTable, Flk3821)
{
    QByteArray r = rtc();
    // The serial is seven characters at offset 0. Its leading space is kept, hence the two spaces
    // after "№" in the caption.
    putText(r, 0, " 12345\0", 7);
    put8(r, 65, 3 + 1); // kind 3 "Подача"
    put8(r, 10, 4);      // Ду code 4: 50 mm, nominal 60 m³/h
    put8(r, 36, 20);
    put8(r, 37, 100);
    // The expectations show temperature numbers read every three bytes from 51 and pressure
    // numbers every three bytes from 57, as many as TempChannelCount382(3) gives, and shown as
    // stored. With three channels both lists reach 57, so "5" appears in each.
    put8(r, 51, 1);
    put8(r, 54, 2);
    put8(r, 57, 5);
    put8(r, 60, 6);
    put8(r, 61, 3);
    const TSetupTable t = DecodeSetupTable(r, DevType102);
    EXPECT_EQ(t.Caption, QStringLiteral("Настроечная таблица - прибор №  12345"));
    EXPECT_EQ(t.ColCount, 2);
    EXPECT_EQ(t.Picture[0], 0);
    const int tc = TempChannelCount382(3);
    const QString temps[] = {QStringLiteral("1 "), QStringLiteral("1 2 "), QStringLiteral("1 2 5 ")};
    const QString press[] = {QStringLiteral("5 "), QStringLiteral("5 6 "), QStringLiteral("5 6 0 ")};
    ASSERT_GE(tc, 1);
    EXPECT_EQ(cell(t, 1, 1), QStringLiteral("Подача"));
    EXPECT_EQ(cell(t, 2, 1), QStringLiteral("1"));
    EXPECT_EQ(cell(t, 3, 1), temps[tc - 1]);
    EXPECT_EQ(cell(t, 4, 1), press[tc - 1]);
    EXPECT_EQ(cell(t, 5, 1), tc > 1 ? QStringLiteral("3") : QStringLiteral("---"));
    EXPECT_EQ(cell(t, 6, 1), QStringLiteral("0.600"));
    EXPECT_EQ(cell(t, 7, 1), QStringLiteral("60.000"));
    EXPECT_EQ(cell(t, 10, 1), QStringLiteral("50"));

    // Kind 0 gives no name, no channel lists and picture 100. Ду code 9 gives Ду 0 and a zero
    // nominal, so Gmin reads 0.000.
    put8(r, 65, 0); // no kind: no channels, no name
    put8(r, 10, 9); // Ду code above 7
    const TSetupTable none = DecodeSetupTable(r, DevType102);
    EXPECT_EQ(cell(none, 1, 1), QString());
    EXPECT_EQ(cell(none, 3, 1), QString());
    EXPECT_EQ(cell(none, 10, 1), QStringLiteral("0"));
    EXPECT_EQ(cell(none, 6, 1), QStringLiteral("0.000"));
    EXPECT_EQ(none.Picture[0], 100);
}

TEST_F(SetupTable, PicturesByKind)
{
    struct Case { int devType, kind, picture; };
    // Kinds map through a table per family, not one to one: 386 kind 9 gives 19 and 382 kind 0
    // gives 9. Kinds past the table, negative kinds and an unknown device type all give 100.
    const Case cases[] = {
        {DevType386, 0, 0}, {DevType386, 8, 8}, {DevType386, 9, 19}, {DevType386, 10, 12},
        {DevType386, 11, 18}, {DevType386, 12, 100}, {DevType386, -1, 100},
        {DevType382, 0, 9}, {DevType382, 1, 13}, {DevType382, 2, 6}, {DevType382, 9, 100},
        {DevType382, 12, 12}, {DevType382, 13, 100}, {DevType102, 5, 8}, {DevType102, -1, 100},
        {0, 1, 100},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SchemePicture(c.devType, c.kind), c.picture) << c.devType << " kind " << c.kind;
}
