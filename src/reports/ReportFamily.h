#pragma once
// One descriptor per meter family for its reports: the readings and flow
// weights of the workbook header and the protocol, the meter clock the hourly
// sheet stops at, its workbook templates and the kinds it reports differently.
// Each family fills its descriptor in its own folder (reports/family386,
// family382, family102); the reports ask ReportFamilyOf(code) instead of
// comparing codes. A new family is a folder and one line in ReportFamily.cpp.
// Descriptors are constant data and pure functions.
#include "archive/DevInfo.h"
#include "reports/WorkbookTemplates.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace kelvo {

class SheetData;
class StatChild;
struct ReportOptions;

// The weight of a flow slot's pulse: the pulse weight, or litres per pulse in m³.
struct SlotWeight
{
    bool pulse = false;
    float value = 0;
};

struct ReportFamily
{
    int devType = 0;
    int clockHourAt = 0;     // timer image: the meter clock's BCD hour, and day (month and year follow it)
    int clockDayAt = 0;
    int fineZeroKind = -1;   // kind whose tiny values still count (a finer zero); -1: none
    int volumeOnlyKind = -1; // kind that counts volume only, charted as volume; -1: none
    bool auxFlowMeters = false;  // a system may carry a flow meter of its own (AuxSystem): "+ Расходомер"
    bool altOpenFormula = false; // the settings' own formula may stand for the open system's (kind 4)
    bool settings386 = false;    // protocol classes and templates by kind from the 386 settings, else the 382 ones
    // The header's readings at the moment of reading: date, time, energy, masses, volumes, hours.
    void (*fillReadings)(SheetData &d, const StatChild &stat, int s, const TSystemInfo &S) = nullptr;
    // Weight of flow slot k as the sheet header and the protocol show it; nullptr: never one.
    std::optional<SlotWeight> (*sheetWeight)(const QByteArray &rtc, const TSystemInfo &S, int k) = nullptr;
    std::optional<SlotWeight> (*protocolWeight)(const QByteArray &rtc, const TSystemInfo &S, int k) = nullptr;
    // The workbook template names; nullptr: the plain choice by kind.
    TemplateNames (*templateNames)(const TemplateChoice &c) = nullptr;
};

// The descriptor of a family code; nullptr for an unknown code.
const ReportFamily *ReportFamilyOf(int devType);

// The system's name in a report: its kind's name, with "+ Расходомер" when it carries a flow meter of its own.
QString ReportSystemName(const StatChild &stat, const TSystemInfo &S);
// The heat formula ("Q = …"): the settings' own one for an open system where the family allows it.
QString ReportFormula(const StatChild &stat, const TSystemInfo &S, const ReportOptions &opt);

} // namespace kelvo
