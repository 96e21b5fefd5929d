// The meter built from a statistics image: reading it back the way a session
// reads gives the image again, and identification yields the image's model.
#include "SimFixtures.h"
#include "sim/FrameParser.h"
#include "sim/MeterProtocol.h"
#include "sim/Synth.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvo::sim;
using simtest::hex;
using simtest::request;

namespace {

MeterModel build(const StatImage &img, const ModelOverrides &ov = {})
{
    MeterModel m;
    QString err;
    // EXPECT instead of ASSERT lets this helper return a value; a failure is still reported with
    // buildModel's error text.
    EXPECT_TRUE(buildModel(img, ov, m, &err)) << err.toStdString();
    return m;
}

// Reply data of one request, or nothing.
QByteArray ask(MeterModel &m, quint8 group, quint8 code, const QByteArray &data)
{
    MeterProtocol p(m);
    const Exchange x = p.handle(request(quint8(m.busAddr), group, code, data), true);
    // The reply loses its first 6 bytes and its last byte, leaving only the data between header
    // and checksum. An unanswered request gives an empty array.
    return x.answered ? x.reply.mid(6, x.reply.size() - 7) : QByteArray();
}

QByteArray rtc2k(MeterModel &m, int addr, int len)
{
    // The address goes big-endian in two bytes and only the low 8 bits of len are sent, so len 0
    // asks for 256 bytes, as rtc2k(m, 0, 0) returning 256 bytes in the tests below shows.
    return ask(m, 0x0F, 0x01, QByteArray().append(char(addr >> 8)).append(char(addr)).append(char(len & 0xFF)));
}

// Identification of a 386 meter as the reading program does it, through frames.
void identify(MeterModel &m, int &family, int &model, int &modif)
{
    const QByteArray id = ask(m, 0, 0, {}).toUpper();
    // "382-1" is tested first because a text holding it could also hold "FLK-382". Any text
    // matching none of the patterns leaves family 0.
    family = id.contains("382-1") ? 102 : id.contains("FLK-382") ? 382
        : (id.contains("386") || id.contains("QVK-382") || id.contains("ZDK07B")) ? 386 : 0;
    model = modif = 0;
    if (family != 386)
        return;
    // A 0F/02 read answering 86 55 03 00 presets model 3, which stays the result when the meter
    // gives no version text.
    if (ask(m, 0x0F, 0x02, hex("80 04")) == hex("86 55 03 00"))
        model = 3;
    const QByteArray ver = ask(m, 0, 1, {}).toLower();
    if (ver.isEmpty())
        return;
    // Order matters: v7 sets 5 before the timer bytes may replace it, while v8 below overrides
    // whatever the bytes gave.
    if (ver.contains("v7"))
        model = 5;
    const QByteArray b = rtc2k(m, 32, 4);
    const int b32 = quint8(b[0]), b35 = quint8(b[3]);
    // With b35 0 the model is 3, and b32 17, 18 or 20 gives modif 61, 62 or 72. Any other b32
    // keeps modif as it was.
    if (b35 == 0) {
        model = 3;
        modif = b32 == 17 ? 61 : b32 == 18 ? 62 : b32 == 20 ? 72 : modif;
    } else if (b35 == 1) {
        // For b35 1, b32 0..4 indexes this table, e.g. b32 3 gives model 6. b32 is read unsigned,
        // so it never indexes below 0.
        const int models[] = {7, 8, 9, 6, 5};
        if (b32 <= 4)
            model = models[b32];
        else if (b32 == 17)
            model = 3;
        else if (b32 == 18) {
            model = 4;
            modif = 41;
        }
    }
    if (ver.contains("v8"))
        model = 6;
    // A 't' in the version reads the same bytes with other results, e.g. b35 0 with b32 18 gives
    // model 4, modif 62 instead of model 3.
    if (ver.contains('t')) {
        if (b35 == 0) {
            if (b32 == 17) { model = 3; modif = 61; }
            if (b32 == 18) { model = 4; modif = 62; }
            if (b32 == 20) { model = 4; modif = 72; }
        } else {
            if (b32 == 17) { model = 3; modif = 41; }
            if (b32 == 18) { model = 4; modif = 41; }
        }
    }
}

} // namespace

