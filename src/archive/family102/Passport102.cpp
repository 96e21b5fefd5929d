/*
 * Decodes the ФЛК-382-1 passport from the timer image into system 1; a serial that is not decimal
 * stops the decoding with r.ok false and an error text.
 */
#include "archive/family102/Family102.h"

#include "archive/Families.h"
#include "archive/PassportFields.h"
#include "base/ByteOrder.h"

namespace kelvo::f102 {

void decodePassport(QByteArray &rtc, const DevInfoOptions &, DevInfoResult &r)
{
    TDevInfo &d = r.info;
    if (!readDevNumber(rtc, d.DevNumber)) {
        r.ok = false;
        QString printable;
        // The error shows every serial byte, with control bytes replaced by '?'.
        for (int i = 0; i < DevNumberChars102; ++i) {
            const uint8_t b = ByteAt(rtc, i);
            printable += b < 32 ? QChar(u'?') : QChar(b);
        }
        r.error = QStringLiteral("Номер прибора ФЛК-382-1 \"%1\" не является десятичным числом").arg(printable);
        return;
    }
    TSystemInfo &s = d.Systems[1];
    s.Present = true;
    // Byte 65 stores the kind plus one; a stored 0 wraps to kind 255.
    s.Kind = uint8_t(ByteAt(rtc, 65) - 1);
    if (FlowChannelCount382(s.Kind) != 0)
        s.G[1] = 1;
    const int tc = TempChannelCount382(s.Kind);
    for (int k = 1; k <= tc; ++k) {
        // The temperature and pressure of channel k come from the same byte, 50 + k.
        s.T[k] = ByteAt(rtc, 50 + k);
        s.P[k] = ByteAt(rtc, 50 + k);
    }
    if (s.G[1]) {
        const uint8_t code = ByteAt(rtc, 10);
        const float nominal = float(NominalFlow102(code));
        s.Du[1] = PipeDiameter(code);
        s.Gmin[1] = GminOf(nominal, ByteAt(rtc, 36));
        s.Gmax[1] = GmaxOf(nominal, ByteAt(rtc, 37));
    }
    s.MinDeltaT = float(ByteAt(rtc, 61));
}

} // namespace kelvo::f102
