#pragma once
// The option structs of the core, filled from the settings in memory at the
// moment of use. One function per struct, shared by the desktop program and
// the command-line tool so that both take the settings the same way.
#include "archive/ArchiveOptions.h"
#include "archive/DevInfo.h"
#include "archive/Families.h"
#include "current/CurrentOptions.h"
#include "link/LinkConfig.h"
#include "reading/ReadRequest.h"
#include "reports/ReportOptions.h"
#include "reports/WorkbookTemplates.h"

namespace kelvo {

// Passport: "OneSystem", "Old386", "Combine382", "Combine386", "3Magistral386".
DevInfoOptions devInfoOptionsFromSettings();
// Listing and decoding of a statistics image (the passport options included).
ArchiveOptions archiveOptionsFromSettings();
// Channel labels and kind names (section "SystemNames").
FamilyOptions familyOptionsFromSettings();

// Template choice of the workbook reports, with the prefix of the set in use.
TemplateOptions templateOptionsFromSettings();
// Everything a report reads besides the image.
ReportOptions reportOptionsFromSettings();

// Current readings: the decoding (never with "Combine382" or "Old386").
current::CurrentOptions currentOptionsFromSettings();

// The link of the connection settings for the link kind `mode`: the TCP
// address ("SockIP", "SockPort"), "GPRS", the timings of section Serial, Modem
// or Ethernet and "AdditionalDelay". The stop flag stays the caller's.
LinkConfig linkConfigFromSettings(ConnectMode mode);

// A reading session's options, with the time-outs of the link kind `mode`.
SessionOptions sessionOptionsFromSettings(ConnectMode mode);
// "AutoSave" and "SaveToFolder" as they are now.
SaveRules saveRulesFromSettings();
// The link of the connection settings (kind, port, speed, modem, TCP address,
// packet size) and the session options for it, as the windows' reads take
// them. The range, the bus address and the reconnection count stay the caller's.
void fillLinkFromSettings(ReadRequest &r);
// The reconnection budget "Reconnects" of every read, from a window, the
// command line or the collector: at least one (none would dial no modem at all).
uint8_t readRetriesFromSettings();
// What every read takes from the settings whatever its link (the retries).
void completeReadRequest(ReadRequest &r);

} // namespace kelvo
