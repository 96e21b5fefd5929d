#include "archive/RecordDecoder.h"

#include "base/ByteOrder.h"
#include "archive/Families.h"

namespace kelvo {

namespace {

const QString LessMark = QStringLiteral("&#60;");
const QString MoreMark = QStringLiteral("&#62;");

// Field reads inside one record; a field that would lie past the record
// reads as zero, so no channel number can reach another record.
struct RecView
{
    const QByteArray *buf;
    qsizetype base;
    int size;

    bool has(int off, int width) const { return off >= 0 && off + width <= size; }
    uint8_t u8(int off) const { return has(off, 1) ? ByteAt(*buf, base + off) : 0; }
    int16_t i16(int off) const { return has(off, 2) ? int16_t(BeU16At(*buf, base + off)) : 0; }
    uint16_t u16(int off) const { return has(off, 2) ? BeU16At(*buf, base + off) : 0; }
    uint32_t u32(int off) const { return has(off, 4) ? BeU32At(*buf, base + off) : 0; }
    float f32(int off) const { return has(off, 4) ? BeFloatAt(*buf, base + off) : 0.0f; }
    // Split counter: 32-bit whole part plus single fraction.
    double split(int wholeOff, int fracOff) const { return double(u32(wholeOff)) + double(f32(fracOff)); }
};

// One record and its predecessor in the ring.
struct Pair
{
    RecView cur, prev;
    bool first; // first record of its ring: no predecessor, no interval values

