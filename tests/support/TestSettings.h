#pragma once
// Restores the settings in memory when a test that changes them ends.
#include "base/Settings.h"

namespace kelvotest {

struct SettingsGuard
{
    kelvo::Settings saved = kelvo::settings();
    ~SettingsGuard() { kelvo::settings() = saved; }
};

} // namespace kelvotest
