#pragma once
// The ФЛК-382 family.
#include "archive/Family.h"

namespace kelvo {

extern const FamilyDescriptor Family382;

constexpr int DevNumberAt382 = 124; // timer image: the serial number, big-endian 32 bits

namespace f382 {
TimerPlan timerPlan(const TimerPlanInput &in);
void spreadRamBlock(char *rtc, int j);
void decodePassport(QByteArray &rtc, const DevInfoOptions &opt, DevInfoResult &r);
void decodeRecord(const DecodeContext &ctx, const RecordPair &x, int s, const TSystemInfo &si, TRecData &rec);
void fillSetupTable(SetupTableBuilder &tb, const QByteArray &rtc, const FamilyNames &names);
// "ФЛК-382", also the model name of the ФЛК-382-1.
QString modelName382(const QByteArray &rtc);
// Scheme pictures of the 382 kinds (the ФЛК-382-1 shows them too).
int schemePicture(int kind);
} // namespace f382

} // namespace kelvo
