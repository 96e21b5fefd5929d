#pragma once
// Report settings as the two dialogs edit them: the report parameters
// ("Параметры отчета") and the system names ("Названия систем"). The dialogs
// collect their controls into these records; writing happens here, in the
// order the settings file expects, so that it can be checked without windows.
// They sit above the core because they read and write the settings.
#include <QString>
#include <QStringList>
#include <array>

namespace kelvo {

// Every control of the report parameters dialog.
struct ReportParamValues
{
    bool ForceZpt = false;
    bool SlowExport = false;
    QString RepNameHour, RepNameDay, RepNameMonth;
    QString Consumer, Abonent, Address, Phone, OtvMorda;
    int DigitsQ = 4, DigitsMV = 4, DigitsTP = 2, DigitsT = 2;
    bool UseP = true;
    int PrefixIndex = 0;
    bool Combine382 = false;
    int Printer = 0; // 0 "Экран", 1 "Принтер", 2 "Файл"
    int QUnits = 0;
    QString Zdk09Consumption, Zdk09Predst;
    bool OutputW = true;
};

// The dialog's starting values from the settings in memory.
ReportParamValues ReportParamsFromSettings();
// "Применить": each value to memory and to the settings file at once, in the
// dialog's order; the formats and the template prefix are rebuilt. Nothing is
// checked or trimmed. Stops at the first write that fails (false, *error).
bool ApplyReportParams(const ReportParamValues &v, QString *error = nullptr);

// The names of the template sets: "Стандартные", then PName1.. up to PrefixCount.
QStringList TemplateSetNames();
// Prefix of the current set (empty for the standard set).
QString CurrentTemplatePrefix();

// Rows 1..14 of the system names grids: kind 0..13.
constexpr int SystemNameRows = 14;
struct SystemNameValues
{
    std::array<QString, SystemNameRows> Names386, Names382;
    bool Letters386 = false;
    bool Letters382 = false;
};
SystemNameValues SystemNamesFromSettings();
// Standard name of kind 0..15 of a family (386, or 382 for both others).
QString StandardKindName(int family, int kind);
// "Сохранить": the names, the naming tables rebuilt, then the two letters
// settings. Stops at the first write that fails.
bool SaveSystemNames(const SystemNameValues &v, QString *error = nullptr);

} // namespace kelvo
