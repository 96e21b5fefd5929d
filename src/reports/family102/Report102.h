#pragma once
// Reports of the ФЛК-382-1: header readings; it shows no flow weights.
#include "reports/ReportFamily.h"

namespace kelvo {

extern const ReportFamily Report102;

} // namespace kelvo
