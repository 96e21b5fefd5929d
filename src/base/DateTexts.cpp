#include "base/DateTexts.h"

namespace kelvo {

namespace {

// The locale's long time format without its time-zone field ("t"): the
// regional long time of a desktop shows no zone, and the log never did.
QString timeFormatWithoutZone(const QLocale &locale)
{
    const QString fmt = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
        } else if (!quoted && c == QLatin1Char('t')) {
            while (i + 1 < fmt.size() && fmt[i + 1] == QLatin1Char('t'))
                ++i;
        } else {
            out += c;
        }
    }
    return out.trimmed();
}

} // namespace

QString DefaultDateLocale()
{
    return QStringLiteral("ru_RU");
}

DateTexts::DateTexts(const QString &choice)
{
    const QString c = choice.trimmed();
    if (c.compare(QLatin1String("system"), Qt::CaseInsensitive) == 0) {
        m_locale = QLocale();
        m_russian = false;
    } else if (!c.isEmpty()) {
        m_locale = QLocale(c);
        m_russian = m_locale.language() == QLocale::Russian;
    }
}

// The Russian formats are written out, so that they stay what the users know
// whatever the locale data of the Qt in use say.
QString DateTexts::shortDate(const QDate &d) const
{
    return m_russian ? d.toString(QStringLiteral("dd.MM.yyyy")) : m_locale.toString(d, QLocale::ShortFormat);
}

QString DateTexts::longTime(const QTime &t) const
{
    return m_russian ? t.toString(QStringLiteral("HH:mm:ss")) : m_locale.toString(t, timeFormatWithoutZone(m_locale));
}

QString DateTexts::shortDateTime(const QDateTime &dt) const
{
    return m_russian ? dt.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : m_locale.toString(dt, QLocale::ShortFormat);
}

QString DateTexts::stamp(const QDateTime &when) const
{
    QString text = shortDate(when.date());
    if (when.time() != QTime(0, 0))
        text += QLatin1Char(' ') + longTime(when.time());
    return text;
}

} // namespace kelvo
