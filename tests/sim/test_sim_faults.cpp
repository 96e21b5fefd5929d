// Each fault, every K-th answered request, does exactly what it says.
#include "SimFixtures.h"
#include "sim/MeterDevice.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvo::sim;
using simtest::hex;

namespace {

struct Rig
{
    MeterModel model;
    std::unique_ptr<MeterDevice> dev;

    explicit Rig(const QStringList &faults)
    {
        QString err;
        // EXPECT rather than ASSERT keeps the constructor going, so a refused fault text is
        // reported with its error and the rig still gets a device.
        EXPECT_TRUE(buildModel(simtest::patternedImage(386), {}, model, &err));
        FaultPlan plan;
        for (const QString &f : faults)
            EXPECT_TRUE(plan.add(f, &err)) << err.toStdString();
        // model is declared before dev, so it is built first and destroyed after the device made
        // from it.
        dev = std::make_unique<MeterDevice>(model, plan);
    }
    QList<OutChunk> send(const QByteArray &frame)
    {
        // Every frame is fed at time 0. Faults here are counted per answered request, and delays
        // come back as fields of the chunks rather than as elapsed time.
        QList<OutChunk> out;
        dev->received(frame, 0, out);
        return out;
    }
};


} // namespace

TEST(SimFaults, EachFaultOnEveryKthRequest)
{
    // This is one request to bus 1 that the meter answers. Each fault text has period 2, so
    // answered requests 2 and 4 are faulted while 1, 3 and 5 stay clean.
    const QByteArray req = simtest::request(1, 0x0F, 0x01, hex("01 00 10"));
    const struct { const char *faultText; } cases[] = {{"noise:2"}, {"silence:2"}, {"bad-checksum:2"}, {"wrong-echo:2"},
                                                  {"bad-complement:2"}, {"truncate:2"}, {"drop:2"}, {"delay:2:700"},
                                                  {"gap:2:30"}};
    for (const auto &c : cases) {
        const QString faultText = QString::fromLatin1(c.faultText);
        Rig rig({faultText});
        const QList<OutChunk> first = rig.send(req);
        ASSERT_EQ(first.size(), 1) << c.faultText;
        const QByteArray clean = first[0].bytes;
        // The first reply is the reference: its last byte is sum8inv of all bytes before it, which
        // the checksum faults below either break or keep.
        EXPECT_EQ(quint8(clean.back()), simtest::sum8inv(clean.left(clean.size() - 1)));
        EXPECT_EQ(first[0].delayNs, 0);
        for (int round = 0; round < 2; ++round) {
            const QList<OutChunk> hit = rig.send(req);   // requests 2 and 4: faulted
            const QList<OutChunk> miss = rig.send(req);  // requests 3 and 5: clean
            ASSERT_EQ(miss.size(), 1) << c.faultText;
            EXPECT_EQ(miss[0].bytes, clean) << c.faultText;
            // silence gives no chunk and drop gives a chunk without bytes, so both reduce to an
            // empty b here.
            const QByteArray b = hit.isEmpty() ? QByteArray() : hit[0].bytes;
            if (faultText.startsWith(QLatin1String("noise"))) {
                ASSERT_GT(b.size(), clean.size());
                EXPECT_TRUE(b.endsWith(clean));
                // The noise in front holds no 0xAA, the byte replies start with in the modem test,
                // so the real reply can still be found after it.
                EXPECT_FALSE(b.left(b.size() - clean.size()).contains(char(0xAA)));
            } else if (faultText.startsWith(QLatin1String("silence"))) {
                EXPECT_TRUE(hit.isEmpty());
            } else if (faultText.startsWith(QLatin1String("bad-checksum"))) {
                EXPECT_EQ(b.left(b.size() - 1), clean.left(clean.size() - 1));
                EXPECT_NE(b.back(), clean.back());
            } else if (faultText.startsWith(QLatin1String("wrong-echo"))) {
                EXPECT_EQ(b.size(), clean.size());
                // Bytes 3 and 4 differ while the checksum stays valid, so only a check of those
                // echoed bytes catches this fault.
                EXPECT_NE(b.mid(3, 2), clean.mid(3, 2));
                EXPECT_EQ(quint8(b.back()), simtest::sum8inv(b.left(b.size() - 1)));
            } else if (faultText.startsWith(QLatin1String("bad-complement"))) {
                // Byte 2 is no longer the bitwise complement of byte 1. Bytes 3 up to the last
                // match the clean reply, and the final byte is compared with itself, so the
                // checksum may hold any value.
                EXPECT_NE(quint8(b[2]), quint8(~quint8(b[1])));
                EXPECT_EQ(b.mid(3), clean.mid(3, b.size() - 4) + b.right(1));
            } else if (faultText.startsWith(QLatin1String("truncate"))) {
                EXPECT_GT(b.size(), 0);
                EXPECT_LT(b.size(), clean.size());
                EXPECT_TRUE(clean.startsWith(b));
            } else if (faultText.startsWith(QLatin1String("drop"))) {
                ASSERT_EQ(hit.size(), 1);
                EXPECT_TRUE(hit[0].drop);
                EXPECT_TRUE(b.isEmpty());
            } else if (faultText.startsWith(QLatin1String("delay"))) {
                EXPECT_EQ(b, clean);
                // Fault parameters are milliseconds: 700 becomes 700,000,000 ns in delayNs and the
                // bytes stay clean. gap:2:30 below gives 30,000,000 ns in gapNs the same way.
                EXPECT_EQ(hit[0].delayNs, 700LL * 1000000);
            } else if (faultText.startsWith(QLatin1String("gap"))) {
                EXPECT_EQ(b, clean);
                EXPECT_EQ(hit[0].gapNs, 30LL * 1000000);
            }
        }
    }
}

