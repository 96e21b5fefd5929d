#pragma once
// The memories of one simulated meter and the image they are built from.
#include <QByteArray>
#include <QString>

namespace kelvo::sim {

// A statistics image as it lies in a file: archive then timer part.
struct StatImage
{
    QByteArray archive; // 1,048,576 bytes
    QByteArray timer;   // 8,192 bytes
    int devType = 386;
    QString extension;
};

constexpr int kArchiveSize = 1048576;
constexpr int kTimerSize = 8192;
constexpr int kClockSize = 256; // 128 clock bytes plus the model marks above them
constexpr int kRamSize = 65536;

struct MeterModel
{
    int devType = 386;
    int modelCode = 0;     // family 386 only
    int modifCode = 0;     // family 386 only
    QByteArray ident;      // answer to 00/00
    QByteArray softVer;    // answer to 00/01; empty: the meter does not answer it
    QByteArray timer;      // kTimerSize
    QByteArray clock;      // kClockSize
    QByteArray ram;        // kRamSize
    QByteArray flash;      // archive memory, Flash address x = byte x
    int busAddr = 1;
    bool anyAddr = false;

    // 102 meters take the second Flash request layout (0, 24-bit address, count).
    bool shortFlashLayout() const { return devType == 102; }
    int pageSize() const;
};

// Explicit choices that win over what the image suggests.
struct ModelOverrides
{
    QString ident;
    QString softVer;
    bool softVerSet = false;
    int modelCode = -1;
    int modifCode = -1;
};

// Reads a statistics file by the sizes the loader accepts; the family comes from
// the extension. Messages are for the user (Russian).
bool loadStatImage(const QString &path, StatImage &out, QString *error);

// Family 386: model and modification codes an image carries, with the fill-in of
// older images that hold none (bytes 32 and 35).
void imageModelCodes(const QByteArray &timer, int &model, int &modif);

// Builds the meter whose reading gives back this image.
bool buildModel(const StatImage &img, const ModelOverrides &ov, MeterModel &out, QString *error);

} // namespace kelvo::sim
