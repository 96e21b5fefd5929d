// Every naming table of the three families, letter for letter. Several texts
// mix Latin and Cyrillic letters that look alike; the script pattern of each
// (L Latin, C Cyrillic, . anything else) pins which alphabet every letter is.
#include "base/StandardKindNames.h"
#include "archive/Families.h"
#include "archive/family386/Family386.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// Pins every naming table of the three families letter by letter: model names and file extensions,
// kind names, channel names and counts, naming variants, formulas, units, months, pipes, sensor
// words and dividers. expectText checks both a text and its script pattern from scripts. A Latin
// letter swapped for a Cyrillic look-alike therefore fails even though the two print the same.
// FamilyNames is built from FamilyOptions and answers kind names, channel labels and formulas.
// Tests using the FamiliesTest fixture assign a new FamilyNames after each change to the options.
QString u(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// L for a Latin letter, C for a Cyrillic one, '.' for anything else.
QString scripts(const QString &s)
{
    QString out;
    for (QChar c : s) {
        const char16_t v = c.unicode();
        // Only ASCII letters count as Latin and only the block U+0400..U+04FF as Cyrillic. Digits,
        // spaces, signs and other characters such as the middle dot U+00B7 all give '.', so
        // "Р-Подача" becomes "C.CCCCCC".
        if ((v >= u'A' && v <= u'Z') || (v >= u'a' && v <= u'z'))
            out += QLatin1Char('L');
        else if (v >= 0x0400 && v <= 0x04FF)
            out += QLatin1Char('C');
        else
            out += QLatin1Char('.');
    }
    return out;
}

// Pairs an expected text with its script pattern. The pattern needs one character per UTF-16 unit
// of the text, because scripts walks the string by QChar.
struct Text
{
    const char16_t *text;
    const char *scripts;
};

// The text check alone would pass if the table and the test held the same look-alike letter. The
// pattern check pins the alphabet of each letter of the expected text itself. Both compare as
// std::string so that gtest prints the strings on failure.
void expectText(const QString &actual, const Text &expected, const QString &where)
{
    EXPECT_EQ(actual.toStdString(), u(expected.text).toStdString()) << where.toStdString();
    EXPECT_EQ(scripts(actual).toStdString(), std::string(expected.scripts)) << where.toStdString();
}

// The names a test builds and reads.
class FamiliesTest : public ::testing::Test
{
protected:
    // Each test using the fixture assigns it from the options it is testing.
    FamilyNames names;
};

} // namespace

TEST(ModelNames, TableOfModelAndModificationCodes)
{
    struct Case { uint8_t model, mod; Text name; };
    // Models 5..9 give the ФЛК-382 variants only with mod 0, and other models such as 0, 4, 10 or
    // 255 fall back to ФЛК-386. Mod 0x29 names any model ФЛК-382, 0x3D and 0x3E give the two
    // КЕЛВО-386 variants, and 0x48 gives ЖДК-09.07. Any other nonzero mod, such as 0x01, 0x28 or
    // 0xFF, gives plain КЕЛВО-386. Every name ends with a space.
    const Case cases[] = {
        {5, 0x00, {u"ФЛК-382/8 ", "CCC......."}},
        {6, 0x00, {u"ФЛК-382/6 ", "CCC......."}},
        {7, 0x00, {u"ФЛК-382/1 ", "CCC......."}},
        {8, 0x00, {u"ФЛК-382/2 ", "CCC......."}},
        {9, 0x00, {u"ФЛК-382 ", "CCC....."}},
        {0, 0x00, {u"ФЛК-386 ", "CCC....."}},
        {4, 0x00, {u"ФЛК-386 ", "CCC....."}},
        {10, 0x00, {u"ФЛК-386 ", "CCC....."}},
        {255, 0x00, {u"ФЛК-386 ", "CCC....."}},
        {0, 0x29, {u"ФЛК-382 ", "CCC....."}},
        {5, 0x29, {u"ФЛК-382 ", "CCC....."}},
        {3, 0x3D, {u"КЕЛВО-386/1 ", "CCCCC......."}},
        {4, 0x3E, {u"КЕЛВО-386/2 ", "CCCCC......."}},
        {2, 0x48, {u"ЖДК-09.07 ", "CCC......."}},
        {9, 0x48, {u"ЖДК-09.07 ", "CCC......."}},
        {5, 0x01, {u"КЕЛВО-386 ", "CCCCC....."}},
        {0, 0x28, {u"КЕЛВО-386 ", "CCCCC....."}},
        {9, 0xFF, {u"КЕЛВО-386 ", "CCCCC....."}},
    };
    for (const Case &c : cases)
        expectText(ModelName386(c.model, c.mod), c.name,
                   QStringLiteral("model %1 mod %2").arg(c.model).arg(c.mod));
}

