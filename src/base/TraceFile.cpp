#include "base/TraceFile.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo {

TraceFile::TraceFile(const TraceFileOptions &o) : m_o(o) {}

TraceFile::~TraceFile() = default;

bool TraceFile::open()
{
    m_failure.clear();
    const QFileInfo fi(m_o.path);
    QDir().mkpath(fi.absolutePath());
    m_file.setFileName(m_o.path);
    // Unbuffered: every write goes to the system at once.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_failure = QStringLiteral("не удалось открыть журнал обмена %1: %2")
                        .arg(QDir::toNativeSeparators(m_o.path), m_file.errorString());
        return false;
    }
    m_size = m_file.size();
    return true;
}

void TraceFile::fail(const QString &why)
{
    m_failure = QStringLiteral("журнал обмена %1 не записывается: %2")
                    .arg(QDir::toNativeSeparators(m_o.path), why);
    m_file.close();
    if (m_onFailure)
        m_onFailure(m_failure);
}

bool TraceFile::rotate()
{
    m_file.close();
    const QString old = rotatedPath(m_o.path);
    QFile::remove(old);
    if (!QFile::rename(m_o.path, old))
        QFile::remove(m_o.path); // keep the limit even when the old half cannot stay
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        fail(m_file.errorString());
        return false;
    }
    m_size = 0;
    return true;
}

void TraceFile::writeLine(const QString &line)
{
    if (!m_file.isOpen())
        return;
    const QByteArray bytes = line.toUtf8() + '\n';
    if (m_size > 0 && m_size + bytes.size() > m_o.maxBytes && !rotate())
        return;
    if (m_file.write(bytes) != bytes.size()) {
        fail(m_file.errorString());
        return;
    }
    m_size += bytes.size();
}

} // namespace kelvo

#include "base/ProgramFolders.h"

namespace kelvo {
QString ProgramTracePath()
{
    return logsFolder() + QStringLiteral("KelvoStat-trace.log");
}
} // namespace kelvo
