#pragma once
// Which template a workbook report is made from: the first existing of two
// file names chosen by family, system kind and options, in the templates
// folder of the program (then of the installation), names in any case.
#include <QString>
#include <array>

namespace kelvo {

class StatChild;
struct TSystemInfo;

// The settings the choice depends on, taken at the moment of the report.
struct TemplateOptions
{
    QString Prefix;   // of the template set in use
    bool NoQEnabled = false;
    bool UseP = true;
    std::array<QString, 16> Templates386, Templates386ZDK, Templates382;
};

enum class WorkbookKind { Hour, Day }; // the monthly report uses the daily templates

struct TemplateNames
{
    QString first, second; // file names with ".xlsx"
};
// What a family's choice of template names looks at.
struct TemplateChoice
{
    const StatChild &stat;
    int sysNo; // 1..8
    const TSystemInfo &S;
    WorkbookKind kind;
    const TemplateOptions &o;
};
// The name a template set gives the system's kind; empty outside the set.
QString TemplateBase(const TemplateChoice &c, const std::array<QString, 16> &names);

TemplateNames ChooseTemplateNames(const StatChild &stat, int sysNo, WorkbookKind kind, const TemplateOptions &opt);
// Why no template name belongs to the system's kind ("неизвестный тип
// системы N", or its name set empty in the settings); empty when one does.
QString NoTemplateReason(const StatChild &stat, int sysNo, const TemplateOptions &opt);

// The path of an existing template file named `name` (any case), or empty.
// Names that would leave the templates folder are never found.
QString FindTemplate(const QString &name);
// Where a missing template was looked for (for the error text).
QString ExpectedTemplatePath(const QString &name);

} // namespace kelvo
