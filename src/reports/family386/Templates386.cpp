/*
 * Builds the pair of Excel template names for a 386-family workbook from the report options, the
 * statistics file and the system number. Both names share one base, and only the first ever
 * carries the prefix P or the r mark.
 */
#include "reports/family386/Report386.h"

#include "archive/StatChild.h"
#include "base/ByteOrder.h"
#include "reports/SheetHeader.h"

namespace kelvo::r386 {

TemplateNames templateNames(const TemplateChoice &c)
{
    const TemplateOptions &o = c.o;
    const QString &P = o.Prefix;
    const QString T386 = TemplateBase(c, o.Templates386), T386Z = TemplateBase(c, o.Templates386ZDK);
    const QString R = IsZdk09(c.stat) ? QStringLiteral("r") : QString();
    const QString G = c.S.Kind == 12 && c.stat.fMagistral() ? QStringLiteral("_mag") : QString();
    const bool aux = c.S.AuxSystem != 0;
    const QString x = QStringLiteral(".xlsx");
    const QString h = c.kind == WorkbookKind::Hour ? QStringLiteral("_h") : QStringLiteral("_d");
    const QString noQ = h + QStringLiteral("_no_q");
    const QString noP = QStringLiteral("_d_no_p");

    // Byte 411 marks the systems that count no heat.
    const bool noHeat = o.NoQEnabled && (ByteAt(c.stat.RTCBuff(), 411) >> (c.sysNo - 1) & 1) != 0;
    if (noHeat)
        return aux ? TemplateNames{T386Z + noQ + x, T386Z + h + x} : TemplateNames{R + T386 + noQ + x, T386 + h + x};
    // Day workbooks without the pressure option take the _d_no_p suffix; hour workbooks keep _h.
    if (c.kind == WorkbookKind::Day && !o.UseP)
        return aux ? TemplateNames{P + T386Z + noP + x, T386Z + noP + x}
                   : TemplateNames{P + T386 + G + noP + x, T386 + G + noP + x};
    return aux ? TemplateNames{P + T386Z + h + x, T386Z + h + x}
               : TemplateNames{P + R + T386 + G + h + x, T386 + G + h + x};
}

} // namespace kelvo::r386
