#pragma once
// kelvostat-cli export KIND ...: the workbook exports of the windows. Each
// kind registers itself here from its own file, as commands do.
#include "cli/CliCommand.h"

namespace kelvo::cli {

// `c.name` is the kind ("events"), `c.usage` the whole usage line.
bool registerExport(const Command &c);

} // namespace kelvo::cli
