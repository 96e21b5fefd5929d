// The adapter's file table: list lines, details, refused entries, the
// conversion of each kind and the saved file's name and place.
#include "AdapterFixtures.h"
#include "adapter/UnvConvert.h"
#include "adapter/UnvFetch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvo;
using kelvotest::UnvFileSpec;

namespace {

// Kind 1 with 256-byte records maps to family 382 in the family test; 1500 hourly and 300 daily
// records give a size of 256 * 1800.
UnvFileSpec spec382()
{
    UnvFileSpec s;
    s.kind = 1;
    s.units = 16;
    s.hourUnits = 1536;
    s.hourCount = 1500;
    s.dayUnits = 384;
    s.dayCount = 300;
    s.recordSize = 256;
    return s;
}

// Kind 1 with 64-byte records maps to family 102.
UnvFileSpec spec102()
{
    UnvFileSpec s;
    s.kind = 1;
    s.units = 4;
    s.hourUnits = 384;
    s.hourCount = 10;
    s.dayUnits = 96;
    s.dayCount = 2;
    s.recordSize = 64;
    return s;
}

// Builds a table holding only this spec's file and converts that entry; why is filled only when
// the caller passes it.
bool convert(const UnvFileSpec &s, const QByteArray &contents, UnvImage &img, QString *why = nullptr)
{
    UnvTable t;
    kelvotest::addFile(t, s);
    return ConvertUnvFile(t.entry(s.file), t.descriptor(s.file), contents, img, why);
}

} // namespace

TEST(UnvTable, ListLinesAndDetails)
{
    UnvTable t;
    UnvFileSpec a;
    a.file = 3;
    a.subKind = 1;
    a.name = QByteArray("12 34\x01" "56", 8);
    kelvotest::addFile(t, a);
    UnvFileSpec b = spec382();
    b.file = 7;
    b.name = "7654321";
    kelvotest::addFile(t, b);
    UnvFileSpec c;
    c.file = 9;
    c.subKind = 2;
    kelvotest::addFile(t, c);
    UnvFileSpec d;
    d.file = 12;
    d.subKind = 5;
    kelvotest::addFile(t, d);
    UnvFileSpec gone;
    gone.file = 5;
    gone.kind = 0xFF;
    // Kind 0xFF marks a removed entry, so file 5 is left out of the list, which runs in ascending
    // file order.
    kelvotest::addFile(t, gone);

    EXPECT_EQ(t.listedFiles(), (QVector<int>{3, 7, 9, 12}));
    // The list line shows only the digits of the name, while the device text keeps the spaces,
    // shows the 0x01 byte as a space and holds seven characters.
    EXPECT_EQ(t.listText(3), QStringLiteral("[003] ЖДК-09 №123456"));
    EXPECT_EQ(t.listText(7), QStringLiteral("[007] ФЛК-382 №7654321"));
    EXPECT_EQ(t.listText(9), QStringLiteral("[009] ФЛК-382 №1234567"));
    EXPECT_EQ(t.listText(12), QStringLiteral("[012] ФЛК-386 №1234567"));
    EXPECT_EQ(t.deviceText(3), QStringLiteral("ЖДК-09 №12 34 5"));
    EXPECT_EQ(t.dateText(3), QStringLiteral("13.02.24 09:04"));
    EXPECT_EQ(t.descriptor(7).hourCount, 1500);
    EXPECT_EQ(t.descriptor(7).dayCount, 300);
    // The size is 256 bytes per record over the 1500 hourly and 300 daily records.
    EXPECT_EQ(t.sizeValue(7), 256 * 1800);
}

