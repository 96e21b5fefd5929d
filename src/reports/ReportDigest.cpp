/*
 * Computes and checks the salted MD5 digest of an HTML protocol report. CheckReportDigest decodes
 * the file as UTF-8, finds the first line containing id="AVProtocol", and scans from there to a
 * line starting with </script>. On the way it collects the first DATAFROM, DATATO, TYPE, SERIAL
 * and HASH lines, and the line after a bare <RECORDS_SUM>. Those pieces, with the key, go through
 * DigestText and then DigestHex. The caller compares stored against computed with
 * DigestCheck::matches.
 */
#include "reports/ReportDigest.h"

#include <QCryptographicHash>
#include <QStringList>

namespace kelvo {

QByteArray DigestBytes(const QString &text)
{
    QByteArray out;
    // UTF-16 length is never less than the code point count, so one allocation covers the output.
    out.reserve(text.size());
    // toUcs4 joins a surrogate pair into one code point, so a character outside the BMP becomes
    // one '?', not two.
    for (const char32_t c : text.toUcs4())
        out.append(c <= 127 ? char(c) : '?');
    return out;
}

QString DigestHex(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(DigestBytes(text), QCryptographicHash::Md5).toHex().toUpper());
}

QString DigestText(const QString &dataFromLine, const QString &dataToLine, const QString &typeElement,
                   const QString &serialElement, const QString &sumLine, const QString &key)
{
    // DATAFROM and DATATO arrive as whole trimmed lines, tags included, so the tags are part of
    // the digested text.
    return dataFromLine + dataToLine + typeElement + serialElement + QStringLiteral("<RECORDS_SUM>")
           + sumLine.trimmed() + QStringLiteral("</RECORDS_SUM>") + key;
}

DigestCheck CheckReportDigest(const QByteArray &fileBytes, const QString &key)
{
    DigestCheck r;
    QString text = QString::fromUtf8(fileBytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Only '\n' splits lines, so CRLF lines keep a trailing '\r'; the trimmed() calls further down
    // remove it.
    const QStringList lines = text.split(QLatin1Char('\n'));
    int start = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(QLatin1String("id=\"AVProtocol\""))) {
            start = i;
            break;
        }
    }
    if (start < 0) {
        r.error = QStringLiteral("В файле нет блока протокола AVProtocol");
        return r;
    }
    QString from, to, type, serial, sum, hash;
    bool haveSum = false;
    for (int i = start + 1; i < lines.size(); ++i) {
        const QString l = lines[i].trimmed();
        if (l.startsWith(QLatin1String("</script>")))
            break;
        // Only the first line starting with the exact opening tag is kept; later duplicates are
        // ignored, and "<TYPES>" does not match "<TYPE>".
        auto take = [&](const char *tag, QString &dest) {
            const QString open = QLatin1Char('<') + QLatin1String(tag) + QLatin1Char('>');
            if (dest.isEmpty() && l.startsWith(open))
                dest = l;
        };
        take("DATAFROM", from);
        take("DATATO", to);
        take("TYPE", type);
        take("SERIAL", serial);
        take("HASH", hash);
        // The sum is the line after a bare <RECORDS_SUM>; a tag on the last line leaves haveSum
        // false, so the block counts as incomplete.
        if (!haveSum && l == QLatin1String("<RECORDS_SUM>") && i + 1 < lines.size()) {
            sum = lines[i + 1].trimmed();
            haveSum = true;
        }
    }
    if (from.isEmpty() || to.isEmpty() || type.isEmpty() || serial.isEmpty() || !haveSum || hash.isEmpty()) {
        r.error = QStringLiteral("Блок протокола AVProtocol неполон");
        return r;
    }
    const QString open = QStringLiteral("<HASH>"), close = QStringLiteral("</HASH>");
    if (!hash.endsWith(close)) {
        r.error = QStringLiteral("Блок протокола AVProtocol неполон");
        return r;
    }
    // The HASH line starts with "<HASH>" and ends with "</HASH>". For "<HASH>ABC</HASH>" (16
    // characters), the result is mid(6, 16-6-7) = "ABC"; "<HASH></HASH>" gives an empty stored
    // value, which matches() rejects.
    r.stored = hash.mid(open.size(), hash.size() - open.size() - close.size());
    r.computed = DigestHex(DigestText(from, to, type, serial, sum, key));
    r.parsed = true;
    return r;
}

} // namespace kelvo
