#include "base/SettingsKeys.h"

#include "base/IniFile.h"

namespace kelvo {

namespace {

using T = SettingType;

class TableBuilder
{
public:
    explicit TableBuilder(QList<SettingKey> &keys) : m_keys(keys) {}

    void section(const char *name) { m_section = QString::fromLatin1(name); }

    template <typename F>
    void add(const QString &key, SettingType type, F field)
    {
        m_keys.append({m_section, key, type, [field](Settings &s) -> void * { return field(s); }});
    }
    template <typename F>
    void add(const char *key, SettingType type, F field)
    {
        add(QString::fromLatin1(key), type, field);
    }

private:
    QList<SettingKey> &m_keys;
    QString m_section;
};

#define KEY(name, type) b.add(#name, type, [](Settings &s) { return &s.name; })

void buildSettingsSection(TableBuilder &b)
{
    b.section("Settings");
    KEY(ComPort, T::Byte);
    KEY(BaudRate, T::Byte);
    KEY(ConnectMode, T::Byte);
    KEY(NetAddress, T::Integer);
    KEY(Reconnects, T::Integer);
    KEY(GPRS, T::Boolean);
    KEY(SockIP, T::String);
    KEY(SockPort, T::Word);
    KEY(PacketSize, T::Integer);
    KEY(AdditionalDelay, T::Integer);
    KEY(DevIDRetryCount, T::Integer);
    KEY(CycleInterval, T::Integer);
    KEY(RH1, T::Integer);
    KEY(RD1, T::Integer);
    KEY(RH2, T::Integer);
    KEY(RD2, T::Integer);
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
    KEY(ABox, T::Integer);
    KEY(LWeb, T::String);
    KEY(Url, T::String);
    KEY(LMail, T::String);
    KEY(Mail, T::String);
    KEY(Copyleft, T::String);
    KEY(OpenCommand, T::String);
    KEY(AccessCode, T::String);
}

void addTimings(TableBuilder &b, TimingSet Settings::*set)
{
    b.add("ByteConst", T::Integer, [set](Settings &s) { return &(s.*set).ByteConst; });
    b.add("PacketConst", T::Integer, [set](Settings &s) { return &(s.*set).PacketConst; });
    b.add("PacketRetry", T::Integer, [set](Settings &s) { return &(s.*set).PacketRetry; });
}

void buildLinkSections(TableBuilder &b)
{
    b.section("Modem");
    KEY(Tone, T::Boolean);
    KEY(InitString, T::String);
    KEY(PhoneNo, T::String);
    addTimings(b, &Settings::Modem);

    b.section("Serial");
    addTimings(b, &Settings::Serial);
    b.section("Ethernet");
    addTimings(b, &Settings::Ethernet);
}

void buildRecommended(TableBuilder &b)
{
    b.section("Recommended");
#define REC(name) b.add(#name, T::Integer, [](Settings &s) { return &s.Recommended.name; })
    REC(ComB);
    REC(ComP);
    REC(ComR);
    REC(ModemB);
    REC(ModemP);
    REC(ModemR);
    REC(XPortB);
    REC(XPortP);
    REC(XPortR);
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
    for (int i = 1; i <= 9; ++i)
        b.add(QStringLiteral("Prefix%1").arg(i), T::String, [i](Settings &s) { return &s.Prefix[i]; });
    for (int i = 1; i <= 9; ++i)
        b.add(QStringLiteral("PName%1").arg(i), T::String, [i](Settings &s) { return &s.PName[i]; });
    KEY(Zdk09Consumption, T::String);
    KEY(Zdk09Predst, T::String);
    KEY(RepNameHour, T::String);
    KEY(RepNameDay, T::String);
    KEY(RepNameMonth, T::String);
    KEY(DigitsQ, T::Integer);
    KEY(DigitsMV, T::Integer);
    KEY(DigitsTP, T::Integer);
    KEY(DigitsT, T::Integer);
    KEY(HashKey, T::String);
    KEY(WorkbookPassword, T::String);
}

using KindArray = std::array<QString, 16> Settings::*;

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

QList<SettingKey> buildTable()
{
    QList<SettingKey> keys;
    TableBuilder b(keys);
    buildSettingsSection(b);
    buildLinkSections(b);
    buildRecommended(b);
    buildReports(b);
    buildNamesAndTemplates(b);
    return keys;
}

} // namespace

const QList<SettingKey> &settingKeys()
{
    static const QList<SettingKey> keys = buildTable();
    return keys;
}

const SettingKey *findSettingKey(const QString &section, const QString &key)
{
    for (const SettingKey &k : settingKeys()) {
        if (k.section.compare(section.trimmed(), Qt::CaseInsensitive) == 0
            && k.key.compare(key.trimmed(), Qt::CaseInsensitive) == 0)
            return &k;
    }
    return nullptr;
}

bool setSettingFromText(Settings &s, const SettingKey &k, const QString &text)
{
    void *f = k.field(s);
    if (k.type == T::String) {
        *static_cast<QString *>(f) = text;
        return true;
    }
    int v = 0;
    if (!IniFile::parseInteger(text, &v))
        return false;
    switch (k.type) {
    case T::Integer: *static_cast<int *>(f) = v; break;
    case T::Byte: *static_cast<uint8_t *>(f) = static_cast<uint8_t>(v); break;
    case T::Word: *static_cast<uint16_t *>(f) = static_cast<uint16_t>(v); break;
    case T::Boolean: *static_cast<bool *>(f) = v != 0; break;
    case T::String: break;
    }
    return true;
}

QString settingText(const Settings &s, const SettingKey &k)
{
    void *f = k.field(const_cast<Settings &>(s));
    switch (k.type) {
    case T::Integer: return QString::number(*static_cast<int *>(f));
    case T::Byte: return QString::number(*static_cast<uint8_t *>(f));
    case T::Word: return QString::number(*static_cast<uint16_t *>(f));
    case T::Boolean: return *static_cast<bool *>(f) ? QStringLiteral("1") : QStringLiteral("0");
    case T::String: return *static_cast<QString *>(f);
    }
    return {};
}

} // namespace kelvo
