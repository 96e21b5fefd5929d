#pragma once
// The ФЛК-382-1 (family code 102): one heat system, the 382 kinds and names.
#include "archive/Family.h"

namespace kelvo {

extern const FamilyDescriptor Family102;

namespace f102 {
TimerPlan timerPlan(const TimerPlanInput &in);
uint32_t archivePiece(uint32_t packetSize);
// The serial number: the decimal number in timer bytes 0..6, with blanks (and
// NULs or control bytes) around it.
bool readDevNumber(const QByteArray &rtc, uint32_t &number);
void decodePassport(QByteArray &rtc, const DevInfoOptions &opt, DevInfoResult &r);
void decodeRecord(const DecodeContext &ctx, const RecordPair &x, int sysNo, const TSystemInfo &si, TRecData &rec);
void fillSetupTable(SetupTableBuilder &tb, const QByteArray &rtc, const FamilyNames &names);
} // namespace f102

} // namespace kelvo