TEST(FileExtensions, ByFamilyAndModificationCode)
{
    struct Case { int devType; uint8_t mod; const char *ext; };
    // For 386, only mods 0x29 and 0x48 change the extension; 0x3D, 0x3E and 0xFF keep .386. Family
    // 382 always gives .382 and 102 always .391, whatever the mod, and an unknown devType such as
    // 0 or 387 gives an empty string.
    const Case cases[] = {
        {386, 0, ".386"}, {386, 0x29, ".3k2"}, {386, 0x48, ".3m9"}, {386, 0x3D, ".386"},
        {386, 0x3E, ".386"}, {386, 0xFF, ".386"}, {382, 0, ".382"}, {382, 0x29, ".382"},
        {382, 0x48, ".382"}, {102, 0, ".391"}, {102, 0x48, ".391"}, {0, 0, ""}, {387, 0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetFileExtension(c.devType, c.mod), QLatin1String(c.ext)) << c.devType << " " << int(c.mod);
}

TEST(ModelNames, ModelFiveIsNamedAsA382ButSavedAs386)
{
    // The name depends on the model code, but the extension depends only on devType and mod. Model
    // 5 is therefore named ФЛК-382/8 yet saved as .386, and with mod 0x29 it is named ФЛК-382 and
    // saved as .3k2.
    EXPECT_EQ(ModelName386(5, 0), u(u"ФЛК-382/8 "));
    EXPECT_EQ(GetFileExtension(DevType386, 0), QStringLiteral(".386"));
    EXPECT_EQ(ModelName386(5, 0x29), u(u"ФЛК-382 "));
    EXPECT_EQ(GetFileExtension(DevType386, 0x29), QStringLiteral(".3k2"));
}

TEST(KindNames, StandardTablesLetterForLetter)
{
    // Entries 10 and 12 of the 386 table are the same word. The last two entries of both tables
    // are empty strings, and the 382 table starts with two flowmeter names that differ only in a
    // Latin V or M.
    const Text k386[16] = {{u"Подача", "CCCCCC"}, {u"Обратка", "CCCCCCC"}, {u"Р-Подача", "C.CCCCCC"}, {u"Р-Обратка", "C.CCCCCCC"}, {u"Открытая система", "CCCCCCCC.CCCCCCC"}, {u"Расходомер", "CCCCCCCCCC"}, {u"Магистраль", "CCCCCCCCCC"}, {u"ГВС с циркуляцией", "CCC.C.CCCCCCCCCCC"}, {u"Тупиковая ГВС", "CCCCCCCCC.CCC"}, {u"Температура", "CCCCCCCCCCC"}, {u"Источник", "CCCCCCCC"}, {u"НСО", "CCC"}, {u"Источник", "CCCCCCCC"}, {u"Расходомер V", "CCCCCCCCCC.L"}, {u"", ""}, {u"", ""}};
    const Text k382[16] = {{u"Расходомер V", "CCCCCCCCCC.L"}, {u"Расходомер M", "CCCCCCCCCC.L"}, {u"Магистраль", "CCCCCCCCCC"}, {u"Подача", "CCCCCC"}, {u"Обратка", "CCCCCCC"}, {u"Тупиковая ГВС", "CCCCCCCCC.CCC"}, {u"Подпитка НСО", "CCCCCCCC.CCC"}, {u"Подпитка источника", "CCCCCCCC.CCCCCCCCC"}, {u"Р-Подача", "C.CCCCCC"}, {u"Зарезервировано", "CCCCCCCCCCCCCCC"}, {u"Открытая система", "CCCCCCCC.CCCCCCC"}, {u"ГВС с циркуляцией", "CCC.C.CCCCCCCCCCC"}, {u"Источник", "CCCCCCCC"}, {u"Р-Подача+ЖДК", "C.CCCCCC.CCC"}, {u"", ""}, {u"", ""}};
    for (int k = 0; k < 16; ++k) {
        // The standard tables are UTF-8 byte strings, hence fromUtf8 before comparing.
        expectText(QString::fromUtf8(StandardKindNames386[k]), k386[k], QStringLiteral("386 kind %1").arg(k));
        expectText(QString::fromUtf8(StandardKindNames382[k]), k382[k], QStringLiteral("382 kind %1").arg(k));
    }
}

TEST_F(FamiliesTest, KindNamesDefaultToTheStandardOnes)
{
    // With default options, kindName must give exactly the standard tables above.
    names = FamilyNames(FamilyOptions{});
    const Text k386[16] = {{u"Подача", "CCCCCC"}, {u"Обратка", "CCCCCCC"}, {u"Р-Подача", "C.CCCCCC"}, {u"Р-Обратка", "C.CCCCCCC"}, {u"Открытая система", "CCCCCCCC.CCCCCCC"}, {u"Расходомер", "CCCCCCCCCC"}, {u"Магистраль", "CCCCCCCCCC"}, {u"ГВС с циркуляцией", "CCC.C.CCCCCCCCCCC"}, {u"Тупиковая ГВС", "CCCCCCCCC.CCC"}, {u"Температура", "CCCCCCCCCCC"}, {u"Источник", "CCCCCCCC"}, {u"НСО", "CCC"}, {u"Источник", "CCCCCCCC"}, {u"Расходомер V", "CCCCCCCCCC.L"}, {u"", ""}, {u"", ""}};
    const Text k382[16] = {{u"Расходомер V", "CCCCCCCCCC.L"}, {u"Расходомер M", "CCCCCCCCCC.L"}, {u"Магистраль", "CCCCCCCCCC"}, {u"Подача", "CCCCCC"}, {u"Обратка", "CCCCCCC"}, {u"Тупиковая ГВС", "CCCCCCCCC.CCC"}, {u"Подпитка НСО", "CCCCCCCC.CCC"}, {u"Подпитка источника", "CCCCCCCC.CCCCCCCCC"}, {u"Р-Подача", "C.CCCCCC"}, {u"Зарезервировано", "CCCCCCCCCCCCCCC"}, {u"Открытая система", "CCCCCCCC.CCCCCCC"}, {u"ГВС с циркуляцией", "CCC.C.CCCCCCCCCCC"}, {u"Источник", "CCCCCCCC"}, {u"Р-Подача+ЖДК", "C.CCCCCC.CCC"}, {u"", ""}, {u"", ""}};
    for (int k = 0; k < 16; ++k) {
        expectText(names.kindName(DevType386, k), k386[k], QStringLiteral("386 kind %1").arg(k));
        expectText(names.kindName(DevType382, k), k382[k], QStringLiteral("382 kind %1").arg(k));
        // Family 102 has no kind table of its own: it reads the 382 names.
        expectText(names.kindName(DevType102, k), k382[k], QStringLiteral("102 kind %1").arg(k));
    }
}

TEST_F(FamiliesTest, KindNameIsTheSettingInUse)
{
    FamilyOptions o;
    for (int k = 0; k < 16; ++k) {
        o.SystemNames386[k] = QStringLiteral("A%1").arg(k);
        o.SystemNames382[k] = QStringLiteral("B%1").arg(k);
    }
    o.SystemNames386[4] = QString(); // an empty override stays empty
    names = FamilyNames(o);
    EXPECT_EQ(names.kindName(DevType386, 2), QStringLiteral("A2"));
    EXPECT_EQ(names.kindName(DevType386, 4), QString());
    EXPECT_EQ(names.kindName(DevType382, 15), QStringLiteral("B15"));
    // Family 102 also takes the 382 overrides, B3 here, not the 386 ones.
    EXPECT_EQ(names.kindName(DevType102, 3), QStringLiteral("B3"));
    // Kind numbers outside 0..15 give an empty string rather than reading past the arrays, and so
    // does the unknown devType 0 below.
    for (int bad : {-1, 16, 255}) {
        EXPECT_EQ(names.kindName(DevType386, bad), QString()) << bad;
        EXPECT_EQ(names.kindName(DevType382, bad), QString()) << bad;
    }
    EXPECT_EQ(names.kindName(0, 1), QString());
}

TEST(ChannelCounts, PerKindOf382Family)
{
    // Counts for kinds 0..13 of the 382 family. For example, kind 0 has one flow channel and no
    // temperature channel, and kinds 12 and 13 have three of each. Kinds 14 and 15 count as
    // invalid along with the others below, giving 0.
    const int flow[14] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3};
    const int temp[14] = {0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3};
    for (int k = 0; k < 14; ++k) {
        EXPECT_EQ(FlowChannelCount382(k), flow[k]) << k;
        EXPECT_EQ(TempChannelCount382(k), temp[k]) << k;
    }
    for (int bad : {-1, 14, 15, 200}) {
        EXPECT_EQ(FlowChannelCount382(bad), 0) << bad;
        EXPECT_EQ(TempChannelCount382(bad), 0) << bad;
    }
}

