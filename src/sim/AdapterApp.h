#pragma once
// kelvostat-sim adapter: a simulated УНВ-07КС data-collection adapter.
#include <QString>
#include <QStringList>

namespace kelvo::sim {

// args after the word "adapter"; returns the exit code. Messages go to stderr.
int runAdapterSimulator(const QStringList &args);

QString adapterUsageText();

} // namespace kelvo::sim
