#pragma once
// The link options shared by the commands that talk to a meter:
//   --tcp HOST:PORT | --serial DEV [--baud N] | --modem DEV --phone NUM [--baud N]
//   [--gprs] [--addr N]
#include "link/LinkConfig.h"
#include "reading/ReadRequest.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>

namespace kelvo {
class Tmod07;
}

namespace kelvo::cli {

struct LinkOptions
{
    enum Kind { None, Tcp, Serial, Modem };
    Kind kind = None;
    QString host;      // --tcp: dotted IPv4 text (a host name is resolved to one)
    uint16_t port = 0;
    QString device;    // --serial / --modem: any device path
    int baud = 0;      // 0: the BaudRate setting
    QString phone;     // --modem
    bool gprs = false;
    int addr = -1;     // -1: the NetAddress setting

    uint8_t busAddress() const;   // --addr or the setting
    uint32_t baudRate() const;    // --baud or the setting
    ConnectMode connectMode() const;
    // The link configuration: the settings' for this link kind, with the
    // endpoint and framing of these options and the given stop flag.
    LinkConfig linkConfig(std::atomic<bool> *stop = nullptr) const;
};

// Takes the link options out of args and leaves the other words. Returns an
// empty text on success, else what is wrong (in Russian, for the user).
QString takeLinkOptions(QStringList &args, LinkOptions &o);

// takeLinkOptions for a command that talks to the meter straight away
// (send, scan): a modem link, which needs dialling first, is refused.
QString takeDirectLinkOptions(QStringList &args, LinkOptions &o, const QString &command);

// Sets up the link with c (applyLinkConfig: a timing out of its range is
// corrected and said on stderr), then opens the transport of o (a modem line
// is opened, not dialled). On failure *error holds the text for the user.
bool openLink(kelvo::Tmod07 &link, const LinkOptions &o, const LinkConfig &c, QString *error);
// The same with o.linkConfig(): transport, endpoint, GPRS framing, the
// timings of the matching settings section (Serial, Modem or Ethernet) and
// the AdditionalDelay setting.
bool openLink(kelvo::Tmod07 &link, const LinkOptions &o, QString *error);

} // namespace kelvo::cli
