/*
 * Decodes one record pair (current and previous) of a system into a TRecData. It fills totals and
 * increments of energy, mass and volume per flow slot, temperatures, pressures, working times and
 * fault flags. Kind 13 flow meters take a short path with volume and time only. Increments use the
 * previous record unless the pair is the first. Divisors come from per-channel bytes of the
 * current record, and the model code, programmed channels and Ta system come from the timer image
 * and device info.
 */
#include "archive/family386/Family386.h"

#include "archive/Families.h"
#include "archive/RecordView.h"

namespace kelvo::f386 {

namespace {

// Kind 13: a volume-only flow meter on channel 7 or 8; registers without divisor.
void flowMeter386(const RecordPair &x, const TSystemInfo &s, bool hourly, TRecData &rec)
{
    const RecView &r = x.cur;
    // Channel 7 keeps its whole part at 346 and its fraction at 338; any other G[1] uses 350 and
    // 342.
    const int whole = s.G[1] == 7 ? 346 : 350;
    const int frac = s.G[1] == 7 ? 338 : 342;
    rec.Vol[1] = r.split(whole, frac);
    rec.dVol[1] = x.delta(rec.Vol[1], x.prev.split(whole, frac));
    rec.Tall = rec.Tnar = x.time(156);
    // The counter at 156 is in seconds, so two records 7200 s apart give 2.0 hours.
    rec.dTall = rec.dTnar = x.first ? 0.0 : (double(r.u32(156)) - double(x.prev.u32(156))) / 3600.0;
    rec.Err = QString(15, QLatin1Char('0'));
    // Flag 8 marks less than a full hour, or a full day in the daily ring, since the previous
    // record; the 0.999 and 23.999 bounds tolerate rounding.
    if (rec.HasPrevious && rec.dTnar < (hourly ? 0.999 : 23.999))
        rec.Err[8] = QLatin1Char('1');
}

// Fault flags F of a system: the report marks and the 12 characters of Err.
void faultFlags386(uint8_t f, TRecData &rec)
{
    if (f & 1) rec.ErrG[1] += LessMark;
    if (f & 2) rec.ErrG[2] += LessMark;
    if (f & 4) rec.ErrG[1] += MoreMark;
    if (f & 8) rec.ErrG[2] += MoreMark;
    if (f & 16) rec.ErrT[1] = rec.ErrT[2] = QStringLiteral("T");
    if (f & 32) rec.ErrT[1] = rec.ErrT[2] = rec.ErrT[3] = QStringLiteral("E");
    if (f & 64) rec.ErrP[1] = rec.ErrP[2] = rec.ErrP[3] = QStringLiteral("E");
    if (f & 128) rec.ErrQ[1] = QStringLiteral("#");
    QString e;
    for (int b = 0; b < 8; ++b)
        e += bitChar(f, b);
    // After the eight bit characters come four summaries: any of bits 5 to 7, bit 4 again, either
    // of bits 2 and 3, and either of bits 0 and 1. That makes 12 characters.
    e += (f & (32 | 64 | 128)) ? QLatin1Char('1') : QLatin1Char('0');
    e += bitChar(f, 4);
    e += (f & (4 | 8)) ? QLatin1Char('1') : QLatin1Char('0');
    e += (f & (1 | 2)) ? QLatin1Char('1') : QLatin1Char('0');
    rec.Err = e;
}
} // namespace

void decodeRecord(const DecodeContext &ctx, const RecordPair &x, int sysNo, const TSystemInfo &s, TRecData &rec)
{
    // Only the ring whose region starts at offset 0, the hourly one in both layouts, is treated as
    // hourly.
    const bool hourly = ctx.RegionStart == 0;
    const RecView &r = x.cur;
    if (s.Kind == 13) {
        flowMeter386(x, s, hourly, rec);
        return;
    }

    const uint8_t model = ByteAt(*ctx.RTCBuff, ModelCodeOffset);
    const double factor = EnergyUnitFactor(Family386.devType, ctx.QUnits);
    // The divisor always comes from the current record. A slot without a
    // channel has no heat: channel 0 would read other registers.
    auto energy = [&](const RecView &v, int c) {
        if (c == 0)
            return 0.0;
        // Because the divisor byte is read from the current record, the previous total is scaled
        // the same way and the increment stays consistent.
        const double div = EnergyDivider(model, r.u8(279 + c), ctx.ForceZpt);
        return v.split(120 + 4 * c, 96 + 4 * c) * factor / div;
    };
    auto heat = [&](const RecView &v, std::array<double, 5> *parts) {
        if (s.Kind == 12) {
            const double e2 = energy(v, s.G[1]), e3 = energy(v, s.G[2]), e4 = energy(v, s.G[3]);
            if (parts) {
                (*parts)[2] = e2;
                (*parts)[3] = e3;
                (*parts)[4] = e4;
            }
            // A kind-12 source with three mains gives e2 + e3 − e4; otherwise slot 2 is skipped
            // and the heat is e2 + e4. Only the current record stores the parts in Energy[2..4].
            return ctx.fMagistral ? e2 + e3 - e4 : e2 + e4;
        }
        return energy(v, s.G[1]);
    };
    rec.Energy[1] = heat(r, &rec.Energy);
    rec.dEnergy[1] = x.first ? 0.0 : rec.Energy[1] - heat(x.prev, nullptr);

    for (int k = 1; k <= 4; ++k) {
        const int c = s.G[k];
        if (c == 0)
            continue;
        const double div = MassDivider(r.u8(279 + c));
        // For channel 3, mass reads 84 (whole) and 60 (fraction), and volume reads 36 and 12.
        rec.Mass[k] = r.split(72 + 4 * c, 48 + 4 * c) / div;
        rec.Vol[k] = r.split(24 + 4 * c, 4 * c) / div;
        rec.dMass[k] = x.delta(rec.Mass[k], x.prev.split(72 + 4 * c, 48 + 4 * c) / div);
        rec.dVol[k] = x.delta(rec.Vol[k], x.prev.split(24 + 4 * c, 4 * c) / div);
    }

    for (int k = 1; k <= 4; ++k) {
        const int t = s.T[k];
        if (t == 0)
            continue;
        // Channel 8 is a programmed value kept in the timer memory.
        rec.Temp[k] = t < 8 ? r.f32(282 + 4 * t) : BeFloatAt(*ctx.RTCBuff, 32 + 4 * t);
    }
    const int ta = ctx.DevInfo->TaSystemNo;
    // Ta comes from the record's temperature of the first T channel of system TaSystemNo.
    if (ta >= 1 && ta <= 8)
        rec.Ta = r.f32(282 + 4 * ctx.DevInfo->Systems[ta].T[1]);
    for (int k = 1; k <= 4; ++k) {
        const int p = s.P[k];
        if (p == 0)
            continue;
        // Pressure channels 1 to 6 come from the record at 310 + 4p; channel 7 and above come from
        // the timer image at 112 + 4p, for example 140 for channel 7.
        rec.Press[k] = p < 7 ? r.f32(310 + 4 * p) : BeFloatAt(*ctx.RTCBuff, 112 + 4 * p);
    }

    rec.Tall = x.time(156);
    rec.dTall = x.dTime(156);
    // Working-time counters of the system sit in five tables 24 bytes apart, 4 bytes per system.
    readTimes(x, rec, 156 + 4 * sysNo, 180 + 4 * sysNo, 204 + 4 * sysNo, 228 + 4 * sysNo, 252 + 4 * sysNo);

    // The fault byte of system sysNo is at 361 + sysNo in the current record.
    faultFlags386(r.u8(361 + sysNo), rec);
    setTimeCheck(rec, hourly);
}

} // namespace kelvo::f386
