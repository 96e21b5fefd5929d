#include "reports/WorkbookTemplates.h"

#include "base/ProgramFolders.h"
#include "base/ByteOrder.h"
#include "archive/Families.h"
#include "archive/StatChild.h"
#include "reports/ReportTypes.h"
#include "reports/SheetHeader.h"

#include <QDir>

namespace kelvo {

TemplateNames ChooseTemplateNames(const StatChild &stat, int sysNo, WorkbookKind kind, const TemplateOptions &o)
{
    const int s = std::clamp(sysNo, 1, 8);
    const TSystemInfo &S = stat.DevInfo.Systems[size_t(s)];
    const auto base = [&S](const std::array<QString, 16> &names) {
        return S.Kind < names.size() ? names[S.Kind] : QString();
    };
    const QString &P = o.Prefix;
    const QString T386 = base(o.Templates386), T386Z = base(o.Templates386ZDK), T382 = base(o.Templates382);
    const QString R = IsZdk09(stat) ? QStringLiteral("r") : QString();
    const QString G = S.Kind == 12 && stat.fMagistral ? QStringLiteral("_mag") : QString();
    const bool aux = S.AuxSystem != 0;
    const QString x = QStringLiteral(".xlsx");
    const QString h = kind == WorkbookKind::Hour ? QStringLiteral("_h") : QStringLiteral("_d");
    const QString noQ = h + QStringLiteral("_no_q");
    const QString noP = QStringLiteral("_d_no_p");

    if (stat.DevType != DevType386) {
        const QString v = kind == WorkbookKind::Day && !o.UseP ? noP : h;
        return {P + T382 + v + x, T382 + v + x};
    }
    const bool noHeat = o.NoQEnabled && (ByteAt(stat.RTCBuff, 411) >> (s - 1) & 1) != 0;
    if (noHeat)
        return aux ? TemplateNames{T386Z + noQ + x, T386Z + h + x} : TemplateNames{R + T386 + noQ + x, T386 + h + x};
    if (kind == WorkbookKind::Day && !o.UseP)
        return aux ? TemplateNames{P + T386Z + noP + x, T386Z + noP + x}
                   : TemplateNames{P + T386 + G + noP + x, T386 + G + noP + x};
    return aux ? TemplateNames{P + T386Z + h + x, T386Z + h + x}
               : TemplateNames{P + R + T386 + G + h + x, T386 + G + h + x};
}

QString NoTemplateReason(const StatChild &stat, int sysNo, const TemplateOptions &o)
{
    const TSystemInfo &S = stat.DevInfo.Systems[size_t(std::clamp(sysNo, 1, 8))];
    const bool is386 = stat.DevType == DevType386, aux = S.AuxSystem != 0;
    const std::array<QString, 16> &names = !is386 ? o.Templates382 : aux ? o.Templates386ZDK : o.Templates386;
    if (S.Kind >= names.size())
        return UnknownSystemKindText(S.Kind);
    if (names[S.Kind].isEmpty())
        return QStringLiteral("для типа системы %1 не задан шаблон (ключ %1 раздела [%2])")
            .arg(S.Kind)
            .arg(!is386 ? QStringLiteral("Templates382") : aux ? QStringLiteral("Templates386ZDK")
                                                                : QStringLiteral("Templates386"));
    return {};
}

namespace {
bool safeName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            return false;
    return true;
}
} // namespace

QString FindTemplate(const QString &name)
{
    if (!safeName(name))
        return {};
    return findResource(QStringLiteral("Templates/") + name);
}

QString ExpectedTemplatePath(const QString &name)
{
    return QDir::toNativeSeparators(templatesFolder() + name);
}

} // namespace kelvo