TEST(ChannelNames, ThreeListsOfTwelve)
{
    // The lists are indexed by codes 1..12. The mass names mix alphabets: codes 1 to 7 and 11
    // begin with a Latin M, while codes 8, 9, 10 and 12 begin with a Cyrillic М. Temperature and
    // pressure names always begin with a Latin letter.
    const Text mass[12] = {{u"M1", "L."}, {u"M2", "L."}, {u"M3", "L."}, {u"Mпод.", "LCCC."}, {u"Mобр", "LCCC"}, {u"Mхв", "LCC"}, {u"M", "L"}, {u"Мп", "CC"}, {u"Мо", "CC"}, {u"Мх", "CC"}, {u"Mг", "LC"}, {u"Мподп", "CCCCC"}};
    const Text temp[12] = {{u"t1", "L."}, {u"t2", "L."}, {u"t3", "L."}, {u"tпод.", "LCCC."}, {u"tобр", "LCCC"}, {u"tхв", "LCC"}, {u"t", "L"}, {u"tп", "LC"}, {u"tо", "LC"}, {u"tх", "LC"}, {u"tг", "LC"}, {u"tподп", "LCCCC"}};
    const Text press[12] = {{u"P1", "L."}, {u"P2", "L."}, {u"P3", "L."}, {u"Pпод.", "LCCC."}, {u"Pобр", "LCCC"}, {u"Pхв", "LCC"}, {u"P", "L"}, {u"Pп", "LC"}, {u"Pо", "LC"}, {u"Pх", "LC"}, {u"Pг", "LC"}, {u"Pподп", "LCCCC"}};
    for (int code = 1; code <= 12; ++code) {
        expectText(MassChannelName(code), mass[code - 1], QStringLiteral("mass %1").arg(code));
        expectText(TempChannelName(code), temp[code - 1], QStringLiteral("temp %1").arg(code));
        expectText(PressChannelName(code), press[code - 1], QStringLiteral("press %1").arg(code));
    }
    // Code 0 and any code above 12 yield an empty name.
    for (int bad : {0, 13, -1}) {
        EXPECT_EQ(MassChannelName(bad), QString());
        EXPECT_EQ(TempChannelName(bad), QString());
        EXPECT_EQ(PressChannelName(bad), QString());
    }
}

