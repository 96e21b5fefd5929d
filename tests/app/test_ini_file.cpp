// The INI store: byte-exact preservation of files written by other programs,
// both encodings, lookups, additions and every way a write can fail.
#include "base/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using kelvo::IniFile;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Writes the bytes in one go. A failed ASSERT here returns only from this helper, as gtest fatal
// assertions do, so the calling test carries on and fails later at its comparisons.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A settings file as a Windows program leaves it: Windows-1251, CRLF, a
// comment, an unknown key with blanks around "=", a blank line, a comment
// before the next section and no line end after the last line.
const QByteArray Cp1251Header = QByteArray("; \xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8 \xCE\xCE\xCE \xAB\xD2\xE5\xEF\xEB\xEE\xBB\r\n");
// Holds the unknown key with blanks on both sides of "=" and ends in an empty line. It is reused
// unchanged in expected outputs, so every untouched line is compared byte for byte.
const QByteArray Cp1251Settings = "[Settings]\r\nComPort=3\r\nUnknownKey = something\r\n\r\n";
// The Consumer and Address lines are kept as separate pieces so expected files can swap one line
// or insert a new line between them.
const QByteArray Cp1251Consumer = QByteArray("Consumer=") + "\xC8\xE2\xE0\xED\xEE\xE2" + "\r\n";
const QByteArray Cp1251Address = QByteArray("Address=") + "\xF3\xEB. \xCB\xE5\xED\xE8\xED\xE0" + ", 5\r\n";
// The tail ends in "foo=bar" with no line end, so the tests also check that a missing final line
// end stays missing.
const QByteArray Cp1251Tail = QByteArray("; ") + "\xEA\xEE\xED\xE5\xF6" + "\r\n[Extra]\r\nfoo=bar";

// Assembles the whole file. The "[Reports]" header is added between the pieces, so each expected
// file spells it out again in the same place.
QByteArray cp1251File()
{
    return Cp1251Header + Cp1251Settings + "[Reports]\r\n" + Cp1251Consumer + Cp1251Address
           + Cp1251Tail;
}

// Each test gets a fresh temporary folder, removed with the fixture, so files never carry over
// from one test to the next.
class IniFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Only builds the path. Each test creates, or deliberately leaves missing, the file there.
    QString path() const { return dir.filePath(QStringLiteral("KelvoStat.ini")); }
};

TEST_F(IniFileTest, Cp1251FileKeepsEveryOtherByteOnValueWrite)
{
    writeAll(path(), cp1251File());
    IniFile ini;
    // Because the file holds bytes that are not valid UTF-8, the next check expects the store to
    // take it as Windows-1251.
    ASSERT_TRUE(ini.load(path()));
    EXPECT_EQ(ini.encoding(), IniFile::Encoding::Windows1251);
    EXPECT_EQ(ini.readString("Reports", "Address"), QStringLiteral("ул. Ленина, 5"));
    // The blanks around "=" are trimmed from both key and value when reading.
    EXPECT_EQ(ini.readString("Settings", "UnknownKey"), QStringLiteral("something"));

    QString error;
    // The error text is printed only if the write fails.
    ASSERT_TRUE(ini.writeString("Reports", "Consumer", QStringLiteral("Петров"), &error)) << error.toStdString();
    // Only the value bytes of the Consumer line change. The comment, the unknown key, the empty
    // line, the CRLF ends and the missing final line end all stay as loaded.
    const QByteArray expected = Cp1251Header + Cp1251Settings + "[Reports]\r\n"
                                + QByteArray("Consumer=\xCF\xE5\xF2\xF0\xEE\xE2\r\n") + Cp1251Address
                                + Cp1251Tail;
    // The write reaches the disk at once; the test makes no separate save call before reading the
    // file.
    EXPECT_EQ(readAll(path()), expected);
}

