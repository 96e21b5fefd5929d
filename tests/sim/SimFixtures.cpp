/*
 * Builds raw inputs for the simulator tests by hand: hex text to bytes, request frames with their
 * inverted 8-bit checksum, and full-size meter images filled with position-derived patterns, so
 * any byte read back shows where it came from. Images are written as archive followed by timer.
 * writeSized uses the same order when cutting or padding a patterned 386 image to an exact length.
 */
#include "SimFixtures.h"

#include <QFile>

namespace simtest {

// Spaces are removed before decoding, so "55 01" and "5501" give the same two bytes.
QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

quint8 sum8inv(const QByteArray &bytes)
{
    unsigned s = 0;
    for (char c : bytes)
        s += quint8(c);
    // Example: bytes 55 01 FE sum to 0x154, whose low byte 0x54 inverts to 0xAB.
    return quint8(~s & 0xFF);
}

QByteArray request(quint8 addr, quint8 group, quint8 code, const QByteArray &data)
{
    QByteArray f;
    f.append(char(0x55)).append(char(addr)).append(char(~addr & 0xFF));
    f.append(char(group)).append(char(code)).append(char(data.size()));
    f.append(data);
    // The checksum covers every byte before it, the start byte included.
    f.append(char(sum8inv(f)));
    return f;
}

kelvo::sim::StatImage patternedImage(int devType)
{
    kelvo::sim::StatImage img;
    img.devType = devType;
    img.extension = devType == 386 ? QStringLiteral(".386") : devType == 382 ? QStringLiteral(".382")
                                                                               : QStringLiteral(".391");
    img.archive = QByteArray(1048576, 0);
    for (int x = 0; x < img.archive.size(); ++x)
        img.archive[x] = char((x / 64 + x) % 251 + 1);
    img.timer = QByteArray(8192, 0);
    for (int i = 0; i < img.timer.size(); ++i)
        img.timer[i] = char((i * 7 + 3) & 0xFF);
    if (devType == 386) {
        img.timer[352] = 0; // no version text in the image
        img.timer[1776] = 0; // no model code; bytes 32/35 say "plain 386"
        img.timer[1777] = 0;
        img.timer[35] = 2;
        img.timer[360] = 0;
        img.timer[361] = 0;
    }
    return img;
}

void setModelCodes(kelvo::sim::StatImage &img, int model, int modif, int b32, int b35)
{
    img.timer[1776] = char(model);
    img.timer[1777] = char(modif);
    img.timer[32] = char(b32);
    img.timer[35] = char(b35);
}

QString writeImage(const QString &dir, const QString &name, const kelvo::sim::StatImage &img)
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    // An empty path reports that the file could not be opened.
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(img.archive);
    f.write(img.timer);
    return path;
}

QString writeSized(const QString &dir, const QString &name, qint64 size)
{
    const kelvo::sim::StatImage img = patternedImage(386);
    const QByteArray all = img.archive + img.timer;
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // Sizes below the image length cut it; 1000 keeps the first 1000 archive bytes. Larger sizes
    // are padded with zeros.
    f.write(all.left(int(qMin<qint64>(size, all.size()))));
    if (size > all.size())
        f.write(QByteArray(int(size - all.size()), 0));
    return path;
}

} // namespace simtest