TEST(SimFaults, RequestsNotAnsweredDoNotCount)
{
    // With silence:2, the bus 9 request gets no answer and does not advance the count. The third
    // send is the second answered request and is silenced; the fourth is the third and is
    // answered.
    Rig rig({QStringLiteral("silence:2")});
    const QByteArray mine = simtest::request(1, 0, 0, {});
    const QByteArray other = simtest::request(9, 0, 0, {});
    EXPECT_EQ(rig.send(mine).size(), 1);
    EXPECT_TRUE(rig.send(other).isEmpty());
    EXPECT_TRUE(rig.send(mine).isEmpty()) << "second answered request";
    EXPECT_EQ(rig.send(mine).size(), 1);
}

TEST(SimFaults, BadFaultTextsAreRefused)
{
    // These are refused: no period, period 0, a non-numeric period, an unknown name, a negative
    // delay, an extra field for silence, and the empty text. Each must also leave an error
    // message.
    for (const char *faultText : {"noise", "noise:0", "noise:x", "loud:2", "delay:2:-1", "silence:2:5", ""}) {
        FaultPlan plan;
        QString err;
        EXPECT_FALSE(plan.add(QString::fromLatin1(faultText), &err)) << faultText;
        EXPECT_FALSE(err.isEmpty());
    }
}

TEST(SimFaults, RequestLogHasOneJsonLinePerFrame)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("req.log"));
    Rig rig({QStringLiteral("bad-checksum:2")});
    QString err;
    ASSERT_TRUE(rig.dev->openLog(path, &err));
    // The first request reads 0x40 = 64 bytes at 01 00 = 256. The second carries length 40 and
    // address 00 01 23 45 = 0x12345, and as the second answered request it gets bad-checksum. The
    // bus 3 request below is logged though not answered.
    rig.send(simtest::request(1, 0x0F, 0x01, hex("01 00 40")));
    rig.send(simtest::request(1, 0x0F, 0x03, hex("40 00 01 23 45")));
    rig.send(simtest::request(3, 0x00, 0x00, {}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4); // three lines and the empty rest after the last newline
    const auto obj = [&](int i) { return QJsonDocument::fromJson(lines[i]).object(); };
    EXPECT_EQ(obj(0).value(QStringLiteral("command")).toString(), QStringLiteral("0F/01"));
    EXPECT_EQ(obj(0).value(QStringLiteral("address")).toInt(), 256);
    EXPECT_EQ(obj(0).value(QStringLiteral("length")).toInt(), 64);
    EXPECT_EQ(obj(0).value(QStringLiteral("fault")).toString(), QStringLiteral("none"));
    EXPECT_EQ(obj(1).value(QStringLiteral("address")).toInt(), 0x12345);
    EXPECT_EQ(obj(1).value(QStringLiteral("fault")).toString(), QStringLiteral("bad-checksum"));
    EXPECT_EQ(obj(2).value(QStringLiteral("bus")).toInt(), 3);
    EXPECT_FALSE(obj(2).value(QStringLiteral("answered")).toBool());
}