TEST(SimModel, Family386ReadBackGivesTheImage)
{
    StatImage img = simtest::patternedImage(386);
    // The image gets model code 2 with timer bytes 32/35 = 5 and 2. The zeroed page 7 starts at
    // 384 * 7 = 2688 = 0x0A80, the address read below as erased.
    simtest::setModelCodes(img, 2, 0, 5, 2);
    img.archive.replace(384 * 7, 384, QByteArray(384, 0)); // a page the reader found erased
    MeterModel m = build(img);
    EXPECT_EQ(rtc2k(m, 0, 0), img.timer.mid(0, 256));
    EXPECT_EQ(rtc2k(m, 1792, 0), img.timer.mid(2048, 256)) << "model below 3: image 2048.. is timer 1792..";
    EXPECT_EQ(rtc2k(m, 3328, 64), img.timer.mid(3328, 64));
    EXPECT_EQ(rtc2k(m, 8128, 64), img.timer.mid(8128, 64));
    // A 0F/02 read at offset 0x20 must return image bytes 1824 = 1792 + 32.
    EXPECT_EQ(ask(m, 0x0F, 0x02, hex("20 08")), img.timer.mid(1824, 8));
    EXPECT_EQ(ask(m, 0x0F, 0x03, hex("40 00 00 30 00")), img.archive.mid(0x3000, 64));
    // Zero bytes in the image come back as FF, and so does address 0x100000 = 1048576, the first
    // address past a 1 MiB archive.
    EXPECT_EQ(ask(m, 0x0F, 0x03, hex("04 00 00 0A 80")), hex("FF FF FF FF")) << "erased page";
    EXPECT_EQ(ask(m, 0x0F, 0x03, hex("04 00 10 00 00")), hex("FF FF FF FF")) << "beyond the archive";
    // Timer bytes 1776/1777 hold the image's model codes, here 2 and 0.
    EXPECT_EQ(rtc2k(m, 1776, 2), hex("02 00"));
}

TEST(SimModel, Family386AboveModel2KeepsTimer1792)
{
    StatImage img = simtest::patternedImage(386);
    simtest::setModelCodes(img, 3, 61, 17, 0);
    MeterModel m = build(img);
    // From model 3 on, timer address 1792 is served from image 1792 itself, with no remap to 2048.
    EXPECT_EQ(rtc2k(m, 1792, 32), img.timer.mid(1792, 32));
}

TEST(SimModel, Family382ClockAndRamBlocks)
{
    const StatImage img = simtest::patternedImage(382);
    MeterModel m = build(img);
    EXPECT_EQ(ask(m, 0x0F, 0x02, hex("10 10")), img.timer.mid(1520, 16));
    for (int j = 0; j < 4; ++j) {
        // Block j starts 146 bytes after the previous one in the meter's address space but 128
        // after it in the image. For example, j = 1 reads at 8850 and gets image 2176; the 0x80
        // byte asks for 128 bytes.
        const int a = 8704 + 146 * j;
        EXPECT_EQ(ask(m, 0x0C, 0x01, QByteArray().append(char(a >> 8)).append(char(a)).append(char(0x80))),
                  img.timer.mid(2048 + 128 * j, 128)) << "block " << j;
    }
    EXPECT_EQ(rtc2k(m, 0, 0), img.timer.mid(0, 256));
    EXPECT_EQ(ask(m, 0x0F, 0x03, hex("40 00 01 23 40")), img.archive.mid(0x12340, 64));
    int family, model, modif;
    identify(m, family, model, modif);
    EXPECT_EQ(family, 382);
}

TEST(SimModel, Family102ClockRamAndSecondFlashLayout)
{
    const StatImage img = simtest::patternedImage(102);
    MeterModel m = build(img);
    EXPECT_EQ(ask(m, 0x0F, 0x02, hex("00 08")), img.timer.mid(512, 8));
    // 00 B8 18 reads 0x18 = 24 bytes at 0xB8 = 184 and must give image 520.
    EXPECT_EQ(ask(m, 0x0C, 0x01, hex("00 B8 18")), img.timer.mid(520, 24));
    EXPECT_EQ(rtc2k(m, 448, 64), img.timer.mid(448, 64));
    // Unlike the 382 read above, this 0F/03 read puts the four-byte address before the length: 64
    // bytes at 0x12340.
    EXPECT_EQ(ask(m, 0x0F, 0x03, hex("00 01 23 40 40")), img.archive.mid(0x12340, 64));
    int family, model, modif;
    identify(m, family, model, modif);
    EXPECT_EQ(family, 102);
}

