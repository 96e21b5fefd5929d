#pragma once
// The three device families and their naming tables: model names, file
// extensions, system kind names, channel names, heat formulas, energy units,
// month names, pipe diameters, door-sensor words and register dividers.
#include <QList>
#include <QString>
#include <array>
#include <cstdint>

namespace kelvo {

// ---- family type codes (DevType); what each family is lives in its home
// (archive/family386, family382, family102), found by FamilyOf.
constexpr int DevType386 = 386; // ФЛК-386 family, КЕЛВО-386, ЖДК-09.07, 382 models on the 386 layout
constexpr int DevType382 = 382; // ФЛК-382
constexpr int DevType102 = 102; // ФЛК-382-1

// A family with a home (archive/Family.h).
bool IsKnownDevType(int devType);
// Archive record size of a family (384, 256, 64); 0 for an unknown code.
int RecordSize(int devType);
// Most heat systems of a family (6, 4, 1); 0 for an unknown code.
int MaxSystems(int devType);

// Timer image bytes of the model and modification codes (families with
// modelCodes; archive/family386 names them).
constexpr int ModelCodeOffset = 1776;
constexpr int ModCodeOffset = 1777;

// Extension of statistics files with the dot: ".386", ".3k2", ".3m9", ".382", ".391";
// empty for an unknown family.
QString GetFileExtension(int devType, uint8_t modCode);

// ---- system kinds (0..15)
constexpr int KindCount = 16;

// Channel counts of the 382 family and the ФЛК-382-1 by kind 0..13 (0 outside).
int FlowChannelCount382(int kind);
int TempChannelCount382(int kind); // also the pressure channel count

// ---- channel name lists: name code 1..12; empty outside
QString MassChannelName(int code);
QString TempChannelName(int code);
QString PressChannelName(int code);

// Nine name codes of one kind: flow, temperature and pressure slots 1..3.
struct ChannelNaming
{
    std::array<uint8_t, 3> Flow;
    std::array<uint8_t, 3> Temp;
    std::array<uint8_t, 3> Press;
};
using NamingTable = std::array<ChannelNaming, KindCount>;
using FormulaTable = std::array<QString, KindCount>;

// The constant variants (letters = the "386_Letters"/"382_Letters" choice).
const NamingTable &NamingVariant(int devType, bool letters);
const FormulaTable &FormulaVariant(int devType, bool letters);

// Kind names 0..15 of one family.
using KindNames = std::array<QString, KindCount>;
// The standard names of a family (386, or 382 for both others).
KindNames StandardNames(int devType);

// The settings the naming tables are built from (section "SystemNames").
struct FamilyOptions
{
    bool Letters386 = false;
    bool Letters382 = false;
    KindNames SystemNames386 = StandardNames(DevType386);
    KindNames SystemNames382 = StandardNames(DevType382);
};

// The names systems and channels are shown with, built from FamilyOptions
// (by default the numbered variants and the standard names). A value that
// travels in the option structs: each window, report and command takes the
// names of the settings at the moment it decodes. Family 102 reads the 382 tables.
class FamilyNames
{
public:
    FamilyNames() : FamilyNames(FamilyOptions{}) {}
    explicit FamilyNames(const FamilyOptions &o);

    // Kind name; empty outside 0..15 or for an unknown family.
    QString kindName(int devType, int kind) const;
    const NamingTable &naming(int devType) const;
    // slot 1..3; empty text for an unknown family, kind or slot.
    QString flowLabel(int devType, int kind, int slot) const;
    QString tempLabel(int devType, int kind, int slot) const;
    QString pressLabel(int devType, int kind, int slot) const;
    // Heat formula text of a kind ("-" when the kind has none); empty for an unknown family or kind.
    QString formula(int devType, int kind) const;

private:
    QString channelLabel(int devType, int kind, int slot, int part) const;
    NamingTable m_naming386, m_naming382;
    FormulaTable m_formula386, m_formula382;
    KindNames m_names386, m_names382;
};

// ---- energy units (setting QUnits): 0 "Гкал", 1 "МВт·ч", 2 "ГДж".
// An index outside 0..2 is read as 0.
QString EnergyUnitName(int index);
// Factor from the stored register (MWh for 386, Gcal for 382 and 102) to the unit.
float EnergyUnitFactor(int devType, int index);

// ---- calendar texts for reports, month 1..12; empty outside
QString MonthName(int month);         // "Январь " (trailing blank)
QString MonthNameGenitive(int month); // " января " (blank on both sides)

// ---- pipes: diameter code 0..7
int PipeDiameter(int code);   // mm; 0 for another code
int NominalFlow102(int code); // m³/h, ФЛК-382-1 only; 0 for another code

// Door-sensor state word: 1 "KЗ", 16 "OБРЫВ", 17 "KO", else "НОРМА".
QString GetSensorStateText(uint8_t code);

// Decimal-point code of a 386 mass or volume register to its divisor.
double MassDivider(uint8_t code);
// Decimal-point code of a 386 energy register to its divisor; for model codes
// 3 and above the code is ignored (divisor 1) unless forceZpt (setting "ForceZpt").
double EnergyDivider(uint8_t modelCode, uint8_t code, bool forceZpt);

// Channel numbers (1..8) of a bit mask, ascending.
QList<int> ChannelsFromMask(uint8_t mask);

} // namespace kelvo
