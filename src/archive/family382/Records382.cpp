/*
 * Decodes a ФЛК-382 record for system s into values and deltas against the previous record. A
 * kind-13 system 1, the merged pair, also takes system 2's temperature, flags and error bytes.
 */
#include "archive/family382/Family382.h"

#include "archive/Families.h"
#include "archive/RecordView.h"

namespace kelvo::f382 {

void decodeRecord(const DecodeContext &ctx, const RecordPair &x, int s, const TSystemInfo &si, TRecData &rec)
{
    const bool hourly = ctx.RegionStart == 0;
    const RecView &r = x.cur;
    const double factor = EnergyUnitFactor(Family382.devType, ctx.QUnits);
    const bool merged = si.Kind == 13 && s == 1; // "Р-Подача+ЖДК": system 2 folded in

    // Energy sits at 84 + 4s and 36 + 4s, so system 2 reads 92 and 44.
    rec.Energy[1] = r.split(84 + 4 * s, 36 + 4 * s) * factor;
    rec.dEnergy[1] = x.delta(rec.Energy[1], x.prev.split(84 + 4 * s, 36 + 4 * s) * factor);

    const int fc = FlowChannelCount382(si.Kind);
    for (int k = 1; k <= fc && k <= 4; ++k) {
        const int c = si.G[k];
        if (c == 0)
            continue; // a channel byte that did not fit: no channel
        // c is the stored channel byte plus one; c 1 reads mass at 72/24 and volume at 56/8.
        rec.Mass[k] = r.split(68 + 4 * c, 20 + 4 * c);
        rec.Vol[k] = r.split(52 + 4 * c, 4 + 4 * c);
        rec.dMass[k] = x.delta(rec.Mass[k], x.prev.split(68 + 4 * c, 20 + 4 * c));
        rec.dVol[k] = x.delta(rec.Vol[k], x.prev.split(52 + 4 * c, 4 + 4 * c));
    }

    const int tc = TempChannelCount382(si.Kind);
    for (int j = 1; j <= tc && j <= 4; ++j) {
        // Temperatures take 6 bytes per system from 200, 2 per channel; merged channel 3 reads
        // 208, system 2's second slot, matching T[3] = T[2] in the passport merge.
        const int off = (merged && j == 3) ? 208 : 200 + 6 * (s - 1) + 2 * (j - 1);
        rec.Temp[j] = r.i16(off) / 100.0;
        int p = r.u8(220 + 3 * s + j);
        // A nonzero byte 16 + j in the system's timer block cuts the pressure down to a multiple
        // of ten; 157 becomes 150, or 1.50.
        if (ByteAt(*ctx.RTCBuff, 1536 + 64 * (s - 1) + 16 + j) != 0)
            p -= p % 10;
        rec.Press[j] = p / 100.0;
    }
    // Ta is the first temperature of system TaSystemNo.
    const int ta = ctx.DevInfo->TaSystemNo;
    if (ta != 0)
        rec.Ta = r.i16(200 + 6 * (ta - 1)) / 100.0;

    rec.Tall = x.time(104);
    rec.dTall = x.dTime(104);
    readTimes(x, rec, 104 + 4 * s, 120 + 4 * s, 136 + 4 * s, 152 + 4 * s, 168 + 4 * s);

    // Flags are at byte 187 + s and the error word at 190 + 2s. A merged system turns byte 189's
    // bits 0 and 3 into the third flow's bits 2 and 5, and folds bytes 194 and 195 into the 16-bit
    // word.
    uint32_t f = r.u8(187 + s);
    uint32_t w = r.u16(190 + 2 * s);
    if (merged) {
        const uint8_t f2 = r.u8(189);
        if (f2 & 1)
            f |= 4;
        if (f2 & 8)
            f |= 32;
        w = uint16_t((w | (uint32_t(r.u8(194)) << 8)) + r.u8(195));
    }
    // Bits 1, 2 and 4 mark flows 1 to 3 as below limit at positions 0, 1 and 4, and bits 8, 16 and
    // 32 as above at 2, 3 and 5. Then come Q (word & 0x81FF), T (bit 64), any above and any below,
    // twelve characters in all.
    QString e(8, QLatin1Char('0'));
    if (f & 1) { rec.ErrG[1] += LessMark; e[0] = QLatin1Char('1'); }
    if (f & 8) { rec.ErrG[1] += MoreMark; e[2] = QLatin1Char('1'); }
    if (f & 2) { rec.ErrG[2] += LessMark; e[1] = QLatin1Char('1'); }
    if (f & 16) { rec.ErrG[2] += MoreMark; e[3] = QLatin1Char('1'); }
    if (f & 4) { rec.ErrG[3] += LessMark; e[4] = QLatin1Char('1'); }
    if (f & 32) { rec.ErrG[3] += MoreMark; e[5] = QLatin1Char('1'); }
    if (w & 0x81FF) {
        e += QLatin1Char('1');
        rec.ErrQ[1] = QStringLiteral("#");
    } else {
        e += QLatin1Char('0');
    }
    if (f & 64) {
        e += QLatin1Char('1');
        rec.ErrT[1] = rec.ErrT[2] = QStringLiteral("T");
    } else {
        e += QLatin1Char('0');
    }
    e += (f & (8 | 16 | 32)) ? QLatin1Char('1') : QLatin1Char('0');
    e += (f & (1 | 2 | 4)) ? QLatin1Char('1') : QLatin1Char('0');
    rec.Err = e;
    setTimeCheck(rec, hourly);
}

} // namespace kelvo::f382
