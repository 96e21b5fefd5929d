/*
 * Holds the shared output and loading helpers of the decoding commands. These cover round-trip
 * number texts, CSV quoting and indented JSON on stdout. Loading a statistics file happens in two
 * steps: loadImageForCommand reads the file with the archive options from the settings, and
 * loadForCommand adds decoding the passport. Both print the reason on stderr and return false on
 * failure.
 */
#include "cli/JsonOut.h"

#include "archive/StatChild.h"
#include "archive/StatFile.h"
#include "cli/CliCommand.h"
#include "options/FromSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <charconv>
#include <cmath>

namespace kelvo::cli {

QString numberText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("nan");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // FloatingPointShortest gives the shortest digits that read back as the same double.
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString singleText(float v)
{
    if (!std::isfinite(v))
        return numberText(double(v));
    // Without a precision argument, to_chars writes the shortest text that reads back as the same
    // float. A float's text fits well within 32 characters.
    char buf[32];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, r.ptr - buf);
}

QString csvField(const QString &s)
{
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n')))
        return s;
    QString q = s;
    // Inner quotes are doubled and the field is wrapped in quotes. For example, a"b becomes
    // "a""b".
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void printJson(const QJsonValue &v)
{
    // Arrays stay arrays; any other value is printed through toObject.
    QJsonDocument doc = v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
    out() << QString::fromUtf8(doc.toJson(QJsonDocument::Indented));
}

bool loadImageForCommand(const QString &path, StatChild &child)
{
    // The options are set before loading, so the file is read with the current settings.
    child.Options = archiveOptionsFromSettings();
    switch (LoadStatFile(path, child)) {
    case StatLoadStatus::OpenFailed:
        err() << OpenFailedMessage(path) << Qt::endl;
        return false;
    case StatLoadStatus::WrongSize:
        err() << WrongSizeMessage(path) << Qt::endl;
        return false;
    case StatLoadStatus::Ok:
        break;
    }
    return true;
}

bool loadForCommand(const QString &path, StatChild &child)
{
    if (!loadImageForCommand(path, child))
        return false;
    // GetDevInfo decodes the passport; DevInfoError gives the reason when that fails.
    if (!child.GetDevInfo()) {
        err() << child.DevInfoError() << Qt::endl;
        return false;
    }
    return true;
}

int parseFileArgs(const QString &command, const QStringList &args, QString &file, bool &json)
{
    json = false;
    // --json may come anywhere. A second plain word, or any other word starting with "--", is a
    // usage error.
    for (const QString &a : args) {
        if (a == QLatin1String("--json"))
            json = true;
        else if (a.startsWith(QLatin1String("--")) || !file.isEmpty())
            return usageError(QStringLiteral("%1: неверный аргумент %2").arg(command, a));
        else
            file = a;
    }
    if (file.isEmpty())
        return usageError(QStringLiteral("%1: не задан файл").arg(command));
    return 0;
}

int recTypeFromName(const QString &name)
{
    if (name == QLatin1String("hour"))
        return RecHour;
    if (name == QLatin1String("day"))
        return RecDay;
    if (name == QLatin1String("month"))
        return RecMonth;
    return 0;
}

} // namespace kelvo::cli
