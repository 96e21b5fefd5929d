#pragma once
// The ФЛК-386 family: ФЛК-386, КЕЛВО-386 and its variants, ЖДК-09.07 and the
// 382 models built on the 386 layout.
#include "archive/Family.h"

namespace kelvo {

extern const FamilyDescriptor Family386;

constexpr int DevNumberAt386 = 338; // timer image: the serial number, big-endian 32 bits

// Timer image: the long-archive mark.
constexpr int LongArchiveMarkAt = 360; // big-endian 16 bits
constexpr uint16_t LongArchiveMark = 0x1F25;

// Does the image hold the long archive? With flashSizeOverride the daily
// write pointer decides instead of the mark: a pointer at or past the long
// layout's daily ring (and one below the archive base, which wraps) means the
// long archive.
bool IsLongArchive386(const QByteArray &rtc, bool flashSizeOverride);

// Model name from the model and modification codes (timer bytes 1776, 1777);
// ends with one blank ("ФЛК-386 ").
QString ModelName386(uint8_t modelCode, uint8_t modCode);

// Images without a model code: model and modification codes derived from
// timer bytes 32 and 35, written into rtc.
void FillModelCode(QByteArray &rtc);

namespace f386 {
TimerPlan timerPlan(const TimerPlanInput &in);
uint32_t archivePiece(uint32_t packetSize);
void decodePassport(QByteArray &rtc, const DevInfoOptions &opt, DevInfoResult &r);
void decodeRecord(const DecodeContext &ctx, const RecordPair &x, int sysNo, const TSystemInfo &s, TRecData &rec);
void fillSetupTable(SetupTableBuilder &tb, const QByteArray &rtc, const FamilyNames &names);
int schemePicture(int kind);
QByteArray coefFileText(const QByteArray &rtc, uint32_t devNumber, int channel);
} // namespace f386

} // namespace kelvo
