#pragma once
// Every setting of KelvoStat.ini as one process-wide value. Field names are the
// key names; the loader fills them with the defaults, the file's values and the
// load-time corrections. The GUI thread owns them; other layers get the values
// they need as option structs (options/FromSettings.h).
#include "base/ComPorts.h"
#include "base/StandardKindNames.h"
#include "base/TimingSet.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace kelvo {

class IniFile;

inline std::array<QString, 16> sameForEveryKind(const QString &name)
{
    std::array<QString, 16> r;
    r.fill(name);
    return r;
}

// Section "Recommended": the standard timings; never written.
struct RecommendedTimings
{
    int ComB = kSerialTimings.ByteConst, ComP = kSerialTimings.PacketConst, ComR = kSerialTimings.PacketRetry;
    int ModemB = kModemTimings.ByteConst, ModemP = kModemTimings.PacketConst, ModemR = kModemTimings.PacketRetry;
    int XPortB = kEthernetTimings.ByteConst, XPortP = kEthernetTimings.PacketConst,
        XPortR = kEthernetTimings.PacketRetry;
};

struct Settings
{
    // ---- [Settings]
    uint8_t ComPort = 1;
    uint8_t BaudRate = 4;        // position 1..11 in BaudRateTable
    uint8_t ConnectMode = 0;     // 0 serial, 1 modem, 2 TCP
    int NetAddress = 0;
    int Reconnects = 3;
    bool GPRS = false;
    QString SockIP;
    uint16_t SockPort = 10001;
    int PacketSize = 64;
    int AdditionalDelay = 0;
    int DevIDRetryCount = 10;
    int CycleInterval = 12;
    int RH1 = 25, RD1 = 0, RH2 = 0, RD2 = 32;
    bool AutoSave = true;
    bool SaveToFolder = true;
    QString AltPathD;
    bool UseAltPathD = false;
    QString AltPathR;
    bool UseAltPathR = false;
    QString AltOpenFormula;
    bool UseAltOpenFormula = false;
    bool TopMost = false;
    bool ShowStats = false;
    bool TraceExchange = false;  // our own: frame trace of the desktop program's reads (Logs)
    bool FlashSizeOverride = true;
    bool ShowFlashSize = false;
    int Old386 = 0;
    bool ForceZpt = false;
    int HideFirst = 0;
    int VerOutput = 0;
    bool AutoDecDate = false;
    uint8_t QUnits = 0;
    bool OutputW = true;
    bool Shkap = true;
    bool Combine382 = false;
    bool Combine386 = false;
    bool Magistral3_386 = false; // key "3Magistral386"
    bool OneSystem = false;
    bool NoQEnabled = false;
    bool SlowExport = false;
    int AssWord = 0;
    int ABox = 0;
    QString LWeb = QStringLiteral("WWW");
    QString Url;
    QString LMail = QStringLiteral("mail");
    QString Mail;
    QString Copyleft;
    QString OpenCommand;         // our own: command that opens documents instead of the desktop's
    QString DateLocale = QStringLiteral("ru_RU"); // our own: locale of the dates in texts ("system": the process's)
    QString AccessCode = QStringLiteral("580374"); // our own: code of the developer coefficient files

    // ---- [Modem]
    bool Tone = true;
    QString InitString;
    QString PhoneNo;

    // ---- timing sections
    TimingSet Serial = kSerialTimings;
    TimingSet Modem = kModemTimings;
    TimingSet Ethernet = kEthernetTimings;
    RecommendedTimings Recommended;

    // ---- [Reports]
    QString Consumer, Address, OtvMorda, Abonent, Phone;
    int Printer = 0;
    bool UseP = true;
    uint8_t PrefixCount = 1;
    uint8_t PrefixIndex = 0;
    std::array<QString, 10> Prefix;   // [1..9] from the file; [0] is always empty
    std::array<QString, 10> PName{QStringLiteral("Стандартные")}; // [1..9] from the file
    QString Zdk09Consumption = QStringLiteral("водопотребления");
    QString Zdk09Predst = QStringLiteral("Представитель поставщика ______________");
    QString RepNameHour = QStringLiteral("Суточный");
    QString RepNameDay = QStringLiteral("Месячный");
    QString RepNameMonth = QStringLiteral("Годовой");
    int DigitsQ = 4, DigitsMV = 4, DigitsTP = 2, DigitsT = 2;
    QString HashKey = QStringLiteral("K5V7S2T9Q4R1M8H3P6D0"); // our own: key appended to the HTML protocol digest
    QString WorkbookPassword = QStringLiteral("QUIBLOX"); // our own: sheet and workbook protection of workbook reports

