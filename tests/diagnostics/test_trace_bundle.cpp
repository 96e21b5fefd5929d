// The trace file (lines at once, one rotation, a failure told once), the
// frame trace's lines, and the support bundle without secrets.
#include "base/TraceFile.h"
#include "diagnostics/SupportBundle.h"
#include "link/FrameTrace.h"
#include "support/XlsxRead.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// Returns the whole file, or an empty array when it does not open.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Keeps the trace lines in memory so that the test can read them back.
struct ListSink : TraceSink
{
    QStringList lines;
    void writeLine(const QString &line) override { lines << line; }
};

} // namespace

TEST(TraceFile, EveryLineIsOnDiskAtOnceAndOneRotationKeepsTheLimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t/trace.log"));
    // The folder "t" does not exist yet, and open must still succeed; 100 is the byte limit of one
    // file.
    TraceFile f({path, 100});
    ASSERT_TRUE(f.open());
    // Five such lines are exactly 100 bytes, which the limit still allows.
    const QString line = QString(19, QLatin1Char('x')); // 20 bytes with its line end
    for (int i = 0; i < 5; ++i) {
        f.writeLine(line);
        EXPECT_EQ(QFileInfo(path).size(), 20 * (i + 1)); // nothing waits in a buffer
    }
    // The sixth line would pass 100 bytes, so the full file becomes the rotated file and a new one
    // starts with this line.
    f.writeLine(QStringLiteral("sixth"));
    EXPECT_EQ(fileBytes(path), QByteArray("sixth\n"));
    EXPECT_EQ(fileBytes(TraceFile::rotatedPath(path)).size(), 100);
    // Twelve more lines are 240 bytes, so there are further rotations; both files stay within the
    // limit and no second rotated file ever appears.
    for (int i = 0; i < 12; ++i)
        f.writeLine(line);
    EXPECT_LE(QFileInfo(path).size(), 100);
    EXPECT_LE(QFileInfo(TraceFile::rotatedPath(path)).size(), 100);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".2")));
}

TEST(TraceFile, AFileThatCannotBeOpenedSaysWhy)
{
    QTemporaryDir dir;
    // A plain file where the trace folder should be makes opening fail.
    const QString blocker = dir.filePath(QStringLiteral("plain"));
    QFile b(blocker);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.close();
    TraceFile f({blocker + QStringLiteral("/trace.log")});
    EXPECT_FALSE(f.open());
    EXPECT_TRUE(f.failure().contains(QStringLiteral("не удалось открыть журнал обмена")));
    // Writing after a failed open must simply do nothing.
    f.writeLine(QStringLiteral("nothing")); // harmless
}

TEST(FrameTrace, LinesCarryTimeDirectionLengthAndBytes)
{
    ListSink sink;
    FrameTrace t(sink, QStringLiteral("test"));
    const uint8_t req[] = {0x55, 0x05, 0xFA, 0x0F, 0x01, 0x03, 0x01, 0x00, 0x40, 0x57};
    t.sent(req, 10);
    t.receivedPart(req, 3);
    // The header line, the sent frame, the partial receive, the code and the note make 5 lines;
    // the empty part writes none.
    t.receivedPart(req, 0); // nothing came: no line
    t.code(4, QStringLiteral("Неверная контрольная сумма пакета"));
    t.note(QStringLiteral("повтор 2 из 5"));
    ASSERT_EQ(sink.lines.size(), 5);
    EXPECT_TRUE(sink.lines[0].startsWith(QStringLiteral("# "))) << sink.lines[0].toStdString();
    // Every line after the "# " header starts with blanks and a number (the time stamp).
    const QRegularExpression stamp(QStringLiteral("^ +\\d+ "));
    for (int i = 1; i < sink.lines.size(); ++i)
        EXPECT_TRUE(stamp.match(sink.lines[i]).hasMatch()) << sink.lines[i].toStdString();
    // The length is right-aligned to 3 characters after the direction, then the bytes follow with
    // blanks between them.
    EXPECT_TRUE(sink.lines[1].endsWith(QStringLiteral(" TX  10: 55 05 FA 0F 01 03 01 00 40 57")));
    EXPECT_TRUE(sink.lines[2].endsWith(QStringLiteral(" RX   3: 55 05 FA (не целиком)")));
    EXPECT_TRUE(sink.lines[3].endsWith(QStringLiteral(" !! код 4: Неверная контрольная сумма пакета")));
    EXPECT_TRUE(sink.lines[4].endsWith(QStringLiteral(" -- повтор 2 из 5")));
}

