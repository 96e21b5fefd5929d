/*
 * Keeps the process's log lines in memory under a mutex, stamps events with the settable clock and
 * the DateLocale choice, and writes the lines to files through SafeFile. AddEvent and AddRawLine
 * both end in append(), which adds the lines under the lock and emits lineAdded for each only
 * after the lock is released. File names take the clock's current minute, and the path helpers
 * place them in the logs folder.
 */
#include "base/MessageLog.h"

#include "base/DateTexts.h"
#include "base/ProgramFolders.h"

#include <QDir>
#include <QMutexLocker>
#include <QRegularExpression>

namespace kelvo {

namespace {

// The pattern receives year, month, day, hour and minute in that order, as five int conversions;
// seconds are never part of a name.
QString fileName(const char *pattern, const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    return QString::asprintf(pattern, d.year(), d.month(), d.day(), t.hour(), t.minute());
}

QString inLogsFolder(const QString &name)
{
    const QString folder = logsFolder();
    MakeProgramFolder(folder, nullptr); // a failure shows when the file is written
    return QDir(folder).filePath(name);
}

} // namespace

MessageLog::MessageLog(QObject *parent) : QObject(parent), m_clock([] { return QDateTime::currentDateTime(); }) {}

QString MessageLog::TimeStamp(const QDateTime &when, const QString &dateLocale)
{
    return DateTexts(dateLocale).stamp(when);
}

QString MessageLog::FormatLine(const QDateTime &when, const QString &text, const QString &dateLocale)
{
    return QLatin1Char('[') + TimeStamp(when, dateLocale) + QStringLiteral("]  ") + text;
}

void MessageLog::setDateLocale(const QString &choice)
{
    QMutexLocker lock(&m_mutex);
    m_dateLocale = choice;
}

void MessageLog::AddEvent(const QString &text)
{
    if (text.isEmpty())
        return;
    // Splits on CRLF, CR or LF; only the first part gets the stamp, and the others are added as
    // they stand.
    QStringList parts = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    QString dateLocale;
    {
        QMutexLocker lock(&m_mutex);
        // The locale is copied under the lock and the line is formatted outside it.
        dateLocale = m_dateLocale;
    }
    // parts is never empty here, because the text is not empty.
    parts[0] = FormatLine(now(), parts[0], dateLocale);
    append(parts);
}

void MessageLog::AddRawLine(const QString &line)
{
    append({line});
}

void MessageLog::AddStartLines(const QString &versionText, bool excelAvailable)
{
    AddEvent(versionText);
    if (!excelAvailable)
        AddEvent(QStringLiteral("Создание Excel-отчетов невозможно (не найден Microsoft Excel)"));
}

void MessageLog::append(const QStringList &newLines)
{
    {
        QMutexLocker lock(&m_mutex);
        m_lines += newLines;
    }
    // The signals come after the lock is released, so a slot that calls Lines() does not wait on
    // the same mutex.
    for (const QString &l : newLines)
        emit lineAdded(l);
}

void MessageLog::Clear()
{
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }
    emit cleared();
}

QStringList MessageLog::Lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

int MessageLog::LineCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_lines.size());
}

QString MessageLog::SaveFileName(const QDateTime &when)
{
    return fileName("KelvoStat-%.4d-%.2d-%.2d@%.2d-%.2d.log", when);
}

QString MessageLog::AutoSaveFileName(const QDateTime &when)
{
    return fileName("KelvoStat-autosave-%.4d-%.2d-%.2d@%.2d-%.2d.log", when);
}

QString MessageLog::ProposedSavePath() const
{
    return inLogsFolder(SaveFileName(now()));
}

QString MessageLog::AutoSavePath() const
{
    return inLogsFolder(AutoSaveFileName(now()));
}

// Lines() returns a copy taken under the lock, so lines added during the write do not change what
// is saved.
bool MessageLog::SaveToFile(const QString &path, QString *error, FileName how) const
{
    QByteArray data;
    for (const QString &l : Lines())
        data += l.toUtf8() + "\r\n";

    SafeFile file(path, how);
    if (file.open() && file.write(data) && file.commit())
        return true;
    const QString reason = file.reason();
    if (error)
        *error = QStringLiteral("Не удалось сохранить протокол в файл \"%1\": %2")
                     .arg(QDir::toNativeSeparators(path), reason);
    return false;
}

bool MessageLog::AutoSaveLog(QString *error) const
{
    return SaveToFile(AutoSavePath(), error, FileName::Own);
}

void MessageLog::setClock(std::function<QDateTime()> clock)
{
    // An empty function restores the system clock, so now() always has a callable clock.
    m_clock = clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); };
}

QDateTime MessageLog::now() const
{
    return m_clock();
}

MessageLog &messageLog()
{
    // A function-local static, created on the first call and shared by every caller in the
    // process.
    static MessageLog log;
    return log;
}

} // namespace kelvo