namespace {
using Codes = std::array<int, 9>; // flow 1-3, temperature 1-3, pressure 1-3

// Each row of a NamingTable holds, per system kind, the name codes of flow, temperature and
// pressure channels 1..3. As the feed-system test below shows, these codes pick from the
// twelve-name lists above, so flow code 8 reads as Мп and temperature code 8 as tп.
void expectVariant(int devType, bool letters, const Codes (&expected)[16])
{
    const NamingTable &t = NamingVariant(devType, letters);
    for (int k = 0; k < 16; ++k) {
        const ChannelNaming &n = t[k];
        const Codes actual = {n.Flow[0], n.Flow[1], n.Flow[2], n.Temp[0], n.Temp[1],
                              n.Temp[2], n.Press[0], n.Press[1], n.Press[2]};
        EXPECT_EQ(actual, expected[k]) << devType << (letters ? " letters" : " numbered") << " kind " << k;
    }
}
// Plain numbering: channels 1, 2 and 3 of each quantity.
constexpr Codes N123 = {1, 2, 3, 1, 2, 3, 1, 2, 3};
// The same, except that the first flow channel uses code 7, the bare M without a number.
constexpr Codes M723 = {7, 2, 3, 1, 2, 3, 1, 2, 3};
} // namespace

TEST(NamingVariants, Family386)
{
    // Without letters, the 386 family uses the bare M for kinds 0, 1, 5 and 7 only.
    const Codes numbered[16] = {M723, M723, N123, N123, N123, M723, N123, M723,
                                N123, N123, N123, N123, N123, N123, N123, N123};
    expectVariant(386, false, numbered);
    // With letters, kinds 9..15 keep plain numbering. Kind 2, for instance, turns its first and
    // second channels into codes 8 and 9 (Мп and Мо, with matching t and P names), but its third
    // channels stay numbered.
    const Codes letters[16] = {
        {7, 2, 3, 8, 9, 3, 8, 9, 3},  {7, 2, 3, 8, 9, 3, 8, 9, 3},    // 0, 1
        {8, 9, 3, 8, 9, 3, 8, 9, 3},  {8, 9, 3, 8, 9, 3, 8, 9, 3},    // 2, 3
        {8, 9, 3, 8, 9, 10, 8, 9, 10}, {7, 2, 3, 7, 2, 3, 7, 2, 3},   // 4, 5
        {7, 2, 3, 7, 2, 3, 7, 2, 3},  {8, 9, 3, 8, 9, 10, 8, 9, 10},  // 6, 7
        {8, 10, 3, 8, 10, 3, 8, 10, 3}, N123, N123, N123,             // 8..11
        N123, N123, N123, N123,                                       // 12..15
    };
    expectVariant(386, true, letters);
}

