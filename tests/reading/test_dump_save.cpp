// File name, folder, extension and the write of a session's statistics file.
#include "reading/DumpSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

using namespace kelvo;

// Builds an 8192-byte block with the serial stored high byte first at offset 338 for family 386 or
// 124 for the others, and the modification code at 1777; everything else is zero.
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
    // A 382 serial is padded to eight digits, and seconds are dropped: 09:05:41 becomes 09-05.
    EXPECT_EQ(DumpBaseName(382, rtcFor(382, 1234), now), QStringLiteral("00001234-2024-02-03@09-05"));
    // A serial longer than eight digits is printed in full.
    EXPECT_EQ(DumpBaseName(386, rtcFor(386, 4000000000u), now),
              QStringLiteral("4000000000-2024-02-03@09-05"));
    // For 386 the extension follows the modification: 41 gives .3k2, 72 gives .3m9, others such as
    // 61 give .386; for 382 it does not change the extension.
    EXPECT_EQ(DumpExtension(386, rtcFor(386, 1, 41)), QStringLiteral(".3k2"));
    EXPECT_EQ(DumpExtension(386, rtcFor(386, 1, 72)), QStringLiteral(".3m9"));
    EXPECT_EQ(DumpExtension(386, rtcFor(386, 1, 61)), QStringLiteral(".386"));
    EXPECT_EQ(DumpExtension(382, rtcFor(382, 1, 41)), QStringLiteral(".382"));
    EXPECT_EQ(DumpExtension(102, QByteArray(8192, '\0')), QStringLiteral(".391"));

    // For family 102 the serial is the text in the first 7 bytes of the block.
    QByteArray r102(8192, '\0');
    r102.replace(0, 7, " 123456");
    EXPECT_EQ(DumpSerial(102, r102), 123456u);
    r102.replace(0, 7, QByteArray("1234\0\0\0", 7)); // the passport's rule: NULs are blanks
    EXPECT_EQ(DumpSerial(102, r102), 1234u);
    r102.replace(0, 7, " 123456");
    // The base name keeps those 7 characters as they are, leading blank included, rather than a
    // padded number.
    EXPECT_EQ(DumpBaseName(102, r102, now), QStringLiteral(" 123456-2024-02-03@09-05"));
}

TEST(DumpSave, HostileMeterTextCannotLeaveTheFolder)
{
    const QDateTime now(QDate(2024, 2, 3), QTime(9, 5));
    // Seven bytes per case; char[8] leaves room for the literal's terminator.
    const struct { const char chars[8]; const char *name; } cases[] = {
        {"../../x", "______x"},
        {"..\\a\x01:b", "___a__b"},
        {"12/3456", "12_3456"},
        {"\0\0\0\0\0\0\0", "_______"},
    };
    // '.', '/', '\', ':', control bytes and NUL each become '_' while letters and digits stay, so
    // no separator and no ".." survive.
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

// With the per-serial flag the serial, padded to eight digits, becomes a subfolder; the trailing
// slash of the root is dropped either way.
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
    // WriteDump makes the missing Data/00001234 folders itself.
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
    // The parent is a plain file, so the folder cannot be made; WriteDump returns false with a
    // reason and no file.
    EXPECT_FALSE(WriteDump(bad, stat, rtc, &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(QFile::exists(bad));
}

// Empty when the file cannot be opened, so a missing file simply fails the comparison.
static QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whatever already holds the plain name, WriteNewDump writes base-2 beside it and never writes
// through it.
TEST(DumpSave, NewFileNeverReplacesNorFollowsALink)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QStringLiteral("/Data");
    const QByteArray stat(1048576, '\x11'), rtc(8192, '\x22');
    const QString base = QStringLiteral("00001234-2024-02-03@09-05");
    // What is already there under the name: an earlier read, a link planted
    // towards a file outside, a folder.
    const struct { const char *name; int kind; } taken[] = {{"file", 0}, {"link", 1}, {"folder", 2}};
    for (const auto &t : taken) {
        SCOPED_TRACE(t.name);
        // Each case starts from an empty Data folder, so the plain name is the only one taken.
        QDir(dir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString first = dir + QLatin1Char('/') + base + QStringLiteral(".386");
        const QString outside = tmp.path() + QStringLiteral("/victim");
        QFile v(outside);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("keep");
        v.close();
        if (t.kind == 0)
            ASSERT_TRUE(QFile::copy(outside, first));
        else if (t.kind == 1)
            ASSERT_TRUE(QFile::link(outside, first));
        else
            ASSERT_TRUE(QDir().mkpath(first));
        QString err;
        const QString path = WriteNewDump(dir, base, QStringLiteral(".386"), stat, rtc, &err);
        EXPECT_EQ(path, dir + QLatin1Char('/') + base + QStringLiteral("-2.386")) << err.toStdString();
        EXPECT_EQ(fileBytes(path), stat + rtc);
        // The planted link was not followed: the file outside still holds "keep".
        EXPECT_EQ(fileBytes(outside), QByteArray("keep"));
        if (t.kind == 1) {
            EXPECT_EQ(QFileInfo(first).symLinkTarget(), outside);
        }
        // No temporary file stays behind.
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), t.kind == 2 ? 1 : 2);
    }
}

