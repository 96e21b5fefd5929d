#pragma once
// Reports of the ФЛК-382: header readings and flow weights.
#include "reports/ReportFamily.h"

namespace kelvo {

extern const ReportFamily Report382;

} // namespace kelvo
