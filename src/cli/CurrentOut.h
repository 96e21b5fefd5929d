#pragma once
// The current readings grid on the console, shared by `current` and
// `read --current`: the caption, then one tab-separated line per grid row; or
// JSON {"DevType", "Caption", "CellInc", "Cells", "Values"}.
#include <QByteArray>

namespace kelvo::cli {

void printCurrentGrid(const QByteArray &rtc, int devType, bool json);

} // namespace kelvo::cli