TEST(NamingVariants, Family382)
{
    // In the 382 family without letters, the bare M covers kinds 0..7, and kinds 8..15 are
    // numbered plainly.
    const Codes numbered[16] = {M723, M723, M723, M723, M723, M723, M723, M723,
                                N123, N123, N123, N123, N123, N123, N123, N123};
    expectVariant(382, false, numbered);
    // Here the third flow channel is code 7, the bare M, for kinds 0..11. It is code 10 for kind
    // 12 and code 12 for kind 13.
    const Codes letters[16] = {
        {7, 2, 7, 1, 2, 3, 1, 2, 3},     {7, 2, 7, 7, 2, 3, 7, 2, 3},    // 0, 1
        {7, 2, 7, 7, 2, 3, 7, 2, 3},     {7, 2, 7, 8, 9, 3, 8, 9, 3},    // 2, 3
        {7, 2, 7, 8, 9, 3, 8, 9, 3},     {7, 2, 7, 11, 10, 3, 11, 10, 3}, // 4, 5
        {7, 2, 7, 9, 10, 3, 9, 10, 3},   {7, 2, 7, 9, 10, 3, 9, 10, 3},  // 6, 7
        {8, 9, 7, 8, 9, 3, 8, 9, 3},     {1, 2, 7, 1, 2, 3, 1, 2, 3},    // 8, 9
        {8, 9, 7, 8, 9, 10, 8, 9, 10},   {8, 9, 7, 8, 9, 10, 8, 9, 10},  // 10, 11
        {8, 9, 10, 8, 9, 10, 8, 9, 10},  {8, 9, 12, 8, 9, 3, 8, 9, 3},   // 12, 13
        N123, N123,                                                      // 14, 15: no such kinds
    };
    expectVariant(382, true, letters);
}

