// Synthesized images checked against the layouts as the meter documentation states them,
// with helpers of this test only (nothing shared with the decoder or the synthesizer).

#include "sim/Synth.h"
#include "synth/SynthCheck.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using kelvo::sim::SynthImage;

using namespace synthcheck;

namespace {

struct Ring {
    const char *name;
    int first, cap;
    int pointerAt; // timer byte of the BE write pointer, -1 = none
};

struct Layout {
    QString variant;
    int devType;
    QString extension;
    int recSize;
    quint32 pointerBase;
    Ring rings[3];
    int hourlyLast; // last record index of the hourly ring (hour byte kept in the key up to it)
    int clockHour, clockDay; // live clock in the timer image: hour, then day, month, year from clockDay
};

// Geometry, pointer places and families as the memory layout tables give them.
const Layout kLayouts[] = {
    {"386-short", 386, ".386", 384, 0x200000, {{"hourly", 0, 864, 1268}, {"daily", 864, 368, 1272}, {"monthly", 1232, 128, 1276}}, 863, 1156, 1157},
    {"386-long", 386, ".386", 384, 0x200000, {{"hourly", 0, 1728, 1268}, {"daily", 1728, 736, 1272}, {"monthly", 2464, 256, 1276}}, 1727, 1156, 1157},
    {"386-kelvo2", 386, ".386", 384, 0x200000, {{"hourly", 0, 864, 1268}, {"daily", 864, 368, 1272}, {"monthly", 1232, 128, 1276}}, 863, 1156, 1157},
    {"386-zdk", 386, ".3m9", 384, 0x200000, {{"hourly", 0, 1728, 1268}, {"daily", 1728, 736, 1272}, {"monthly", 2464, 256, 1276}}, 1727, 1156, 1157},
    {"386-382", 386, ".3k2", 384, 0x200000, {{"hourly", 0, 864, 1268}, {"daily", 864, 368, 1272}, {"monthly", 1232, 128, 1276}}, 863, 1156, 1157},
    {"382", 382, ".382", 256, 0x200000, {{"hourly", 0, 1536, 244}, {"daily", 1536, 384, 248}, {"monthly", 1920, 120, 252}}, 1535, 1524, 1527},
    {"102", 102, ".391", 64, 0, {{"hourly", 0, 1536, 440}, {"daily", 1536, 384, 444}, {"monthly", 1920, 120, 448}}, 1535, 514, 516},
};

bool checksumOk(int devType, const QByteArray &a, int off)
{
    switch (devType) {
    case 386: return sum8(a, off, 384) == 0;
    case 382: return sum8(a, off, 256) == 0xFF;
    default: return quint8(~sum8(a, off, 63)) == u8(a, off + 63);
    }
}

int dateOffset(int devType) { return devType == 386 ? 373 : devType == 382 ? 4 : 0; }

// Sort key: the time stamp read least significant byte first, so the year leads.
quint32 keyOf(const Layout &l, const QByteArray &a, int index)
{
    const int off = index * l.recSize + dateOffset(l.devType);
    quint32 k = quint32(u8(a, off + 3)) << 24 | quint32(u8(a, off + 2)) << 16 | quint32(u8(a, off + 1)) << 8 | u8(a, off);
    if (index > l.hourlyLast)
        k &= 0xFFFFFF00u;
    return k;
}


bool validDate(const Layout &l, const QByteArray &a, int index)
{
    const int off = index * l.recSize;
    return validBcdDate(u8(a, off + 1), u8(a, off + 2), u8(a, off + 3));
}

SynthImage make(const QString &variant, quint32 seed)
{
    SynthImage img;
    QString err;
    EXPECT_TRUE(kelvo::sim::synthesize(variant, seed, img, &err)) << err.toStdString();
    return img;
}

class SynthVariant : public ::testing::TestWithParam<Layout> {};

TEST_P(SynthVariant, SizesFamilyAndExtension)
{
    const Layout &l = GetParam();
    const SynthImage img = make(l.variant, 7);
    EXPECT_EQ(img.archive.size(), 1048576);
    EXPECT_EQ(img.timer.size(), 8192);
    EXPECT_EQ(img.devType, l.devType);
    EXPECT_EQ(img.extension, l.extension);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("x" + l.extension);
    QString err;
    ASSERT_TRUE(kelvo::sim::writeStatFile(img, path, &err)) << err.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    ASSERT_EQ(all.size(), 1056768);
    EXPECT_TRUE(all.left(1048576) == img.archive);
    EXPECT_TRUE(all.mid(1048576) == img.timer);
}

TEST_P(SynthVariant, RingsWrittenInTimeOrderWithOneCorruptRecord)
{
    const Layout &l = GetParam();
    for (quint32 seed : {1u, 2u, 99u, 123456u}) {
        const SynthImage img = make(l.variant, seed);
        const QByteArray &a = img.archive;
        for (const Ring &r : l.rings) {
            SCOPED_TRACE(l.variant.toStdString() + " " + r.name + " seed " + std::to_string(seed));
            const quint32 ptr = be32(img.timer, r.pointerAt);
            ASSERT_EQ((ptr - l.pointerBase) % quint32(l.recSize), 0u);
            const int next = int((ptr - l.pointerBase) / quint32(l.recSize));
            ASSERT_GE(next, r.first);
            ASSERT_LT(next, r.first + r.cap);

            int corrupt = 0, valid = 0, empty = 0;
            quint32 prevKey = 0, maxKey = 0;
            int maxIndex = -1;
            // Walk from the oldest position (the pointer) round to the newest.
            for (int k = 0; k < r.cap; ++k) {
                const int index = r.first + (next - r.first + k) % r.cap;
                const int off = index * l.recSize;
                if (erased(a, off, l.recSize)) {
                    ++empty;
                    continue;
                }
                ASSERT_TRUE(validDate(l, a, index)) << "record " << index;
                if (!checksumOk(l.devType, a, off)) {
                    ++corrupt;
                    continue;
                }
                ++valid;
                const quint32 key = keyOf(l, a, index);
                EXPECT_GE(key, prevKey) << "record " << index << " older than the one before it";
                prevKey = key;
                if (key >= maxKey) {
                    maxKey = key;
                    maxIndex = index;
                }
            }
            EXPECT_EQ(corrupt, 1);
            EXPECT_GT(valid, 10);
            // The newest record lies just before the write pointer.
            const int newestIndex = r.first + (next - r.first + r.cap - 1) % r.cap;
            EXPECT_EQ(maxIndex, newestIndex);
            if (empty > 0) { // a partly written ring: erased pages follow the newest record
                EXPECT_TRUE(erased(a, next * l.recSize, l.recSize));
            }
        }
        // Ring capacity beyond the last ring stays erased (never written).
        const Ring &m = l.rings[2];
        EXPECT_TRUE(erased(a, (m.first + m.cap) * l.recSize, l.recSize));
    }
}

TEST_P(SynthVariant, RingsWrapAndSomePagesStayErased)
{
    const Layout &l = GetParam();
    const SynthImage img = make(l.variant, 5);
    int full = 0, partial = 0;
    for (const Ring &r : l.rings) {
        int empty = 0;
        for (int i = r.first; i < r.first + r.cap; ++i)
            empty += erased(img.archive, i * l.recSize, l.recSize) ? 1 : 0;
        (empty == 0 ? full : partial) += 1;
        if (empty > 0) {
            // Written records wrap: both the last and the first position of the ring are used.
            EXPECT_FALSE(erased(img.archive, (r.first + r.cap - 1) * l.recSize, l.recSize)) << r.name;
            EXPECT_FALSE(erased(img.archive, r.first * l.recSize, l.recSize)) << r.name;
        }
    }
    EXPECT_GE(full, 1);
    EXPECT_GE(partial, 1);
}

TEST_P(SynthVariant, OneDuplicatedHourlyStamp)
{
    const Layout &l = GetParam();
    const SynthImage img = make(l.variant, 11);
    const Ring &r = l.rings[0];
    std::map<quint32, int> seen;
    for (int i = r.first; i < r.first + r.cap; ++i) {
        const int off = i * l.recSize;
        if (!erased(img.archive, off, l.recSize) && checksumOk(l.devType, img.archive, off))
            ++seen[keyOf(l, img.archive, i)];
    }
    int dup = 0;
    for (const auto &[key, n] : seen)
        dup += n - 1;
    EXPECT_EQ(dup, 1);
}

TEST_P(SynthVariant, DeterministicPerSeed)
{
    const Layout &l = GetParam();
    const SynthImage a = make(l.variant, 42), b = make(l.variant, 42), c = make(l.variant, 43);
    EXPECT_TRUE(a.archive == b.archive);
    EXPECT_TRUE(a.timer == b.timer);
    EXPECT_FALSE(a.archive == c.archive);
    EXPECT_FALSE(a.timer == c.timer);
}

QDateTime stampAt(const QByteArray &b, int hourOff, int dayOff)
{
    return QDateTime(QDate(2000 + bcdVal(u8(b, dayOff + 2)), bcdVal(u8(b, dayOff + 1)), bcdVal(u8(b, dayOff))),
                     QTime(bcdVal(u8(b, hourOff)), 0), Qt::UTC);
}

TEST_P(SynthVariant, NewestRecordsEndAtTheClock)
{
    const Layout &l = GetParam();
    for (quint32 seed : {3u, 4u, 2024u}) {
        SCOPED_TRACE(seed);
        const SynthImage img = make(l.variant, seed);
        const QDateTime clock = stampAt(img.timer, l.clockHour, l.clockDay);
        ASSERT_TRUE(clock.isValid());
        QDateTime newest[3];
        for (int k = 0; k < 3; ++k) {
            const Ring &r = l.rings[k];
            const int next = int((be32(img.timer, r.pointerAt) - l.pointerBase) / quint32(l.recSize));
            const int index = r.first + (next - r.first + r.cap - 1) % r.cap;
            const int off = index * l.recSize + dateOffset(l.devType);
            newest[k] = stampAt(img.archive, off, off + 1);
            ASSERT_TRUE(newest[k].isValid()) << r.name;
        }
        // The clock runs in the hour after the newest hourly record.
        EXPECT_EQ(newest[0].addSecs(3600), clock);
        // The newest daily record covers the day before the clock's day (the 102 stamps it
        // with the moment of writing, midnight of the next day).
        const QDate yesterday = clock.date().addDays(-1);
        EXPECT_EQ(newest[1].date(), l.devType == 102 ? yesterday.addDays(1) : yesterday);
        EXPECT_EQ(newest[2].date(), QDate(clock.date().year(), clock.date().month(), 1).addMonths(-1));
        EXPECT_GE(clock.date(), QDate(2024, 1, 1));
        EXPECT_LE(clock.date(), QDate(2026, 1, 1));
    }
}

INSTANTIATE_TEST_SUITE_P(All, SynthVariant, ::testing::ValuesIn(kLayouts),
                         [](const auto &info) {
                             QString n = info.param.variant;
                             return n.replace('-', '_').toStdString();
                         });

} // namespace

