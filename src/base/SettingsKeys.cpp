/*
 * Builds the single table that ties every settings-file key to its section, type, limits and the
 * Settings field it fills, and converts between a key's text and that field. Rows are appended in
 * a fixed order through TableBuilder. Its limits and secret calls always amend the row added last,
 * so each must follow the add it belongs to. settingKeys builds the table once and findSettingKey
 * searches it. setSettingFromText parses, range-checks and stores a value through the row's field
 * accessor, and settingText reads it back as file text.
 */
#include "base/SettingsKeys.h"

#include <climits>

namespace kelvo {

namespace {

using T = SettingType;

// Appends rows to the caller's list; every row takes the section named by the latest section()
// call, so rows must be added after the right section call.
class TableBuilder
{
public:
    explicit TableBuilder(QList<SettingKey> &keys) : m_keys(keys) {}

    void section(const char *name) { m_section = QString::fromLatin1(name); }

    template <typename F>
    void add(const QString &key, SettingType type, F field)
    {
        // The wrapper turns the typed pointer into void *. setSettingFromText and settingText cast
        // it back by the row's type alone, so the type given here must match the field's own type.
        m_keys.append({m_section, key, type, [field](Settings &s) -> void * { return field(s); }});
    }
    template <typename F>
    void add(const char *key, SettingType type, F field)
    {
        add(QString::fromLatin1(key), type, field);
    }
    // Limits of the row added last.
    void limits(qint64 min, qint64 max, OutOfRange fix)
    {
        m_keys.last().min = min;
        m_keys.last().max = max;
        m_keys.last().fix = fix;
    }
    void secret() { m_keys.last().secret = true; }

private:
    QList<SettingKey> &m_keys;
    QString m_section;
};

// #name makes the key spelling the field name itself; keys spelled differently from their field
// (3Magistral386, 386_Letters, Database) are added with b.add directly.
#define KEY(name, type) b.add(#name, type, [](Settings &s) { return &s.name; })

void buildSettingsSection(TableBuilder &b)
{
    b.section("Settings");
    KEY(ComPort, T::Byte);
    KEY(BaudRate, T::Byte);
    KEY(ConnectMode, T::Byte);
    KEY(NetAddress, T::Integer);
    b.limits(0, 127, OutOfRange::Default); // a bus address
    KEY(Reconnects, T::Integer);
    KEY(GPRS, T::Boolean);
    KEY(SockIP, T::String);
    KEY(SockPort, T::Word);
    b.limits(1, 65535, OutOfRange::Default); // port 0 cannot be connected to
    KEY(PacketSize, T::Integer);
    KEY(AdditionalDelay, T::Integer);
    KEY(DevIDRetryCount, T::Integer);
    KEY(CycleInterval, T::Integer);
    // Record counts: the upper corrections follow on loading.
    KEY(RH1, T::Integer);
    // NearestLimit: a negative count becomes 0, e.g. RH1=-5 is stored as 0 with a log note.
    b.limits(0, INT_MAX, OutOfRange::NearestLimit);
    KEY(RD1, T::Integer);
    b.limits(0, INT_MAX, OutOfRange::NearestLimit);
    KEY(RH2, T::Integer);
    b.limits(0, INT_MAX, OutOfRange::NearestLimit);
    KEY(RD2, T::Integer);
    b.limits(0, INT_MAX, OutOfRange::NearestLimit);
    KEY(AutoSave, T::Boolean);
    KEY(SaveToFolder, T::Boolean);
    KEY(AltPathD, T::String);
    KEY(UseAltPathD, T::Boolean);
    KEY(AltPathR, T::String);
    KEY(UseAltPathR, T::Boolean);
    KEY(AltOpenFormula, T::String);
    KEY(UseAltOpenFormula, T::Boolean);
    KEY(TopMost, T::Boolean);
    KEY(ShowStats, T::Boolean);
    KEY(TraceExchange, T::Boolean);
    KEY(FlashSizeOverride, T::Boolean);
    KEY(ShowFlashSize, T::Boolean);
    KEY(Old386, T::Integer);
    KEY(ForceZpt, T::Boolean);
    KEY(HideFirst, T::Integer);
    KEY(VerOutput, T::Integer);
    KEY(AutoDecDate, T::Boolean);
    KEY(QUnits, T::Byte);
    KEY(OutputW, T::Boolean);
    KEY(Shkap, T::Boolean);
    KEY(Combine382, T::Boolean);
    KEY(Combine386, T::Boolean);
    b.add("3Magistral386", T::Boolean, [](Settings &s) { return &s.Magistral3_386; });
    KEY(OneSystem, T::Boolean);
    KEY(NoQEnabled, T::Boolean);
    KEY(SlowExport, T::Boolean);
    KEY(AssWord, T::Integer);
    b.secret(); // holds the access code when protection is switched off
    KEY(ABox, T::Integer);
    KEY(LWeb, T::String);
    KEY(Url, T::String);
    KEY(LMail, T::String);
    KEY(Mail, T::String);
    KEY(Copyleft, T::String);
    KEY(OpenCommand, T::String);
    KEY(DateLocale, T::String);
    KEY(AccessCode, T::String);
    b.secret();
}

// The link keeps its time-outs and repetitions unsigned: a negative value
// would wait for weeks and a zero count never sends. The connection dialog's
// ranges are the limits.
void timingLimits(TableBuilder &b, int field)
{
    // Indexed by field: 0 ByteConst 10..10000, 1 PacketConst 10..32000, 2 PacketRetry 1..100. E.g.
    // PacketRetry=0 becomes 1 and ByteConst=50000 becomes 10000.
    static const qint64 upper[3] = {10000, 32000, 100};
    b.limits(field == 2 ? 1 : 10, upper[field], OutOfRange::NearestLimit);
}

// A member pointer to one TimingSet lets the same three rows serve [Modem], [Serial] and
// [Ethernet]; each lambda captures it by value.
void addTimings(TableBuilder &b, TimingSet Settings::*set)
{
    b.add("ByteConst", T::Integer, [set](Settings &s) { return &(s.*set).ByteConst; });
    timingLimits(b, 0);
    b.add("PacketConst", T::Integer, [set](Settings &s) { return &(s.*set).PacketConst; });
    timingLimits(b, 1);
    b.add("PacketRetry", T::Integer, [set](Settings &s) { return &(s.*set).PacketRetry; });
    timingLimits(b, 2);
}

void buildLinkSections(TableBuilder &b)
{
    b.section("Modem");
    KEY(Tone, T::Boolean);
    KEY(InitString, T::String);
    KEY(PhoneNo, T::String);
    // The modem's timing keys share the [Modem] section with Tone, InitString and PhoneNo.
    addTimings(b, &Settings::Modem);

    b.section("Serial");
    addTimings(b, &Settings::Serial);
    b.section("Ethernet");
    addTimings(b, &Settings::Ethernet);
}

void buildRecommended(TableBuilder &b)
{
    b.section("Recommended");
// The recommended values get the same limits as the live timings, chosen by the same field index.
#define REC(name, field)                                                                   \
    b.add(#name, T::Integer, [](Settings &s) { return &s.Recommended.name; });                 \
    timingLimits(b, field)
    REC(ComB, 0);
    REC(ComP, 1);
    REC(ComR, 2);
    REC(ModemB, 0);
    REC(ModemP, 1);
    REC(ModemR, 2);
    REC(XPortB, 0);
    REC(XPortP, 1);
    REC(XPortR, 2);
#undef REC
}

void buildReports(TableBuilder &b)
{
    b.section("Reports");
    KEY(Consumer, T::String);
    KEY(Address, T::String);
    KEY(OtvMorda, T::String);
    KEY(Abonent, T::String);
    KEY(Phone, T::String);
    KEY(Printer, T::Integer);
    KEY(UseP, T::Boolean);
    KEY(PrefixCount, T::Byte);
    KEY(PrefixIndex, T::Byte);
    // Prefix[0] and PName[0] have no row, so the file never changes them.
    for (int i = 1; i <= 9; ++i)
        b.add(QStringLiteral("Prefix%1").arg(i), T::String, [i](Settings &s) { return &s.Prefix[i]; });
    for (int i = 1; i <= 9; ++i)
        b.add(QStringLiteral("PName%1").arg(i), T::String, [i](Settings &s) { return &s.PName[i]; });
    KEY(Zdk09Consumption, T::String);
    KEY(Zdk09Predst, T::String);
    KEY(RepNameHour, T::String);
    KEY(RepNameDay, T::String);
    KEY(RepNameMonth, T::String);
    // Decimals: a value outside 1..9 gives no format and rounds the sums to
    // whole numbers or less.
    KEY(DigitsQ, T::Integer);
    b.limits(1, 9, OutOfRange::Default);
    KEY(DigitsMV, T::Integer);
    b.limits(1, 9, OutOfRange::Default);
    KEY(DigitsTP, T::Integer);
    b.limits(1, 9, OutOfRange::Default);
    KEY(DigitsT, T::Integer);
    b.limits(1, 9, OutOfRange::Default);
    KEY(HashKey, T::String);
    b.secret();
    KEY(WorkbookPassword, T::String);
    b.secret();
}

void buildCollector(TableBuilder &b)
{
    b.section("Collector");
    b.add("Database", T::String, [](Settings &s) { return &s.CollectorDatabase; });
}

using KindArray = std::array<QString, 16> Settings::*;

// Keys are the prefix plus 0..15, e.g. 386_0 to 386_15; with an empty prefix the template keys are
// plain 0..15. Each row captures its own index.
void addKinds(TableBuilder &b, const char *prefix, KindArray names)
{
    for (int i = 0; i < 16; ++i)
        b.add(QString::fromLatin1(prefix) + QString::number(i), T::String,
              [names, i](Settings &s) { return &(s.*names)[i]; });
}

void buildNamesAndTemplates(TableBuilder &b)
{
    b.section("SystemNames");
    addKinds(b, "386_", &Settings::SystemNames386);
    addKinds(b, "382_", &Settings::SystemNames382);
    b.add("386_Letters", T::Boolean, [](Settings &s) { return &s.Letters386; });
    b.add("382_Letters", T::Boolean, [](Settings &s) { return &s.Letters382; });

    b.section("SystemClass");
    addKinds(b, "386_", &Settings::SystemClass386);
    addKinds(b, "382_", &Settings::SystemClass382);

    b.section("Templates386");
    addKinds(b, "", &Settings::Templates386);
    b.section("Templates386ZDK");
    addKinds(b, "", &Settings::Templates386ZDK);
    b.section("Templates382");
    addKinds(b, "", &Settings::Templates382);
}

#undef KEY

// The call order here is the order of settingKeys and so of every walk over it, such as the INI
// printout.
QList<SettingKey> buildTable()
{
    QList<SettingKey> keys;
    TableBuilder b(keys);
    buildSettingsSection(b);
    buildLinkSections(b);
    buildRecommended(b);
    buildReports(b);
    buildNamesAndTemplates(b);
    buildCollector(b);
    return keys;
}

} // namespace

const QList<SettingKey> &settingKeys()
{
    // A function-local static built on the first call; the rows never move afterwards, so pointers
    // from findSettingKey stay valid.
    static const QList<SettingKey> keys = buildTable();
    return keys;
}

// Linear search over the whole table. Both names are trimmed and compared case-insensitively, so "
// settings " and "comport" find Settings.ComPort. SystemNames.386_0 and SystemClass.386_0 are
// separate rows.
const SettingKey *findSettingKey(const QString &section, const QString &key)
{
    for (const SettingKey &k : settingKeys()) {
        if (k.section.compare(section.trimmed(), Qt::CaseInsensitive) == 0
            && k.key.compare(key.trimmed(), Qt::CaseInsensitive) == 0)
            return &k;
    }
    return nullptr;
}

SettingLimits settingLimits(const SettingKey &k)
{
    // Both zero means no limits of its own. E.g. ComPort (Byte, no limits) gets 0..255, so 300 is
    // out of range.
    if (k.min != 0 || k.max != 0)
        return {k.min, k.max, k.fix};
    switch (k.type) {
    case T::Byte: return {0, 255, k.fix};
    case T::Word: return {0, 65535, k.fix};
    case T::Integer: return {INT_MIN, INT_MAX, k.fix};
    case T::Boolean:
    case T::String: break;
    }
    // Booleans and strings get the full qint64 range; setSettingFromText does not range-check
    // them.
    return {LLONG_MIN, LLONG_MAX, k.fix};
}

QString settingCorrectionNote(const QString &section, const QString &key, const QString &was,
                              const QString &now)
{
    return QStringLiteral("Параметр настроек %1.%2=%3 недопустим, используется %4").arg(section, key, was, now);
}

namespace {

// A decimal integer of any length (saturated far outside every limit).
bool parseWide(const QString &text, qint64 *value)
{
    // After trimming, only an optional sign followed by decimal digits is accepted: "", "+", "12a"
    // and "0x10" all fail.
    const QString t = text.trimmed();
    const qsizetype digits = t.size() - ((t.startsWith(u'+') || t.startsWith(u'-')) ? 1 : 0);
    if (digits <= 0)
        return false;
    for (qsizetype i = t.size() - digits; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9')
            return false;
    // Nineteen digits can exceed qint64, so anything longer than 18 digits saturates. The
    // saturated value lies outside the limits of every number key and is then handled as out of
    // range.
    if (digits > 18) {
        *value = t.startsWith(u'-') ? LLONG_MIN : LLONG_MAX;
        return true;
    }
    *value = t.toLongLong();
    return true;
}

// Narrows v to the field's width. Callers check the limits first, so a stored number fits; a
// boolean is true for any non-zero v.
void store(void *f, SettingType type, qint64 v)
{
    switch (type) {
    case T::Integer: *static_cast<int *>(f) = int(v); break;
    case T::Byte: *static_cast<uint8_t *>(f) = uint8_t(v); break;
    case T::Word: *static_cast<uint16_t *>(f) = uint16_t(v); break;
    case T::Boolean: *static_cast<bool *>(f) = v != 0; break;
    case T::String: break;
    }
}

} // namespace

bool setSettingFromText(Settings &s, const SettingKey &k, const QString &text, QString *note)
{
    void *f = k.field(s);
    if (k.type == T::String) {
        *static_cast<QString *>(f) = text;
        return true;
    }
    qint64 v = 0;
    if (!parseWide(text, &v))
        return false;
    const SettingLimits lim = settingLimits(k);
    // Booleans skip the range check: "5" or "-1" is true and "0" false, while "true" does not
    // parse.
    if (k.type != T::Boolean && (v < lim.min || v > lim.max)) {
        // With Default nothing is stored and the field keeps its value, e.g. NetAddress=200
        // (limits 0..127) keeps 0. The note is built after the store, so it shows the value now in
        // effect.
        if (lim.fix == OutOfRange::NearestLimit)
            store(f, k.type, v < lim.min ? lim.min : lim.max);
        if (note)
            *note = QStringLiteral("Параметр настроек %1.%2=%3 вне пределов %4..%5, используется %6")
                        .arg(k.section, k.key, text.trimmed())
                        .arg(lim.min)
                        .arg(lim.max)
                        .arg(settingText(s, k));
        // An out-of-range value still counts as success; only text that does not parse returns
        // false.
        return true;
    }
    store(f, k.type, v);
    return true;
}

QString settingText(const Settings &s, const SettingKey &k)
{
    // The accessor takes a non-const Settings; here the field is only read.
    void *f = k.field(const_cast<Settings &>(s));
    switch (k.type) {
    case T::Integer: return QString::number(*static_cast<int *>(f));
    case T::Byte: return QString::number(*static_cast<uint8_t *>(f));
    case T::Word: return QString::number(*static_cast<uint16_t *>(f));
    // Booleans are written as "1"/"0", which parseWide reads back.
    case T::Boolean: return *static_cast<bool *>(f) ? QStringLiteral("1") : QStringLiteral("0");
    case T::String: return *static_cast<QString *>(f);
    }
    return {};
}

} // namespace kelvo