TEST(Formulas, BothVariantsOfBothFamilies)
{
    // f holds one formula per kind. Kinds without a formula of their own hold the single dash "-".
    struct Variant { int devType; bool letters; Text f[16]; };
    // Some formulas put both M letters in one line: the lettered 386 kind 4 is written with Latin
    // M1 and M2, and the numbered 382 kind 10 has a Latin M1 inside the bracket next to a Cyrillic
    // М2. Kinds 10..12 of 386 read the same in both variants.
    const Variant variants[] = {
        {386, false, {{u"Q = М(h1 - h2)", "L...C.L....L.."}, {u"Q = М(h1 - h2)", "L...C.L....L.."}, {u"Q = М1(h1 - h2)", "L...C..L....L.."}, {u"Q = М2(h1 - h2)", "L...C..L....L.."}, {u"Q=M1(h1 - h3) - M2(h2 - h3)", "L.L..L....L.....L..L....L.."}, {u"-", "."}, {u"Q = Мh", "L...CL"}, {u"Q = М1(h1 - h3) - М2(h2 - h3)", "L...C..L....L.....C..L....L.."}, {u"Q = М(h1 - hх)", "L...C.L....LC."}, {u"-", "."}, {u"Q = М1(h1 - h2) + Мподп(h2 - hхв)", "L...C..L....L.....CCCCC.L....LCC."}, {u"Q = М1(h1 - h2) + Мп(h2 - hх)", "L...C..L....L.....CC.L....LC."}, {u"Q = М1(h1 - h2) + Мподп(h2 - hхв)", "L...C..L....L.....CCCCC.L....LCC."}, {u"-", "."}, {u"-", "."}, {u"-", "."}}},
        {386, true, {{u"Q = М(hп - hо)", "L...C.LC...LC."}, {u"Q = М(hп - hо)", "L...C.LC...LC."}, {u"Q = Мп(hп - hо)", "L...CC.LC...LC."}, {u"Q = Мo(hп - hо)", "L...CL.LC...LC."}, {u"Q=M1(hп-hх)-M2(hо-hх)", "L.L..LC.LC..L..LC.LC."}, {u"-", "."}, {u"Q = Мh", "L...CL"}, {u"Q = Мп(hп - hx) - Мо(hо - hx)", "L...CC.LC...LL....CC.LC...LL."}, {u"Q = М(hп - hх)", "L...C.LC...LC."}, {u"-", "."}, {u"Q = М1(h1 - h2) + Мподп(h2 - hхв)", "L...C..L....L.....CCCCC.L....LCC."}, {u"Q = М1(h1 - h2) + Мп(h2 - hх)", "L...C..L....L.....CC.L....LC."}, {u"Q = М1(h1 - h2) + Мподп(h2 - hхв)", "L...C..L....L.....CCCCC.L....LCC."}, {u"-", "."}, {u"-", "."}, {u"-", "."}}},
        {382, false, {{u"-", "."}, {u"-", "."}, {u"Q = Мh", "L...CL"}, {u"Q = M(h1 - h2)", "L...L.L....L.."}, {u"Q = M(h1 - h2)", "L...L.L....L.."}, {u"Q = M(h1 - h2)", "L...L.L....L.."}, {u"Q = M(h2 - h3)", "L...L.L....L.."}, {u"Q = M(h2 - h3)", "L...L.L....L.."}, {u"Q = M1(h1 - h2)", "L...L..L....L.."}, {u"-", "."}, {u"Q = М1(h1 - h2) + (M1 - М2)(h2 - h3)", "L...C..L....L......L....C...L....L.."}, {u"Q = М1(h1 - h3) - М2(h2 - h3)", "L...C..L....L.....C..L....L.."}, {u"Q = М1(h1 - h2) + М3(h2 - h3)", "L...C..L....L.....C..L....L.."}, {u"Q = М1(h1 - h2)", "L...C..L....L.."}, {u"-", "."}, {u"-", "."}}},
        {382, true, {{u"-", "."}, {u"-", "."}, {u"Q = Мh", "L...CL"}, {u"Q = M(hп - hо)", "L...L.LC...LC."}, {u"Q = M(hп - hо)", "L...L.LC...LC."}, {u"Q = M(hг - hх)", "L...L.LC...LC."}, {u"Q = M(hо - hх)", "L...L.LC...LC."}, {u"Q = M(hо - hх)", "L...L.LC...LC."}, {u"Q = Mп(hп - hо)", "L...LC.LC...LC."}, {u"-", "."}, {u"Q = Мп(hп - hо) + (Mп - Мо)(hо - hx)", "L...CC.LC...LC.....LC...CC..LC...LL."}, {u"Q = Мп(hп - hх) - Мо(hо - hx)", "L...CC.LC...LC....CC.LC...LL."}, {u"Q = Мп(hп - hо) + Мх(hо - hx)", "L...CC.LC...LC....CC.LC...LL."}, {u"Q = Мп(hп - hо)", "L...CC.LC...LC."}, {u"-", "."}, {u"-", "."}}},
    };
    for (const Variant &v : variants)
        for (int k = 0; k < 16; ++k)
            expectText(FormulaVariant(v.devType, v.letters)[k], v.f[k],
                       QStringLiteral("%1 %2 kind %3").arg(v.devType).arg(v.letters).arg(k));
}

TEST_F(FamiliesTest, LettersSwitchRenamesAndReformulatesAFeedSystem)
{
    const int feed = 2; // "Р-Подача" of the 386 family
    FamilyOptions o;
    names = FamilyNames(o);
    EXPECT_EQ(names.flowLabel(386, feed, 1), QStringLiteral("M1"));
    EXPECT_EQ(names.flowLabel(386, feed, 2), QStringLiteral("M2"));
    EXPECT_EQ(names.flowLabel(386, feed, 3), QStringLiteral("M3"));
    EXPECT_EQ(names.formula(386, feed), u(u"Q = М1(h1 - h2)"));

    // Letters386 switches only the 386 tables. The 382 and 102 labels below stay numbered until
    // Letters382 is also set.
    o.Letters386 = true;
    names = FamilyNames(o);
    expectText(names.flowLabel(386, feed, 1), {u"Мп", "CC"}, QStringLiteral("flow 1"));
    expectText(names.flowLabel(386, feed, 2), {u"Мо", "CC"}, QStringLiteral("flow 2"));
    // This kind has no lettered name for its third flow channel, so it keeps the Latin M3.
    expectText(names.flowLabel(386, feed, 3), {u"M3", "L."}, QStringLiteral("flow 3"));
    expectText(names.tempLabel(386, feed, 1), {u"tп", "LC"}, QStringLiteral("temp 1"));
    expectText(names.pressLabel(386, feed, 2), {u"Pо", "LC"}, QStringLiteral("press 2"));
    EXPECT_EQ(names.formula(386, feed), u(u"Q = Мп(hп - hо)"));

    // the 382 tables (also read for the ФЛК-382-1) follow their own switch
    EXPECT_EQ(names.flowLabel(382, 8, 1), QStringLiteral("M1"));
    EXPECT_EQ(names.flowLabel(102, 8, 1), QStringLiteral("M1"));
    o.Letters382 = true;
    names = FamilyNames(o);
    EXPECT_EQ(names.flowLabel(382, 8, 1), u(u"Мп"));
    EXPECT_EQ(names.flowLabel(102, 8, 1), u(u"Мп"));
    // The lettered 382 formula for kind 8 begins with a Latin M, unlike the Cyrillic Мп of the
    // label above.
    EXPECT_EQ(names.formula(382, 8), u(u"Q = Mп(hп - hо)"));

    // no names outside the tables
    EXPECT_EQ(names.flowLabel(386, feed, 0), QString());
    // Channel numbers run 1..3 and kinds 0..15. Anything outside those ranges, or an unknown
    // devType, gives an empty string.
    EXPECT_EQ(names.flowLabel(386, feed, 4), QString());
    EXPECT_EQ(names.flowLabel(386, 16, 1), QString());
    EXPECT_EQ(names.formula(386, -1), QString());
    EXPECT_EQ(names.formula(1, 0), QString());
}

