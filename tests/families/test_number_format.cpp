// Number texts with the regional decimal separator, and hex dumps of frames.
#include "archive/NumberFormat.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <limits>

using namespace kelvo;

namespace {
// Pins the default locale for one test and puts the previous one back.
class LocaleScope
{
public:
    explicit LocaleScope(QLocale::Language lang, QLocale::Territory t) : m_saved(QLocale())
    {
        QLocale::setDefault(QLocale(lang, t));
    }
    ~LocaleScope() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

struct Case
{
    int places;
    float value;
    const char *ru;
    const char *en;
};

template <typename F>
void expectCases(F format, std::initializer_list<Case> cases)
{
    for (const Case &c : cases) {
        {
            LocaleScope ru(QLocale::Russian, QLocale::Russia);
            EXPECT_EQ(format(uint8_t(c.places), c.value), QString::fromUtf8(c.ru))
                << c.places << " " << c.value;
        }
        {
            LocaleScope en(QLocale::English, QLocale::UnitedStates);
            EXPECT_EQ(format(uint8_t(c.places), c.value), QString::fromUtf8(c.en))
                << c.places << " " << c.value;
        }
    }
}
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
} // namespace

TEST(FormatFixed, SevenSignificantDigitsThenDecimals)
{
    expectCases(FormatFixed, {
        {2, 1234.5678f, "1234,57", "1234.57"},
        {4, 1234.5678f, "1234,5680", "1234.5680"},    // rounded to 7 digits first
        {2, 0.125f, "0,13", "0.13"},                  // half away from zero
        {0, 0.5f, "1", "1"},
        {0, 2.5f, "3", "3"},
        {0, 1234.4f, "1234", "1234"},
        {3, 0.0f, "0,000", "0.000"},
        {2, -0.001f, "0,00", "0.00"},                 // no "-0,00"
        {2, -12.345f, "-12,35", "-12.35"},
        {1, 9999999.0f, "9999999,0", "9999999.0"},
        {1, 12345678.0f, "1,234568E+07", "1.234568E+07"}, // more than 7 digits before the point
        {2, 100000000.0f, "1E+08", "1E+08"},
        {2, -98765432.0f, "-9,876543E+07", "-9.876543E+07"},
        {2, 0.000001f, "0,00", "0.00"},
        {9, 0.1f, "0,100000000", "0.100000000"},      // the float's noise is past 7 digits
        {2, 999.999f, "1000,00", "1000.00"},           // carry into a new digit
        {2, kNaN, "-----", "-----"},
        {2, kInf, "-----", "-----"},
        {2, -kInf, "-----", "-----"},
    });
}

TEST(FormatDecoded, TheValuesOwnDigitsNeverZeroPadding)
{
    struct DoubleCase
    {
        int places;
        double value;
        const char *ru;
        const char *en;
    };
    const DoubleCase cases[] = {
        {3, 926665.151, "926665,151", "926665.151"},   // FormatFixed gives 926665,100
        {3, 1553390.566, "1553390,566", "1553390.566"}, // FormatFixed gives 1553391,000
        {3, 12345678.25, "12345678,250", "12345678.250"}, // no scientific notation
        {2, 0.125, "0,13", "0.13"},                    // half away from zero
        {2, double(65.23f), "65,23", "65.23"},         // a widened single keeps its digits
        {2, -0.001, "0,00", "0.00"},
        {5, 0.2326, "0,23260", "0.23260"},
        {3, std::numeric_limits<double>::quiet_NaN(), "-----", "-----"},
        {3, -std::numeric_limits<double>::infinity(), "-----", "-----"},
    };
    for (const DoubleCase &c : cases) {
        {
            LocaleScope ru(QLocale::Russian, QLocale::Russia);
            EXPECT_EQ(FormatDecoded(uint8_t(c.places), c.value), QString::fromUtf8(c.ru)) << c.value;
        }
        LocaleScope en(QLocale::English, QLocale::UnitedStates);
        EXPECT_EQ(FormatDecoded(uint8_t(c.places), c.value), QString::fromUtf8(c.en)) << c.value;
    }
}

TEST(FormatDigits, AboutDigitsPlusOneSignificantFigures)
{
    expectCases(FormatDigits, {
        {4, 123.456f, "123,46", "123.46"},
        {4, 0.1234f, "0,12340", "0.12340"},   // below 0.5: no whole digits, L = 0
        {4, 0.49f, "0,49000", "0.49000"},
        {4, 0.5f, "0,5000", "0.5000"},        // rounds to "1", L = 1
        {3, 9.99f, "9,99", "9.99"},           // rounds to "10", L = 2
        {4, -12.5f, "-12,50", "-12.50"},      // the minus sign counts in L
        {2, 12345.6f, "12346", "12346"},      // more whole digits than asked: no decimals
        {0, 7.25f, "7", "7"},
        {4, 0.0f, "0,00000", "0.00000"},
        {4, kNaN, "-----", "-----"},
        {4, kInf, "-----", "-----"},
    });
}

TEST(BytesToHex, PlainAndSpaced)
{
    const uint8_t data[] = {0x00, 0x1F, 0xA5, 0xFF};
    EXPECT_EQ(BytesToHex(data, 4, false), QStringLiteral("001FA5FF"));
    EXPECT_EQ(BytesToHex(data, 4, true), QStringLiteral("00 1F A5 FF"));
    EXPECT_EQ(BytesToHex(data, 1, true), QStringLiteral("00"));
    EXPECT_EQ(BytesToHex(data, 0, true), QString());
    EXPECT_EQ(BytesToHex(nullptr, 3, true), QString());
    EXPECT_EQ(BytesToHex(QByteArray("\x7f\x80", 2), true), QStringLiteral("7F 80"));
}

TEST(HexToBytes, AcceptsOnlyUpperCaseDigitPairs)
{
    struct HexCase
    {
        const char *text;
        int count;
        bool ok;
        QByteArray bytes; // what dest holds afterwards
    };
    const HexCase cases[] = {
        {"001FA5FF", 4, true, QByteArray("\x00\x1F\xA5\xFF", 4)},
        {"001FA5FFEE", 2, true, QByteArray("\x00\x1F", 2)},   // the rest is not read
        {"", 0, true, QByteArray()},
        {"001fa5ff", 4, false, QByteArray("\x00\x00\x00\x00", 4)}, // lower case
        {"001FA5F", 4, false, QByteArray("\x00\x1F\xA5\x00", 4)},  // odd length: 3 bytes kept
        {"001F", 3, false, QByteArray("\x00\x1F\x00", 3)},         // too short
        {"00 1F", 2, false, QByteArray("\x00\x00", 2)},            // blank
        {"0G", 1, false, QByteArray(1, '\0')},
        {"+1", 1, false, QByteArray(1, '\0')},
        {"12", -1, false, QByteArray()},
    };
    for (const HexCase &c : cases) {
        QByteArray dest;
        EXPECT_EQ(HexToBytes(QString::fromLatin1(c.text), c.count, dest), c.ok) << c.text;
        if (c.count >= 0) {
            EXPECT_EQ(dest, c.bytes) << c.text;
        }
    }
    // Look-alike letters from other alphabets are not hex digits.
    QByteArray dest;
    EXPECT_FALSE(HexToBytes(QString::fromUtf8("\xD0\x90" "1"), 1, dest)); // Cyrillic А
    EXPECT_FALSE(HexToBytes(QString::fromUtf8("\xEF\xBC\x91" "1"), 1, dest)); // full-width 1

    // The raw-pointer form leaves bytes after a failure as they were.
    uint8_t raw[3] = {0xEE, 0xEE, 0xEE};
    EXPECT_FALSE(HexToBytes(u"A1B2Z3", 3, raw));
    EXPECT_EQ(raw[0], 0xA1);
    EXPECT_EQ(raw[1], 0xB2);
    EXPECT_EQ(raw[2], 0xEE);
}

TEST(HexToBytes, RoundTripOfEveryByte)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    QByteArray back;
    ASSERT_TRUE(HexToBytes(BytesToHex(all, false), 256, back));
    EXPECT_EQ(back, all);
}
