#pragma once
// Identification of the meter behind a bus address: the family from its identity
// text, and for the 386 family the model and modification codes from its clock
// mark, version text and timer bytes 32 and 35.
#include <QString>
#include <cstdint>

namespace kelvo {

// Family code from an identity text (upper-cased); 0 = unknown, or 386 when
// old386 is on.
uint16_t ClassifyDevId(const QString &idUpper, bool old386);

// The identity text of a data-collection adapter that holds the meter's image.
bool IsAdapterId(const QString &idUpper);

struct ModelCodes
{
    uint8_t model = 0;
    uint8_t mod = 0;
};

// Clock memory 128..131 = 86 55 03 00 marks model 3.
uint8_t ClockMarkModel(const uint8_t clk[4]);
// Timer bytes 32 and 35 after the first timer read.
void ApplyTimerMark(ModelCodes &c, uint8_t b32, uint8_t b35);
// Timer bytes 32 and 35 read again for a version text containing "t".
void ApplyTVersionMark(ModelCodes &c, uint8_t b32, uint8_t b35);

// What follows "Дополнительная информация: " when no family was found: the
// link's code text, else the unknown identity text, else why nothing came.
QString IdentFailureDetail(const QString &lastErrorStr, const QString &idUpper, bool stopped);

// "Чтение данных (…)" for an identified family.
QString ReadingText(uint16_t devType, const ModelCodes &c);

} // namespace kelvo
