#pragma once
// Reports of the ФЛК-386 family (its variants too): header readings, flow
// weights, templates.
#include "reports/ReportFamily.h"

namespace kelvo {

namespace r386 {
// The template names: the ЖДК set for a system with its own flow meter, the
// "r" prefix of the ЖДК-09, "_mag" for a mains system, "_no_q" without heat.
TemplateNames templateNames(const TemplateChoice &c);
} // namespace r386

extern const ReportFamily Report386;

} // namespace kelvo
