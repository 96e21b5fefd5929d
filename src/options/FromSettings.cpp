/*
 * Builds each core option struct by copying fields from the shared settings record, which is read
 * anew on every call so callers get the values in memory at that moment. Some builders nest
 * others: archive and current options embed the passport and family options, report options embed
 * the template options, and sessionOptionsFromSettings takes its timing and delay from
 * linkConfigFromSettings. Nothing here writes the settings.
 */
#include "options/FromSettings.h"

#include "base/ProgramFolders.h"
#include "base/Settings.h"
#include "options/ReportSettings.h"

namespace kelvo {

DevInfoOptions devInfoOptionsFromSettings()
{
    const Settings &s = settings();
    DevInfoOptions o;
    o.OneSystem = s.OneSystem;
    o.Old386 = s.Old386 != 0;
    o.Combine382 = s.Combine382;
    o.Combine386 = s.Combine386;
    o.Magistral3_386 = s.Magistral3_386;
    return o;
}

ArchiveOptions archiveOptionsFromSettings()
{
    const Settings &s = settings();
    ArchiveOptions o;
    o.FlashSizeOverride = s.FlashSizeOverride;
    o.HideFirst = s.HideFirst != 0;
    o.QUnits = s.QUnits;
    o.Shkap = s.Shkap;
    o.ForceZpt = s.ForceZpt;
    o.DevInfo = devInfoOptionsFromSettings();
    // The names are built from a fresh family option set, so archive labels follow the current
    // SystemNames settings.
    o.Names = FamilyNames(familyOptionsFromSettings());
    return o;
}

FamilyOptions familyOptionsFromSettings()
{
    const Settings &s = settings();
    FamilyOptions o;
    o.Letters386 = s.Letters386;
    o.Letters382 = s.Letters382;
    o.SystemNames386 = s.SystemNames386;
    o.SystemNames382 = s.SystemNames382;
    return o;
}

TemplateOptions templateOptionsFromSettings()
{
    const Settings &s = settings();
    TemplateOptions o;
    o.Prefix = CurrentTemplatePrefix();
    o.NoQEnabled = s.NoQEnabled;
    o.UseP = s.UseP;
    o.Templates386 = s.Templates386;
    o.Templates386ZDK = s.Templates386ZDK;
    o.Templates382 = s.Templates382;
    return o;
}

ReportOptions reportOptionsFromSettings()
{
    const Settings &s = settings();
    ReportOptions o;
    // Brace initialisation fills the header in its type's field order, so these five settings must
    // stay in that order.
    o.Header = {s.Consumer, s.Address, s.OtvMorda, s.Abonent, s.Phone};
    o.RepNameHour = s.RepNameHour;
    o.RepNameDay = s.RepNameDay;
    o.RepNameMonth = s.RepNameMonth;
    o.FmtQ = s.FmtQ;
    o.FmtMV = s.FmtMV;
    o.FmtTP = s.FmtTP;
    o.FmtT = s.FmtT;
    o.DigitsMV = s.DigitsMV;
    o.DigitsT = s.DigitsT;
    o.UseAltOpenFormula = s.UseAltOpenFormula;
    o.AltOpenFormula = s.AltOpenFormula;
    o.SystemClass386 = s.SystemClass386;
    o.SystemClass382 = s.SystemClass382;
    o.HashKey = s.HashKey;
    o.ReportsFolder = reportsFolder();
    o.DateLocale = s.DateLocale;
    o.Zdk09Consumption = s.Zdk09Consumption;
    o.Zdk09Predst = s.Zdk09Predst;
    o.VersionTag = s.VersionTag;
    // The access code in "AssWord" switches the protection off.
    o.Protect = QString::number(s.AssWord) != s.AccessCode;
    o.WorkbookPassword = s.WorkbookPassword;
    o.SlowExport = s.SlowExport;
    o.Templates = templateOptionsFromSettings();
    return o;
}

current::CurrentOptions currentOptionsFromSettings()
{
    const Settings &s = settings();
    current::CurrentOptions o;
    o.QUnits = s.QUnits;
    o.OutputW = s.OutputW;
    o.Shkap = s.Shkap;
    o.ForceZpt = s.ForceZpt;
    o.devInfo = devInfoOptionsFromSettings();
    // These overrides must come after the copy from devInfoOptionsFromSettings, or the copy would
    // restore the settings' values.
    o.devInfo.Combine382 = false;
    o.devInfo.Old386 = false;
    o.ReportsFolder = reportsFolder();
    o.Names = FamilyNames(familyOptionsFromSettings());
    return o;
}

LinkConfig linkConfigFromSettings(ConnectMode mode)
{
    const Settings &s = settings();
    LinkConfig c;
    c.tcp = mode == ConnectMode::Tcp;
    c.ip = s.SockIP;
    c.port = s.SockPort;
    c.gprs = s.GPRS;
    // Any mode other than Serial or Modem, Tcp included, takes the Ethernet timings.
    c.timing = mode == ConnectMode::Serial ? s.Serial : mode == ConnectMode::Modem ? s.Modem : s.Ethernet;
    // A negative AdditionalDelay is clamped to 0 before the unsigned cast, so -5 gives 0 rather
    // than a huge delay.
    c.additionalDelay = uint32_t(qMax(0, s.AdditionalDelay));
    return c;
}

SessionOptions sessionOptionsFromSettings(ConnectMode mode)
{
    const Settings &s = settings();
    // The link config is built only to reuse its mode-chosen timing and clamped delay, so sessions
    // and links agree on both.
    const LinkConfig link = linkConfigFromSettings(mode);
    SessionOptions o;
    o.timing = link.timing;
    o.devIdTries = s.DevIDRetryCount;
    o.additionalDelay = link.additionalDelay;
    o.gprs = link.gprs;
    o.old386 = s.Old386 != 0;
    o.verOutput = s.VerOutput != 0;
    o.flashSizeOverride = s.FlashSizeOverride;
    o.showStats = s.ShowStats;
    o.statusText = s.Address.left(128);
    o.save = saveRulesFromSettings();
    return o;
}

SaveRules saveRulesFromSettings()
{
    const Settings &s = settings();
    return {s.AutoSave, s.SaveToFolder, dataFolder()};
}

void fillLinkFromSettings(ReadRequest &r)
{
    const Settings &s = settings();
    // The mode is set first because the session options at the end are chosen by it.
    r.connectMode = connectModeFromSetting(s.ConnectMode);
    r.serialComPort = s.ComPort;
    r.serialBaudRate = uint32_t(effectiveBaudRate(s));
    r.phoneNo = s.PhoneNo;
    r.modemInit = s.InitString;
    r.modemPulse = !s.Tone;
    r.winsockIP = s.SockIP;
    r.winsockPort = s.SockPort;
    r.packetSize = uint32_t(qMax(0, s.PacketSize));
    r.session = sessionOptionsFromSettings(r.connectMode);
}

uint8_t readRetriesFromSettings()
{
    // Reconnects is clamped to 1..255 before narrowing: 0 gives 1 and 300 gives 255.
    return uint8_t(qBound(1, settings().Reconnects, 255));
}

void completeReadRequest(ReadRequest &r)
{
    // Only the retry count is set; every other field stays as the caller filled it.
    r.retryCount = readRetriesFromSettings();
}

} // namespace kelvo
