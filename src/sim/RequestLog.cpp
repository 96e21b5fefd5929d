#include "sim/RequestLog.h"

namespace kelvo::sim {

std::unique_ptr<QFile> openRequestLog(const QString &path, QString *error)
{
    auto f = std::make_unique<QFile>(path);
    if (!f->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("Невозможно создать журнал запросов %1: %2").arg(path, f->errorString());
        return nullptr;
    }
    return f;
}

} // namespace kelvo::sim
