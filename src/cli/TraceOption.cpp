#include "cli/TraceOption.h"

#include "base/SafeFile.h"
#include "cli/CliCommand.h"

#include <QFileInfo>

namespace kelvo::cli {

namespace {
void warn(const QString &text)
{
    err() << "kelvostat-cli: предупреждение: " << text << Qt::endl;
}
} // namespace

QString CliTrace::take(QStringList &args)
{
    const int i = args.indexOf(QStringLiteral("--trace"));
    if (i < 0)
        return QString();
    if (i + 1 >= args.size() || args.at(i + 1).isEmpty())
        return QStringLiteral("--trace ожидает имя файла");
    m_path = args.at(i + 1);
    args.remove(i, 2);
    if (args.contains(QStringLiteral("--trace")))
        return QStringLiteral("--trace задан дважды");
    // A folder, pipe or device at the name is refused before the run; a
    // folder that cannot be made is the warning of open().
    const QFileInfo fi(m_path);
    if (fi.exists() || fi.isSymLink())
        return OutputFileProblem(m_path);
    return QString();
}

FrameTrace *CliTrace::open(const QString &title)
{
    if (m_path.isEmpty())
        return nullptr;
    TraceFileOptions o;
    o.path = m_path;
    m_file = std::make_unique<TraceFile>(o);
    if (!m_file->open()) {
        warn(m_file->failure());
        m_file.reset();
        return nullptr;
    }
    m_file->setOnFailure(&warn);
    m_trace = std::make_unique<FrameTrace>(*m_file, title);
    return m_trace.get();
}

} // namespace kelvo::cli
