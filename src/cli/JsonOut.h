#pragma once
// Output helpers of the decoding commands: JSON arrays of the 1-based slot
// arrays, numbers with full double precision, CSV fields, and the shared
// loading of a statistics file with its Russian error texts.
#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <array>

namespace kelvo {
class StatChild;
}

namespace kelvo::cli {

// Slots 1..count of a 1-based array (element 0 is skipped).
template<typename T, std::size_t N>
QJsonArray slotArray(const std::array<T, N> &a, int count = 4)
{
    QJsonArray out;
    for (int k = 1; k <= count && k < int(N); ++k) {
        if constexpr (std::is_same_v<T, QString>)
            out.append(a[k]);
        else if constexpr (std::is_same_v<T, bool>)
            out.append(bool(a[k]));
        else
            out.append(double(a[k]));
    }
    return out;
}

// Shortest text that reads back as the same double; "nan", "inf", "-inf" for
// the non-finite values.
QString numberText(double v);
// Shortest text that reads back as the same single ("3.2", not
// "3.200000047683716"); for text output of single-precision values.
QString singleText(float v);
// A CSV field: quoted when it holds a comma, quote or line break.
QString csvField(const QString &s);

// Prints a JSON value (indented) followed by a line break.
void printJson(const QJsonValue &v);

// Loads FILE for a command: on failure prints the Russian reason to stderr
// and returns false. The passport is decoded with the current options.
bool loadForCommand(const QString &path, StatChild &child);
// The same without the passport (commands that decode it their own way).
bool loadImageForCommand(const QString &path, StatChild &child);

// The words "FILE [--json]" of a decoding command; 0 when they are right,
// else the exit code of the usage error it printed.
int parseFileArgs(const QString &command, const QStringList &args, QString &file, bool &json);

// "hour", "day", "month" → 1, 2, 3; 0 for anything else.
int recTypeFromName(const QString &name);

} // namespace kelvo::cli
