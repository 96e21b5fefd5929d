#include "reports/ReportVerify.h"

#include "reports/ReportNumbers.h"

#include <QMap>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <cmath>
#include <vector>

namespace kelvo {

namespace {

// Elements of the sum line that are averages of the records, and those whose
// sum is rounded to one decimal fewer than it is written with.
const QSet<QString> &averaged()
{
    static const QSet<QString> s{QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("Thv"),
                                 QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")};
    return s;
}
const QSet<QString> &roundedCoarser()
{
    static const QSet<QString> s{QStringLiteral("G1"), QStringLiteral("V1"), QStringLiteral("Tnar")};
    return s;
}

// A number as the report writes it: either decimal separator, "0" for a value
// that counts as zero, "-----" for one that is not finite, NoValueText for an
// interval value the record does not have (it adds nothing to the sum).
struct Written
{
    bool absent = false;
    bool number = false;
    double value = 0;
    double error = 0; // how far the value written may lie from the value computed
    int decimals = 0;
};

Written readWritten(const QString &text)
{
    Written w;
    const QString t = text.trimmed();
    if (t == NoValueText) {
        w.absent = true;
        return w;
    }
    if (t == QLatin1String("0")) {
        w.number = true;
        w.error = CountsAsZeroLimit;
        return w;
    }
    QString n = t;
    n.replace(QLatin1Char(','), QLatin1Char('.'));
    qsizetype dot = -1;
    for (qsizetype i = 0; i < n.size(); ++i) {
        const QChar c = n[i];
        if (c == QLatin1Char('.') && dot < 0)
            dot = i;
        else if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && c == QLatin1Char('-')))
            return w;
    }
    bool ok = false;
    w.value = n.toDouble(&ok);
    if (!ok)
        return w;
    w.number = true;
    w.decimals = dot < 0 ? 0 : int(n.size() - dot - 1);
    w.error = 0.5 * std::pow(10.0, -w.decimals);
    return w;
}

// Only the characters XML 1.0 allows.
bool xmlChars(const QString &text, QString *why)
{
    int line = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n')
            ++line;
        bool good = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
        if (!good && QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            good = true;
        }
        if (!good) {
            *why = QStringLiteral("недопустимый знак U+%1 в строке %2 блока")
                       .arg(QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')))
                       .arg(line);
            return false;
        }
    }
    return true;
}

struct Block
{
    std::vector<QMap<QString, QString>> records; // element -> VALUE text
    QList<QPair<QString, QString>> sums;         // the sum line, in its order
    bool haveRecords = false, haveSums = false;
};

// Reads the records and the sum line; false with the reader's reason.
bool readBlock(const QString &xml, Block &b, QString *why)
{
    QXmlStreamReader r(xml);
    QStringList path;
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            const QString name = r.name().toString();
            const QString parent = path.isEmpty() ? QString() : path.last();
            if (name == QLatin1String("RECORDS"))
                b.haveRecords = true;
            if (name == QLatin1String("RECORD") && parent == QLatin1String("RECORDS")) {
                b.records.emplace_back();
            } else if (parent == QLatin1String("RECORD") && !b.records.empty()) {
                // <X><VALUE>v</VALUE><ERRORS>..</ERRORS></X>; an element without a
                // VALUE counts as missing from the record.
                int depth = 0; // open elements from X down; 0 once X has ended
                if (r.readNextStartElement()) {
                    depth = 2;
                    if (r.name() == QLatin1String("VALUE")) {
                        b.records.back().insert(name, r.readElementText(QXmlStreamReader::IncludeChildElements));
                        depth = 1;
                    }
                }
                while (depth > 0 && !r.atEnd()) {
                    r.readNext();
                    depth += r.isStartElement() ? 1 : r.isEndElement() ? -1 : 0;
                }
                continue;
            } else if (parent == QLatin1String("RECORDS_SUM")) {
                b.sums.append({name, r.readElementText(QXmlStreamReader::IncludeChildElements)});
                continue;
            }
            if (name == QLatin1String("RECORDS_SUM"))
                b.haveSums = true;
            path << name;
        } else if (t == QXmlStreamReader::EndElement) {
            if (!path.isEmpty())
                path.removeLast();
        }
    }
    if (r.hasError()) {
        *why = QStringLiteral("%1 (строка %2 блока)").arg(r.errorString()).arg(r.lineNumber());
        return false;
    }
    return true;
}

