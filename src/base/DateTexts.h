#pragma once
// Dates and times in the texts the program writes: message log, reports,
// exports, the version line. The texts around them are Russian, so they are
// Russian too (dd.MM.yyyy, HH:mm:ss) whatever the process locale, unless the
// setting DateLocale names another locale ("system": the process locale as it
// is when the text is made). Date pickers keep their own formats.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

namespace kelvo {

// The default of the setting DateLocale.
QString DefaultDateLocale(); // "ru_RU"

class DateTexts
{
public:
    // choice: the setting's value. Empty or a Russian locale name: the fixed
    // Russian formats; "system": QLocale(); else the locale QLocale(choice) names.
    explicit DateTexts(const QString &choice = QString());

    QString shortDate(const QDate &d) const;        // 03.02.2024
    QString longTime(const QTime &t) const;         // 09:05:07 (no time-zone name)
    QString shortDateTime(const QDateTime &dt) const; // 03.02.2024 09:05
    // Short date, a blank and the long time; the time is left out at exactly
    // midnight (the stamp of a log line).
    QString stamp(const QDateTime &when) const;

private:
    bool m_russian = true;
    QLocale m_locale;
};

} // namespace kelvo
