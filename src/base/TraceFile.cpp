/*
 * Keeps an append-only trace whose size is tracked in m_size. open() creates the folder and opens
 * the file. writeLine() moves the file to NAME.1 when the next line would pass maxBytes. fail()
 * closes the file on any write or reopen error, so later writeLine() calls return at once.
 * ProgramTracePath() gives the desktop program's trace location in the Logs folder.
 */
#include "base/TraceFile.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace kelvo {

TraceFile::TraceFile(const TraceFileOptions &o) : m_o(o) {}

TraceFile::~TraceFile() = default;

bool TraceFile::openFile(QString *why)
{
    const int fd = OpenAppendFile(m_o.path, m_o.name, why);
    // Unbuffered: every write goes to the system at once.
    if (fd < 0 || !m_file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                               QFileDevice::AutoCloseHandle)) {
        // The descriptor opened but QFile refused it, so m_file does not own it and it is closed
        // here; on fd < 0 nothing is open.
        if (fd >= 0) {
            *why = m_file.errorString();
            ::close(fd);
        }
        return false;
    }
    return true;
}

bool TraceFile::open()
{
    m_failure.clear();
    QString why;
    if (!MakeProgramFolder(QFileInfo(m_o.path).absolutePath(), &why) || !openFile(&why)) {
        m_failure = QStringLiteral("не удалось открыть журнал обмена %1: %2").arg(QDir::toNativeSeparators(m_o.path), why);
        return false;
    }
    // Counting starts from the size already on disk, so appending to a nearly full old file
    // rotates at the first line.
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
    // rename() replaces a link at NAME.1 and never writes through it.
    if (::rename(QFile::encodeName(m_o.path).constData(), QFile::encodeName(old).constData()) != 0)
        QFile::remove(m_o.path); // keep the limit even when the old half cannot stay
    QString why;
    if (!openFile(&why)) {
        fail(why);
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
    // The m_size > 0 test lets a line longer than maxBytes go whole into an empty file instead of
    // rotating on every line. Example: maxBytes 100, m_size 90 and a 20-byte line gives 110 > 100,
    // so the file rotates and m_size becomes 20.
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
