#pragma once
// The message log: the program's only log, one time-stamped line per event.
// The window shows the lines (signal lineAdded); the model saves them to text
// files in the logs folder, on request and automatically at exit.
#include "base/SafeFile.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace kelvo {

class MessageLog : public QObject
{
    Q_OBJECT
public:
    explicit MessageLog(QObject *parent = nullptr);

    // "[" + short date + " " + long time + "]  " + text, the date and time as
    // DateTexts(dateLocale) writes them (Russian unless the setting DateLocale
    // says otherwise); the time is left out at exactly midnight.
    static QString FormatLine(const QDateTime &when, const QString &text, const QString &dateLocale = QString());
    static QString TimeStamp(const QDateTime &when, const QString &dateLocale = QString());
    // The setting DateLocale for the stamps of this log (set at start).
    void setDateLocale(const QString &choice);

    // Appends one stamped line; an empty text adds nothing. A text holding line
    // breaks becomes several lines, the first one stamped.
    void AddEvent(const QString &text);
    // Appends a line as it stands, without a time stamp.
    void AddRawLine(const QString &line);
    // The start lines: the version text, then the notice when workbooks cannot
    // be made.
    void AddStartLines(const QString &versionText, bool excelAvailable);
    void Clear();
    QStringList Lines() const;
    int LineCount() const;

    // File names inside the logs folder for a moment.
    static QString SaveFileName(const QDateTime &when);     // KelvoStat-YYYY-MM-DD@hh-mm.log
    static QString AutoSaveFileName(const QDateTime &when); // KelvoStat-autosave-YYYY-MM-DD@hh-mm.log

    // Full paths in the logs folder of the program folder for the clock's now;
    // the folder is created first (a failure shows at the save).
    QString ProposedSavePath() const;
    QString AutoSavePath() const;

    // Writes all lines (CRLF line ends, UTF-8 without a byte-order mark) as
    // SafeFile does; false with a Russian message in *error when the file
    // cannot be written. Given: the user's file is replaced; Own (the
    // autosave): a link at the name is replaced, never followed.
    bool SaveToFile(const QString &path, QString *error = nullptr, FileName how = FileName::Given) const;
    // Saves to AutoSavePath(); the caller decides whether a failure matters.
    bool AutoSaveLog(QString *error = nullptr) const;

    // The clock used for stamps and file names (tests set a fixed one).
    void setClock(std::function<QDateTime()> clock);
    QDateTime now() const;

signals:
    void lineAdded(const QString &line);
    void cleared();

private:
    void append(const QStringList &newLines);

    mutable QMutex m_mutex; // a session's host may log from its own thread
    QStringList m_lines;
    QString m_dateLocale;
    std::function<QDateTime()> m_clock;
};

// The log of this process.
MessageLog &messageLog();

} // namespace kelvo
