// File name, folder, extension and the write of a session's statistics file.
#include "reading/DumpSave.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvo;

static QByteArray rtcFor(uint16_t fam, uint32_t serial, uint8_t mod = 0)
{
    QByteArray rtc(8192, '\0');
    const int at = fam == 386 ? 338 : 124;
    rtc[at] = char(serial >> 24);
    rtc[at + 1] = char(serial >> 16);
    rtc[at + 2] = char(serial >> 8);
    rtc[at + 3] = char(serial);
    rtc[1777] = char(mod);
    return rtc;
}

TEST(DumpSave, NamesAndExtensions)
{
    const QDateTime now(QDate(2024, 2, 3), QTime(9, 5, 41));
    EXPECT_EQ(DumpBaseName(382, rtcFor(382, 1234), now), QStringLiteral("00001234-2024-02-03@09-05"));
    EXPECT_EQ(DumpBaseName(386, rtcFor(386, 4000000000u), now),
              QStringLiteral("4000000000-2024-02-03@09-05"));
    EXPECT_EQ(DumpExtension(386, rtcFor(386, 1, 41)), QStringLiteral(".3k2"));
    EXPECT_EQ(DumpExtension(386, rtcFor(386, 1, 72)), QStringLiteral(".3m9"));
    EXPECT_EQ(DumpExtension(386, rtcFor(386, 1, 61)), QStringLiteral(".386"));
    EXPECT_EQ(DumpExtension(382, rtcFor(382, 1, 41)), QStringLiteral(".382"));
    EXPECT_EQ(DumpExtension(102, QByteArray(8192, '\0')), QStringLiteral(".391"));

    QByteArray r102(8192, '\0');
    r102.replace(0, 7, " 123456");
    EXPECT_EQ(DumpSerial(102, r102), 123456u);
    r102.replace(0, 7, QByteArray("1234\0\0\0", 7)); // the passport's rule: NULs are blanks
    EXPECT_EQ(DumpSerial(102, r102), 1234u);
    r102.replace(0, 7, " 123456");
    EXPECT_EQ(DumpBaseName(102, r102, now), QStringLiteral(" 123456-2024-02-03@09-05"));
}

TEST(DumpSave, HostileMeterTextCannotLeaveTheFolder)
{
    const QDateTime now(QDate(2024, 2, 3), QTime(9, 5));
    const struct { const char chars[8]; const char *name; } cases[] = {
        {"../../x", "______x"},
        {"..\\a\x01:b", "___a__b"},
        {"12/3456", "12_3456"},
        {"\0\0\0\0\0\0\0", "_______"},
    };
    for (const auto &c : cases) {
        QByteArray rtc(8192, '\0');
        rtc.replace(0, 7, QByteArray(c.chars, 7));
        const QString n = DumpBaseName(102, rtc, now);
        EXPECT_EQ(n, QString::fromLatin1(c.name) + QStringLiteral("-2024-02-03@09-05"));
        EXPECT_FALSE(n.contains(QLatin1Char('/')));
        EXPECT_FALSE(n.contains(QLatin1String("..")));
        EXPECT_EQ(DumpSerial(102, rtc), 0u); // not a number: folder 00000000
    }
}

TEST(DumpSave, FolderRules)
{
    EXPECT_EQ(DumpFolder(QStringLiteral("/p/Data/"), true, 1234), QStringLiteral("/p/Data/00001234"));
    EXPECT_EQ(DumpFolder(QStringLiteral("/p/Data/"), false, 1234), QStringLiteral("/p/Data"));
}

TEST(DumpSave, WriteDumpIsWholeOrNothing)
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/Data/00001234/00001234-x.382");
    QByteArray stat(1048576, '\x11'), rtc(8192, '\x22');
    QString err;
    ASSERT_TRUE(WriteDump(path, stat, rtc, &err)) << err.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), stat + rtc);

    // A folder that cannot be made: clear reason, nothing left behind.
    QFile blocker(tmp.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString bad = tmp.path() + QStringLiteral("/file/sub/x.386");
    err.clear();
    EXPECT_FALSE(WriteDump(bad, stat, rtc, &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(QFile::exists(bad));
}