TEST(UnvTable, RefusedEntriesNameTheFile)
{
    struct Case { const char *what; UnvFileSpec s; };
    std::vector<Case> cases;
    // Each case starts from the fixture's default spec for file 42 and changes one part, so
    // exactly one check should refuse it.
    auto add = [&](const char *what, auto change) {
        UnvFileSpec s;
        s.file = 42;
        change(s);
        cases.push_back({what, s});
    };
    add("length 0", [](UnvFileSpec &s) { s.units = 0; });
    add("length 33", [](UnvFileSpec &s) { s.units = 33; });
    add("blocks past 65535", [](UnvFileSpec &s) { s.firstBlock = 65000; });
    add("parts beyond the length", [](UnvFileSpec &s) { s.units = 14; });
    add("hourly past the daily start", [](UnvFileSpec &s) { s.units = 32; s.hourUnits = 2593; });
    add("daily past the timer", [](UnvFileSpec &s) { s.units = 32; s.hourUnits = 10; s.dayUnits = 1505; });
    add("kind 1 record size 128", [](UnvFileSpec &s) { s = spec382(); s.file = 42; s.recordSize = 128; });
    add("kind 1 hourly past daily", [](UnvFileSpec &s) { s = spec102(); s.file = 42; s.units = 8; s.hourUnits = 385; });
    for (const Case &c : cases) {
        UnvTable t;
        kelvotest::addFile(t, c.s);
        const QString p = UnvEntryProblem(t.entry(42), t.descriptor(42));
        // Every refusal must begin with the file number padded to three digits.
        EXPECT_TRUE(p.startsWith(QStringLiteral("Файл [042]"))) << c.what << ": " << p.toStdString();
    }
    UnvTable ok;
    kelvotest::addFile(ok, UnvFileSpec{});
    // The unchanged default spec, which is file 1, gives an empty string, meaning it is accepted.
    EXPECT_EQ(UnvEntryProblem(ok.entry(1), ok.descriptor(1)), QString());
}

TEST(UnvConvert, EachEntryKindFindsItsFamily)
{
    struct Case { uint8_t kind; uint16_t recordSize; int devType; };
    const Case cases[] = {
        {0, 0, 386}, {0, 256, 386}, {1, 256, 382}, {1, 64, 102}, {1, 384, 0}, {1, 0, 0}, {2, 256, 0}, {0xFF, 64, 0},
    };
    for (const Case &c : cases) {
        const FamilyDescriptor *f = UnvFamily(c.kind, c.recordSize);
        EXPECT_EQ(f ? f->devType : 0, c.devType) << int(c.kind) << "/" << c.recordSize;
    }
    UnvFileSpec s = spec382();
    s.file = 42;
    s.recordSize = 128;
    UnvTable t;
    kelvotest::addFile(t, s);
    // The message names the rejected record size and the two sizes that are accepted.
    EXPECT_EQ(UnvEntryProblem(t.entry(42), t.descriptor(42)),
              QStringLiteral("Файл [042]: неизвестный размер записи 128 (ожидается 256 или 64)"));
}