// Eight threads write the same base at once; each must get its own file, and one of them the plain
// name.
TEST(DumpSave, ReadsOfOneMinuteKeepEveryFile)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QStringLiteral("/Data");
    const QString base = QStringLiteral("00001234-2024-02-03@09-05");
    QStringList paths(8);
    // Each thread writes only its own slot in paths, so they share no element.
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i)
        writers.emplace_back([&, i] {
            QString err;
            paths[i] = WriteNewDump(dir, base, QStringLiteral(".382"), QByteArray(4096, char(i)), QByteArray(),
                                    &err);
        });
    for (auto &w : writers)
        w.join();
    for (int i = 0; i < 8; ++i) {
        ASSERT_FALSE(paths[i].isEmpty());
        EXPECT_EQ(fileBytes(paths[i]), QByteArray(4096, char(i)));
    }
    // Eight distinct paths: no two writers got the same name.
    EXPECT_EQ(QSet<QString>(paths.begin(), paths.end()).size(), 8);
    EXPECT_TRUE(paths.contains(dir + QLatin1Char('/') + base + QStringLiteral(".382")));
}

// When the target folder cannot be used, SaveDump reports the error, marks the save as a fallback
// and writes the file under XDG_DATA_HOME, or under TMPDIR if that is unusable too.
TEST(DumpSave, FailedSaveGoesToTheFallbackFolders)
{
    QTemporaryDir tmp;
    QFile blocker(tmp.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The environment is saved here so it can be restored after the cases.
    const QByteArray oldData = qgetenv("XDG_DATA_HOME"), oldTmp = qgetenv("TMPDIR");
    const QString tmpDir = tmp.path() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(tmpDir));
    qputenv("TMPDIR", tmpDir.toLocal8Bit());
    const QByteArray stat(100, '\x11'), rtc(10, '\x22');
    const QString parent = QFileInfo(tmp.path()).absolutePath();
    const QString self = QFileInfo(tmp.path()).fileName();
    // replace is true for the --out case, where the given name is used as it stands instead of
    // gaining -2 and the like.
    const struct {
        const char *name;
        QString folder, base, ext;
        bool replace;
        QString dataHome, under;
    } cases[] = {
        {"data folder cannot be made", tmp.path() + QStringLiteral("/file/Data"), QStringLiteral("00001234-x"),
         QStringLiteral(".386"), false, tmp.path() + QStringLiteral("/user"), tmp.path() + QStringLiteral("/user/")},
        // --out naming a folder: the folder's own name is the file's.
        {"--out names a folder", parent, self, QString(), true, tmp.path() + QStringLiteral("/user"),
         tmp.path() + QStringLiteral("/user/")},
        {"user folder unusable too", tmp.path() + QStringLiteral("/file/Data"), QStringLiteral("00001234-x"),
         QStringLiteral(".386"), false, tmp.path() + QStringLiteral("/file"), tmpDir + QLatin1Char('/')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("XDG_DATA_HOME", c.dataHome.toLocal8Bit());
        const DumpSaved r = SaveDump(c.folder, c.base, c.ext, c.replace, stat, rtc);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_TRUE(r.fallback);
        EXPECT_TRUE(r.path.startsWith(c.under)) << r.path.toStdString();
        // The fallback keeps the file name and changes only the folder.
        EXPECT_TRUE(r.path.endsWith(QLatin1Char('/') + c.base + c.ext)) << r.path.toStdString();
        EXPECT_EQ(fileBytes(r.path), stat + rtc);
    }
    qputenv("XDG_DATA_HOME", oldData);
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
}
