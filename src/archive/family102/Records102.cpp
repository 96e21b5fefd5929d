/*
 * Turns a ФЛК-382-1 record and its predecessor into the values, deltas, times and error string of
 * system 1; RegionStart 0 marks the hourly ring, whose first page is 0.
 */
#include "archive/family102/Family102.h"

#include "archive/Families.h"
#include "archive/RecordView.h"

namespace kelvo::f102 {

void decodeRecord(const DecodeContext &ctx, const RecordPair &x, int, const TSystemInfo &si, TRecData &rec)
{
    const bool hourly = ctx.RegionStart == 0;
    const RecView &r = x.cur;
    const double factor = EnergyUnitFactor(Family102.devType, ctx.QUnits);

    rec.Energy[1] = r.split(20, 24) * factor;
    rec.dEnergy[1] = x.delta(rec.Energy[1], x.prev.split(20, 24) * factor);
    const int fc = FlowChannelCount382(si.Kind);
    for (int k = 1; k <= fc && k <= 4; ++k) {
        // Every flow channel gets the same fields, mass at 12/16 and volume at 4/8, so all
        // channels show equal values.
        rec.Mass[k] = r.split(12, 16);
        rec.Vol[k] = r.split(4, 8);
        rec.dMass[k] = x.delta(rec.Mass[k], x.prev.split(12, 16));
        rec.dVol[k] = x.delta(rec.Vol[k], x.prev.split(4, 8));
    }
    const int tc = TempChannelCount382(si.Kind);
    for (int j = 1; j <= tc && j <= 4; ++j) {
        rec.Temp[j] = r.i16(52 + 2 * j) / 100.0;
        rec.Press[j] = r.u8(57 + j) / 100.0;
    }
    readTimes(x, rec, 32, 48, 44, 40, 36);

    // In flag byte 52, bit 1 sets the below mark and string position 0, and bit 0 sets the above
    // mark, position 2 and the T marks; byte 53 nonzero adds the Q mark. Four more characters
    // follow the eight, giving twelve in all.
    const uint8_t f = r.u8(52);
    QString e(8, QLatin1Char('0'));
    if (f & 2) { rec.ErrG[1] += LessMark; e[0] = QLatin1Char('1'); }
    if (f & 1) { rec.ErrG[1] += MoreMark; e[2] = QLatin1Char('1'); }
    if (r.u8(53) != 0) {
        e += QLatin1Char('1');
        rec.ErrQ[1] = QStringLiteral("#");
    } else {
        e += QLatin1Char('0');
    }
    if (f & 1) {
        e += QLatin1Char('1');
        rec.ErrT[1] = rec.ErrT[2] = QStringLiteral("T");
    } else {
        e += QLatin1Char('0');
    }
    e += bitChar(f, 2);
    e += bitChar(f, 1);
    rec.Err = e;
    setTimeCheck(rec, hourly);
}

} // namespace kelvo::f102
