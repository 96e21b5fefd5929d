// A database of the first schema, whose records are decoded rows, upgraded:
// nothing it holds is lost, "db records" shows each record once whether it
// lies in the old rows, in the new packed blocks or in both, and shows what
// "records" shows for the file.
#include "archive/RecordFields.h"
#include "archive/StatChild.h"
#include "archive/StatFile.h"
#include "collector/CollectorDb.h"
#include "collector/FileRecords.h"
#include "store/Migrations.h"
#include "support/SimProcess.h"
#include "support/TestCli.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// The decoded row of the first schema for record position p of the file.
QVariantList legacyRow(const StatChild &c, qint64 serial, int ring, int p)
{
    const QByteArray bytes = c.StatBuff().mid(c.Records()[p].Ofs, RecordSize(c.DevType()));
    return QVariantList{serial, c.DevType(), ring, 1, qint64(c.Records()[p].Key), legacyRecordHash(bytes), p,
                        qint64(0) /* stamp: unused by the output */}
           + recordColumnValues(c.DecodeRecord(ring, uint32_t(p), 1));
}

} // namespace

TEST(StoreUpgrade, OldDecodedRowsAndNewBlocksShowEachRecordOnce)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("m.386"));
    QString why;
    ASSERT_TRUE(kelvotest::synthFile(QStringLiteral("386-short"), 12, file, &why)) << why.toStdString();
    StatChild c;
    ASSERT_EQ(LoadStatFile(file, c), StatLoadStatus::Ok);
    ASSERT_TRUE(c.GetDevInfo());
    FileRecords fr;
    ASSERT_TRUE(decodeFileRecords(file, ArchiveOptions{}, fr, &why)) << why.toStdString();

    // Version 2 by hand: the steps of then, the daily records up to the
    // middle of the file's ring as decoded rows.
    const StoreUrl url = sqliteStoreUrl(dir.filePath(QStringLiteral("Data/kelvostat.sqlite")));
    {
        Store s;
        ASSERT_TRUE(s.open(url)) << s.error().toStdString();
        ASSERT_TRUE(s.exec(QStringLiteral("CREATE TABLE schema_version (version INTEGER PRIMARY KEY)")));
        for (int v = 1; v <= 2; ++v) {
            for (const QString &sql : storeMigrations().at(v - 1))
                ASSERT_TRUE(s.exec(sql)) << s.error().toStdString();
            ASSERT_TRUE(s.exec(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"), {v}));
        }
        const RingRange day = SortRing(c.DevType(), c.FLongArchive(), RecDay);
        QList<QVariantList> rows;
        for (int p = day.first; p < day.first + day.count() / 2; ++p)
            if (c.ValidRecord(c.Records()[p].Ofs))
                rows << legacyRow(c, fr.serial, RecDay, p);
        ASSERT_GT(rows.size(), 10);
        QStringList cols{QStringLiteral("serial"), QStringLiteral("family"), QStringLiteral("ring"), QStringLiteral("system"),
                         QStringLiteral("rec_key"), QStringLiteral("rec_hash"), QStringLiteral("rec_index"), QStringLiteral("stamp")};
        ASSERT_TRUE(s.insertRows(QStringLiteral("records"), cols + recordColumns(), rows)) << s.error().toStdString();
    }
    const QString home = dir.path();
    const QStringList dayRecords{QStringLiteral("--kind"), QStringLiteral("day"), QStringLiteral("--system"), QStringLiteral("1"),
                                 QStringLiteral("--json")};
    const kelvotest::CliRun fromFile = kelvotest::runCli(home, QStringList{QStringLiteral("records"), file} + dayRecords);
    ASSERT_EQ(fromFile.rc, 0) << fromFile.err.toStdString();
    const QStringList fromDb = QStringList{QStringLiteral("db"), QStringLiteral("records"), QStringLiteral("--meter"),
                                           QString::number(fr.serial)} + dayRecords;

    // Upgraded, the old rows alone already show the first half.
    const kelvotest::CliRun init = kelvotest::runCli(home, {QStringLiteral("db"), QStringLiteral("init")});
    ASSERT_EQ(init.rc, 0) << init.err.toStdString();
    EXPECT_TRUE(init.out.contains(QStringLiteral("версии %1").arg(storeMigrations().size()))) << init.out.toStdString();
    const kelvotest::CliRun half = kelvotest::runCli(home, fromDb);
    ASSERT_EQ(half.rc, 0) << half.err.toStdString();
    EXPECT_TRUE(fromFile.outBytes.startsWith(half.outBytes.left(half.outBytes.lastIndexOf('}') + 1)))
        << half.out.left(400).toStdString();

    // The file stored in blocks on top: every record once, as the file has it.
    {
        Store s;
        ASSERT_TRUE(s.open(url));
        ReadResult r;
        r.meter = QStringLiteral("m");
        r.outcome = QStringLiteral("ok");
        r.startedMs = 1000;
        r.serial = fr.serial;
        r.family = fr.family;
        r.records = fr.rows;
        r.timer = fr.timer;
        int fresh = 0;
        ASSERT_TRUE(storeRead(s, MeterState{}, r, 100, &fresh)) << s.error().toStdString();
        EXPECT_EQ(fresh, fr.rows.size());
    }
    const kelvotest::CliRun whole = kelvotest::runCli(home, fromDb);
    ASSERT_EQ(whole.rc, 0) << whole.err.toStdString();
    EXPECT_EQ(whole.outBytes, fromFile.outBytes);
}
