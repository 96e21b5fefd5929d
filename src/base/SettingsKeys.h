#pragma once
// The table of every key of the settings file: section, exact spelling, type
// and the field it fills. Loading, overrides and the printout all walk it, so
// a new setting is one field in Settings and one row here.
#include "base/Settings.h"

#include <QList>
#include <functional>

namespace kelvo {

enum class SettingType {
    Integer, // 32-bit signed
    Byte,    // stored in 8 bits (the integer read is cut to its low byte)
    Word,    // stored in 16 bits, unsigned
    Boolean, // "1"/"0"; any integer other than 0 is true
    String,  // taken as it stands
};

// What loading does with a number outside a key's limits.
enum class OutOfRange {
    Default,      // the key keeps its default
    NearestLimit, // the key takes the limit it passed
};

struct SettingKey
{
    QString section;
    QString key;
    SettingType type;
    std::function<void *(Settings &)> field; // int*, uint8_t*, uint16_t*, bool* or QString*
    // Limits of a number key; both zero: the range of its type. Booleans and
    // strings have none.
    qint64 min = 0, max = 0;
    OutOfRange fix = OutOfRange::Default;
    // A password, key or access code: never packed for support (bundle).
    bool secret = false;
};

struct SettingLimits
{
    qint64 min, max;
    OutOfRange fix;
};
// The key's own limits, else the range its type can hold (a byte 0..255, a
// word 0..65535, an integer 32-bit signed).
SettingLimits settingLimits(const SettingKey &k);

// Every key, sections in the order of the settings table ([Ports] is not in
// it: its keys are whatever COM<n> the file holds).
const QList<SettingKey> &settingKeys();
// The row of section/key (case-insensitive), or nullptr.
const SettingKey *findSettingKey(const QString &section, const QString &key);

// Stores text into the key's field; false when an integer or boolean does not
// parse (the field keeps its value). A number outside the key's limits never
// wraps: the field keeps its value (the default, while loading) or takes the
// nearest limit, and *note gets a line for the message log.
bool setSettingFromText(Settings &s, const SettingKey &k, const QString &text, QString *note = nullptr);
// The log line of a value that loading replaced.
QString settingCorrectionNote(const QString &section, const QString &key, const QString &was,
                              const QString &now);
// The field's value as it is written to the file.
QString settingText(const Settings &s, const SettingKey &k);

// Key COM<n> of [Ports] (a section of no fixed keys): the device that COM
// number n opens, written straight to the settings file.
bool writeSettingPort(int n, const QString &device, QString *error = nullptr);

} // namespace kelvo