TEST(SimModel, IdentificationYieldsTheImageModel)
{
    // image codes (bytes 1776/1777) and timer bytes 32/35 as a meter of that model keeps them
    const struct { int model, modif, b32, b35, wantModel; } cases[] = {
        {0, 0, 5, 2, 0}, {3, 0, 5, 2, 3}, {3, 61, 17, 0, 3}, {4, 62, 18, 0, 4},
        {4, 72, 20, 0, 4}, {4, 41, 18, 1, 4}, {3, 41, 17, 1, 3}, {5, 0, 4, 1, 5}, {6, 0, 3, 1, 6},
        {7, 0, 0, 1, 7}, {8, 0, 1, 1, 8}, {9, 0, 2, 1, 9},
        // codes that the bytes 32/35 of the image do not give by themselves
        {6, 0, 5, 2, 6}, {5, 0, 5, 2, 5}, {9, 0, 5, 2, 9},
        // models 1 and 2 show only through an adapter: the meter identifies as 0
        {1, 0, 5, 2, 0}, {2, 0, 9, 1, 0},
    };
    for (const auto &c : cases) {
        StatImage img = simtest::patternedImage(386);
        // Each image gets its own codes and bytes 32/35. identify must give back wantModel and the
        // modif as stored, so codes 1 and 2 give model 0 with their modif unchanged.
        simtest::setModelCodes(img, c.model, c.modif, c.b32, c.b35);
        MeterModel m = build(img);
        int family, model, modif;
        identify(m, family, model, modif);
        EXPECT_EQ(family, 386);
        EXPECT_EQ(model, c.wantModel) << c.model << "/" << c.modif;
        EXPECT_EQ(modif, c.modif) << c.model << "/" << c.modif;
    }
}

TEST(SimModel, OlderImageWithoutModelCodeIsFilledIn)
{
    StatImage img = simtest::patternedImage(386);
    simtest::setModelCodes(img, 0, 0, 18, 0); // КЕЛВО-386/2 by its bytes 32/35
    MeterModel m = build(img);
    // buildModel fills in a model code of 0 from the bytes: b32 18 with b35 0 becomes model 4,
    // modif 0x3E = 62, and identify sees the same codes.
    EXPECT_EQ(m.modelCode, 4);
    EXPECT_EQ(m.modifCode, 0x3E);
    int family, model, modif;
    identify(m, family, model, modif);
    EXPECT_EQ(model, 4);
    EXPECT_EQ(modif, 0x3E);
}

TEST(SimModel, VersionTextOfTheImageIsTheMetersAnswer)
{
    StatImage img = simtest::patternedImage(386);
    simtest::setModelCodes(img, 0, 0, 5, 2);
    // The version text sits at timer 352..367. The 11 zero bytes padding it do not appear in the
    // meter's answer.
    img.timer.replace(352, 16, QByteArray("v2.31", 5) + QByteArray(11, 0));
    MeterModel m = build(img);
    EXPECT_EQ(ask(m, 0, 1, {}), QByteArray("v2.31"));
}

TEST(SimModel, OverridesWin)
{
    StatImage img = simtest::patternedImage(386);
    simtest::setModelCodes(img, 0, 0, 5, 2);
    ModelOverrides ov;
    ov.ident = QStringLiteral("ZDK07B-2");
    ov.softVer = QStringLiteral("t5.0");
    // softVerSet goes with softVer. The overrides replace ident, version and codes, and identify
    // follows them rather than the image.
    ov.softVerSet = true;
    ov.modelCode = 4;
    ov.modifCode = 72;
    MeterModel m = build(img, ov);
    EXPECT_EQ(ask(m, 0, 0, {}), QByteArray("ZDK07B-2"));
    EXPECT_EQ(ask(m, 0, 1, {}), QByteArray("t5.0"));
    int family, model, modif;
    identify(m, family, model, modif);
    EXPECT_EQ(model, 4);
    EXPECT_EQ(modif, 72);

    ModelOverrides bad;
    // An ident naming family 382 does not match this 386 image, so buildModel fails and leaves a
    // message.
    bad.ident = QStringLiteral("FLK-382");
    MeterModel m2;
    QString err;
    EXPECT_FALSE(buildModel(img, bad, m2, &err));
    EXPECT_FALSE(err.isEmpty());
}