namespace {

TEST(SynthErrors, UnknownVariantIsRefused)
{
    for (const char *v : {"", "386", "386-SHORT", "384-short", "102 ", "../386-short"}) {
        SynthImage img;
        QString err;
        EXPECT_FALSE(kelvo::sim::synthesize(QString::fromLatin1(v), 1, img, &err)) << v;
        EXPECT_TRUE(err.contains(QString::fromLatin1(v))) << err.toStdString();
        EXPECT_TRUE(err.contains(QLatin1String("386-kelvo2"))) << "the message lists the variants";
    }
}

TEST(SynthErrors, FileWritingFailsCleanly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SynthImage img;
    QString err;
    ASSERT_TRUE(kelvo::sim::synthesize(QStringLiteral("102"), 1, img, &err));

    // No folder: nothing is created and the reason is told.
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/x.391"));
    EXPECT_FALSE(kelvo::sim::writeStatFile(img, missing, &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(QFile::exists(missing));

    // An image of the wrong size is not written and leaves an existing file as it was.
    const QString path = dir.filePath(QStringLiteral("x.391"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    SynthImage bad = img;
    bad.timer.chop(1);
    err.clear();
    EXPECT_FALSE(kelvo::sim::writeStatFile(bad, path, &err));
    EXPECT_FALSE(err.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    f.close();

    // A good image replaces the file whole.
    ASSERT_TRUE(kelvo::sim::writeStatFile(img, path, &err)) << err.toStdString();
    EXPECT_EQ(QFileInfo(path).size(), 1056768);
}

} // namespace
