/*
 * Creates the request log: opens the file through OpenAppendFile, empties it, and hands the
 * descriptor to a QFile that then owns and closes it.
 */
#include "sim/RequestLog.h"

#include "base/SafeFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kelvo::sim {

std::unique_ptr<QFile> openRequestLog(const QString &path, QString *error)
{
    auto f = std::make_unique<QFile>();
    QString why;
    const int fd = OpenAppendFile(path, FileName::Given, &why);
    // Truncating makes each run's log start empty even though the file is opened for appending.
    if (fd >= 0 && ::ftruncate(fd, 0) == 0
        && f->open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, QFileDevice::AutoCloseHandle))
        return f;
    if (why.isEmpty())
        why = fd >= 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QString();
    // Closed here only when QFile did not take the descriptor.
    if (fd >= 0 && !f->isOpen())
        ::close(fd);
    if (error)
        *error = QStringLiteral("Невозможно создать журнал запросов %1: %2").arg(path, why);
    return nullptr;
}

} // namespace kelvo::sim
