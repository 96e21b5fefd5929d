/*
 * Matches each argument word against a table of named options, passes the following word to
 * options that take a value through their take callback, and checks decimal numbers against a
 * range. takeCmdOptions stops at the first error text, so args is rewritten to the unmatched words
 * only when every word passes.
 */
#include "base/OptionTable.h"

namespace kelvo {

static QString withName(const QString &text, const QString &name)
{
    // Only a text holding a %1 placeholder gets the word filled in; a fixed message comes back
    // unchanged.
    return text.contains(QLatin1String("%1")) ? text.arg(name) : text;
}

QString takeCmdOptions(QStringList &args, const QList<CmdOption> &table, const CmdOptionTexts &texts)
{
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString word = args.at(i);
        const CmdOption *opt = nullptr;
        for (const CmdOption &o : table)
            if (o.name == word) {
                opt = &o;
                break;
            }
        if (!opt) {
            if (!texts.unknown.isEmpty())
                return withName(texts.unknown, word);
            rest << word;
            continue;
        }
        QString value;
        if (opt->takesValue) {
            if (i + 1 >= args.size())
                return withName(opt->missing.isEmpty() ? texts.missing : opt->missing, word);
            value = args.at(++i);
        }
        if (const QString bad = opt->take(value); !bad.isEmpty())
            return bad;
    }
    args = rest;
    return QString();
}

bool parseCmdNumber(const QString &text, qlonglong lo, qlonglong hi, int *value)
{
    bool ok = false;
    const qlonglong x = text.toLongLong(&ok, 10);
    if (!ok || x < lo || x > hi)
        return false;
    *value = int(x);
    return true;
}

} // namespace kelvo
