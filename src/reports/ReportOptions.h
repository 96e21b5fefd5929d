#pragma once
// The settings a report is made with. The window or command that starts a
// report fills them from the settings at that moment (ReportHost::reportOptions);
// the report code only reads them. The decoding settings (energy unit, door
// sensors, "HideFirst") travel with the image, in StatChild::Options.
#include "reports/WorkbookTemplates.h"

#include <QDate>
#include <QString>
#include <array>

namespace kelvo {

// The report header, copied from the settings at each launch.
struct TReportHeader
{
    QString Consumer;
    QString Address;
    QString OtvMorda;
    QString Abonent;
    QString Phone;
};

struct ReportOptions
{
    TReportHeader Header;
    // Titles of the HTML reports by archive kind.
    QString RepNameHour, RepNameDay, RepNameMonth;
    // Number formats ("%.4f") and the decimals the HTML sums are rounded to.
    QString FmtQ, FmtMV, FmtTP, FmtT;
    int DigitsMV = 4, DigitsT = 2;
    // Heat formula printed for the kind "Открытая система" instead of the standard one.
    bool UseAltOpenFormula = false;
    QString AltOpenFormula;
    // Class labels of the system kinds in the HTML protocol.
    std::array<QString, 16> SystemClass386, SystemClass382;
    QString HashKey; // appended to the HTML protocol digest
    QString ReportsFolder; // where report folders are made (the program's reports folder)
    QDate Today;           // the date of the report folder; invalid: the computer's today
    QString DateLocale; // the setting DateLocale: dates in the reports (empty: Russian)
    // Workbook reports.
    QString Zdk09Consumption, Zdk09Predst; // texts of the ЖДК-09.07 reports
    QString VersionTag;                    // "VSTAT v…"
    bool Protect = true;                   // sheet and workbook protection
    QString WorkbookPassword;
    bool SlowExport = false;               // cells written one by one
    TemplateOptions Templates;
};

} // namespace kelvo
