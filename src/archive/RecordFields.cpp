/*
 * Maps the fields of TRecData to fixed name tables and index accessors, so headers, value lists
 * and the reverse conversion all walk one order. That order is the slot arrays (slots 1..4 each),
 * the time numbers, Err, the mark texts, then two door-sensor bytes. Interval fields are known by
 * a leading 'd' and are written as null when the record has no predecessor.
 */
#include "archive/RecordFields.h"

namespace kelvo {

const char *const RecordSlotFields[RecordSlotFieldCount] = {"Energy", "dEnergy", "Mass", "dMass",
                                                            "Vol",    "dVol",    "Temp", "Press"};
const char *const RecordTimeFields[RecordTimeFieldCount] = {"Ta",    "Tall",  "Tnar",  "Tmin", "Tmax",
                                                            "Tdt",   "Ttn",   "dTall", "dTnar", "dTmin",
                                                            "dTmax", "dTdt",  "dTtn"};
const char *const RecordMarkFields[RecordMarkFieldCount] = {"ErrQ", "ErrG", "ErrT", "ErrP"};

std::array<double, 5> &slotField(TRecData &r, int i)
{
    // The pointer order must match RecordSlotFields. i is not checked, so it must lie in
    // 0..RecordSlotFieldCount-1.
    std::array<double, 5> *f[] = {&r.Energy, &r.dEnergy, &r.Mass, &r.dMass, &r.Vol, &r.dVol, &r.Temp, &r.Press};
    return *f[i];
}
// The const overloads reuse the non-const ones through const_cast and only read through them.
const std::array<double, 5> &slotField(const TRecData &r, int i) { return slotField(const_cast<TRecData &>(r), i); }

double &timeField(TRecData &r, int i)
{
    double *f[] = {&r.Ta, &r.Tall, &r.Tnar, &r.Tmin, &r.Tmax, &r.Tdt, &r.Ttn,
                   &r.dTall, &r.dTnar, &r.dTmin, &r.dTmax, &r.dTdt, &r.dTtn};
    return *f[i];
}
double timeField(const TRecData &r, int i) { return timeField(const_cast<TRecData &>(r), i); }

std::array<QString, 5> &markField(TRecData &r, int i)
{
    std::array<QString, 5> *f[] = {&r.ErrQ, &r.ErrG, &r.ErrT, &r.ErrP};
    return *f[i];
}
const std::array<QString, 5> &markField(const TRecData &r, int i) { return markField(const_cast<TRecData &>(r), i); }

// A leading 'd' marks an interval field, so "dEnergy" and "dTall" match while "Temp" and "Ta" do
// not.
bool isIntervalField(const char *name) { return name[0] == 'd'; }

// This gives 8×4 + 13 + 1 + 4×4 + 2 = 64 columns; recordColumnValues and recordFromColumnValues
// must keep the same count and order.
QStringList recordColumns()
{
    QStringList h;
    for (const char *f : RecordSlotFields)
        for (int k = 1; k <= 4; ++k)
            h << QLatin1String(f) + QString::number(k);
    for (const char *f : RecordTimeFields)
        h << QLatin1String(f);
    h << QStringLiteral("Err");
    for (const char *f : RecordMarkFields)
        for (int k = 1; k <= 4; ++k)
            h << QLatin1String(f) + QString::number(k);
    h << QStringLiteral("Shkap1") << QStringLiteral("Shkap2");
    return h;
}

QVariantList recordColumnValues(const TRecData &r)
{
    QVariantList v;
    auto number = [&r](const char *name, double x) {
        return (!r.HasPrevious && isIntervalField(name)) ? QVariant() : QVariant(x);
    };
    for (int i = 0; i < RecordSlotFieldCount; ++i)
        for (int k = 1; k <= 4; ++k)
            v << number(RecordSlotFields[i], slotField(r, i)[k]);
    for (int i = 0; i < RecordTimeFieldCount; ++i)
        v << number(RecordTimeFields[i], timeField(r, i));
    v << r.Err;
    for (int i = 0; i < RecordMarkFieldCount; ++i)
        for (int k = 1; k <= 4; ++k)
            v << markField(r, i)[k];
    v << int(r.Shkap[0]) << int(r.Shkap[1]);
    return v;
}

// r is reset first, so HasPrevious starts true. Any null numeric value, interval or not, clears
// it.
void recordFromColumnValues(const QVariantList &v, TRecData &r)
{
    r = TRecData{};
    int n = 0;
    auto take = [&](double &to) {
        // Past the end of v, value() gives an invalid QVariant, which is null. A short list
        // therefore reads as zeros and empty texts, and it clears HasPrevious.
        const QVariant x = v.value(n++);
        if (x.isNull())
            r.HasPrevious = false;
        to = x.toDouble();
    };
    for (int i = 0; i < RecordSlotFieldCount; ++i)
        for (int k = 1; k <= 4; ++k)
            take(slotField(r, i)[k]);
    for (int i = 0; i < RecordTimeFieldCount; ++i)
        take(timeField(r, i));
    r.Err = v.value(n++).toString();
    for (int i = 0; i < RecordMarkFieldCount; ++i)
        for (int k = 1; k <= 4; ++k)
            markField(r, i)[k] = v.value(n++).toString();
    // The uint8_t cast keeps only the low byte; for example, 300 becomes 44.
    r.Shkap[0] = uint8_t(v.value(n++).toInt());
    r.Shkap[1] = uint8_t(v.value(n++).toInt());
}

} // namespace kelvo
