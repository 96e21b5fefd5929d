// Statistics files: accepted sizes, family from the extension, model code
// fill-in, saving.
#include "archive/Families.h"
#include "archive/family386/Family386.h"
#include "archive/StatChild.h"
#include "archive/StatFile.h"
#include "support/TestImages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kelvo;
using namespace kelvotest;

namespace {

// File contents whose every byte tells its offset (mod 251, never 0), so the
// test can see which bytes landed where.
QByteArray marked(qint64 size)
{
    // Tests statistics files end to end. StatFileFormForSize turns a file length into archive and
    // timer byte counts. LoadStatFile copies those parts into a StatChild and takes the family
    // from the extension and timer bytes. FillModelCode fills model and modification codes from
    // other timer bytes, and SaveStatFile writes archive and timer back. The fill-in changes only
    // the loaded buffers; the source file stays as written, and the codes reach disk through a
    // save.
    QByteArray a(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        a[i] = char(1 + i % 251);
    return a;
}

uint8_t markAt(qint64 i) { return uint8_t(1 + i % 251); }

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // The helper returns true only when every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

// Each row gives one file length and the form expected for it.
struct SizeCase
{
    qint64 size;
    int archive; // 0 = wrong size
    // These are the timer bytes expected after the archive: 0, 2048, 4096 or 8192.
    int timer;
};

class StatFileSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(StatFileSize, LoadsTheDocumentedParts)
{
    const SizeCase c = GetParam();
    const StatFileForm form = StatFileFormForSize(c.size);
    EXPECT_EQ(form.archiveBytes, c.archive);
    EXPECT_EQ(form.timerBytes, c.timer);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dump.386"));
    ASSERT_TRUE(writeFile(path, marked(c.size)));
    StatChild child;
    const StatLoadStatus st = LoadStatFile(path, child);
    // A refused size must leave the child without data and with an all-zero StatBuff of full
    // length.
    if (c.archive == 0) {
        EXPECT_EQ(st, StatLoadStatus::WrongSize);
        EXPECT_FALSE(child.HasData());
        EXPECT_EQ(child.StatBuff().count('\0'), StatBuffSize);
        return;
    }
    ASSERT_EQ(st, StatLoadStatus::Ok);
    EXPECT_TRUE(child.HasData());
    EXPECT_EQ(child.StatBuff().size(), StatBuffSize);
    EXPECT_EQ(child.RTCBuff().size(), RTCBuffSize);
    // The last archive byte must carry the mark of its own offset, which shows the archive was
    // copied from file offset 0 with no shift.
    EXPECT_EQ(uint8_t(child.StatBuff()[c.archive - 1]), markAt(c.archive - 1));
    if (c.archive < StatBuffSize) {
        EXPECT_EQ(child.StatBuff().mid(c.archive).count('\0'), StatBuffSize - c.archive);
    }
    // Timer bytes up to the form's length (model code fill-in aside), zeros after.
    // "Up to" the form's length: a file may end before it.
    const int present = int(std::min<qint64>(c.timer, c.size - c.archive));
    if (present > 0) {
        EXPECT_EQ(uint8_t(child.RTCBuff()[present - 1]), markAt(c.archive + present - 1));
    }
    // The first timer byte must carry the mark of offset c.archive, which shows the timer part
    // starts right after the archive.
    EXPECT_EQ(uint8_t(child.RTCBuff()[0]), present > 0 ? markAt(c.archive) : 0);
    // These two bytes are skipped because the load may fill in model and modification codes from
    // other timer bytes.
    for (int i = present; i < RTCBuffSize; ++i)
        if (i != ModelCodeOffset && i != ModCodeOffset) {
            ASSERT_EQ(child.RTCBuff()[i], '\0') << "timer byte " << i;
        }
}

// Lengths below 524288 are refused. From 524288 the archive is 524288 bytes, and from 1048576 it
// is 1048576 bytes. A remainder of at least 2048, 4096 or 6144 bytes selects 2048, 4096 or 8192
// timer bytes, and larger files stay at 8192.
INSTANTIATE_TEST_SUITE_P(
    Sizes, StatFileSize,
    ::testing::Values(SizeCase{0, 0, 0}, SizeCase{100, 0, 0}, SizeCase{524287, 0, 0}, SizeCase{524288, 524288, 0},
                      SizeCase{526335, 524288, 0}, SizeCase{526336, 524288, 2048}, SizeCase{528384, 524288, 4096},
                      SizeCase{530000, 524288, 4096}, SizeCase{530432, 524288, 8192},
                      SizeCase{1048575, 524288, 8192}, SizeCase{1048576, 1048576, 0},
                      SizeCase{1050624, 1048576, 2048}, SizeCase{1052672, 1048576, 4096},
                      SizeCase{1054720, 1048576, 8192}, SizeCase{1056768, 1048576, 8192},
                      SizeCase{1500000, 1048576, 8192}));

TEST(StatFile, FamilyFromTheExtension)
{
    QByteArray rtc(RTCBuffSize, '\0');
    QByteArray marked102 = rtc;
    // With these four bytes set, a .382 name counts as family 102. A .391 name is 102 either way,
    // and a .386 name stays 386.
    put8(marked102, 2032, 0x41);
    put8(marked102, 2033, 0x10);
    put8(marked102, 2034, 0x41);
    put8(marked102, 2035, 0x10);
    struct Case
    {
        const char *name;
        const QByteArray *rtc;
        int devType;
    } cases[] = {
        {"a.382", &rtc, 382},        {"a.382", &marked102, 102},  {"a.391", &rtc, 102},
        {"a.391", &marked102, 102},  {"a.386", &marked102, 386},  {"a.3k2", &rtc, 386},
        {"a.3m9", &rtc, 386},        {"a.txt", &rtc, 386},        {"noext", &rtc, 386},
        {"dir.382/file", &rtc, 386}, {"/x/y/.382", &rtc, 382},    {"a.382.bak", &rtc, 386},
        {"a.3K2", &rtc, 386},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DevTypeFromFileName(QString::fromUtf8(c.name), *c.rtc), c.devType) << c.name;
}

TEST(StatFile, ModelCodeFillIn)
{
    struct Case
    {
        uint8_t b35, b32, model, mod;
    } cases[] = {
        {1, 17, 3, 0x29}, {7, 18, 4, 0x29}, {0, 17, 3, 0x3D}, {0, 18, 4, 0x3E},
        {0, 20, 4, 0x48}, {1, 20, 0, 0},    {0, 19, 0, 0},    {0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        QByteArray rtc(RTCBuffSize, '\0');
        put8(rtc, 35, c.b35);
        put8(rtc, 32, c.b32);
        FillModelCode(rtc);
        EXPECT_EQ(uint8_t(rtc[1776]), c.model) << int(c.b35) << "/" << int(c.b32);
        EXPECT_EQ(uint8_t(rtc[1777]), c.mod) << int(c.b35) << "/" << int(c.b32);
    }
    // A model code already present is kept, modification code included.
    QByteArray rtc(RTCBuffSize, '\0');
    put8(rtc, 32, 18);
    // A non-zero model byte blocks the fill-in, although byte 32 alone would give 4 and 0x3E.
    put8(rtc, 1776, 9);
    put8(rtc, 1777, 0x41);
    FillModelCode(rtc);
    EXPECT_EQ(uint8_t(rtc[1776]), 9);
    EXPECT_EQ(uint8_t(rtc[1777]), 0x41);
}

TEST(StatFile, FillInAppliesPerFileAndOnlyToThe386Family)
{
    QTemporaryDir dir;
    // 1056768 bytes are a 1048576-byte archive plus 8192 timer bytes, so timer byte i sits at file
    // offset 1048576 + i.
    QByteArray data(1056768, '\0');
    put8(data, 1048576 + 32, 18); // byte 35 = 0, byte 32 = 18: КЕЛВО-386/2
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("k.386")), data));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("k.382")), data));

    StatChild a, b;
    ASSERT_EQ(LoadStatFile(dir.filePath(QStringLiteral("k.386")), a), StatLoadStatus::Ok);
    ASSERT_EQ(LoadStatFile(dir.filePath(QStringLiteral("k.382")), b), StatLoadStatus::Ok);
    EXPECT_EQ(a.DevType(), 386);
    EXPECT_EQ(a.ModelName(), QStringLiteral("КЕЛВО-386/2 "));
    // The same bytes under a .382 name load as family 382 and get no fill-in.
    EXPECT_EQ(b.DevType(), 382);
    EXPECT_EQ(uint8_t(b.RTCBuff()[1776]), 0);

    // The file itself is not rewritten; a save carries the filled-in bytes.
    QFile f(dir.filePath(QStringLiteral("k.386")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), data);
    f.close();
    const QString saved = dir.filePath(QStringLiteral("saved.386"));
    QString error;
    ASSERT_TRUE(SaveStatFile(saved, a, &error)) << error.toStdString();
    QFile s(saved);
    ASSERT_TRUE(s.open(QIODevice::ReadOnly));
    const QByteArray out = s.readAll();
    ASSERT_EQ(out.size(), 1056768);
    EXPECT_EQ(uint8_t(out[1048576 + 1776]), 4);
    EXPECT_EQ(uint8_t(out[1048576 + 1777]), 0x3E);
}