TEST(UnvConvert, Family386CodesLayoutAndExtension)
{
    struct Case { uint8_t b32, b35; bool longArchive; uint8_t model, mod; const char *ext; };
    // Bytes 32 and 35 of the input choose the model and mod codes written to rtc bytes 1776 and
    // 1777, and the extension; the codes are 0 when no row applies.
    const Case cases[] = {
        {17, 1, false, 3, 0x29, ".3k2"}, {18, 1, false, 4, 0x29, ".3k2"}, {17, 0, false, 3, 0x3D, ".386"},
        {18, 0, true, 4, 0x3E, ".386"},  {20, 0, true, 4, 0x48, ".3m9"},  {19, 0, false, 0, 0, ".386"},
    };
    for (const Case &c : cases) {
        UnvFileSpec s;
        if (c.longArchive) {
            // These sizes give 2592 hourly blocks, filling the long layout up to its daily part,
            // with 1104 daily blocks after it.
            s.units = 29;
            s.hourUnits = 2592;
            s.dayUnits = 1104;
        }
        QByteArray in = kelvotest::contentsFor(s);
        in[32] = char(c.b32);
        in[35] = char(c.b35);
        in[1776] = 9; // whatever the copy holds is derived afresh
        in[1777] = 9;
        in[360] = char(c.longArchive ? 0x1F : 0x1E);
        in[361] = 0x25;
        UnvImage img;
        ASSERT_TRUE(convert(s, in, img));
        EXPECT_EQ(img.devType, 386);
        EXPECT_EQ(uint8_t(img.rtc[1776]), c.model) << int(c.b32);
        EXPECT_EQ(uint8_t(img.rtc[1777]), c.mod) << int(c.b32);
        EXPECT_EQ(img.extension, QLatin1String(c.ext));
        // The daily part starts at 331776 bytes (block 1296) in the 512 KiB short layout, and at
        // 663552 bytes (block 2592) in the 1 MiB long layout.
        const int dayAt = c.longArchive ? 663552 : 331776;
        ASSERT_EQ(img.stat.size(), c.longArchive ? 1048576 : 524288);
        // The total is stat + 2048 bytes of rtc, plus a 2048-byte zero tail only in the long
        // layout: 526336 or 1052672.
        EXPECT_EQ(img.stat.size() + img.rtc.size() + img.tail.size(), c.longArchive ? 1052672 : 526336);
        EXPECT_EQ(img.tail, QByteArray(c.longArchive ? 2048 : 0, '\0'));
        // The input is 2048 rtc bytes, then the hourly blocks, then the daily blocks, each placed
        // at its own start in stat.
        EXPECT_EQ(img.stat.left(s.hourUnits * 256), in.mid(2048, s.hourUnits * 256));
        EXPECT_EQ(img.stat.mid(dayAt, s.dayUnits * 256), in.mid(2048 + s.hourUnits * 256, s.dayUnits * 256));
        // The bytes between the parts and after them stay zero.
        EXPECT_EQ(img.stat.mid(s.hourUnits * 256, dayAt - s.hourUnits * 256).count('\0'), dayAt - s.hourUnits * 256);
        EXPECT_EQ(img.stat.mid(dayAt + s.dayUnits * 256).count('\0'), img.stat.size() - dayAt - s.dayUnits * 256);
        // The rtc is a copy of the first 2048 input bytes with only the two code bytes replaced.
        QByteArray rtc = in.left(2048);
        rtc[1776] = char(c.model);
        rtc[1777] = char(c.mod);
        EXPECT_EQ(img.rtc, rtc);
    }
}

TEST(UnvConvert, ShortLayoutThatCannotHoldTheHourlyPartIsRefused)
{
    UnvFileSpec s;
    s.units = 29;
    // 2592 hourly blocks need 663552 bytes, more than the 331776 bytes before the short layout's
    // daily part, so conversion fails and names file [001].
    s.hourUnits = 2592; // fits the long layout only
    s.dayUnits = 1104;
    QByteArray in = kelvotest::contentsFor(s);
    UnvImage img;
    QString why;
    EXPECT_FALSE(convert(s, in, img, &why));
    EXPECT_TRUE(why.startsWith(QStringLiteral("Файл [001]"))) << why.toStdString();
}

