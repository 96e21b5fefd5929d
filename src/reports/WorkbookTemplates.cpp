/*
 * Chooses template file names and finds the files on disk. ChooseTemplateNames turns the system
 * number and its kind into two names, using the device family's own rule when it has one.
 * Otherwise it uses the 382 set with a suffix for the report kind. NoTemplateReason is checked
 * first and tells whether the applicable set has a name for the kind. FindTemplate rejects unsafe
 * names before searching under Templates/.
 */
#include "reports/WorkbookTemplates.h"

#include "base/ProgramFolders.h"
#include "archive/StatChild.h"
#include "reports/ReportFamily.h"
#include "reports/ReportTypes.h"

#include <QDir>

namespace kelvo {

QString TemplateBase(const TemplateChoice &c, const std::array<QString, 16> &names)
{
    // A kind outside the 16 entries gives an empty base name.
    return c.S.Kind < names.size() ? names[c.S.Kind] : QString();
}

TemplateNames ChooseTemplateNames(const StatChild &stat, int sysNo, WorkbookKind kind, const TemplateOptions &o)
{
    // The system number is clamped, so 0 becomes 1 and 12 becomes 8 before indexing Systems.
    const int s = std::clamp(sysNo, 1, 8);
    const TemplateChoice c{stat, s, stat.DevInfo().Systems[size_t(s)], kind, o};
    if (const ReportFamily *f = ReportFamilyOf(stat.DevType()); f && f->templateNames)
        return f->templateNames(c);
    // Example: Prefix "P_", base "T1" and Hour give {"P_T1_h.xlsx", "T1_h.xlsx"}. Day with UseP
    // false gives "_d_no_p" instead.
    const QString T382 = TemplateBase(c, o.Templates382), x = QStringLiteral(".xlsx");
    const QString v = kind == WorkbookKind::Day && !o.UseP ? QStringLiteral("_d_no_p")
                      : kind == WorkbookKind::Hour        ? QStringLiteral("_h")
                                                          : QStringLiteral("_d");
    return {o.Prefix + T382 + v + x, T382 + v + x};
}

QString NoTemplateReason(const StatChild &stat, int sysNo, const TemplateOptions &o)
{
    const TSystemInfo &S = stat.DevInfo().Systems[size_t(std::clamp(sysNo, 1, 8))];
    const ReportFamily *f = ReportFamilyOf(stat.DevType());
    const bool is386 = f && f->settings386, aux = f && f->auxFlowMeters && S.AuxSystem != 0;
    // A non-386 device uses the 382 set. A 386 family with auxiliary flow meters and a nonzero
    // AuxSystem uses the ZDK set. Any other 386 family uses the plain 386 set.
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
    // Only a single non-empty path component is allowed. ".", "..", slashes, backslashes and
    // control characters are rejected.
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