TEST(SimModel, FileSizesAndFamilies)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Below 524288 bytes a file is refused. From 1048576 on, the first 1 MiB is archive, otherwise
    // the first 512 KiB is. The rest fills the timer up to timerBytes, e.g. adapter.386 is 524288
    // + 2048. The .391 extension loads as 102, while .txt and .3m9 load as 386.
    const struct { const char *name; qint64 size; bool ok; int devType; int timerBytes; } cases[] = {
        {"short.386", 524287, false, 0, 0},
        {"bare.386", 524288, true, 386, 0},
        {"mid.386", 530000, true, 386, 4096},
        {"adapter.386", 526336, true, 386, 2048},
        {"full.386", 1056768, true, 386, 8192},
        {"archive.386", 1048576, true, 386, 0},
        {"long.3m9", 1052672, true, 386, 4096},
        {"full.391", 1056768, true, 102, 8192},
        {"full.txt", 1056768, true, 386, 8192},
    };
    const StatImage ref = simtest::patternedImage(386);
    for (const auto &c : cases) {
        const QString path = simtest::writeSized(dir.path(), QString::fromLatin1(c.name), c.size);
        StatImage img;
        QString err;
        ASSERT_EQ(loadStatImage(path, img, &err), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_TRUE(err.contains(QStringLiteral("неверный размер"))) << err.toStdString();
            continue;
        }
        EXPECT_EQ(img.devType, c.devType) << c.name;
        const int archLen = c.size >= 1048576 ? 1048576 : 524288;
        EXPECT_EQ(img.archive.left(archLen), ref.archive.left(archLen)) << c.name;
        // the file's bytes after the archive part are the patterned image continued
        const QByteArray all = ref.archive + ref.timer;
        EXPECT_EQ(img.timer.left(c.timerBytes), all.mid(archLen, c.timerBytes)) << c.name;
        // Timer bytes beyond what the file held are zero, up to 8192.
        EXPECT_EQ(img.timer.mid(c.timerBytes), QByteArray(8192 - c.timerBytes, 0)) << c.name;
    }
    StatImage img = simtest::patternedImage(382);
    // These four bytes at 2032 make a .382 file load as family 102.
    img.timer.replace(2032, 4, hex("41 10 41 10"));
    StatImage back;
    QString err;
    ASSERT_TRUE(loadStatImage(simtest::writeImage(dir.path(), QStringLiteral("marked.382"), img), back, &err));
    EXPECT_EQ(back.devType, 102);
    EXPECT_FALSE(loadStatImage(dir.path() + QStringLiteral("/missing.386"), back, &err));
    EXPECT_FALSE(err.isEmpty());
}

TEST(SimModel, EverySynthesizedVariantIsServedAsItsModel)
{
    for (const QString &variant : synthVariants()) {
        SynthImage s;
        QString err;
        ASSERT_TRUE(synthesize(variant, 3, s, &err)) << err.toStdString();
        StatImage img;
        img.archive = s.archive;
        img.timer = s.timer;
        img.devType = s.devType;
        img.extension = s.extension;
        MeterModel m;
        ASSERT_TRUE(buildModel(img, {}, m, &err)) << variant.toStdString() << ": " << err.toStdString();
        int family, model, modif;
        identify(m, family, model, modif);
        EXPECT_EQ(family, s.devType) << variant.toStdString();
        if (s.devType == 386) {
            int wantModel, wantModif;
            imageModelCodes(s.timer, wantModel, wantModif);
            // Models below 3 identify as 0, as in the table of IdentificationYieldsTheImageModel.
            EXPECT_EQ(model, wantModel < 3 ? 0 : wantModel) << variant.toStdString();
            EXPECT_EQ(modif, wantModif) << variant.toStdString();
            EXPECT_EQ(rtc2k(m, 32, 4), s.timer.mid(32, 4)) << variant.toStdString() << ": bytes 32..35 kept";
        }
    }
}