TEST(StatFile, SaveRoundTripAndFailures)
{
    QTemporaryDir dir;
    StatChild c;
    // Save and reload must give back both marked buffers byte for byte, and the family from the
    // .382 name.
    c.setImage(marked(StatBuffSize), marked(RTCBuffSize), 382);
    const QString path = dir.filePath(QStringLiteral("r.382"));
    QString error;
    ASSERT_TRUE(SaveStatFile(path, c, &error));
    StatChild back;
    ASSERT_EQ(LoadStatFile(path, back), StatLoadStatus::Ok);
    EXPECT_EQ(back.StatBuff(), c.StatBuff());
    EXPECT_EQ(back.RTCBuff(), c.RTCBuff());
    EXPECT_EQ(back.DevType(), 382);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("r.382")}); // no temporary left

    // An empty window saves zeros.
    StatChild empty;
    // A StatChild that was never loaded saves the largest form, 1048576 + 8192 zero bytes.
    ASSERT_TRUE(SaveStatFile(dir.filePath(QStringLiteral("z.386")), empty, &error));
    QFile z(dir.filePath(QStringLiteral("z.386")));
    ASSERT_TRUE(z.open(QIODevice::ReadOnly));
    EXPECT_EQ(z.readAll(), QByteArray(1056768, '\0'));

    // A folder that does not exist: a clear message, the old file untouched.
    const QString bad = dir.filePath(QStringLiteral("missing/x.386"));
    EXPECT_FALSE(SaveStatFile(bad, c, &error));
    EXPECT_EQ(error, QStringLiteral("Невозможно создать файл ") + bad);

    // The save dialog's choice of a pipe or a device: refused with the reason, left as it is.
    const QString fifo = dir.filePath(QStringLiteral("p.386"));
    // mkfifo and /dev/full make this part of the test depend on a POSIX system.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    for (const QString &target : {fifo, QStringLiteral("/dev/full")}) {
        error.clear();
        EXPECT_FALSE(SaveStatFile(target, c, &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Невозможно создать файл ") + target)) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("не обычный файл"))) << error.toStdString();
        struct stat st;
        // After the refused save, the target must still exist and still not be a regular file.
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode));
    }
}

