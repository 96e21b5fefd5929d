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

struct SettingKey
{
    QString section;
    QString key;
    SettingType type;
    std::function<void *(Settings &)> field; // int*, uint8_t*, uint16_t*, bool* or QString*
};

// Every key, sections in the order of the settings table ([Ports] is not in
// it: its keys are whatever COM<n> the file holds).
const QList<SettingKey> &settingKeys();
// The row of section/key (case-insensitive), or nullptr.
const SettingKey *findSettingKey(const QString &section, const QString &key);

// Stores text into the key's field; false when an integer or boolean does not
// parse (the field keeps its value).
bool setSettingFromText(Settings &s, const SettingKey &k, const QString &text);
// The field's value as it is written to the file.
QString settingText(const Settings &s, const SettingKey &k);

} // namespace kelvo
