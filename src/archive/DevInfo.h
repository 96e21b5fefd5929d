#pragma once
// The passport of a meter image: number, software version and the heat systems
// with their channels and flow limits, decoded from the timer image.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace kelvo {

// Arrays are indexed as the meter documents them: slots 1..4, systems 1..8;
// element 0 is never used and stays zero.
struct TSystemInfo
{
    bool Present = false;
    uint8_t Sensor = 0;              // door sensor of a КЕЛВО-386/2 extra flow meter (1, 2)
    uint8_t Kind = 0;
    std::array<uint8_t, 5> G{};      // flow channel numbers, 0 = slot unused
    std::array<uint8_t, 5> T{};      // temperature channels
    std::array<uint8_t, 5> P{};      // pressure channels
    std::array<bool, 5> Pulse{};     // flow slot is a pulse input
    std::array<float, 5> Gmin{};     // m³/h, slots 1..3
    std::array<float, 5> Gmax{};
    float MinDeltaT = 0;
    std::array<int32_t, 5> Du{};     // mm, slots 1..3
    uint8_t AuxSystem = 0;           // 386: system whose first flow channel was added here
    std::array<uint8_t, 5> Sources{};// systems merged into this one
};

struct TDevInfo
{
    uint32_t DevNumber = 0;
    std::array<uint8_t, 4> SoftDate{}; // never filled
    QString SoftVer;
    int32_t TaSystemNo = 0;            // system measuring the outdoor air, 0 = none
    std::array<TSystemInfo, 9> Systems{};
};

// Options that change the passport, taken from the settings by the caller at
// decoding time.
struct DevInfoOptions
{
    bool OneSystem = false;
    bool Old386 = false;
    bool Combine382 = false;
    bool Combine386 = false;
    bool Magistral3_386 = false;
};

struct DevInfoResult
{
    TDevInfo info;
    bool fMagistral = false; // three mains were merged into one source
    bool ok = true;          // false: the image's device number is unreadable
    QString error;           // Russian text when !ok
};

// Decodes the passport of `rtc` (8,192 bytes; shorter arrays read as zeros
// beyond their end). With Combine382 on a 386 image the auxiliary system link
// is written into rtc (byte 1159 + system), so a later save keeps it.
DevInfoResult DecodeDevInfo(QByteArray &rtc, int devType, const DevInfoOptions &opt);

// The ФЛК-382-1 keeps its serial number as decimal characters at 0..6.
constexpr int DevNumberChars102 = 7;

// The serial number of a timer image; for the ФЛК-382-1 the decimal number in
// its 7 characters, with blanks (and NULs or control bytes) around it. False
// for an unknown family or when those characters are not a number.
bool ReadDevNumber(const QByteArray &rtc, int devType, uint32_t &number);
// Why the image's device number cannot be a meter's (a number of eight
// digits at most, never 0: erased or foreign bytes); empty when it can.
QString DevNumberProblem(const QByteArray &rtc, int devType);

// The software version as a passport shows it: the text when it is printable
// (ASCII 0x20..0x7E), else "—" (a ФЛК-382 may keep RAM bytes in that region).
QString SoftVerText(const QString &softVer);

// Flow limits of a channel, m³/h: its nominal flow and the limit code (the
// smallest flow in 0.05 %, the largest in 1 % of the nominal).
float GminOf(float nominal, uint8_t code);
float GmaxOf(float nominal, uint8_t code);

// Ду of a 382 flow channel, mm.
int32_t Du_382(const QByteArray &rtc, int channel);

// The 386 caption of a system with an apartment (timer byte 990 set):
// " Система N - Кв.X - NAME"; empty when the image carries no apartments.
QString ApartmentCaption(const QByteArray &rtc, int devType, int sysNo);
// The pieces: timer byte 990 set on a 386 image; apartment number and name
// (up to 8 characters) of a system; the house address (timer bytes 2176..,
// up to 32 characters). Texts end at the first byte below 32.
bool HasApartments(const QByteArray &rtc, int devType);
int ApartmentNumber(const QByteArray &rtc, int sysNo);
QString ApartmentName(const QByteArray &rtc, int sysNo);
QString ApartmentAddress(const QByteArray &rtc);

} // namespace kelvo
