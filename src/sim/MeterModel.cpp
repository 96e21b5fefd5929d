/*
 * Loads statistics files into a StatImage and turns an image into a MeterModel whose memories give
 * that image back when read. loadStatImage splits the file into archive and timer parts by size
 * and picks the family from the extension. buildModel then copies image regions into the clock,
 * RAM and timer memories for each family, applies overrides, settles the identity answers through
 * MeterIdent, and marks empty Flash pages erased. buildModel rejects images whose parts do not
 * have the full sizes.
 */
#include "sim/MeterModel.h"

#include "base/SafeFile.h"
#include "sim/MeterIdent.h"

#include <QFile>
#include <QFileInfo>

namespace kelvo::sim {

namespace {

constexpr qint64 kHalf = 524288;

quint8 byteAt(const QByteArray &a, int i) { return quint8(a.at(i)); }

// There is no bounds check; callers pass offsets that lie inside both arrays.
void copyInto(QByteArray &dst, int dstOfs, const QByteArray &src, int srcOfs, int len)
{
    for (int i = 0; i < len; ++i)
        dst[dstOfs + i] = src.at(srcOfs + i);
}

// Timer bytes a reading took from the file's own timer part, by file size.
int timerBytesFor(qint64 size)
{
    // Files at least as big as a full archive hold a full archive, and smaller ones hold half of
    // one. For example, 1,048,576 + 8,192 bytes gives 8,192 timer bytes, 524,288 + 2,048 gives
    // 2,048, and exactly 524,288 gives none.
    const qint64 base = size >= kArchiveSize ? kArchiveSize : kHalf;
    if (size >= base + 6144)
        return 8192;
    if (size >= base + 4096)
        return 4096;
    if (size >= base + 2048)
        return 2048;
    return 0;
}

// Version text stored in the image: printable characters up to the first zero.
QByteArray versionFromImage(const QByteArray &timer, int ofs)
{
    QByteArray v;
    // Reads at most 16 bytes, so a text with no zero byte ends at 16 characters.
    for (int i = ofs; i < ofs + 16; ++i) {
        const quint8 c = byteAt(timer, i);
        if (c == 0)
            break;
        // Any control character or DEL means the field holds no text, and the whole result is
        // empty rather than cut short.
        if (c < 0x20 || c == 0x7F)
            return {};
        v.append(char(c));
    }
    return v;
}

// A page the reader found erased (FF FF FF FF) stays zero in the image; the
// meter holds it erased.
void eraseEmptyPages(QByteArray &flash, int page)
{
    // The last page may be short: with 384-byte pages, a 1,048,576-byte Flash ends in a 256-byte
    // page, which len covers.
    for (int ofs = 0; ofs < flash.size(); ofs += page) {
        const int len = qMin(page, int(flash.size()) - ofs);
        bool zero = true;
        for (int i = 0; i < len && zero; ++i)
            zero = flash.at(ofs + i) == 0;
        if (zero)
            flash.replace(ofs, len, QByteArray(len, char(0xFF)));
    }
}

} // namespace

int MeterModel::pageSize() const
{
    // Family 382 uses 256-byte pages, 102 uses 64, and every other type uses 384.
    return devType == 382 ? 256 : devType == 102 ? 64 : 384;
}

bool loadStatImage(const QString &path, StatImage &out, QString *error)
{
    QByteArray bytes;
    QString why;
    if (!LoadFile(path, 64 * 1024 * 1024, bytes, &why)) {
        if (error)
            *error = QStringLiteral("Невозможно открыть файл %1: %2").arg(path, why);
        return false;
    }
    const qint64 size = bytes.size();
    // Anything shorter than half an archive is rejected. Bytes beyond the archive and timer
    // lengths chosen below are ignored.
    if (size < kHalf) {
        if (error)
            *error = QStringLiteral("Файл %1 имеет неверный размер.").arg(path);
        return false;
    }
    // Both parts are zero-filled to full size first. A half-archive file therefore leaves the
    // upper half of the archive zero, and a missing timer part leaves the timer zero.
    out.archive = QByteArray(kArchiveSize, 0);
    out.timer = QByteArray(kTimerSize, 0);
    const qint64 archLen = size >= kArchiveSize ? kArchiveSize : kHalf;
    const QByteArray arch = bytes.left(archLen);
    const QByteArray tim = bytes.mid(archLen, timerBytesFor(size));
    out.archive.replace(0, arch.size(), arch);
    out.timer.replace(0, tim.size(), tim);
    const QString suffix = QFileInfo(path).suffix();
    // The extension keeps its dot and its case, so only the exact lowercase suffixes below are
    // recognised.
    out.extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    if (out.extension == QLatin1String(".382")) {
        // A four-byte mark in the timer part tells family 102 apart among files with the .382
        // extension.
        const bool mark102 = byteAt(out.timer, 2032) == 0x41 && byteAt(out.timer, 2033) == 0x10
            && byteAt(out.timer, 2034) == 0x41 && byteAt(out.timer, 2035) == 0x10;
        out.devType = mark102 ? 102 : 382;
    } else if (out.extension == QLatin1String(".391")) {
        out.devType = 102;
    } else {
        out.devType = 386;
    }
    return true;
}

void imageModelCodes(const QByteArray &timer, int &model, int &modif)
{
    // Bytes 1776/1777 hold the codes when present. A model byte of 0 means none, and the codes are
    // then derived from bytes 32 and 35.
    model = byteAt(timer, 1776);
    modif = byteAt(timer, 1777);
    if (model != 0)
        return;
    const quint8 b32 = byteAt(timer, 32), b35 = byteAt(timer, 35);
    modif = 0;
    // These are the modifications identify386 uses in decimal: 0x29 = 41, 0x3D = 61, 0x3E = 62 and
    // 0x48 = 72. Any other pair leaves both codes 0.
    if (b35 != 0 && b32 == 17) { model = 3; modif = 0x29; }
    else if (b35 != 0 && b32 == 18) { model = 4; modif = 0x29; }
    else if (b35 == 0 && b32 == 17) { model = 3; modif = 0x3D; }
    else if (b35 == 0 && b32 == 18) { model = 4; modif = 0x3E; }
    else if (b35 == 0 && b32 == 20) { model = 4; modif = 0x48; }
}

bool buildModel(const StatImage &img, const ModelOverrides &ov, MeterModel &m, QString *error)
{
    if (img.archive.size() != kArchiveSize || img.timer.size() != kTimerSize) {
        if (error)
            *error = QStringLiteral("Образ имеет неверный размер.");
        return false;
    }
    if (img.devType != 386 && img.devType != 382 && img.devType != 102) {
        if (error)
            *error = QStringLiteral("Неизвестный тип прибора: %1").arg(img.devType);
        return false;
    }
    const QByteArray &t = img.timer;
    m.devType = img.devType;
    m.timer = t; // what no reading overwrites is the meter's own memory as it stands
    m.clock = QByteArray(kClockSize, 0);
    m.ram = QByteArray(kRamSize, 0);
    m.flash = img.archive;
    m.modelCode = m.modifCode = 0;

    QByteArray imageVer;
    if (m.devType == 386) {
        imageModelCodes(t, m.modelCode, m.modifCode);
        // For models below 3, the 256 timer bytes at 2048 are also placed at 1792.
        if (m.modelCode < 3)
            copyInto(m.timer, 1792, t, 2048, 256);
        // Eight timer bytes from 1824 become clock bytes 32..39.
        copyInto(m.clock, 32, t, 1824, 8);
        imageVer = versionFromImage(t, 352);
    } else if (m.devType == 382) {
        copyInto(m.clock, 16, t, 1520, 16);
        for (int j = 0; j < 4; ++j)
            copyInto(m.ram, 8704 + 146 * j, t, 2048 + 128 * j, 128);
    } else {
        copyInto(m.clock, 0, t, 512, 8);
        copyInto(m.ram, 184, t, 520, 24);
    }
    // Negative override values mean unset, so 0 is a valid explicit code.
    if (ov.modelCode >= 0)
        m.modelCode = ov.modelCode;
    if (ov.modifCode >= 0)
        m.modifCode = ov.modifCode;
    if (m.devType == 386) {
        // The codes are written back to 1776/1777 so that a reader of the timer memory finds the
        // final codes, overrides included.
        m.timer[1776] = char(m.modelCode);
        m.timer[1777] = char(m.modifCode);
    }

    m.ident = ov.ident.isEmpty() ? defaultIdent(m.devType, m.modifCode) : ov.ident.toLatin1();
    // An overriding ident must still name the image's family; the default ident always does.
    if (familyOfIdent(m.ident) != m.devType) {
        if (error)
            *error = QStringLiteral("Текст идентификации \"%1\" не соответствует типу прибора %2.")
                         .arg(QString::fromLatin1(m.ident)).arg(m.devType);
        return false;
    }
    // A set override replaces the image's version even when it is empty, and chooseIdent386 then
    // keeps it fixed.
    if (ov.softVerSet)
        imageVer = ov.softVer.toLatin1();
    if (m.devType == 386) {
        IdentChoice c;
        bool found = chooseIdent386(m.modelCode, m.modifCode, imageVer, ov.softVerSet,
                                    quint8(t.at(32)), quint8(t.at(35)), c);
        // Models 1 and 2 are told apart only through an adapter; a meter of either
        // identifies as model 0, which reads the same memories.
        if (!found && m.modelCode < 3)
            found = chooseIdent386(0, m.modifCode, imageVer, ov.softVerSet, quint8(t.at(32)),
                                   quint8(t.at(35)), c);
        if (!found) {
            if (error)
                *error = QStringLiteral("Невозможно подобрать ответы прибора для модели %1 и модификации %2.")
                             .arg(m.modelCode).arg(m.modifCode);
            return false;
        }
        m.softVer = c.softVer;
        // Without the mark, clock bytes 128..131 stay zero.
        if (c.clockMark)
            m.clock.replace(128, 4, QByteArray(reinterpret_cast<const char *>(kClockMark), 4));
        // The chosen bytes are written even when unchanged, since identify386 depends on them.
        m.timer[32] = char(c.b32);
        m.timer[35] = char(c.b35);
    } else {
        m.softVer = ov.softVerSet ? imageVer
                                  : (m.devType == 382 ? QByteArray("v3.07") : QByteArray("v1.02"));
    }
    // This runs after all copies, so only pages that end up entirely zero are marked erased.
    eraseEmptyPages(m.flash, m.pageSize());
    return true;
}

} // namespace kelvo::sim
