#pragma once
// The request log of a simulated device: one JSON line per request.
#include <QFile>
#include <QString>
#include <memory>

namespace kelvo::sim {

// Creates (truncates) the log file; nullptr and a message when it cannot.
std::unique_ptr<QFile> openRequestLog(const QString &path, QString *error);

} // namespace kelvo::sim
