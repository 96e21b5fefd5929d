#pragma once
// kelvostat-cli export KIND ...: the workbook exports of the windows. Each
// kind is defined in its own file and listed in CmdExport.cpp, as commands are.
#include "cli/CliCommand.h"

namespace kelvo::cli {

// `name` is the kind ("events"), `usage` the whole usage line.
extern const Command exportCurrent, exportEvents;

} // namespace kelvo::cli