TEST_F(IniFileTest, Cp1251FileAddsKeysAndSectionsWithItsOwnLineEnds)
{
    writeAll(path(), cp1251File());
    IniFile ini;
    ASSERT_TRUE(ini.load(path()));
    // The new value is stored in the file's own encoding.
    ASSERT_TRUE(ini.writeString("Reports", "Phone", QStringLiteral("Иванов")));
    // A new section must go to the end, and true is expected to be written as "1".
    ASSERT_TRUE(ini.writeBool("New", "Flag", true));
    // The new key follows the last key of its section, ahead of the comment
    // that belongs to the next section; the new section goes to the end.
    const QByteArray expected = Cp1251Header + Cp1251Settings + "[Reports]\r\n" + Cp1251Consumer
                                + Cp1251Address + QByteArray("Phone=\xC8\xE2\xE0\xED\xEE\xE2\r\n")
                                + Cp1251Tail + "\r\n[New]\r\nFlag=1\r\n";
    // The old last line had no line end, so a CRLF is added before "[New]". The new header and key
    // then each end in CRLF, matching the file.
    EXPECT_EQ(readAll(path()), expected);

    IniFile again;
    ASSERT_TRUE(again.load(path()));
    // Lower-case names find the mixed-case section and key. A fresh object proves the bytes on
    // disk decode back to the same text.
    EXPECT_TRUE(again.readBool("new", "flag", false));
    EXPECT_EQ(again.readString("Reports", "Phone"), QStringLiteral("Иванов"));
}

