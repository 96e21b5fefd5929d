// Records packed many to a database row: what goes in comes out byte for
// byte and in order, a damaged block is refused with a reason (never a crash
// or invented records), and merging keeps one copy of each record.
#include "archive/ArchiveRings.h"
#include "collector/RecordBlock.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// Records like a meter's: a stamp, slowly growing counters, noisy floats.
QList<RawRecord> hourly(int count, int size, quint32 seed = 1)
{
    QRandomGenerator rnd(seed);
    QList<RawRecord> out;
    for (int i = 0; i < count; ++i) {
        QByteArray b(size, '\0');
        b[0] = char(i % 24);
        b[1] = char(1 + i / 24);
        for (int k = 8; k + 4 <= size; k += 16) {
            b[k] = char(i >> 8);
            b[k + 1] = char(i);
            b[k + 2] = char(rnd.bounded(256));
        }
        out << RawRecord{uint32_t(0x26010100 + i), i, b};
    }
    return out;
}

} // namespace

TEST(RecordBlock, RoundTripsRecordsAndTheirOrder)
{
    struct Case { int count, size; };
    for (const Case c : {Case{1, 384}, Case{744, 384}, Case{31, 256}, Case{24, 64}}) {
        QList<RawRecord> in = hourly(c.count, c.size);
        if (c.count > 2)
            in[2].key = in[1].key; // one stamp twice: both kept, in the order they came
        QList<RawRecord> out;
        QString why;
        ASSERT_TRUE(decodeRecordBlock(encodeRecordBlock(in), out, &why)) << why.toStdString();
        EXPECT_EQ(out, in) << c.count;
        for (int i = 0; i < in.size(); ++i)
            ASSERT_EQ(out[i].index, in[i].index);
    }
    QList<RawRecord> none{RawRecord{}};
    ASSERT_TRUE(decodeRecordBlock(encodeRecordBlock({}), none, nullptr));
    EXPECT_TRUE(none.isEmpty());
}

TEST(RecordBlock, AMonthOfHourlyRecordsPacksSmall)
{
    const QList<RawRecord> month = hourly(744, 384);
    const QByteArray block = encodeRecordBlock(month);
    EXPECT_LT(block.size(), 744 * 384 / 4) << block.size();
}

TEST(RecordBlock, DamagedBlocksAreRefusedWithAReason)
{
    const QByteArray good = encodeRecordBlock(hourly(48, 384));
    QByteArray flipped = good;
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x55);
    QByteArray bigCount = good;
    bigCount[10] = char(0x7F); // a count the unpacked size does not match
    const QList<QByteArray> bad{QByteArray(), QByteArray("KVR1"), good.left(good.size() - 7), flipped, bigCount,
                                QByteArray(good).replace(0, 4, "ZZZZ"), QByteArray(4096, '\xff')};
    for (const QByteArray &b : bad) {
        QList<RawRecord> out;
        QString why;
        EXPECT_FALSE(decodeRecordBlock(b, out, &why)) << b.size();
        EXPECT_TRUE(why.startsWith(QStringLiteral("поврежденный блок записей"))) << why.toStdString();
        EXPECT_TRUE(out.isEmpty());
    }
}

TEST(RecordBlock, MergeAddsOnlyWhatIsNew)
{
    const QList<RawRecord> all = hourly(30, 64);
    QList<RawRecord> stored = all.mid(10, 10);
    EXPECT_EQ(mergeRecords(stored, all.mid(0, 15)), 10);
    EXPECT_EQ(mergeRecords(stored, all), 10);
    EXPECT_EQ(mergeRecords(stored, all), 0);
    EXPECT_EQ(stored, all);
}

TEST(RecordBlock, HourlyRecordsGoByMonthTheOthersByYear)
{
    const auto at = [](int y, int m, int d, int h) { return QDateTime(QDate(y, m, d), QTime(h, 0), Qt::UTC).toSecsSinceEpoch(); };
    EXPECT_EQ(recordBlockStart(RecHour, at(2026, 3, 31, 23)), at(2026, 3, 1, 0));
    EXPECT_EQ(recordBlockStart(RecHour, at(2026, 4, 1, 0)), at(2026, 4, 1, 0));
    EXPECT_EQ(recordBlockStart(RecDay, at(2026, 12, 31, 0)), at(2026, 1, 1, 0));
    EXPECT_EQ(recordBlockStart(RecMonth, at(2027, 1, 1, 0)), at(2027, 1, 1, 0));
}
