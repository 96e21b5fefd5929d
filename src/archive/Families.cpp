/*
 * Fixed lookup tables for the meter families, with the functions that read them: channel names by
 * code, heat formulas and channel namings by system kind, unit and month names, pipe and flow
 * codes, and dividers. Most lookups choose between a 386 set and a 382 set through is386, which
 * falls back to the 382 set for an unknown code. FamilyNames picks a numbered or a letter variant
 * of the naming and formula tables for each family once, at construction. It then answers labels
 * and formulas from those picks and the caller's system names.
 */
#include "archive/Families.h"

#include "archive/Family.h"
#include "base/StandardKindNames.h"

namespace kelvo {

namespace {

// Texts are copied from the meter documentation letter for letter; several mix
// Latin and Cyrillic letters that look alike, so never retype them.
const char16_t *const kMassNames[12] = {u"M1", u"M2", u"M3", u"Mпод.", u"Mобр", u"Mхв", u"M", u"Мп", u"Мо", u"Мх", u"Mг", u"Мподп"};
// Like kMassNames, these are indexed through listName by code 1..12, so code 7 picks the bare
// letter and code 0 an empty name.
const char16_t *const kTempNames[12] = {u"t1", u"t2", u"t3", u"tпод.", u"tобр", u"tхв", u"t", u"tп", u"tо", u"tх", u"tг", u"tподп"};
const char16_t *const kPressNames[12] = {u"P1", u"P2", u"P3", u"Pпод.", u"Pобр", u"Pхв", u"P", u"Pп", u"Pо", u"Pх", u"Pг", u"Pподп"};

// Each table gives the heat formula of system kinds 0..15, with "-" where a kind has none. The
// Letters tables hold the same kinds written with letter names.
const char16_t *const kFormula386Numbered[KindCount] = {u"Q = М(h1 - h2)", u"Q = М(h1 - h2)", u"Q = М1(h1 - h2)", u"Q = М2(h1 - h2)", u"Q=M1(h1 - h3) - M2(h2 - h3)", u"-", u"Q = Мh", u"Q = М1(h1 - h3) - М2(h2 - h3)", u"Q = М(h1 - hх)", u"-", u"Q = М1(h1 - h2) + Мподп(h2 - hхв)", u"Q = М1(h1 - h2) + Мп(h2 - hх)", u"Q = М1(h1 - h2) + Мподп(h2 - hхв)", u"-", u"-", u"-"};
const char16_t *const kFormula386Letters[KindCount] = {u"Q = М(hп - hо)", u"Q = М(hп - hо)", u"Q = Мп(hп - hо)", u"Q = Мo(hп - hо)", u"Q=M1(hп-hх)-M2(hо-hх)", u"-", u"Q = Мh", u"Q = Мп(hп - hx) - Мо(hо - hx)", u"Q = М(hп - hх)", u"-", u"Q = М1(h1 - h2) + Мподп(h2 - hхв)", u"Q = М1(h1 - h2) + Мп(h2 - hх)", u"Q = М1(h1 - h2) + Мподп(h2 - hхв)", u"-", u"-", u"-"};
// Kinds 14 and 15 have no name and no heat formula.
const char16_t *const kFormula382Numbered[KindCount] = {u"-", u"-", u"Q = Мh", u"Q = M(h1 - h2)", u"Q = M(h1 - h2)", u"Q = M(h1 - h2)", u"Q = M(h2 - h3)", u"Q = M(h2 - h3)", u"Q = M1(h1 - h2)", u"-", u"Q = М1(h1 - h2) + (M1 - М2)(h2 - h3)", u"Q = М1(h1 - h3) - М2(h2 - h3)", u"Q = М1(h1 - h2) + М3(h2 - h3)", u"Q = М1(h1 - h2)", u"-", u"-"};
const char16_t *const kFormula382Letters[KindCount] = {u"-", u"-", u"Q = Мh", u"Q = M(hп - hо)", u"Q = M(hп - hо)", u"Q = M(hг - hх)", u"Q = M(hо - hх)", u"Q = M(hо - hх)", u"Q = Mп(hп - hо)", u"-", u"Q = Мп(hп - hо) + (Mп - Мо)(hо - hx)", u"Q = Мп(hп - hх) - Мо(hо - hx)", u"Q = Мп(hп - hо) + Мх(hо - hx)", u"Q = Мп(hп - hо)", u"-", u"-"};

// Indexed by the energy unit option: 0 Gcal, 1 MWh, 2 GJ.
const char16_t *const kUnitNames[3] = {u"Гкал", u"МВт·ч", u"ГДж"};
// The names carry their own blanks, so callers concatenate them directly.
const char16_t *const kMonthNames[12] = {u"Январь ", u"Февраль ", u"Март ", u"Апрель ", u"Май ", u"Июнь ", u"Июль ", u"Август ", u"Сентябрь ", u"Октябрь ", u"Ноябрь ", u"Декабрь "};
const char16_t *const kMonthNamesGenitive[12] = {u" января ", u" февраля ", u" марта ", u" апреля ", u" мая ", u" июня ", u" июля ", u" августа ", u" сентября ", u" октября ", u" ноября ", u" декабря "};
// 1, 16, 17, anything else
const char16_t *const kSensorWords[4] = {u"KЗ", u"OБРЫВ", u"KO", u"НОРМА"};

// Flow and temperature channel counts of 382 kinds 0..13; for example, kind 10 has 2 flow and 3
// temperature channels.
const uint8_t kFlowCount382[14] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3};
const uint8_t kTempCount382[14] = {0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3};

// Indexed by a code 0..7, so code 3 gives 40 mm.
const int kPipeDiameter[8] = {15, 25, 32, 40, 50, 80, 100, 150};
// The 102 family's nominal flows use the same code range; code 5 gives 160.
const int kNominalFlow102[8] = {6, 16, 30, 40, 60, 160, 300, 600};

QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// The flow, temperature and pressure slots all take the same three name codes.
constexpr ChannelNaming same(uint8_t a, uint8_t b, uint8_t c)
{
    return {{a, b, c}, {a, b, c}, {a, b, c}};
}
constexpr ChannelNaming naming(std::array<uint8_t, 3> flow, std::array<uint8_t, 3> temp)
{
    return {flow, temp, temp}; // pressure slots always follow the temperature slots
}

// Every kind gets codes 1, 2, 3, except that the listed kinds name their first flow slot with code
// 7. For 386 kind 0 that gives flows M, M2, M3 and temperatures t1, t2, t3.
constexpr NamingTable numbered(std::initializer_list<int> massFirstKinds)
{
    NamingTable t{};
    t.fill(same(1, 2, 3));
    for (int k : massFirstKinds)
        t[k].Flow[0] = 7; // "M"
    return t;
}

constexpr NamingTable kNaming386Numbered = numbered({0, 1, 5, 7});
constexpr NamingTable kNaming382Numbered = numbered({0, 1, 2, 3, 4, 5, 6, 7});

// Name codes per kind and slot, 1-based into the name lists. 386 kind 2 gives flows Мп, Мо, M3 and
// temperatures tп, tо, t3.
constexpr NamingTable kNaming386Letters = {
    naming({7, 2, 3}, {8, 9, 3}),  // 0
    naming({7, 2, 3}, {8, 9, 3}),  // 1
    naming({8, 9, 3}, {8, 9, 3}),  // 2
    naming({8, 9, 3}, {8, 9, 3}),  // 3
    naming({8, 9, 3}, {8, 9, 10}), // 4
    same(7, 2, 3),                 // 5
    same(7, 2, 3),                 // 6
    naming({8, 9, 3}, {8, 9, 10}), // 7
    same(8, 10, 3),                // 8
    same(1, 2, 3), same(1, 2, 3), same(1, 2, 3), same(1, 2, 3), // 9..12
    same(1, 2, 3), same(1, 2, 3), same(1, 2, 3),                // 13..15
};

// For example, 382 kind 5 names its temperatures tг, tх, t3, matching its letter formula Q = M(hг
// - hх).
constexpr NamingTable kNaming382Letters = {
    naming({7, 2, 7}, {1, 2, 3}),    // 0
    naming({7, 2, 7}, {7, 2, 3}),    // 1
    naming({7, 2, 7}, {7, 2, 3}),    // 2
    naming({7, 2, 7}, {8, 9, 3}),    // 3
    naming({7, 2, 7}, {8, 9, 3}),    // 4
    naming({7, 2, 7}, {11, 10, 3}),  // 5
    naming({7, 2, 7}, {9, 10, 3}),   // 6
    naming({7, 2, 7}, {9, 10, 3}),   // 7
    naming({8, 9, 7}, {8, 9, 3}),    // 8
    naming({1, 2, 7}, {1, 2, 3}),    // 9
    naming({8, 9, 7}, {8, 9, 10}),   // 10
    naming({8, 9, 7}, {8, 9, 10}),   // 11
    naming({8, 9, 10}, {8, 9, 10}),  // 12
    naming({8, 9, 12}, {8, 9, 3}),   // 13
    same(1, 2, 3), same(1, 2, 3),    // 14, 15 (no such kinds in the meters)
};

// Converts a UTF-16 source table into QStrings; FormulaVariant does this once per table.
FormulaTable formulas(const char16_t *const (&src)[KindCount])
{
    FormulaTable t;
    for (int k = 0; k < KindCount; ++k)
        t[k] = text(src[k]);
    return t;
}

// The 386 naming tables, or the 382 ones (also for an unknown code).
bool is386(int devType)
{
    const FamilyDescriptor *f = FamilyOf(devType);
    return f && f->names386;
}

QString listName(const char16_t *const (&list)[12], int code)
{
    // Code 0 (an unused slot) and any code outside 1..12 give an empty name.
    return code >= 1 && code <= 12 ? text(list[code - 1]) : QString();
}

} // namespace

