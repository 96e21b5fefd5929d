#pragma once
// Small images and raw frames for the simulator tests, written byte by byte from
// the frame and image layouts (not through the simulator's own helpers).
#include "sim/MeterModel.h"

#include <QByteArray>
#include <QString>

namespace simtest {

// Hex text (spaces allowed) to bytes.
QByteArray hex(const char *text);
// One's complement of the 8-bit sum of the bytes.
quint8 sum8inv(const QByteArray &bytes);
// A request frame: 55 addr ~addr group code L data checksum.
QByteArray request(quint8 addr, quint8 group, quint8 code, const QByteArray &data);

// A full-size image of the family with recognisable bytes: timer byte i = i*7+3
// (mod 256), archive byte x = (x / 64 + x) mod 251 + 1 (never zero); zero pages
// are made where asked.
kelvo::sim::StatImage patternedImage(int devType);
void setModelCodes(kelvo::sim::StatImage &img, int model, int modif, int b32, int b35);

// Writes the image in the full file form; returns the path.
QString writeImage(const QString &dir, const QString &name, const kelvo::sim::StatImage &img);
// A file of `size` bytes with a patterned 386 image in it.
QString writeSized(const QString &dir, const QString &name, qint64 size);

} // namespace simtest