TEST(EnergyUnits, NamesAndSinglePrecisionFactors)
{
    const Text names[3] = {{u"Гкал", "CCCC"}, {u"МВт·ч", "CCC.C"}, {u"ГДж", "CCC"}};
    for (int i = 0; i < 3; ++i)
        expectText(EnergyUnitName(i), names[i], QStringLiteral("unit %1").arg(i));
    EXPECT_EQ(EnergyUnitName(1).at(3).unicode(), 0x00B7); // middle dot of "МВт·ч"

    // The 386 factors take МВт·ч as 1 and the 382 factors take Гкал as 1. Family 102 uses the 382
    // factors.
    const float f386[3] = {0.859845f, 1.0f, 3.6f};
    const float f382[3] = {1.0f, 1.163f, 4.1868f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(EnergyUnitFactor(386, i), f386[i]) << i;
        EXPECT_EQ(EnergyUnitFactor(382, i), f382[i]) << i;
        EXPECT_EQ(EnergyUnitFactor(102, i), f382[i]) << i;
    }
    // a single-precision 3.6 is a little below 3.6
    EXPECT_LT(double(EnergyUnitFactor(386, 2)), 3.6);
    // 0.859845 equals 1/1.163 to within 1e-6, so both tables agree on the ratio of Гкал to МВт·ч.
    EXPECT_NEAR(double(EnergyUnitFactor(386, 0)), 1.0 / 1.163, 1e-6);
    // an index out of range reads as the first unit instead of past the table
    EXPECT_EQ(EnergyUnitName(7), EnergyUnitName(0));
    EXPECT_EQ(EnergyUnitFactor(386, -1), f386[0]);
}

TEST(Months, NominativeAndGenitiveNames)
{
    const Text nom[12] = {{u"Январь ", "CCCCCC."}, {u"Февраль ", "CCCCCCC."}, {u"Март ", "CCCC."}, {u"Апрель ", "CCCCCC."}, {u"Май ", "CCC."}, {u"Июнь ", "CCCC."}, {u"Июль ", "CCCC."}, {u"Август ", "CCCCCC."}, {u"Сентябрь ", "CCCCCCCC."}, {u"Октябрь ", "CCCCCCC."}, {u"Ноябрь ", "CCCCCC."}, {u"Декабрь ", "CCCCCCC."}};
    const Text gen[12] = {{u" января ", ".CCCCCC."}, {u" февраля ", ".CCCCCCC."}, {u" марта ", ".CCCCC."}, {u" апреля ", ".CCCCCC."}, {u" мая ", ".CCC."}, {u" июня ", ".CCCC."}, {u" июля ", ".CCCC."}, {u" августа ", ".CCCCCCC."}, {u" сентября ", ".CCCCCCCC."}, {u" октября ", ".CCCCCCC."}, {u" ноября ", ".CCCCCC."}, {u" декабря ", ".CCCCCCC."}};
    for (int m = 1; m <= 12; ++m) {
        expectText(MonthName(m), nom[m - 1], QStringLiteral("month %1").arg(m));
        expectText(MonthNameGenitive(m), gen[m - 1], QStringLiteral("genitive %1").arg(m));
        // The spaces belong to the stored names: nominative names end with one and genitive names
        // begin with one.
        EXPECT_TRUE(MonthName(m).endsWith(QLatin1Char(' ')));
        EXPECT_TRUE(MonthNameGenitive(m).startsWith(QLatin1Char(' ')));
    }
    // Months are numbered 1..12; 0 and 13 give an empty string.
    EXPECT_EQ(MonthName(0), QString());
    EXPECT_EQ(MonthNameGenitive(13), QString());
}

