#pragma once
// Command-line options as a table, shared by kelvostat-cli and kelvostat-sim:
// each row names its word, whether a value follows, and what to do with it.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kelvo {

struct CmdOption
{
    QString name;             // "--addr"
    bool takesValue = false;
    // Takes the value (empty for a flag); returns the error text or "".
    std::function<QString(const QString &value)> take;
    // Error when the value is missing; %1 is the name. Empty: the table's.
    QString missing = {};
};

struct CmdOptionTexts
{
    QString missing;  // a value is missing; %1 = the option
    QString unknown;  // an unknown word; %1 = the word. Empty: keep such words
};

// Applies the options of args found in the table, in their order. Words the
// table does not name stay in args when texts.unknown is empty, else they are
// an error. Returns "" or the first error.
QString takeCmdOptions(QStringList &args, const QList<CmdOption> &table, const CmdOptionTexts &texts);

// A decimal number within lo..hi.
bool parseCmdNumber(const QString &text, qlonglong lo, qlonglong hi, int *value);

} // namespace kelvo
