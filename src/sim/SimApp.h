#pragma once
// The command line of kelvostat-sim: meter, modem and synth.
#include <QStringList>

namespace kelvo::sim {

// args without the program name; returns the exit code. Messages go to stderr.
int runSimulator(const QStringList &args);

QString usageText();

} // namespace kelvo::sim