TEST(Pipes, DiametersAndNominalFlows)
{
    // The pipe code c runs 0..7, and both tables are indexed by it. Codes 8 and up, and negative
    // codes, give 0.
    const int du[8] = {15, 25, 32, 40, 50, 80, 100, 150};
    const int gn[8] = {6, 16, 30, 40, 60, 160, 300, 600};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(PipeDiameter(c), du[c]) << c;
        EXPECT_EQ(NominalFlow102(c), gn[c]) << c;
    }
    for (int bad : {8, 255, -1}) {
        EXPECT_EQ(PipeDiameter(bad), 0) << bad;
        EXPECT_EQ(NominalFlow102(bad), 0) << bad;
    }
}

TEST(SensorWords, ByStateCode)
{
    const Text words[4] = {{u"KЗ", "LC"}, {u"OБРЫВ", "LCCCC"}, {u"KO", "LL"}, {u"НОРМА", "CCCCC"}};
    struct Case { uint8_t code; int word; };
    // Only codes 1, 16 and 17 have their own words. Every other code, including 0, 2, 15, 18 and
    // 255, reads НОРМА. КЗ and ОБРЫВ begin with a Latin letter, and КО is entirely Latin.
    const Case cases[] = {{1, 0}, {16, 1}, {17, 2}, {0, 3}, {2, 3}, {15, 3}, {18, 3}, {255, 3}};
    for (const Case &c : cases)
        expectText(GetSensorStateText(c.code), words[c.word], QStringLiteral("code %1").arg(c.code));
}

TEST(Dividers, MassByDecimalPointCode)
{
    // Codes 3, 4 and 5 divide by 10, 100 and 1000. Codes 0..2, and any code from 6 up, leave the
    // mass unchanged.
    const std::pair<uint8_t, double> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 10}, {4, 100}, {5, 1000}, {6, 1}, {255, 1}};
    for (auto [code, div] : cases)
        EXPECT_EQ(MassDivider(code), div) << int(code);
}

TEST_F(FamiliesTest, EnergyDividerHonoursModelCodeAndForceZpt)
{
    // The divider per code: 10 for both 1 and 2, then ten times more per step up to 100000 at 6,
    // and 1 for codes 0 and 7.
    const double byCode[8] = {1, 10, 10, 100, 1000, 10000, 100000, 1};
    for (bool force : {false, true}) {
        for (uint8_t model : {0, 1, 2, 3, 4, 9}) {
            for (uint8_t code = 0; code < 8; ++code) {
                // Models 3 and above always get 1 unless force is set, and force makes every model
                // use byCode. For example, model 4 with code 3 gives 1, but 100 with force, while
                // model 2 gives 100 either way.
                const double expected = (model >= 3 && !force) ? 1.0 : byCode[code];
                EXPECT_EQ(EnergyDivider(model, code, force), expected)
                    << "force " << force << " model " << int(model) << " code " << int(code);
            }
        }
    }
    EXPECT_EQ(EnergyDivider(4, 3, false), 1.0);
    EXPECT_EQ(EnergyDivider(2, 3, false), 100.0);
    EXPECT_EQ(EnergyDivider(4, 3, true), 100.0);
}

TEST(Families, RecordSizesSystemsAndChannelMasks)
{
    EXPECT_EQ(RecordSize(386), 384);
    EXPECT_EQ(RecordSize(382), 256);
    EXPECT_EQ(RecordSize(102), 64);
    EXPECT_EQ(RecordSize(0), 0);
    EXPECT_EQ(MaxSystems(386), 6);
    EXPECT_EQ(MaxSystems(382), 4);
    EXPECT_EQ(MaxSystems(102), 1);
    // Bit n of the mask, counted from 0, gives channel n + 1, in ascending order. For example,
    // 0x85 has bits 0, 2 and 7 set, so it gives channels 1, 3 and 8.
    EXPECT_EQ(ChannelsFromMask(0), QList<int>());
    EXPECT_EQ(ChannelsFromMask(0x01), QList<int>({1}));
    EXPECT_EQ(ChannelsFromMask(0x85), QList<int>({1, 3, 8}));
    EXPECT_EQ(ChannelsFromMask(0xFF), QList<int>({1, 2, 3, 4, 5, 6, 7, 8}));
}