TEST(UnvConvert, Families382And102)
{
    {
        const UnvFileSpec s = spec382();
        const QByteArray in = kelvotest::contentsFor(s);
        UnvImage img;
        ASSERT_TRUE(convert(s, in, img));
        EXPECT_EQ(img.devType, 382);
        EXPECT_EQ(img.extension, QStringLiteral(".382"));
        EXPECT_EQ(img.stat.size() + img.rtc.size() + img.tail.size(), 526336);
        // In family 382 the daily part follows the 1536 hourly blocks directly, at 1536 * 256 =
        // 393216, and the rtc is copied unchanged.
        EXPECT_EQ(img.stat.mid(393216, 384 * 256), in.mid(2048 + 1536 * 256, 384 * 256));
        EXPECT_EQ(img.rtc, in.left(2048));
    }
    {
        const UnvFileSpec s = spec102();
        const QByteArray in = kelvotest::contentsFor(s);
        UnvImage img;
        ASSERT_TRUE(convert(s, in, img));
        EXPECT_EQ(img.devType, 102);
        EXPECT_EQ(img.extension, QStringLiteral(".391"));
        EXPECT_EQ(img.stat.size() + img.rtc.size() + img.tail.size(), 526336);
        // In family 102 the daily part follows the 384 hourly blocks directly, at 98304.
        EXPECT_EQ(img.stat.left(98304), in.mid(2048, 98304));
        EXPECT_EQ(img.stat.mid(98304, 96 * 256), in.mid(2048 + 98304, 96 * 256));
        // Seven rtc bytes at 512 are rebuilt from fixed bytes around input byte 515, and 24 bytes
        // at 520 come from input offset 1976; the other checked ranges are copied as they are.
        EXPECT_EQ(img.rtc.mid(512, 7), QByteArray::fromHex("050409") + in.mid(515, 1) + QByteArray::fromHex("130224"));
        EXPECT_EQ(img.rtc.mid(520, 24), in.mid(1976, 24));
        EXPECT_EQ(img.rtc.left(512), in.left(512));
        EXPECT_EQ(img.rtc.mid(544), in.mid(544, 2048 - 544));
    }
}

TEST(UnvSave, NamesAreCleanedAndStayInTheFolder)
{
    struct Case { QByteArray name; const char *file; };
    // The name becomes seven characters: '.', '/', '\\' and 0x7F turn into '_', other control
    // bytes into spaces, and short names are padded with spaces. The high bytes of one case come
    // out as the Cyrillic letters shown, and a stamp and the extension follow.
    const Case cases[] = {
        {"0001234 ", "0001234_13_02_24@09_04_05.386"},
        {QByteArray("12\x01\x02" "345", 7), "12  345_13_02_24@09_04_05.386"},
        {"../../x", "______x_13_02_24@09_04_05.386"},
        {"\xCD\xEE\xEC\xE5\xF0 1", "Номер 1_13_02_24@09_04_05.386"},
        {"/a/b", "_a_b   _13_02_24@09_04_05.386"},
        {QByteArray("a\\b\x7f..", 6), "a_b___ _13_02_24@09_04_05.386"},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        UnvFileSpec s;
        s.name = c.name;
        UnvTable t;
        kelvotest::addFile(t, s);
        const QString name = UnvStatFileName(t.descriptor(1), QStringLiteral(".386"));
        EXPECT_EQ(name, QString::fromUtf8(c.file)) << c.name.toHex().constData();
        UnvImage img;
        ASSERT_TRUE(convert(s, kelvotest::contentsFor(s), img));
        QString path, why;
        // The missing sub/deeper folders are created, and the file lands directly in them.
        ASSERT_TRUE(SaveUnvImage(dir.path() + QStringLiteral("/sub/deeper"), name, img, &path, &why))
            << why.toStdString();
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(dir.path() + QStringLiteral("/sub/deeper")).absolutePath());
        EXPECT_EQ(QFileInfo(path).size(), 526336);
    }
    UnvImage img;
    QString path, why;
    // A name that climbs out of the folder is refused, and nothing is written above it.
    EXPECT_FALSE(SaveUnvImage(dir.path(), QStringLiteral("../escape.386"), img, &path, &why));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/../escape.386")));
}

TEST(UnvSave, UnwritableFolderIsAnErrorAndLeavesNothing)
{
    QTemporaryDir dir;
    // A plain file named "plain" stands where a folder is needed, so the folder cannot be created.
    QFile blocker(dir.path() + QStringLiteral("/plain"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UnvFileSpec s;
    UnvImage img;
    ASSERT_TRUE(convert(s, kelvotest::contentsFor(s), img));
    QString path, why;
    EXPECT_FALSE(SaveUnvImage(dir.path() + QStringLiteral("/plain/data"), QStringLiteral("x.386"), img, &path, &why));
    EXPECT_FALSE(why.isEmpty());
    // After the failure the folder holds only the blocker, so no partial file or folder is left
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QStringLiteral("plain")});
}