QString number(double v)
{
    return QString::number(v, 'f', 6);
}

// One element of the sum line against the records; empty when it adds up.
QString checkSum(const QString &tag, const QString &sumText, const Block &b)
{
    const Written sum = readWritten(sumText);
    double total = 0, error = 0;
    bool allNumbers = true;
    for (size_t i = 0; i < b.records.size(); ++i) {
        const auto it = b.records[i].constFind(tag);
        if (it == b.records[i].cend())
            return QStringLiteral("%1: в записи %2 нет этого элемента").arg(tag).arg(i + 1);
        const Written w = readWritten(*it);
        if (w.absent)
            continue;
        allNumbers = allNumbers && w.number;
        total += w.value;
        error += w.error;
    }
    // A value that was not finite makes the sum not finite as well.
    if (!allNumbers || !sum.number)
        return allNumbers == sum.number ? QString()
                                        : QStringLiteral("%1: в итоговой строке «%2», в записях %3").arg(tag, sumText,
                                              allNumbers ? QStringLiteral("только числа")
                                                         : QStringLiteral("есть нечисловые значения"));
    const double n = double(b.records.size());
    if (averaged().contains(tag)) {
        total = n > 0 ? total / n : 0;
        error = n > 0 ? error / n : 0;
    }
    error += roundedCoarser().contains(tag) ? 10 * sum.error : sum.error;
    error += 1e-9 * (1 + std::fabs(total)); // the binary fractions of the values
    if (std::fabs(total - sum.value) <= error)
        return {};
    return QStringLiteral("%1: по записям %2, в итоговой строке %3 (допустимое расхождение %4)")
        .arg(tag, number(total), sumText, number(error));
}

} // namespace

ReportVerification VerifyReport(const QByteArray &fileBytes, const QString &key)
{
    ReportVerification v;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(fileBytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const qsizetype open = text.indexOf(QLatin1String("id=\"AVProtocol\""));
    if (open < 0) {
        v.error = QStringLiteral("В файле нет блока протокола AVProtocol");
        return v;
    }
    if (utf8.hasError()) {
        v.error = QStringLiteral("Блок протокола AVProtocol не является правильным XML: файл не в кодировке UTF-8");
        return v;
    }
    const qsizetype from = text.indexOf(QLatin1Char('\n'), open);
    const qsizetype to = from < 0 ? -1 : text.indexOf(QLatin1String("</script>"), from);
    if (to < 0) {
        v.error = QStringLiteral("Блок протокола AVProtocol неполон");
        return v;
    }
    const QString xml = text.mid(from + 1, to - from - 1);
    QString why;
    Block b;
    if (!xmlChars(xml, &why) || !readBlock(xml, b, &why)) {
        v.error = QStringLiteral("Блок протокола AVProtocol не является правильным XML: ") + why;
        return v;
    }
    if (!b.haveRecords || !b.haveSums) {
        v.error = QStringLiteral("Блок протокола AVProtocol неполон");
        return v;
    }
    v.digest = CheckReportDigest(fileBytes, key);
    if (!v.digest.parsed) {
        v.error = v.digest.error;
        return v;
    }
    v.wellFormed = true;
    v.records = int(b.records.size());
    for (const auto &[tag, sumText] : b.sums) {
        const QString e = checkSum(tag, sumText, b);
        if (!e.isEmpty())
            v.sumErrors << e;
    }
    v.sumsAddUp = v.sumErrors.isEmpty();
    return v;
}

} // namespace kelvo
