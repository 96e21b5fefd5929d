#pragma once
// Synthesized statistics files: realistic, reproducible memory images of a meter.
// (Layout per variant is documented below once the variants are filled in.)

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kelvo::sim {

struct SynthImage {
    QByteArray archive; // 1,048,576 bytes
    QByteArray timer;   // 8,192 bytes
    int devType = 0;
    QString extension;
};

QStringList synthVariants(); // "386-short", "386-long", "386-kelvo2", "386-zdk", "386-382", "382", "102"
bool synthesize(const QString &variant, quint32 seed, SynthImage &out, QString *error);
// The full file form: archive then timer image, written through QSaveFile.
bool writeStatFile(const SynthImage &img, const QString &path, QString *error);

} // namespace kelvo::sim
