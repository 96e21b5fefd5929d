#pragma once
// Current values of the ФЛК-382-1: the grid and the sheet.
#include "current/CurrentFamily.h"

namespace kelvo::current {

extern const CurrentFamily Current102;

} // namespace kelvo::current
