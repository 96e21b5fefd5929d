#pragma once
// The collector's meter list: one entry per meter, and its CSV form (UTF-8,
// ';'-separated, a header row naming the columns) as LibreOffice edits it.
// Parsing is all or nothing: the first bad row is named with its line and
// field, and no entry of that text is returned.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kelvo {

// How a meter is reached: "tcp:HOST:PORT", "serial:DEV" or "modem:DEV:PHONE".
struct MeterLink
{
    enum Kind { None, Tcp, Serial, Modem };
    Kind kind = None;
    QString host;     // tcp: dotted IPv4 address
    uint16_t port = 0;
    QString device;   // serial, modem
    QString phone;    // modem

    QString text() const;
    // Meters with the same line key share a wire and are read one after another.
    QString lineKey() const;
};
// An empty text on success, else what is wrong (Russian).
QString parseMeterLink(const QString &text, MeterLink &link);

struct MeterEntry
{
    QString name;
    MeterLink link;
    int addr = 0;                     // bus address 0..127
    int periodH = 24;                 // read every so many hours
    QStringList read{QStringLiteral("archive")}; // archive, events, current
    bool enabled = true;
    // Collector group: only collectors of this group read the meter (a
    // depot's serial lines); empty: any collector.
    QString group;
};
// An empty text when text is a usable group name (letters, digits, "-", "_", "."; up to 64).
QString checkGroupName(const QString &text);

// "24h" → 24; false for anything but 1..744 hours.
bool parsePeriod(const QString &text, int &hours);
// "archive,events" → list; an empty text on success.
QString parseReadWhat(const QString &text, QStringList &what);

// Parses a whole CSV text; on failure error gets "строка N, поле F: ..." and
// entries stays empty.
bool parseMeterCsv(const QByteArray &text, QList<MeterEntry> &entries, QString *error);
// The CSV text of entries (header row first), as parseMeterCsv reads it.
QByteArray meterCsv(const QList<MeterEntry> &entries);

} // namespace kelvo
