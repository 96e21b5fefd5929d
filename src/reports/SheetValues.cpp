/*
 * Writes one record's value columns into a data-sheet row, and supplies the dash texts and the
 * zero threshold those columns use. FillValueColumns writes totals as plain numbers. Interval
 * values, temperatures and pressures go through valueOrDash, and slot 1/2 differences go through
 * difference. A record without a predecessor gets dash texts in every interval cell instead.
 */
#include "reports/SheetValues.h"

#include "archive/Families.h"
#include "archive/StatChild.h"
#include "reports/ReportFamily.h"

#include <cmath>

namespace kelvo {

DashTexts HourDashTexts()
{
    return {QStringLiteral("---"), QStringLiteral("---    "), QStringLiteral("---    "), QStringLiteral("---")};
}

DashTexts DayDashTexts()
{
    return {QStringLiteral("---       "), QStringLiteral("---       "), QStringLiteral("---     "),
            QStringLiteral("---")};
}

float ZeroThreshold(const StatChild &stat, int sysNo)
{
    const ReportFamily *f = ReportFamilyOf(stat.DevType());
    const int s = std::clamp(sysNo, 1, 8);
    // Only the family's fineZeroKind system kind gets the finer threshold. A device with no report
    // family always gets 0.000999.
    return f && f->fineZeroKind == stat.DevInfo().Systems[size_t(s)].Kind ? 0.000000999f : 0.000999f;
}

bool CountsAsZero(double value, float threshold)
{
    // The test is done in single precision, so 0 and a value equal to the threshold both count as
    // zero.
    return std::fabs(float(value)) <= threshold;
}

namespace {

void valueOrDash(SheetData &d, int row, int col, double v, const QString &dash, float threshold)
{
    if (CountsAsZero(v, threshold))
        d.setText(row, col, dash);
    else
        d.setNumber(row, col, v);
}

// Difference of slots 1 and 2 into two columns: the larger side's excess
// goes to `plusCol` when slot 1 is larger, else to `minusCol`.
void difference(SheetData &d, int row, int minusCol, double a, double b, const QString &dash, float threshold)
{
    // For example, a = 5, b = 3 writes a dash and then 2, while a = 3, b = 5 writes 2 and then a
    // dash. Equal values go to the else branch with 0, which puts dashes in both columns.
    if (a > b) {
        d.setText(row, minusCol, dash);
        valueOrDash(d, row, minusCol + 1, a - b, dash, threshold);
    } else {
        valueOrDash(d, row, minusCol, b - a, dash, threshold);
        d.setText(row, minusCol + 1, dash);
    }
}

} // namespace

void FillValueColumns(SheetData &d, int row, const TRecData &r, const DashTexts &dash, float threshold,
                      bool outdoorTemp, bool shkap)
{
    // The oldest record of a ring has no interval values: dashes, never a figure.
    const bool intervals = r.HasPrevious;
    const auto interval = [&](int col, double v, const QString &dashText) {
        if (intervals)
            valueOrDash(d, row, col, v, dashText, threshold);
        else
            d.setText(row, col, dashText);
    };
    for (int k = 1; k <= 4; ++k) {
        const size_t i = size_t(k);
        d.setNumber(row, sheet::EnergyCol + k, r.Energy[i]);
        interval(sheet::DEnergyCol + k, r.dEnergy[i], dash.energy);
        d.setNumber(row, sheet::MassCol + k, r.Mass[i]);
        interval(sheet::DMassCol + k, r.dMass[i], dash.mass);
        // Temperatures and pressures are dashed only when they count as zero, whether or not the
        // record has a predecessor.
        valueOrDash(d, row, sheet::TempCol + k, r.Temp[i], dash.temp, threshold);
        valueOrDash(d, row, sheet::TempCopyCol + k, r.Temp[i], dash.temp, threshold);
        valueOrDash(d, row, sheet::PressCol + k, r.Press[i], dash.press, threshold);
        d.setNumber(row, sheet::VolCol + k, r.Vol[i]);
        interval(sheet::DVolCol + k, r.dVol[i], dash.mass);
    }
    // Overwrites slot 4 of both temperature groups with Ta as a plain number, replacing what the
    // loop wrote there, even a dash.
    if (outdoorTemp) {
        d.setNumber(row, sheet::TempCol + sheet::OutdoorSlot, r.Ta);
        d.setNumber(row, sheet::TempCopyCol + sheet::OutdoorSlot, r.Ta);
    }
    const double times[] = {r.Tall, r.Tnar, r.Tmin, r.Tmax, r.Tdt, r.Ttn};
    const double dTimes[] = {r.dTall, r.dTnar, r.dTmin, r.dTmax, r.dTdt, r.dTtn};
    for (int i = 0; i < 6; ++i) {
        d.setNumber(row, sheet::TimeCol + i, times[i]);
        // Time intervals skip the zero test: they are numbers, or dash.energy when there is no
        // predecessor.
        if (intervals)
            d.setNumber(row, sheet::DTimeCol + i, dTimes[i]);
        else
            d.setText(row, sheet::DTimeCol + i, dash.energy);
    }
    d.setNumber(row, sheet::Vol1Col, r.Vol[1]);
    interval(sheet::DVol1Col, r.dVol[1], dash.mass);
    if (intervals) {
        difference(d, row, sheet::MassDiffCol, r.dMass[1], r.dMass[2], dash.mass, threshold);
        difference(d, row, sheet::VolDiffCol, r.dVol[1], r.dVol[2], dash.mass, threshold);
    } else {
        for (int col : {sheet::MassDiffCol, sheet::MassDiffCol + 1, sheet::VolDiffCol, sheet::VolDiffCol + 1})
            d.setText(row, col, dash.mass);
    }
    if (shkap) {
        d.setText(row, sheet::DoorCol, GetSensorStateText(r.Shkap[0]));
        d.setText(row, sheet::DoorCol + 1, GetSensorStateText(r.Shkap[1]));
    }
}

} // namespace kelvo