// Each case gives an INI text, the expected text with secret values replaced by a comment line,
// and the keys reported as removed.
TEST(SupportBundle, SecretKeysAreRemovedAndEverythingElseKept)
{
    struct Case
    {
        const char *ini;
        const char *expected;
        QStringList removed;
    } cases[] = {
        {"[Settings]\r\nAccessCode=123\r\nComPort=3\r\n", "[Settings]\r\n; AccessCode: значение удалено\r\nComPort=3\r\n",
         {QStringLiteral("Settings.AccessCode")}},
        {"[settings]\n  ASSWORD = 580374\nABox=1\n", "[settings]\n; ASSWORD: значение удалено\nABox=1\n",
         {QStringLiteral("Settings.AssWord")}},
        {"[Reports]\nHashKey=K\nWorkbookPassword=P\nConsumer=X", "[Reports]\n; HashKey: значение удалено\n"
                                                                "; WorkbookPassword: значение удалено\nConsumer=X",
         {QStringLiteral("Reports.HashKey"), QStringLiteral("Reports.WorkbookPassword")}},
        // The same name in another section is no secret; a comment stays a comment.
        {"[Modem]\nAccessCode=1\n;HashKey=2\n", "[Modem]\nAccessCode=1\n;HashKey=2\n", {}},
    };
    for (const Case &c : cases) {
        QStringList removed;
        EXPECT_EQ(diag::WithoutSecrets(QByteArray(c.ini), &removed), QByteArray(c.expected)) << c.ini;
        EXPECT_EQ(removed, c.removed) << c.ini;
    }
}

TEST(SupportBundle, HoldsSettingsLogsAndTracesButNoSecret)
{
    QTemporaryDir dir;
    // Makes the parent folders first, so that names under Logs/ and elsewhere/ can be written.
    auto write = [&](const QString &name, const QByteArray &data) {
        QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    write(QStringLiteral("KelvoStat.ini"), "[Settings]\nAccessCode=SECRET-A\nComPort=2\n[Reports]\n"
                                           "WorkbookPassword=SECRET-B\nHashKey=SECRET-C\n");
    write(QStringLiteral("Logs/KelvoStat-autosave-2026-01-02@03-04.log"), "log line\n");
    write(QStringLiteral("Logs/KelvoStat-trace.log"), "trace line\n");
    write(QStringLiteral("elsewhere/read.trace"), "cli trace\n");
    diag::BundleOptions o;
    o.settingsFile = dir.filePath(QStringLiteral("KelvoStat.ini"));
    o.logsFolder = dir.filePath(QStringLiteral("Logs"));
    // Extra files are stored under traces/ by their file name, not by their folder.
    o.extraFiles << dir.filePath(QStringLiteral("elsewhere/read.trace"));
    const QString zipPath = dir.filePath(QStringLiteral("out/bundle.zip"));
    const diag::BundleResult r = diag::WriteSupportBundle(zipPath, o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();

    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &err);
    ASSERT_NE(z, nullptr);
    QStringList names;
    QByteArray all;
    // Every entry is read and joined, so the check for "SECRET" covers the whole bundle, not only
    // the INI.
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        const char *name = zip_get_name(z, zip_uint64_t(i), 0);
        names << QString::fromUtf8(name);
        all += kelvotest::xlsxEntry(z, name);
    }
    const QByteArray ini = kelvotest::xlsxEntry(z, "KelvoStat.ini");
    zip_close(z);
    names.sort();
    // The bundle holds the cleaned INI, every file of the log folder under Logs/, the extra file
    // under traces/, and a README.txt.
    EXPECT_EQ(names, (QStringList{QStringLiteral("KelvoStat.ini"),
                                  QStringLiteral("Logs/KelvoStat-autosave-2026-01-02@03-04.log"),
                                  QStringLiteral("Logs/KelvoStat-trace.log"), QStringLiteral("README.txt"),
                                  QStringLiteral("traces/read.trace")}));
    EXPECT_TRUE(ini.contains("ComPort=2"));
    EXPECT_FALSE(all.contains("SECRET"));
    EXPECT_TRUE(all.contains("trace line") && all.contains("cli trace") && all.contains("log line"));

    // A place that cannot take the zip: an error and no file.
    const diag::BundleResult bad = diag::WriteSupportBundle(dir.filePath(QStringLiteral("KelvoStat.ini/x.zip")), o);
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.error.isEmpty());
}