TEST(StatFile, UnreadableThingsAreOpenFailures)
{
    QTemporaryDir dir;
    StatChild c;
    EXPECT_EQ(LoadStatFile(dir.filePath(QStringLiteral("none.386")), c), StatLoadStatus::OpenFailed);
    // A folder path is reported as an open failure, not as a wrong size.
    EXPECT_EQ(LoadStatFile(dir.path(), c), StatLoadStatus::OpenFailed); // a folder
    // A pipe would block a plain open: refused without opening it.
    const QString fifo = dir.filePath(QStringLiteral("pipe.386"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(LoadStatFile(fifo, c), StatLoadStatus::OpenFailed);
    // The failed loads above leave the child without data.
    EXPECT_FALSE(c.HasData());
}

TEST(StatFile, Messages)
{
    EXPECT_EQ(WrongSizeMessage(QStringLiteral("a.386")), QStringLiteral("Файл a.386 имеет неверный размер."));
    // With false as the second argument, no space is put between "Файл" and the name.
    EXPECT_EQ(WrongSizeMessage(QStringLiteral("a.386"), false), QStringLiteral("Файлa.386 имеет неверный размер."));
    EXPECT_EQ(OpenFailedMessage(QStringLiteral("a.386")), QStringLiteral("Невозможно открыть файл a.386"));
    // For 386 files, SaveFilter chooses the extension by modification code: 0x29 gives .3k2, 0x48
    // gives .3m9 and the others .386. SaveDefaultSuffix keeps "386" for every 386 modification.
    EXPECT_EQ(SaveFilter(382, 0), QStringLiteral("Файлы статистики (*.382)|*.382"));
    EXPECT_EQ(SaveFilter(102, 0x29), QStringLiteral("Файлы статистики (*.391)|*.391"));
    EXPECT_EQ(SaveFilter(386, 0x29), QStringLiteral("Файлы статистики (*.3k2)|*.3k2"));
    EXPECT_EQ(SaveFilter(386, 0x48), QStringLiteral("Файлы статистики (*.3m9)|*.3m9"));
    EXPECT_EQ(SaveFilter(386, 0x3E), QStringLiteral("Файлы статистики (*.386)|*.386"));
    // A name typed without an extension must open as the family it holds.
    struct Case { int devType; uint8_t mod; const char *suffix; };
    for (const Case &c : {Case{386, 0, "386"}, Case{386, 0x29, "386"}, Case{386, 0x48, "386"}, Case{382, 0, "382"},
                          Case{102, 0, "391"}})
        EXPECT_EQ(SaveDefaultSuffix(c.devType, c.mod), QLatin1String(c.suffix)) << c.devType;
}