bool IsKnownDevType(int devType)
{
    return FamilyOf(devType) != nullptr;
}

int RecordSize(int devType)
{
    const FamilyDescriptor *f = FamilyOf(devType);
    return f ? f->recordSize() : 0;
}

int MaxSystems(int devType)
{
    const FamilyDescriptor *f = FamilyOf(devType);
    return f ? f->maxSystems : 0;
}

QString GetFileExtension(int devType, uint8_t modCode)
{
    const FamilyDescriptor *f = FamilyOf(devType);
    return f ? f->fileExtension(modCode) : QString();
}

int FlowChannelCount382(int kind)
{
    // Kinds 14 and 15, and any out-of-range value, give 0 channels.
    return kind >= 0 && kind < 14 ? kFlowCount382[kind] : 0;
}

int TempChannelCount382(int kind)
{
    return kind >= 0 && kind < 14 ? kTempCount382[kind] : 0;
}

QString MassChannelName(int code) { return listName(kMassNames, code); }
QString TempChannelName(int code) { return listName(kTempNames, code); }
QString PressChannelName(int code) { return listName(kPressNames, code); }

const NamingTable &NamingVariant(int devType, bool letters)
{
    if (is386(devType))
        return letters ? kNaming386Letters : kNaming386Numbered;
    return letters ? kNaming382Letters : kNaming382Numbered;
}

