#pragma once
// Current values of the ФЛК-386 family (its variants too): the grid and the sheet.
#include "current/CurrentFamily.h"

namespace kelvo::current {

extern const CurrentFamily Current386;

} // namespace kelvo::current
