// The current readings grid: labels, the family rules, the power row, the
// counters row and unreadable values, on built timer images.
#include "CurrentImages.h"
#include "archive/family386/Family386.h"
#include "current/CurrentGrid.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvotest;
using current::CurrentGrid;

namespace {

// Builds the grid and then reads the image with the same options, so the label layout and the
// values follow one setting. The grid is returned by value.
CurrentGrid gridOf(const QByteArray &rtc, int devType, const current::CurrentOptions &o)
{
    CurrentGrid g(o);
    g.UpdateInfo(rtc, devType, o);
    return g;
}

// Column 0 from row 1 down to the errors row.
QStringList labels(const CurrentGrid &g)
{
    // Runs from row 1 to the errors row at 28 + CellInc(). CellInc() moves that row down one when
    // the power row is shown.
    QStringList l;
    for (int r = 1; r <= 28 + g.CellInc(); ++r)
        l << g.Cell(r, 0);
    return l;
}

// Sets the default locale for its scope and puts the C locale back when destroyed. Without this, a
// Russian comma would leak into later tests.
class LocaleGuard
{
public:
    explicit LocaleGuard(const QLocale &l) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(QLocale::c()); }
};

// Number texts in the C locale unless a test says otherwise.
class CurrentGridTest : public ::testing::Test
{
protected:
    // Every test starts in the C locale, where decimals use a point.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST_F(CurrentGridTest, LabelsFollowThePowerRowAndTheUnit)
{
    // Both grids are built from options alone, with no image read, so only the labels are checked.
    // The two differ in the power row and in the energy unit. Row 0 numbers the columns: its cell
    // 0 reads "Система" and column 8 shows 8.
    const CurrentGrid with(1, 0), without(0, 2);
    EXPECT_EQ(with.Cell(0, 0), QStringLiteral("Система"));
    EXPECT_EQ(with.Cell(0, 8), QStringLiteral("8"));
    EXPECT_EQ(with.Cell(4, 0), QStringLiteral("Q, Гкал"));
    EXPECT_EQ(without.Cell(4, 0), QStringLiteral("Q, ГДж"));
    EXPECT_EQ(with.Cell(5, 0), QStringLiteral("W, МВт"));
    EXPECT_EQ(without.Cell(5, 0), QStringLiteral("M1, тонн"));
    // With the power row, the W label takes row 5 and every later label moves down one. The grid
    // with it therefore has one more label, and its errors row is 29 instead of 28.
    EXPECT_EQ(labels(with).size() - 1, labels(without).size());
    EXPECT_EQ(with.Cell(29, 0), QStringLiteral("Ошибки"));
    EXPECT_EQ(without.Cell(28, 0), QStringLiteral("Ошибки"));
    EXPECT_EQ(without.Cell(26, 0), QStringLiteral("V2, м3"));
}

TEST_F(CurrentGridTest, PowerOfAKindZeroSystemInTheUsersLocale)
{
    QByteArray r = timerImage();
    // System 1 is kind 0 with T1 = 70, T2 = 50 and a mass flow of 10. Power prints with five
    // decimals (0.23260), while temperatures and flows print with two.
    system386(r, 1, 0, 0x03, 0x03, 0x01);
    temp386(r, 1, 70.0f);
    temp386(r, 2, 50.0f);
    massFlow386(r, 1, 10.0f);
    {
        const CurrentGrid g = gridOf(r, 386, plainOptions());
        EXPECT_EQ(g.Cell(5, 1), QStringLiteral("0.23260"));
        ASSERT_TRUE(g.Value(5, 1));
        EXPECT_NEAR(*g.Value(5, 1), 0.2326, 1e-9);
        EXPECT_EQ(g.Cell(9, 1), QStringLiteral("70.00"));
        EXPECT_EQ(g.Cell(20, 1), QStringLiteral("10.00"));
    }
    // The guard lives to the end of the test, so the grid built without the power row also prints
    // its numbers with a comma.
    const LocaleGuard ru(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(gridOf(r, 386, plainOptions()).Cell(5, 1), QStringLiteral("0,23260"));
    // Without the power row the cell below "Q" is M1, and there is no power.
    const CurrentGrid off = gridOf(r, 386, plainOptions(false));
    EXPECT_EQ(off.Cell(5, 0), QStringLiteral("M1, тонн"));
    // Without the power row, T1 moves up from row 9 to row 8.
    EXPECT_EQ(off.Cell(8, 1), QStringLiteral("70,00"));
}

TEST_F(CurrentGridTest, EnergyByKind)
{
    struct Case
    {
        const char *name;
        bool magistral;
        double expected;
    };
    // Channels 1, 2, 3 hold E = 100, 20, 3 MWh.
    auto image = [](bool threeMains) {
        QByteArray r = timerImage();
        if (threeMains) {
            system386(r, 1, 6, 0x01);
            system386(r, 2, 6, 0x02);
            system386(r, 3, 6, 0x04);
        } else {
            system386(r, 1, 12, 0x07);
        }
        energy386(r, 1, 100, 0.5f);
        energy386(r, 2, 20, 0.0f);
        energy386(r, 3, 3, 0.0f);
        return r;
    };
    // Channel 1 holds 100 + 0.5 = 100.5. With Magistral3_386 set, the grid gives 100.5 + 20 − 3 =
    // 117.5. Without it, the grid gives 100.5 + 3 = 103.5 and channel 2 is left out.
    for (const Case &c : {Case{"kind 12, three mains", true, 100.5 + 20 - 3},
                          Case{"kind 12, two mains", false, 100.5 + 3}}) {
        current::CurrentOptions o = plainOptions();
        o.devInfo.Magistral3_386 = c.magistral;
        const CurrentGrid g = gridOf(image(c.magistral), 386, o);
        // fMagistral() reports the option the grid read, not anything found in the image.
        EXPECT_EQ(g.fMagistral(), c.magistral) << c.name;
        ASSERT_TRUE(g.Value(4, 1)) << c.name;
        EXPECT_DOUBLE_EQ(*g.Value(4, 1), c.expected) << c.name;
    }
}

TEST_F(CurrentGridTest, KindFiveHasNoEnergyButItsFlows)
{
    QByteArray r = timerImage();
    system386(r, 1, 5, 0x01);
    energy386(r, 1, 7, 0);
    mass386(r, 1, 1234, 0.5f);
    volume386(r, 1, 99, 0.25f);
    massFlow386(r, 1, 2.5f);
    volFlow386(r, 1, 2.75f);
    // Kind 5 has no Q, but it keeps its own M1, flows and V1. Masses and volumes print with three
    // decimals, flows with two.
    const CurrentGrid g = gridOf(r, 386, plainOptions());
    EXPECT_EQ(g.Cell(4, 1), QStringLiteral("---"));
    EXPECT_EQ(g.Cell(6, 1), QStringLiteral("1234.500"));
    EXPECT_EQ(g.Cell(20, 1), QStringLiteral("2.50"));
    EXPECT_EQ(g.Cell(23, 1), QStringLiteral("2.75"));
    EXPECT_EQ(g.Cell(26, 1), QStringLiteral("99.250"));
    EXPECT_EQ(g.Cell(7, 1), QStringLiteral("---")); // M2: no second channel
}

TEST_F(CurrentGridTest, VolumeAndTemperatureSystemsMoveWithThePowerRow)
{
    QByteArray r = timerImage();
    system386(r, 1, 13, 0x04);     // flow meter on channel 3
    system386(r, 2, 9, 0, 0x02);   // air temperature on channel 2
    put32(r, 1224 + 12, 500);      // meter volume of channel 3
    putF(r, 1216 + 12, 0.125f);
    putF(r, 612 + 12, 1.5f);       // its flow
    put32(r, 1028, 3 * 3600 + 62); // operating time of system 1
    temp386(r, 2, -12.5f);
    // The same cells are checked with and without the power row. inc moves each expected row down
    // one when the power row is shown.
    for (bool outputW : {true, false}) {
        const CurrentGrid g = gridOf(r, 386, plainOptions(outputW));
        const int inc = outputW ? 1 : 0;
        EXPECT_EQ(g.Cell(25 + inc, 1), QStringLiteral("500.125"));
        // 3 × 3600 + 62 seconds prints as 3:01:02. System 2 shows the same operating time that was
        // written for system 1.
        EXPECT_EQ(g.Cell(14 + inc, 1), QStringLiteral("3:01:02"));
        EXPECT_EQ(g.Cell(22 + inc, 1), QStringLiteral("1.50"));
        EXPECT_EQ(g.Cell(8 + inc, 2), QStringLiteral("-12.50"));
        EXPECT_EQ(g.Cell(14 + inc, 2), QStringLiteral("3:01:02"));
        EXPECT_EQ(g.Cell(28 + inc, 1), QStringLiteral("---")); // no errors rule for these kinds
    }
}

TEST_F(CurrentGridTest, ErrorCodesOf386)
{
    struct Case
    {
        uint8_t e;
        const char *text;
    };
    // The cases pin bit 0 to digit 1, bit 3 to 2, bit 4 to 3 and bit 6 to 4. So 17, which is bits
    // 0 and 4, gives "13", and a zero byte gives an empty text rather than "---".
    for (const Case &c : {Case{17, "13"}, Case{0, ""}, Case{0xFF, "1234"}, Case{0x08, "2"}, Case{0x40, "4"}}) {
        QByteArray r = timerImage();
        system386(r, 1, 0, 0x01);
        put8(r, 1824, c.e);
        EXPECT_EQ(gridOf(r, 386, plainOptions()).Cell(29, 1), QString::fromLatin1(c.text)) << int(c.e);
    }
}

TEST_F(CurrentGridTest, CountersSitBelowTheErrorsRowAndAreRefreshed)
{
    QByteArray r = timerImage();
    system386(r, 1, 0, 0x01);
    // The counters 4242 and 7 at offsets 992 and 996 land one row under the errors row, in columns
    // 1 and 2, with no label in column 0.
    put32(r, 992, 4242);
    put32(r, 996, 7);
    put8(r, 1824, 0x01);
    for (bool outputW : {true, false}) {
        CurrentGrid g(plainOptions(outputW));
        g.UpdateInfo(r, 386, plainOptions(outputW));
        const int errorsRow = 28 + g.CellInc();
        EXPECT_EQ(g.Cell(errorsRow, 1), QStringLiteral("1"));
        EXPECT_EQ(g.Cell(errorsRow + 1, 1), QStringLiteral("4242"));
        EXPECT_EQ(g.Cell(errorsRow + 1, 2), QStringLiteral("7"));
        EXPECT_EQ(g.Cell(errorsRow + 1, 0), QString());
        // A 382 image read next leaves no 386 counters behind.
        g.UpdateInfo(timerImage(), 382, plainOptions(outputW));
        EXPECT_EQ(g.Cell(errorsRow + 1, 1), QString());
        EXPECT_EQ(g.Cell(errorsRow, 1), QStringLiteral("---"));
    }
}

TEST_F(CurrentGridTest, CaptionDateTimeAndApartments)
{
    QByteArray r = timerImage();
    system386(r, 1, 0, 0x01);
    system386(r, 2, 0, 0x02);
    put32(r, 338, 123456);
    // The date and time bytes are written in hex so that their digits read as the expected texts.
    // 1157 is the 386 clock date offset that the family registry gives. The time bytes run
    // downward from 1156 to 1154.
    put8(r, 1157, 0x31);
    put8(r, 1158, 0x12);
    put8(r, 1159, 0x24);
    put8(r, 1156, 0x23);
    put8(r, 1155, 0x59);
    put8(r, 1154, 0x07);
    // With byte 990 set, row 0 shows "Кв." plus the apartment number and its text instead of the
    // system number. Text longer than 8 characters is cut to 8. System 7, which has no label,
    // keeps its number.
    put8(r, 990, 1);
    put16(r, 976, 12);
    putText(r, 928, "A5\0", 3);
    put16(r, 978, 300);
    putText(r, 936, "ABCDEFGHIJ", 10); // longer than 8
    const CurrentGrid g = gridOf(r, 386, plainOptions());
    EXPECT_EQ(g.Caption(), QStringLiteral("Текущие показания - ") + ModelName386(0, 0) + QStringLiteral(" № 123456"));
    EXPECT_EQ(g.Cell(2, 1), QStringLiteral("31.12.24"));
    EXPECT_EQ(g.Cell(3, 1), QStringLiteral("23:59:07"));
    EXPECT_EQ(g.Cell(0, 1), QStringLiteral("Кв.12-A5"));
    EXPECT_EQ(g.Cell(0, 2), QStringLiteral("Кв.300-ABCDEFGH"));
    EXPECT_EQ(g.Cell(0, 7), QStringLiteral("7"));
}

TEST_F(CurrentGridTest, DoorSensorsOfTheKelvo2)
{
    QByteArray r = timerImage();
    system386(r, 1, 0, 0x01);
    put8(r, ModelCodeOffset, 4);
    put8(r, ModCodeOffset, 0x3E);
    put8(r, 455, 1); // sensor 2: short circuit
    // With these model and modification codes and Shkap on, columns 2 and 3 show door sensors 1
    // and 2 in row 1. Their state texts appear in row 2, and the 1 at byte 455 is sensor 2's
    // state.
    const CurrentGrid g = gridOf(r, 386, plainOptions());
    EXPECT_EQ(g.Cell(1, 3), QStringLiteral("Датчик 2"));
    EXPECT_EQ(g.Cell(2, 3), GetSensorStateText(1));
    EXPECT_EQ(g.Cell(1, 2), QStringLiteral("Датчик 1"));
    // Bit 6 or 7 of byte 449, or Shkap off: the flow meter itself.
    put8(r, 449, 0x40);
    EXPECT_EQ(gridOf(r, 386, plainOptions()).Cell(1, 3), FamilyNames().kindName(386, 13));
    put8(r, 449, 0);
    current::CurrentOptions noShkap = plainOptions();
    noShkap.Shkap = false;
    // Shkap off alone also brings back the flow meter's kind name in column 3.
    EXPECT_EQ(gridOf(r, 386, noShkap).Cell(1, 3), FamilyNames().kindName(386, 13));
}

TEST_F(CurrentGridTest, Family382KindTwoShowsOneChannelOfEach)
{
    QByteArray r = timerImage();
    put8(r, 0, 1);
    put8(r, 1536, 2); // kind 2 (one flow, one temperature channel)
    put32(r, 124, 777);
    put32(r, 580 + 4, 10);  // mass of channel 1 (stored 0 → 1)
    putF(r, 1920, 1.25f);   // mass flow slot 1
    putF(r, 1792, 65.0f);   // T1
    putF(r, 1856, 0.6f);    // P1
    put8(r, 700, 0x41);     // errors 1 and 3
    // The caption uses the 382 model name and the serial 777 from offset 124. The error byte 0x41
    // prints as "13" in row 29. Every listed row that belongs to a second channel shows "---".
    const CurrentGrid g = gridOf(r, 382, plainOptions());
    EXPECT_EQ(g.Caption(), QStringLiteral("Текущие показания - ФЛК-382 № 777"));
    EXPECT_EQ(g.Cell(1, 1), FamilyNames().kindName(382, 2));
    EXPECT_EQ(g.Cell(6, 1), QStringLiteral("10.000"));
    EXPECT_EQ(g.Cell(20, 1), QStringLiteral("1.25"));
    EXPECT_EQ(g.Cell(9, 1), QStringLiteral("65.00"));
    EXPECT_EQ(g.Cell(12, 1), QStringLiteral("0.60"));
    EXPECT_EQ(g.Cell(29, 1), QStringLiteral("13"));
    for (int row : {7, 8, 10, 11, 13, 14, 21, 22, 24, 25, 27, 28})
        EXPECT_EQ(g.Cell(row, 1), QStringLiteral("---")) << row;
}

TEST_F(CurrentGridTest, Family102)
{
    // The serial is read as text from offset 0. The date at 516, the family's clock offset, prints
    // here with a four-digit year. The time shows only hours and minutes, and energy 50 + 0.5
    // prints as 50.500.
    QByteArray r = timerImage();
    putText(r, 0, "1234567", 7);
    put8(r, 65, 3); // kind 2
    put8(r, 516, 0x05);
    put8(r, 517, 0x06);
    put8(r, 518, 0x25);
    put8(r, 514, 0x08);
    put8(r, 513, 0x09);
    put32(r, 340, 50);
    putF(r, 344, 0.5f);
    put8(r, 372, 0x07);
    put8(r, 373, 1);
    current::CurrentOptions o = plainOptions();
    o.QUnits = 0; // Gcal: factor 1 for this family
    const CurrentGrid g = gridOf(r, 102, o);
    EXPECT_EQ(g.Caption(), QStringLiteral("Текущие показания - ФЛК-382 № 1234567"));
    EXPECT_EQ(g.Cell(2, 1), QStringLiteral("05.06.2025"));
    EXPECT_EQ(g.Cell(3, 1), QStringLiteral("08:09"));
    EXPECT_EQ(g.Cell(4, 1), QStringLiteral("50.500"));
    EXPECT_EQ(g.Cell(29, 1), QStringLiteral("1234"));
}

TEST_F(CurrentGridTest, UnreadableValuesAndHostileImages)
{
    QByteArray r = timerImage();
    system386(r, 1, 0, 0x03, 0x03);
    temp386(r, 1, std::nanf(""));
    temp386(r, 2, INFINITY);
    // NaN and infinity both print as five dashes and give no Value. The power computed from such
    // temperatures is unreadable as well.
    const CurrentGrid g = gridOf(r, 386, plainOptions());
    EXPECT_EQ(g.Cell(9, 1), QStringLiteral("-----"));
    EXPECT_FALSE(g.Value(9, 1));
    EXPECT_EQ(g.Cell(5, 1), QStringLiteral("-----")); // the power of unreadable temperatures
    // Counts, kinds and channels at their largest, on short and full images.
    for (int size : {0, 100, 1000, 8192}) {
        QByteArray h(size, char(0xFF));
        for (int devType : {386, 382, 102, 0}) {
            const CurrentGrid hg = gridOf(h, devType, plainOptions());
            EXPECT_EQ(hg.Cell(0, 0), QStringLiteral("Система"));
        }
    }
}

TEST_F(CurrentGridTest, RegistersShowTheirOwnDigitsNotSevenThenZeros)
{
    // A mass register is a whole part plus a fraction: more digits than a single holds.
    struct Case
    {
        uint32_t whole;
        float frac;
        const char *text;
    };
    // 926665.151 has nine significant digits, more than a float keeps. The cell must print every
    // digit of the whole part and the fraction. Value must match the printed text within half the
    // last decimal.
    const Case cases[] = {{926665, 0.151f, "926665.151"}, {1553390, 0.566f, "1553390.566"},
                          {42, 0.5f, "42.500"}};
    for (const Case &c : cases) {
        QByteArray r = timerImage();
        // Channel bits 0x03 put channel 1's mass in M1 at row 6 and channel 2's volume in V2 at
        // row 27, both with the power row shown.
        system386(r, 1, 0, 0x03);
        mass386(r, 1, c.whole, c.frac);
        volume386(r, 2, c.whole, c.frac);
        const CurrentGrid g = gridOf(r, 386, plainOptions());
        EXPECT_EQ(g.Cell(6, 1), QString::fromLatin1(c.text)) << c.text;  // M1
        EXPECT_EQ(g.Cell(27, 1), QString::fromLatin1(c.text)) << c.text; // V2
        // The number behind the text is the one the export writes.
        ASSERT_TRUE(g.Value(6, 1));
        EXPECT_NEAR(*g.Value(6, 1), QString::fromLatin1(c.text).toDouble(), 0.0005) << c.text;
    }
}
