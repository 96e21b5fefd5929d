/*
 * Builds the process-wide Settings value from the ini file and Section.Key=Value overrides, and
 * writes single values back to the ini file. startProgram resolves the program folders, creates a
 * home the user named when it is absent, and loads the ini into settingsFile(). loadSettings then
 * fills a fresh Settings from the key table, the Ports section and the overrides, applies
 * corrections and derived values, and only then does settings() get replaced. Load warnings and
 * correction notes are kept in function-local statics for later display.
 */
#include "base/Settings.h"

#include "base/DateTexts.h"
#include "base/IniFile.h"
#include "base/MessageLog.h"
#include "base/ProgramFolders.h"
#include "base/SafeFile.h"
#include "base/SettingsKeys.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace kelvo {

// Positions 1 to 11 of BaudRate index this table; effectiveBaudPosition turns any other value into
// 4, which gives 4800.
const std::array<int, 11> BaudRateTable = {600, 1200, 2400, 4800, 9600, 14400,
                                           19200, 28800, 38400, 57600, 115200};

namespace {

const QString ProgramVersion = QStringLiteral(KELVO_VERSION);
const QString PortsSection = QStringLiteral("Ports");

QString &loadWarning()
{
    static QString w;
    return w;
}

QStringList &loadNotes()
{
    static QStringList n;
    return n;
}

// "COM<n>" with n >= 1, in any case; 0 otherwise.
int comKeyNumber(const QString &key)
{
    // One to three digits are allowed, so COM1000 does not match; COM0 yields 0 and is therefore
    // treated like a non-match.
    static const QRegularExpression re(QStringLiteral("^COM([0-9]{1,3})$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(key.trimmed());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

struct Override
{
    QString section, key, value;
};

bool parseOverride(const QString &assignment, Override *o, QString *error)
{
    const qsizetype eq = assignment.indexOf(u'=');
    const QString lhs = eq < 0 ? QString() : assignment.left(eq);
    const qsizetype dot = lhs.indexOf(u'.');
    // The dot is searched for only left of "=". "Settings.Reconnects=5" splits into Settings,
    // Reconnects and 5, while ".X=1" and "Settings.=1" are refused.
    if (eq < 0 || dot <= 0 || dot == lhs.size() - 1) {
        if (error)
            *error = QStringLiteral("параметр должен быть задан как Раздел.Ключ=Значение: «%1»")
                         .arg(assignment);
        return false;
    }
    o->section = lhs.left(dot).trimmed();
    o->key = lhs.mid(dot + 1).trimmed();
    o->value = assignment.mid(eq + 1).trimmed();
    if (o->value.contains(u'\n') || o->value.contains(u'\r')) {
        if (error)
            *error = QStringLiteral("значение параметра %1.%2 содержит перевод строки").arg(o->section, o->key);
        return false;
    }
    // Ports has no fixed keys, so any COMn key is accepted without a table lookup.
    if (o->section.compare(PortsSection, Qt::CaseInsensitive) == 0 && comKeyNumber(o->key) > 0)
        return true;
    const SettingKey *k = findSettingKey(o->section, o->key);
    if (!k) {
        if (error)
            *error = QStringLiteral("неизвестный параметр настроек %1.%2").arg(o->section, o->key);
        return false;
    }
    int v = 0;
    // A non-numeric override fails the start, whereas a bad ini value only keeps its default in
    // readRow.
    if (k->type != SettingType::String && !IniFile::parseInteger(o->value, &v)) {
        if (error)
            *error = QStringLiteral("значение параметра %1.%2 должно быть целым числом: «%3»")
                         .arg(k->section, k->key, o->value);
        return false;
    }
    return true;
}

} // namespace

Settings &settings()
{
    static Settings s;
    return s;
}

int effectiveBaudPosition(const Settings &s)
{
    return (s.BaudRate >= 1 && s.BaudRate <= 11) ? s.BaudRate : 4;
}

int effectiveBaudRate(const Settings &s)
{
    return BaudRateTable[size_t(effectiveBaudPosition(s) - 1)];
}

QString comPortDevice(int n)
{
    const QString mapped = settings().Ports.value(n);
    // An unmapped port falls back to a serial device numbered from zero: COM1 gives /dev/ttyS0.
    return mapped.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(n - 1) : mapped;
}

bool comPortMapped(int n)
{
    return settings().Ports.contains(n);
}

QString numberFormat(int digits, const QString &fallback)
{
    // Digits 1 to 8 give a printf-style format, so 3 gives "%.3f"; any other count takes the
    // fallback.
    return (digits >= 1 && digits <= 8) ? QStringLiteral("%.%1f").arg(digits) : fallback;
}

void applyCorrections(Settings &s, QStringList *notes)
{
    // Each correction changes the value in memory only; a change is logged.
    const auto fix = [notes](const char *section, const char *key, auto &field, auto value) {
        if (field == value)
            return;
        // The note records the old and the new number before the field is overwritten; an
        // unchanged value leaves no note.
        if (notes)
            *notes << settingCorrectionNote(QLatin1String(section), QLatin1String(key),
                                            QString::number(field), QString::number(value));
        field = value;
    };
    const auto fixBool = [notes](const char *key, bool &field) {
        if (field && notes)
            *notes << settingCorrectionNote(QStringLiteral("Settings"), QLatin1String(key), QStringLiteral("1"),
                                            QStringLiteral("0"));
        field = false;
    };
    if (s.DevIDRetryCount == 0 || s.DevIDRetryCount == 1)
        fix("Settings", "DevIDRetryCount", s.DevIDRetryCount, 2);
    if (s.Reconnects == 0)
        fix("Settings", "Reconnects", s.Reconnects, 3);
    // The cast to unsigned also sends any negative value into this branch, so it too becomes 255.
    if (static_cast<unsigned>(s.Reconnects) > 255u)
        fix("Settings", "Reconnects", s.Reconnects, 255);
    if (s.PrefixCount == 0 || s.PrefixCount > 10)
        fix("Reports", "PrefixCount", s.PrefixCount, uint8_t(1));
    // Runs after PrefixCount is corrected, so the index ends up in 0..PrefixCount-1; a count of 3
    // with an index of 5 becomes 2.
    if (s.PrefixIndex > s.PrefixCount - 1)
        fix("Reports", "PrefixIndex", s.PrefixIndex, uint8_t(s.PrefixCount - 1));
    // 0 serial, 1 modem and 2 TCP are all link kinds: TCP is kept across starts.
    if (s.ConnectMode > 2)
        fix("Settings", "ConnectMode", s.ConnectMode, uint8_t(0));
    if (s.RH1 > 864)
        fix("Settings", "RH1", s.RH1, 863);
    if (s.RD1 > 384)
        fix("Settings", "RD1", s.RD1, 383);
    if (s.RH2 > 864)
        fix("Settings", "RH2", s.RH2, 863);
    if (s.RD2 > 384)
        fix("Settings", "RD2", s.RD2, 383);
    // A switch that is on with no path is turned off, so the switch and the path agree in memory.
    if (s.AltPathD.isEmpty())
        fixBool("UseAltPathD", s.UseAltPathD);
    if (s.AltPathR.isEmpty())
        fixBool("UseAltPathR", s.UseAltPathR);
}

QString programVersion() { return ProgramVersion; }

void buildDerivedValues(Settings &s)
{
    QDate built;
    // The executable's modification date serves as the build date. Without an application object,
    // or when no valid date is found, today's date is used.
    if (QCoreApplication::instance())
        built = QFileInfo(QCoreApplication::applicationFilePath()).lastModified().date();
    if (!built.isValid())
        built = QDate::currentDate();
    s.VersionText = QStringLiteral("KelvoStat v") + ProgramVersion + QStringLiteral(" от ")
                    + DateTexts(s.DateLocale).shortDate(built);
    // The tag the workbooks have always carried; it names their layout, not
    // this build, so it stays as it is when the version moves on.
    s.VersionTag = QStringLiteral("VSTAT v5.16b");
    s.FmtQ = numberFormat(s.DigitsQ, QStringLiteral("%.4f"));
    s.FmtMV = numberFormat(s.DigitsMV, QStringLiteral("%.4f"));
    s.FmtTP = numberFormat(s.DigitsTP, QStringLiteral("%.2f"));
    s.FmtT = numberFormat(s.DigitsT, QStringLiteral("%.2f"));
    s.TemplatePrefix = s.PrefixIndex < s.Prefix.size() ? s.Prefix[s.PrefixIndex] : QString();
    // Index 0 means no prefix, even when Prefix[0] holds text.
    if (s.PrefixIndex == 0)
        s.TemplatePrefix.clear();
    s.ShortAddress = s.Address.left(128);
}

bool loadSettings(Settings &out, const IniFile &ini, const QStringList &sets, QString *error,
                  QStringList *notes)
{
    // All overrides are parsed before anything is read, so one bad assignment fails the load and
    // leaves out untouched.
    QList<Override> overrides;
    for (const QString &a : sets) {
        Override o;
        if (!parseOverride(a, &o, error))
            return false;
        overrides << o;
    }
    auto lookup = [&](const QString &section, const QString &key) -> std::optional<QString> {
        // The search runs from the last override backwards, so the later of two assignments wins
        // and any override beats the ini file. Section and key match in any case.
        for (auto it = overrides.crbegin(); it != overrides.crend(); ++it) {
            if (it->section.compare(section, Qt::CaseInsensitive) == 0
                && it->key.compare(key, Qt::CaseInsensitive) == 0)
                return it->value;
        }
        if (ini.contains(section, key))
            return ini.readString(section, key);
        return std::nullopt;
    };
    QStringList found;
    auto readRow = [&](Settings &s, const SettingKey &k) {
        const auto text = lookup(k.section, k.key);
        if (!text)
            return;
        QString note;
        setSettingFromText(s, k, *text, &note); // a value that does not parse keeps the default
        if (!note.isEmpty())
            found << note;
    };

    Settings s;
    const QString recommended = QStringLiteral("Recommended");
    // The Recommended rows are read first because the serial, modem and Ethernet timings start
    // from them; the second pass can still override those timings through their own rows.
    for (const SettingKey &k : settingKeys()) {
        if (k.section == recommended)
            readRow(s, k);
    }
    // The link timings default to the standard values.
    const RecommendedTimings &r = s.Recommended;
    s.Serial = {r.ComB, r.ComP, r.ComR};
    s.Modem = {r.ModemB, r.ModemP, r.ModemR};
    s.Ethernet = {r.XPortB, r.XPortP, r.XPortR};
    for (const SettingKey &k : settingKeys()) {
        if (k.section != recommended)
            readRow(s, k);
    }

    // Ini ports come first and overrides after, so an override replaces a mapping. An empty value
    // then removes the port, and comPortDevice falls back to its default device.
    for (const QString &key : ini.keys(PortsSection)) {
        if (const int n = comKeyNumber(key))
            s.Ports[n] = ini.readString(PortsSection, key);
    }
    for (const Override &o : overrides) {
        if (o.section.compare(PortsSection, Qt::CaseInsensitive) == 0)
            s.Ports[comKeyNumber(o.key)] = o.value;
    }
    for (auto it = s.Ports.begin(); it != s.Ports.end();) {
        if (it.value().isEmpty())
            it = s.Ports.erase(it);
        else
            ++it;
    }

    // Corrections come before the derived values, since TemplatePrefix reads the corrected
    // PrefixIndex.
    applyCorrections(s, &found);
    buildDerivedValues(s);
    out = s;
    if (notes)
        *notes = found;
    return true;
}

IniFile &settingsFile()
{
    static IniFile file;
    return file;
}

QString settingsLoadWarning() { return loadWarning(); }

QStringList settingsCorrections() { return loadNotes(); }

bool startProgram(const QString &home, const QStringList &sets, QString *error)
{
    const FolderInputs in = FolderInputs::fromEnvironment(home);
    setProgramFolders(resolveProgramFolders(in));
    // A folder the user named is made one level deep at most (one that is
    // there but unusable still starts, with the defaults).
    if (QString why; (!in.homeOption.isEmpty() || !in.envHome.isEmpty()) && !QFileInfo::exists(QDir::cleanPath(programFolder()))
                     && !MakeUserFolder(programFolder(), &why)) {
        if (error)
            *error = QStringLiteral("Папка программы: ") + why;
        return false;
    }
    IniFile &ini = settingsFile();
    QString warning;
    loadWarning().clear();
    // A failed ini load does not stop the start: the warning is kept for settingsLoadWarning, and
    // loading goes on with whatever the ini holds.
    if (!ini.load(settingsFilePath(), &warning))
        loadWarning() = warning;
    Settings s;
    loadNotes().clear();
    if (!loadSettings(s, ini, sets, error, &loadNotes()))
        return false;
    // The global settings change only after a successful load; then the message log takes the date
    // locale and the working folders are made in the chosen home.
    settings() = s;
    messageLog().setDateLocale(s.DateLocale);
    createWorkingFolders();
    return true;
}

// Keys that hold codes and keys: the printout names them but never shows them.
static bool isSecretKey(const QString &key)
{
    return key == QLatin1String("AccessCode") || key == QLatin1String("HashKey")
        || key == QLatin1String("AssWord") || key == QLatin1String("WorkbookPassword");
}

QString settingsAsIniText(const Settings &s)
{
    QString text;
    QString section;
    for (const SettingKey &k : settingKeys()) {
        // A header is written whenever a row's section differs from the previous row's, so rows of
        // one section share a header only when they are adjacent in the table.
        if (k.section != section) {
            if (!section.isEmpty())
                text += u'\n';
            section = k.section;
            text += u'[' + section + QStringLiteral("]\n");
        }
        // The keys listed in isSecretKey are printed commented out with a placeholder, so the text
        // never carries their values.
        if (isSecretKey(k.key))
            text += QStringLiteral("; ") + k.key + QStringLiteral("=<не показывается>\n");
        else
            text += k.key + u'=' + settingText(s, k) + u'\n';
    }
    if (!s.Ports.isEmpty()) {
        text += QStringLiteral("\n[") + PortsSection + QStringLiteral("]\n");
        for (auto it = s.Ports.cbegin(); it != s.Ports.cend(); ++it)
            text += QStringLiteral("COM%1=%2\n").arg(it.key()).arg(it.value());
    }
    return text;
}

bool writeSettingString(const QString &section, const QString &key, const QString &value,
                        QString *error)
{
    return settingsFile().writeString(section, key, value, error);
}

bool writeSettingInteger(const QString &section, const QString &key, int value, QString *error)
{
    return settingsFile().writeInteger(section, key, value, error);
}

bool writeSettingBool(const QString &section, const QString &key, bool value, QString *error)
{
    return settingsFile().writeBool(section, key, value, error);
}

bool writeSettingPort(int n, const QString &device, QString *error)
{
    // Uses the same COMn key form that comKeyNumber reads back at load.
    return settingsFile().writeString(PortsSection, QStringLiteral("COM%1").arg(n), device, error);
}

} // namespace kelvo