const FormulaTable &FormulaVariant(int devType, bool letters)
{
    // These function-local statics are built on the first call and then returned by reference.
    static const FormulaTable f386n = formulas(kFormula386Numbered);
    static const FormulaTable f386l = formulas(kFormula386Letters);
    static const FormulaTable f382n = formulas(kFormula382Numbered);
    static const FormulaTable f382l = formulas(kFormula382Letters);
    if (is386(devType))
        return letters ? f386l : f386n;
    return letters ? f382l : f382n;
}

KindNames StandardNames(int devType)
{
    return standardKindNames(is386(devType) ? StandardKindNames386 : StandardKindNames382);
}

// The numbered or letter variant of each family is fixed here from the options, so a later option
// change needs a new FamilyNames.
FamilyNames::FamilyNames(const FamilyOptions &o)
    : m_naming386(NamingVariant(DevType386, o.Letters386))
    , m_naming382(NamingVariant(DevType382, o.Letters382))
    , m_formula386(FormulaVariant(DevType386, o.Letters386))
    , m_formula382(FormulaVariant(DevType382, o.Letters382))
    , m_names386(o.SystemNames386)
    , m_names382(o.SystemNames382)
{
}

QString FamilyNames::kindName(int devType, int kind) const
{
    // The range check comes first because the system-name lists are indexed directly. An unknown
    // family gets an empty name rather than a 382 one.
    if (!IsKnownDevType(devType) || kind < 0 || kind >= KindCount)
        return {};
    return is386(devType) ? m_names386[size_t(kind)] : m_names382[size_t(kind)];
}

const NamingTable &FamilyNames::naming(int devType) const
{
    return is386(devType) ? m_naming386 : m_naming382;
}