    double delta(double now, double before) const { return first ? 0.0 : now - before; }
    // Interval time, hours: 0 when the counter went backwards.
    double dTime(int off) const
    {
        if (first)
            return 0.0;
        const uint32_t a = cur.u32(off);
        const uint32_t b = prev.u32(off);
        return b <= a ? double(a - b) / 3600.0 : 0.0;
    }
    double time(int off) const { return cur.u32(off) / 3600.0; }
};

// A record without interval times has nothing to check.
void setTimeCheck(TRecData &rec, bool hourly)
{
    if (!rec.HasPrevious)
        return;
    const double sum = rec.dTnar + rec.dTmin + rec.dTmax + rec.dTdt;
    if (sum < (hourly ? 0.99 : 23.9))
        rec.Err[8] = QLatin1Char('1');
}

void readTimes(const Pair &x, TRecData &rec, int tnar, int tmin, int tmax, int tdt, int ttn)
{
    rec.Tnar = x.time(tnar);
    rec.Tmin = x.time(tmin);
    rec.Tmax = x.time(tmax);
    rec.Tdt = x.time(tdt);
    rec.Ttn = x.time(ttn);
    rec.dTnar = x.dTime(tnar);
    rec.dTmin = x.dTime(tmin);
    rec.dTmax = x.dTime(tmax);
    rec.dTdt = x.dTime(tdt);
    rec.dTtn = x.dTime(ttn);
}

QChar bit(uint32_t value, int b)
{
    return (value >> b) & 1u ? QLatin1Char('1') : QLatin1Char('0');
}

// ---- 386 family

// Kind 13: a volume-only flow meter on channel 7 or 8; registers without divisor.
void flowMeter386(const Pair &x, const TSystemInfo &s, bool hourly, TRecData &rec)
{
    const RecView &r = x.cur;
    const int whole = s.G[1] == 7 ? 346 : 350;
    const int frac = s.G[1] == 7 ? 338 : 342;
    rec.Vol[1] = r.split(whole, frac);
    rec.dVol[1] = x.delta(rec.Vol[1], x.prev.split(whole, frac));
    rec.Tall = rec.Tnar = x.time(156);
    rec.dTall = rec.dTnar = x.first ? 0.0 : (double(r.u32(156)) - double(x.prev.u32(156))) / 3600.0;
    rec.Err = QString(15, QLatin1Char('0'));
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
        e += bit(f, b);
    e += (f & (32 | 64 | 128)) ? QLatin1Char('1') : QLatin1Char('0');
    e += bit(f, 4);
    e += (f & (4 | 8)) ? QLatin1Char('1') : QLatin1Char('0');
    e += (f & (1 | 2)) ? QLatin1Char('1') : QLatin1Char('0');
    rec.Err = e;
}

void decode386(const DecodeContext &ctx, const Pair &x, int sysNo, const TSystemInfo &s, TRecData &rec)
{
    const bool hourly = ctx.RegionStart == 0;
    const RecView &r = x.cur;
    if (s.Kind == 13) {
        flowMeter386(x, s, hourly, rec);
        return;
    }

    const uint8_t model = ByteAt(*ctx.RTCBuff, ModelCodeOffset);
    const double factor = EnergyUnitFactor(DevType386, ctx.QUnits);
    // The divisor always comes from the current record. A slot without a
    // channel has no heat: channel 0 would read other registers.
    auto energy = [&](const RecView &v, int c) {
        if (c == 0)
            return 0.0;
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
    if (ta >= 1 && ta <= 8)
        rec.Ta = r.f32(282 + 4 * ctx.DevInfo->Systems[ta].T[1]);
    for (int k = 1; k <= 4; ++k) {
        const int p = s.P[k];
        if (p == 0)
            continue;
        rec.Press[k] = p < 7 ? r.f32(310 + 4 * p) : BeFloatAt(*ctx.RTCBuff, 112 + 4 * p);
    }

    rec.Tall = x.time(156);
    rec.dTall = x.dTime(156);
    readTimes(x, rec, 156 + 4 * sysNo, 180 + 4 * sysNo, 204 + 4 * sysNo, 228 + 4 * sysNo, 252 + 4 * sysNo);

    faultFlags386(r.u8(361 + sysNo), rec);
    setTimeCheck(rec, hourly);
}

// ---- 382 family

void decode382(const DecodeContext &ctx, const Pair &x, int s, const TSystemInfo &si, TRecData &rec)
{
    const bool hourly = ctx.RegionStart == 0;
    const RecView &r = x.cur;
    const double factor = EnergyUnitFactor(DevType382, ctx.QUnits);
    const bool merged = si.Kind == 13 && s == 1; // "Р-Подача+ЖДК": system 2 folded in

    rec.Energy[1] = r.split(84 + 4 * s, 36 + 4 * s) * factor;
    rec.dEnergy[1] = x.delta(rec.Energy[1], x.prev.split(84 + 4 * s, 36 + 4 * s) * factor);

    const int fc = FlowChannelCount382(si.Kind);
    for (int k = 1; k <= fc && k <= 4; ++k) {
        const int c = si.G[k];
        if (c == 0)
            continue; // a channel byte that did not fit: no channel
        rec.Mass[k] = r.split(68 + 4 * c, 20 + 4 * c);
        rec.Vol[k] = r.split(52 + 4 * c, 4 + 4 * c);
        rec.dMass[k] = x.delta(rec.Mass[k], x.prev.split(68 + 4 * c, 20 + 4 * c));
        rec.dVol[k] = x.delta(rec.Vol[k], x.prev.split(52 + 4 * c, 4 + 4 * c));
    }

    const int tc = TempChannelCount382(si.Kind);
    for (int j = 1; j <= tc && j <= 4; ++j) {
        const int off = (merged && j == 3) ? 208 : 200 + 6 * (s - 1) + 2 * (j - 1);
        rec.Temp[j] = r.i16(off) / 100.0;
        int p = r.u8(220 + 3 * s + j);
        if (ByteAt(*ctx.RTCBuff, 1536 + 64 * (s - 1) + 16 + j) != 0)
            p -= p % 10;
        rec.Press[j] = p / 100.0;
    }
    const int ta = ctx.DevInfo->TaSystemNo;
    if (ta != 0)
        rec.Ta = r.i16(200 + 6 * (ta - 1)) / 100.0;

    rec.Tall = x.time(104);
    rec.dTall = x.dTime(104);
    readTimes(x, rec, 104 + 4 * s, 120 + 4 * s, 136 + 4 * s, 152 + 4 * s, 168 + 4 * s);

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

// ---- ФЛК-382-1

void decode102(const DecodeContext &ctx, const Pair &x, const TSystemInfo &si, TRecData &rec)
{
    const bool hourly = ctx.RegionStart == 0;
    const RecView &r = x.cur;
    const double factor = EnergyUnitFactor(DevType102, ctx.QUnits);

    rec.Energy[1] = r.split(20, 24) * factor;
    rec.dEnergy[1] = x.delta(rec.Energy[1], x.prev.split(20, 24) * factor);
    const int fc = FlowChannelCount382(si.Kind);
    for (int k = 1; k <= fc && k <= 4; ++k) {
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
    e += bit(f, 2);
    e += bit(f, 1);
    rec.Err = e;
    setTimeCheck(rec, hourly);
}

} // namespace

TRecData DecodeRecord(const DecodeContext &ctx, uint32_t index, int sysNo)
{
    TRecData rec;
    const int size = RecordSize(ctx.DevType);
    if (size == 0 || index >= ctx.Records->size())
        return rec;
    const uint32_t start = ctx.FLongArchive ? ctx.RegionStart * 2 : ctx.RegionStart;
    const bool first = index <= start;
    const uint32_t ofs = (*ctx.Records)[index].Ofs;
    const uint32_t prevOfs = first ? ofs : (*ctx.Records)[index - 1].Ofs;
    // Offsets come from the index; a record past the image reads as zeros.
    const RecView cur{ctx.StatBuff, InBounds(*ctx.StatBuff, ofs, size) ? qsizetype(ofs) : 0,
                      InBounds(*ctx.StatBuff, ofs, size) ? size : 0};
    const RecView prev{ctx.StatBuff, InBounds(*ctx.StatBuff, prevOfs, size) ? qsizetype(prevOfs) : 0,
                       InBounds(*ctx.StatBuff, prevOfs, size) ? size : 0};
    const Pair x{cur, prev, first};
    rec.HasPrevious = !first;

    if (ctx.DevType == DevType386 && ctx.Shkap) {
        rec.Shkap[0] = cur.u8(368);
        rec.Shkap[1] = cur.u8(369);
    }
    if (sysNo < 1 || sysNo > 8)
        return rec;
    const TSystemInfo &s = ctx.DevInfo->Systems[sysNo];
    if (!s.Present)
        return rec;
    switch (ctx.DevType) {
    case DevType386: decode386(ctx, x, sysNo, s, rec); break;
    case DevType382: decode382(ctx, x, sysNo, s, rec); break;
    case DevType102: decode102(ctx, x, s, rec); break;
    default: break;
    }
    return rec;
}

} // namespace kelvo