TEST_F(IniFileTest, Cp1251FileRefusesTextItCannotHold)
{
    writeAll(path(), cp1251File());
    IniFile ini;
    ASSERT_TRUE(ini.load(path()));
    QString error;
    // These characters have no Windows-1251 byte, so the write must fail rather than store
    // substitutes.
    EXPECT_FALSE(ini.writeString("Reports", "Consumer", QStringLiteral("温度"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Windows-1251"))) << error.toStdString();
    // A refused write leaves the file untouched…
    EXPECT_EQ(readAll(path()), cp1251File());
    // …and the value in memory as it was.
    EXPECT_EQ(ini.readString("Reports", "Consumer"), QStringLiteral("Иванов"));
}

// Decodes all 256 byte values and encodes the result again. Equality holds only if each byte maps
// to its own character and back, including the control range.
TEST(Windows1251, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = kelvo::decodeWindows1251(all);
    EXPECT_EQ(text.mid(0xC0, 3), QStringLiteral("АБВ"));
    EXPECT_EQ(text.at(0xA8), QChar(u'Ё'));
    EXPECT_EQ(text.at(0xB9), QChar(u'№'));
    EXPECT_EQ(text.at(0x88), QChar(u'€'));
    bool ok = false;
    // ok starts false, so the check also proves that the encoder set it.
    EXPECT_EQ(kelvo::encodeWindows1251(text, &ok), all);
    EXPECT_TRUE(ok);
}

TEST_F(IniFileTest, Utf8RoundTripWithLfEnds)
{
    // A "#" comment, LF ends and a final line end. Every byte is valid UTF-8, so the file is
    // expected to be taken as UTF-8.
    const QByteArray original = QStringLiteral("# комментарий\n[Reports]\nConsumer=Иванов\nPName1=Ёлка\n").toUtf8();
    writeAll(path(), original);
    IniFile ini;
    ASSERT_TRUE(ini.load(path()));
    EXPECT_EQ(ini.encoding(), IniFile::Encoding::Utf8);
    // This value has characters outside Windows-1251, which a UTF-8 file accepts.
    ASSERT_TRUE(ini.writeString("Reports", "Consumer", QStringLiteral("ООО «Тепло» №1 — 温度")));
    // Only the value changes; the LF ends get no CR added.
    EXPECT_EQ(readAll(path()),
              QStringLiteral("# комментарий\n[Reports]\nConsumer=ООО «Тепло» №1 — 温度\nPName1=Ёлка\n").toUtf8());
    IniFile again;
    ASSERT_TRUE(again.load(path()));
    EXPECT_EQ(again.readString("Reports", "Consumer"), QStringLiteral("ООО «Тепло» №1 — 温度"));
}

TEST_F(IniFileTest, Utf8ByteOrderMarkIsKept)
{
    // The byte order mark sits right before the first header and must not hide "[A]" from lookups.
    writeAll(path(), QByteArray("\xEF\xBB\xBF[A]\nk=1\n"));
    IniFile ini;
    ASSERT_TRUE(ini.load(path()));
    EXPECT_EQ(ini.readInteger("A", "k", 0), 1);
    ASSERT_TRUE(ini.writeInteger("A", "k", 2));
    // The mark stays at the start of the rewritten file.
    EXPECT_EQ(readAll(path()), QByteArray("\xEF\xBB\xBF[A]\nk=2\n"));
}

TEST_F(IniFileTest, LookupsIgnoreCaseAndWritesKeepTheFileSpelling)
{
    writeAll(path(), "[settings]\ncomport = 5\n");
    IniFile ini;
    ASSERT_TRUE(ini.load(path()));
    // Names match in any case.
    EXPECT_EQ(ini.readInteger("Settings", "ComPort", 1), 5);
    EXPECT_EQ(ini.readInteger("SETTINGS", "COMPORT", 1), 5);
    EXPECT_TRUE(ini.contains("Settings", "comPORT"));
    ASSERT_TRUE(ini.writeInteger("SETTINGS", "COMPORT", 6));
    // The rewrite keeps the file's lower-case names and the blank before "=". The new value goes
    // right after "=", so the old blank after "=" is gone.
    EXPECT_EQ(readAll(path()), QByteArray("[settings]\ncomport =6\n"));
}

TEST_F(IniFileTest, FirstDuplicateWinsForReadsAndWrites)
{
    // A key repeated within one section, and a second section whose name differs only in case.
    const QByteArray text = "[S]\nk=first\nk=second\n[s]\nk=third\nonly=here\n";
    writeAll(path(), text);
    IniFile ini;
    ASSERT_TRUE(ini.load(path()));
    // The first occurrence of k in the first section answers.
    EXPECT_EQ(ini.readString("S", "k"), QStringLiteral("first"));
    // The second section of the same name is not consulted at all.
    EXPECT_FALSE(ini.contains("S", "only"));
    // The section is listed once, spelled as it first appears in the file.
    EXPECT_EQ(ini.sections(), QStringList{QStringLiteral("S")});
    // The repeated key is also listed only once.
    EXPECT_EQ(ini.keys("s"), QStringList{QStringLiteral("k")});
    ASSERT_TRUE(ini.writeString("S", "k", "new"));
    // Only the first k changes. The duplicate key and the second section stay byte for byte.
    EXPECT_EQ(readAll(path()), QByteArray("[S]\nk=new\nk=second\n[s]\nk=third\nonly=here\n"));
}

TEST_F(IniFileTest, GarbageAndLongValuesAreToleratedAndKept)
{
    // A 200000-byte value checks that long lines are neither cut off nor rejected.
    const QByteArray longValue(200000, 'x');
    // Lines before any section, an empty key, an unclosed header, lines without "=" and control
    // bytes. Loading must still succeed and skip them.
    const QByteArray text = QByteArray("garbage before any section\n=no key\n[Broken\n[S]\n")
                            + "just words\n\x01\x02\x03\nlong=" + longValue + "\nk=7\n";
    writeAll(path(), text);
    IniFile ini;
    ASSERT_TRUE(ini.load(path()));
    EXPECT_EQ(ini.readString("S", "long").size(), longValue.size());
    EXPECT_EQ(ini.readInteger("S", "k", 0), 7);
    ASSERT_TRUE(ini.writeInteger("S", "k", 8));
    // Only the k line differs; "k=7\n" occurs once, so the single replacement yields the expected
    // text.
    QByteArray expected = text;
    expected.replace("k=7\n", "k=8\n");
    EXPECT_EQ(readAll(path()), expected);
}

// Works on in-memory bytes only, so no file or folder is involved.
TEST(IniFileNumbers, IntegersAndBooleansParseOrFallBack)
{
    struct Case
    {
        const char *text;
        int integer;   // readInteger with default -77
        int boolean;   // readBool with default true: 1, 0
    };
    // Blanks around the number and a leading sign are accepted, and the full 32-bit range parses.
    // The lowest value is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // in int. Anything out of range or with other characters gives the default. readBool gives
    // false only for values that parse to 0; text that is not a number keeps the default true.
    const Case cases[] = {
        {"25", 25, 1},           {" 7 ", 7, 1},          {"-1", -1, 1},
        {"+4", 4, 1},            {"0", 0, 0},            {"000", 0, 0},
        {"2147483647", 2147483647, 1},                   {"-2147483648", -2147483647 - 1, 1},
        {"2147483648", -77, 1},  {"99999999999999999999", -77, 1},
        {"12abc", -77, 1},       {"abc", -77, 1},        {"", -77, 1},
        {"0x10", -77, 1},        {"1.5", -77, 1},        {"-", -77, 1},
        {"1 2", -77, 1},
    };
    for (const Case &c : cases) {
        IniFile ini;
        ini.loadFromBytes(QByteArray("[S]\nv=") + c.text + "\n");
        EXPECT_EQ(ini.readInteger("S", "v", -77), c.integer) << c.text;
        EXPECT_EQ(ini.readBool("S", "v", true), c.boolean != 0) << c.text;
    }
    // An object never loaded acts as an empty store, so every read returns its default.
    IniFile empty;
    EXPECT_EQ(empty.readInteger("S", "v", 42), 42);
    EXPECT_FALSE(empty.readBool("S", "v", false));
    EXPECT_EQ(empty.readString("S", "v", "def"), QStringLiteral("def"));
}

TEST_F(IniFileTest, HandEditsMadeWhileRunningSurviveAWriteOfAnotherKey)
{
    writeAll(path(), "[Settings]\nComPort=1\nNetAddress=0\n");
    IniFile ini;
    ASSERT_TRUE(ini.load(path()));
    // Another program edits the file after it was loaded: it changes ComPort and adds a key.
    writeAll(path(), "[Settings]\nComPort=4\nNetAddress=0\nOneSystem=1\n");
    // The write must start from the file's current bytes rather than from those read at load time,
    // so both outside edits survive.
    ASSERT_TRUE(ini.writeInteger("Settings", "NetAddress", 9));
    EXPECT_EQ(readAll(path()), QByteArray("[Settings]\nComPort=4\nNetAddress=9\nOneSystem=1\n"));
}

TEST_F(IniFileTest, MissingFileIsEmptyAndTheFirstWriteCreatesIt)
{
    // Neither the file nor the two folders above it exist.
    const QString p = dir.filePath(QStringLiteral("sub/folder/KelvoStat.ini"));
    IniFile ini;
    // A missing file loads as empty and counts as success.
    ASSERT_TRUE(ini.load(p));
    EXPECT_TRUE(ini.sections().isEmpty());
    // The first write creates the folders and the file. With no existing file to follow, the new
    // lines end in LF.
    ASSERT_TRUE(ini.writeInteger("Settings", "NetAddress", 17));
    // The second key joins the section made by the first write.
    ASSERT_TRUE(ini.writeString("Settings", "SockIP", "10.0.0.1"));
    EXPECT_EQ(readAll(p), QByteArray("[Settings]\nNetAddress=17\nSockIP=10.0.0.1\n"));
}

TEST_F(IniFileTest, UnreadableFileGivesDefaultsAndIsNeverOverwritten)
{
    // A folder where the file should be stands for any file that cannot be read.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("KelvoStat.ini")));
    IniFile ini;
    QString error;
    // Loading fails and explains why.
    EXPECT_FALSE(ini.load(path(), &error));
    EXPECT_FALSE(error.isEmpty());
    // After a failed load, reads return their defaults.
    EXPECT_EQ(ini.readInteger("Settings", "ComPort", 1), 1);
    error.clear();
    // A store whose load failed refuses every write, so whatever is in place of the file is never
    // replaced.
    EXPECT_FALSE(ini.writeInteger("Settings", "ComPort", 2, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Не удалось записать файл настроек"))) << error.toStdString();
    // The folder is still there.
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

TEST_F(IniFileTest, DeviceOrPipeInPlaceOfTheFileIsNotRead)
{
    // Reading either would never end.
    ASSERT_EQ(mkfifo(path().toLocal8Bit().constData(), 0600), 0);
    IniFile ini;
    QString error;
    EXPECT_FALSE(ini.load(path(), &error));
    EXPECT_FALSE(error.isEmpty());
    // A character device is refused in the same way as the pipe.
    EXPECT_FALSE(ini.load(QStringLiteral("/dev/zero"), &error));
}

TEST_F(IniFileTest, WriteIntoAnUnusableFolderReportsFailureAndKeepsMemory)
{
    // The folder of the file is a plain file: nothing can be created there,
    // whoever runs the test.
    writeAll(dir.filePath(QStringLiteral("notafolder")), "x");
    // The path runs through a plain file. Loading treats it as missing and succeeds, but no folder
    // can be created there later.
    const QString p = dir.filePath(QStringLiteral("notafolder/KelvoStat.ini"));
    IniFile ini;
    ASSERT_TRUE(ini.load(p));
    QString error;
    EXPECT_FALSE(ini.writeString("Reports", "Consumer", "x", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Не удалось записать файл настроек"))) << error.toStdString();
    // After the failed write, memory does not hold the key either, so memory and disk still agree.
    EXPECT_FALSE(ini.contains("Reports", "Consumer"));
}

TEST_F(IniFileTest, WriteIntoAReadOnlyFolderReportsFailure)
{
    // Folder permissions do not stop root, so the write would succeed and the test would prove
    // nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    writeAll(path(), "[S]\nk=1\n");
    // Only the folder loses its write permission; the file keeps its own.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    IniFile ini;
    ASSERT_TRUE(ini.load(path()));
    QString error;
    EXPECT_FALSE(ini.writeInteger("S", "k", 2, &error));
    EXPECT_FALSE(error.isEmpty());
    // The value in memory also keeps the old number.
    EXPECT_EQ(ini.readInteger("S", "k", 0), 1);
    // Write permission comes back before the file is read and so that QTemporaryDir can remove the
    // folder.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readAll(path()), QByteArray("[S]\nk=1\n"));
}

TEST_F(IniFileTest, WritesThatWouldBreakTheFileStructureAreRefused)
{
    writeAll(path(), "[S]\nk=1\n");
    IniFile ini;
    ASSERT_TRUE(ini.load(path()));
    struct Case
    {
        QString section, key, value;
    };
    // The cases are a line end that would start a new section, a bare CR, "=" inside a key, an
    // empty key, "]" inside a section name, an empty section name and a key shaped like a header.
    const Case cases[] = {
        {"S", "k", "1\n[Evil]\nx=1"},
        {"S", "k", "a\rb"},
        {"S", "a=b", "1"},
        {"S", "", "1"},
        {"S]x", "k", "1"},
        {"", "k", "1"},
        {"S", "[T]", "1"},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_FALSE(ini.writeString(c.section, c.key, c.value, &error)) << c.key.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    // None of the refused writes touched the file.
    EXPECT_EQ(readAll(path()), QByteArray("[S]\nk=1\n"));
}

} // namespace