QString FamilyNames::channelLabel(int devType, int kind, int slot, int part) const
{
    if (!IsKnownDevType(devType) || kind < 0 || kind >= KindCount || slot < 1 || slot > 3)
        return {};
    // Slot 1..3 maps to array index 0..2. Part 0 is flow, 1 is temperature, and any other value is
    // pressure. For 386 letters, kind 4, slot 3, part 1 gives code 10, "tх".
    const ChannelNaming &n = naming(devType)[size_t(kind)];
    switch (part) {
    case 0: return MassChannelName(n.Flow[size_t(slot - 1)]);
    case 1: return TempChannelName(n.Temp[size_t(slot - 1)]);
    default: return PressChannelName(n.Press[size_t(slot - 1)]);
    }
}

QString FamilyNames::flowLabel(int devType, int kind, int slot) const { return channelLabel(devType, kind, slot, 0); }
QString FamilyNames::tempLabel(int devType, int kind, int slot) const { return channelLabel(devType, kind, slot, 1); }
QString FamilyNames::pressLabel(int devType, int kind, int slot) const { return channelLabel(devType, kind, slot, 2); }

QString FamilyNames::formula(int devType, int kind) const
{
    if (!IsKnownDevType(devType) || kind < 0 || kind >= KindCount)
        return {};
    return is386(devType) ? m_formula386[size_t(kind)] : m_formula382[size_t(kind)];
}

QString EnergyUnitName(int index)
{
    // An index outside 0..2 falls back to Гкал.
    return text(kUnitNames[index >= 0 && index <= 2 ? index : 0]);
}

float EnergyUnitFactor(int devType, int index)
{
    // Rows are indexed by unit 0..2. A family with energyMWh takes the first row, where MWh is 1.
    // All others, unknown codes included, take the second, where Gcal is 1 and MWh is 1.163.
    static const float k386[3] = {0.859845f, 1.0f, 3.6f};
    static const float k382[3] = {1.0f, 1.163f, 4.1868f};
    const int i = index >= 0 && index <= 2 ? index : 0;
    const FamilyDescriptor *f = FamilyOf(devType);
    return f && f->energyMWh ? k386[i] : k382[i];
}

QString MonthName(int month)
{
    return month >= 1 && month <= 12 ? text(kMonthNames[month - 1]) : QString();
}

QString MonthNameGenitive(int month)
{
    return month >= 1 && month <= 12 ? text(kMonthNamesGenitive[month - 1]) : QString();
}

int PipeDiameter(int code)
{
    return code >= 0 && code <= 7 ? kPipeDiameter[code] : 0;
}

int NominalFlow102(int code)
{
    return code >= 0 && code <= 7 ? kNominalFlow102[code] : 0;
}

QString GetSensorStateText(uint8_t code)
{
    // Code 17 has its own word although it sets the bits of both 1 and 16. Every other code, 0
    // included, reads as НОРМА.
    switch (code) {
    case 1: return text(kSensorWords[0]);
    case 16: return text(kSensorWords[1]);
    case 17: return text(kSensorWords[2]);
    default: return text(kSensorWords[3]);
    }
}

double MassDivider(uint8_t code)
{
    // Codes 3..5 give 10, 100 and 1000; every other code gives 1.
    switch (code) {
    case 3: return 10.0;
    case 4: return 100.0;
    case 5: return 1000.0;
    default: return 1.0;
    }
}

double EnergyDivider(uint8_t modelCode, uint8_t code, bool forceZpt)
{
    // A model code of 3 or more leaves the value undivided unless forceZpt is set. Otherwise codes
    // 1 and 2 both give 10, so model 2 with code 3 gives 100.
    if (modelCode >= 3 && !forceZpt)
        return 1.0;
    switch (code) {
    case 1:
    case 2: return 10.0;
    case 3: return 100.0;
    case 4: return 1000.0;
    case 5: return 10000.0;
    case 6: return 100000.0;
    default: return 1.0;
    }
}

QList<int> ChannelsFromMask(uint8_t mask)
{
    QList<int> channels;
    // Bit k names channel k+1, in ascending order: 0x05 gives [1, 3], the reverse of
    // channelsText's order.
    for (int k = 0; k < 8; ++k)
        if (mask & (1u << k))
            channels.append(k + 1);
    return channels;
}

} // namespace kelvo
