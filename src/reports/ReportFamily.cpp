/*
 * Maps a device type code to its report family descriptor and uses that descriptor to adjust two
 * report texts: the system name and the heat formula.
 */
#include "reports/ReportFamily.h"

#include "archive/StatChild.h"
#include "reports/ReportOptions.h"
#include "reports/family102/Report102.h"
#include "reports/family382/Report382.h"
#include "reports/family386/Report386.h"

namespace kelvo {

namespace {
// Searched in this order; the first descriptor with a matching devType wins.
constexpr const ReportFamily *kReportFamilies[] = {&Report386, &Report382, &Report102};
} // namespace

const ReportFamily *ReportFamilyOf(int devType)
{
    for (const ReportFamily *f : kReportFamilies)
        if (f->devType == devType)
            return f;
    return nullptr;
}

QString ReportSystemName(const StatChild &stat, const TSystemInfo &S)
{
    QString name = stat.Options.Names.kindName(stat.DevType(), S.Kind);
    const ReportFamily *f = ReportFamilyOf(stat.DevType());
    // An unknown family gets nullptr, so the plain kind name is used.
    if (f && f->auxFlowMeters && S.AuxSystem != 0)
        name += QStringLiteral(" + Расходомер");
    return name;
}

QString ReportFormula(const StatChild &stat, const TSystemInfo &S, const ReportOptions &opt)
{
    const ReportFamily *f = ReportFamilyOf(stat.DevType());
    // The settings' formula is used only for kind 4, and only when both the family and the options
    // allow it; otherwise the standard formula for the kind is used.
    if (f && f->altOpenFormula && opt.UseAltOpenFormula && S.Kind == 4)
        return opt.AltOpenFormula;
    return stat.Options.Names.formula(stat.DevType(), S.Kind);
}

} // namespace kelvo