    // ---- [Collector] (our own)
    QString CollectorDatabase;   // key Database: sqlite:PATH or postgresql://...; empty: Data/kelvostat.sqlite

    // ---- [SystemNames], [SystemClass], [Templates386], [Templates386ZDK], [Templates382]
    std::array<QString, 16> SystemNames386 = standardKindNames(StandardKindNames386);
    std::array<QString, 16> SystemNames382 = standardKindNames(StandardKindNames382);
    bool Letters386 = false;     // key "386_Letters"
    bool Letters382 = false;     // key "382_Letters"
    std::array<QString, 16> SystemClass386, SystemClass382;
    // Base names of the workbook templates by system kind; the defaults are
    // the templates shipped with the program (all kinds share one layout).
    std::array<QString, 16> Templates386 = sameForEveryKind(QStringLiteral("flk386"));
    std::array<QString, 16> Templates386ZDK = sameForEveryKind(QStringLiteral("flk386aux"));
    std::array<QString, 16> Templates382 = sameForEveryKind(QStringLiteral("flk382"));

    // ---- [Ports] (our own): COM port number -> device path
    QMap<int, QString> Ports;

    // ---- derived values (built after loading)
    QString VersionText;         // "KelvoStat v5.16b от <date>"
    QString VersionTag;          // "VSTAT v5.16b"
    QString FmtQ, FmtMV, FmtTP, FmtT;
    QString TemplatePrefix;
    QString ShortAddress;        // first 128 characters of Address
};

// Speeds of BaudRate positions 1..11.
extern const std::array<int, 11> BaudRateTable;

// The process-wide settings (defaults until loaded).
Settings &settings();

// The speed table position the link uses: BaudRate when it is 1..11, else the
// default position 4 (the stored value itself is kept).
int effectiveBaudPosition(const Settings &s = settings());
// Its speed in bit/s.
int effectiveBaudRate(const Settings &s = settings());


// ---- start-up

// The version of this build ("5.16b"): what --version, the About box and the
// version text show.
QString programVersion();

// Resolves the program folder (home: the --home option, may be empty), loads
// the settings file, applies "Section.Key=Value" overrides in memory (same
// parsing and corrections as the file), builds the derived values and creates
// the working folders. A missing or unreadable settings file is not an error
// (the defaults apply); a malformed override or an unknown key is.
bool startProgram(const QString &home, const QStringList &sets, QString *error);

// A text for the message log when the settings file exists but could not be
// read at start (the defaults apply and writes are refused); empty otherwise.
QString settingsLoadWarning();
// Log lines of the values that loading corrected (out of their limits, or
// changed by a load-time correction), in the order of the settings table.
QStringList settingsCorrections();

// Loading pieces, for tests and tools. Fills s with the defaults, the values
// of ini, the "Section.Key=Value" overrides (which take the place of the
// file's values), the corrections and the derived values. False with a
// Russian reason for an override naming an unknown key or holding a value
// of the wrong type; s is then left unchanged. notes gets a log line for
// every value that was corrected.
bool loadSettings(Settings &s, const IniFile &ini, const QStringList &sets = {},
                  QString *error = nullptr, QStringList *notes = nullptr);
// The load-time corrections, in their order; a log line for each change.
void applyCorrections(Settings &s, QStringList *notes = nullptr);
// Version texts, report formats, template prefix, short address.
void buildDerivedValues(Settings &s);
// "%.nf" for 1 <= n <= 8, else fallback; the report dialog uses it too.
QString numberFormat(int digits, const QString &fallback);

// Every setting as INI text with its effective value, sections in the order
// of the settings table; [Ports] last.
QString settingsAsIniText(const Settings &s);

// ---- writing (the dialogs): the key goes straight to the settings file.
// The value in memory is the caller's business, as with the Windows calls.
// On failure: false and a Russian text fit for a message box.
IniFile &settingsFile();
bool writeSettingString(const QString &section, const QString &key, const QString &value,
                        QString *error = nullptr);
bool writeSettingInteger(const QString &section, const QString &key, int value,
                         QString *error = nullptr);
bool writeSettingBool(const QString &section, const QString &key, bool value,
                      QString *error = nullptr);

} // namespace kelvo
