/*
 * Moves the values of the report parameter and system name dialogs between plain records and the
 * shared settings record, and writes edits to the settings file. The loading functions only copy
 * from settings(); ApplyReportParams and SaveSystemNames assign each field in memory and then
 * write it under its section and key through a local Writer that remembers whether any write has
 * failed. Derived values, namely the short address, the number formats and the template prefix,
 * are recomputed from the new fields in the middle of the apply, so the order of its steps
 * matters.
 */
#include "options/ReportSettings.h"

#include "base/Settings.h"
#include "base/StandardKindNames.h"
#include "archive/Families.h"
#include "archive/Family.h"
#include "options/FromSettings.h"

namespace kelvo {

ReportParamValues ReportParamsFromSettings()
{
    const Settings &s = settings();
    ReportParamValues v;
    v.ForceZpt = s.ForceZpt;
    v.SlowExport = s.SlowExport;
    v.RepNameHour = s.RepNameHour;
    v.RepNameDay = s.RepNameDay;
    v.RepNameMonth = s.RepNameMonth;
    v.Consumer = s.Consumer;
    v.Abonent = s.Abonent;
    v.Address = s.Address;
    v.Phone = s.Phone;
    v.OtvMorda = s.OtvMorda;
    v.DigitsQ = s.DigitsQ;
    v.DigitsMV = s.DigitsMV;
    v.DigitsTP = s.DigitsTP;
    v.DigitsT = s.DigitsT;
    v.UseP = s.UseP;
    v.PrefixIndex = s.PrefixIndex;
    v.Combine382 = s.Combine382;
    // Any printer value other than 0 or 1 maps to 2, so 7 or -1 both become 2.
    v.Printer = s.Printer == 0 ? 0 : s.Printer == 1 ? 1 : 2;
    v.QUnits = s.QUnits;
    v.Zdk09Consumption = s.Zdk09Consumption;
    v.Zdk09Predst = s.Zdk09Predst;
    v.OutputW = s.OutputW;
    return v;
}

namespace {

const QString SecSettings = QStringLiteral("Settings");
const QString SecReports = QStringLiteral("Reports");

// Each call sets the memory field, but writes to the file only while ok is true. After the first
// failure, later fields still change in memory, and error keeps the text of that first failure.
struct Writer
{
    QString *error;
    bool ok = true;
    void str(const QString &sec, const char *key, QString &field, const QString &value)
    {
        field = value;
        if (ok)
            ok = writeSettingString(sec, QString::fromLatin1(key), value, error);
    }
    void integer(const QString &sec, const char *key, int &field, int value)
    {
        field = value;
        if (ok)
            ok = writeSettingInteger(sec, QString::fromLatin1(key), value, error);
    }
    void boolean(const QString &sec, const char *key, bool &field, bool value)
    {
        field = value;
        if (ok)
            ok = writeSettingBool(sec, QString::fromLatin1(key), value, error);
    }
};

} // namespace

bool ApplyReportParams(const ReportParamValues &v, QString *error)
{
    Settings &s = settings();
    Writer w{error};
    w.boolean(SecSettings, "ForceZpt", s.ForceZpt, v.ForceZpt);
    w.boolean(SecSettings, "SlowExport", s.SlowExport, v.SlowExport);
    w.str(SecReports, "RepNameHour", s.RepNameHour, v.RepNameHour);
    w.str(SecReports, "RepNameDay", s.RepNameDay, v.RepNameDay);
    w.str(SecReports, "RepNameMonth", s.RepNameMonth, v.RepNameMonth);
    w.str(SecReports, "Consumer", s.Consumer, v.Consumer);
    w.str(SecReports, "Abonent", s.Abonent, v.Abonent);
    w.str(SecReports, "Address", s.Address, v.Address);
    w.str(SecReports, "Phone", s.Phone, v.Phone);
    w.str(SecReports, "OtvMorda", s.OtvMorda, v.OtvMorda);
    // ShortAddress is recomputed right after Address is set, from its first 128 characters.
    s.ShortAddress = s.Address.left(128);
    w.integer(SecReports, "DigitsQ", s.DigitsQ, v.DigitsQ);
    w.integer(SecReports, "DigitsMV", s.DigitsMV, v.DigitsMV);
    w.integer(SecReports, "DigitsTP", s.DigitsTP, v.DigitsTP);
    w.integer(SecReports, "DigitsT", s.DigitsT, v.DigitsT);
    // A count outside 1..8 is stored but leaves its format as it was.
    s.FmtQ = numberFormat(s.DigitsQ, s.FmtQ);
    // Each format is rebuilt from its new digit count with the old format as the fallback, so the
    // digit counts must be stored first.
    s.FmtMV = numberFormat(s.DigitsMV, s.FmtMV);
    s.FmtTP = numberFormat(s.DigitsTP, s.FmtTP);
    s.FmtT = numberFormat(s.DigitsT, s.FmtT);
    w.boolean(SecReports, "UseP", s.UseP, v.UseP);
    // PrefixIndex is a byte in the settings record, so the writer updates an int copy that is then
    // narrowed back.
    int prefixIndex = s.PrefixIndex;
    w.integer(SecReports, "PrefixIndex", prefixIndex, v.PrefixIndex);
    s.PrefixIndex = uint8_t(prefixIndex);
    // The prefix must be recomputed after the index changes, since CurrentTemplatePrefix reads the
    // index from the settings.
    s.TemplatePrefix = CurrentTemplatePrefix();
    w.boolean(SecSettings, "Combine382", s.Combine382, v.Combine382);
    // The same mapping as on loading: anything other than 0 or 1 is stored as 2.
    const int printer = v.Printer == 0 ? 0 : v.Printer == 1 ? 1 : 2;
    w.integer(SecReports, "Printer", s.Printer, printer);
    // QUnits is held as a byte too, so it goes through an int copy like PrefixIndex.
    int qunits = s.QUnits;
    w.integer(SecSettings, "QUnits", qunits, v.QUnits);
    s.QUnits = uint8_t(qunits);
    w.str(SecReports, "Zdk09Consumption", s.Zdk09Consumption, v.Zdk09Consumption);
    w.str(SecReports, "Zdk09Predst", s.Zdk09Predst, v.Zdk09Predst);
    w.boolean(SecSettings, "OutputW", s.OutputW, v.OutputW);
    return w.ok;
}

QStringList TemplateSetNames()
{
    const Settings &s = settings();
    QStringList names{QStringLiteral("Стандартные")};
    // Entry 0 is the standard set. The loop stops at the smaller of PrefixCount and the PName
    // size, so PrefixCount 3 with five names gives three entries.
    for (int i = 1; i < s.PrefixCount && i < int(s.PName.size()); ++i)
        names << s.PName[i];
    return names;
}

QString CurrentTemplatePrefix()
{
    const Settings &s = settings();
    // Index 0 means the standard set, and an index past the Prefix list also yields an empty
    // prefix.
    if (s.PrefixIndex == 0 || s.PrefixIndex >= s.Prefix.size())
        return {};
    return s.Prefix[s.PrefixIndex];
}

QString StandardKindName(int family, int kind)
{
    // A kind outside 0..KindCount-1 gives an empty name.
    if (kind < 0 || kind >= KindCount)
        return {};
    const FamilyDescriptor *f = FamilyOf(family);
    // An unknown family and a family whose descriptor lacks names386 both fall back to the 382
    // table.
    const auto &names = f && f->names386 ? StandardKindNames386 : StandardKindNames382;
    return QString::fromUtf8(names[size_t(kind)]);
}

SystemNameValues SystemNamesFromSettings()
{
    const Settings &s = settings();
    SystemNameValues v;
    for (int i = 0; i < SystemNameRows; ++i) {
        v.Names386[i] = s.SystemNames386[i];
        v.Names382[i] = s.SystemNames382[i];
    }
    v.Letters386 = s.Letters386;
    v.Letters382 = s.Letters382;
    return v;
}

bool SaveSystemNames(const SystemNameValues &v, QString *error)
{
    Settings &s = settings();
    Writer w{error};
    const QString sec = QStringLiteral("SystemNames");
    // The 386 names go to keys 386_0 to 386_13, then the 382 names to 382_0 onward. Writes are
    // done inline because each key is formatted.
    for (int i = 0; i < SystemNameRows; ++i) {
        s.SystemNames386[i] = v.Names386[i];
        if (w.ok)
            w.ok = writeSettingString(sec, QStringLiteral("386_%1").arg(i), v.Names386[i], error);
    }
    for (int i = 0; i < SystemNameRows; ++i) {
        s.SystemNames382[i] = v.Names382[i];
        if (w.ok)
            w.ok = writeSettingString(sec, QStringLiteral("382_%1").arg(i), v.Names382[i], error);
    }
    s.Letters386 = v.Letters386;
    s.Letters382 = v.Letters382;
    w.boolean(sec, "386_Letters", s.Letters386, v.Letters386);
    w.boolean(sec, "382_Letters", s.Letters382, v.Letters382);
    // Returns false if any write failed, even though memory holds every new value.
    return w.ok;
}

} // namespace kelvo
