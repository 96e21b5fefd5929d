/*
 * Reads and writes the meter list as semicolon-separated UTF-8 text and checks its fields: link,
 * period, what to read and group. parseMeterCsv takes the first non-blank line as a header naming
 * known columns in any order. It then checks each row against that header and stops at the first
 * error, giving the line number and clearing the entries. meterCsv writes every column in the
 * fixed order of csvColumns, quoting a text field only when it holds a separator or a quote.
 */
#include "collector/MeterList.h"

#include <QSet>
#include <QStringDecoder>

namespace kelvo {

namespace {

// col and cell() in parseMeterCsv index by this order: 0 name, 1 link, 2 addr, 3 every, 4 read, 5
// enabled, 6 group.
const QStringList csvColumns{QStringLiteral("name"), QStringLiteral("link"), QStringLiteral("addr"),
                             QStringLiteral("every"), QStringLiteral("read"), QStringLiteral("enabled"),
                             QStringLiteral("group")};

// Splits one line at ';' outside double quotes ("" inside quotes is a quote).
// False when a quote is left open.
bool splitCsvLine(const QString &line, QStringList &fields)
{
    fields.clear();
    QString cur;
    bool quoted = false;
    // A quote opens or closes quoting anywhere in a field, not only at its start; for example,
    // a"b;c"d gives the single field ab;cd.
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"') {
                cur += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            fields << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last field is always added, so a line ending in ';' yields an extra empty field.
    fields << cur;
    return !quoted;
}

// Quotes only fields holding ';' or '"' and doubles the inner quotes: a"b becomes "a""b".
QString csvText(const QString &s)
{
    if (!s.contains(u';') && !s.contains(u'"'))
        return s;
    QString q = s;
    q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// The session takes the address as dotted IPv4 text.
bool isDottedIpv4(const QString &s)
{
    const QStringList parts = s.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString &p : parts) {
        bool ok = false;
        const int v = p.toInt(&ok);
        if (!ok || p.isEmpty() || p.size() > 3 || v < 0 || v > 255)
            return false;
    }
    return true;
}

QString rowError(int line, const QString &field, const QString &what)
{
    return QStringLiteral("строка %1, поле %2: %3").arg(line).arg(field, what);
}

} // namespace

// Writes the same forms parseMeterLink accepts; a link of no kind gives an empty string.
QString MeterLink::text() const
{
    switch (kind) {
    case Tcp:
        return QStringLiteral("tcp:%1:%2").arg(host).arg(port);
    case Serial:
        return QStringLiteral("serial:") + device;
    case Modem:
        return QStringLiteral("modem:%1:%2").arg(device, phone);
    default:
        return QString();
    }
}

// Each TCP meter gets its own address as its key; serial and modem links get a key per device, so
// meters on one port or modem line share a key.
QString MeterLink::lineKey() const
{
    return kind == Tcp ? text() : QStringLiteral("line:") + device;
}

QString parseMeterLink(const QString &text, MeterLink &link)
{
    link = MeterLink{};
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("tcp:"))) {
        const QString rest = t.mid(4);
        const int colon = rest.lastIndexOf(u':');
        bool ok = false;
        // The last colon separates the port; a colon at 0 means there is no host.
        const uint port = colon > 0 ? rest.mid(colon + 1).toUInt(&ok) : 0;
        if (colon <= 0 || !ok || port == 0 || port > 65535 || !isDottedIpv4(rest.left(colon)))
            return QStringLiteral("ожидается tcp:IP-АДРЕС:ПОРТ, получено \"%1\"").arg(t);
        link.kind = MeterLink::Tcp;
        link.host = rest.left(colon);
        link.port = uint16_t(port);
        return QString();
    }
    if (t.startsWith(QLatin1String("serial:"))) {
        // A length of 7 is the bare prefix, with no device.
        if (t.size() == 7)
            return QStringLiteral("ожидается serial:УСТРОЙСТВО");
        link.kind = MeterLink::Serial;
        link.device = t.mid(7);
        return QString();
    }
    if (t.startsWith(QLatin1String("modem:"))) {
        const QString rest = t.mid(6);
        const int colon = rest.lastIndexOf(u':');
        // The last colon splits device from phone, so a device name may hold colons; both parts
        // must be non-empty.
        if (colon <= 0 || colon == rest.size() - 1)
            return QStringLiteral("ожидается modem:УСТРОЙСТВО:ТЕЛЕФОН, получено \"%1\"").arg(t);
        link.kind = MeterLink::Modem;
        link.device = rest.left(colon);
        link.phone = rest.mid(colon + 1);
        return QString();
    }
    return QStringLiteral("неизвестный вид связи \"%1\" (tcp:, serial: или modem:)").arg(t);
}

bool parsePeriod(const QString &text, int &hours)
{
    const QString t = text.trimmed();
    if (!t.endsWith(u'h'))
        return false;
    bool ok = false;
    const int h = t.chopped(1).toInt(&ok);
    // Hours must be 1..744: "6h" gives 6, while "0h" and "6" fail. hours is left unchanged on
    // failure.
    if (!ok || h < 1 || h > 744)
        return false;
    hours = h;
    return true;
}

QString parseReadWhat(const QString &text, QStringList &what)
{
    static const QStringList known{QStringLiteral("archive"), QStringLiteral("events"), QStringLiteral("current")};
    what.clear();
    // An empty text splits into one empty item, which is not known, so an empty list is an error
    // here.
    for (const QString &w : text.split(u',')) {
        const QString t = w.trimmed();
        if (!known.contains(t))
            return QStringLiteral("неизвестное \"%1\" (archive, events, current)").arg(t);
        if (what.contains(t))
            return QStringLiteral("\"%1\" указано дважды").arg(t);
        what << t;
    }
    return QString();
}

QString checkGroupName(const QString &text)
{
    // An empty group passes; the length counts QChar units.
    if (text.size() > 64)
        return QStringLiteral("имя группы длиннее 64 знаков");
    for (const QChar c : text)
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_' && c != u'.')
            return QStringLiteral("в имени группы допустимы буквы, цифры, \"-\", \"_\" и \".\"");
    return QString();
}

bool parseMeterCsv(const QByteArray &bytes, QList<MeterEntry> &entries, QString *error)
{
    entries.clear();
    // Every failure clears entries, so a caller never gets part of a list.
    auto fail = [&](const QString &text) {
        entries.clear();
        if (error)
            *error = text;
        return false;
    };
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    // Decoded in one call, so any invalid UTF-8 anywhere fails the whole file.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(body);
    if (utf8.hasError())
        return fail(QStringLiteral("файл не в кодировке UTF-8"));
    const QStringList lines = text.split(u'\n');
    int headerLine = 0;
    QList<int> col; // column index per known field, -1 when absent
    QSet<QString> names;
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        QStringList f;
        if (!splitCsvLine(line, f))
            return fail(QStringLiteral("строка %1: незакрытая кавычка").arg(n + 1));
        // The first non-blank line is the header; headerLine holds its 1-based number and is 0
        // until one is found.
        if (headerLine == 0) {
            headerLine = n + 1;
            for (int i = 0; i < f.size(); ++i) {
                const QString h = f.at(i).trimmed();
                if (!csvColumns.contains(h))
                    return fail(QStringLiteral("строка %1: неизвестный столбец \"%2\" (%3)")
                                    .arg(n + 1)
                                    .arg(h, csvColumns.join(u';')));
                // A name already seen earlier in the header is a duplicate.
                if (f.mid(0, i).contains(h))
                    return fail(QStringLiteral("строка %1: столбец \"%2\" указан дважды").arg(n + 1).arg(h));
            }
            // col gets, for each known column, its position in the header or -1 when the header
            // lacks it.
            for (const QString &c : csvColumns)
                col << int(f.indexOf(c));
            if (col[0] < 0 || col[1] < 0)
                return fail(QStringLiteral("строка %1: нужны столбцы name и link").arg(n + 1));
            continue;
        }
        // Width is the highest column position plus one, which equals the header's field count
        // because each header field is a known, unique column; every row must have exactly that
        // many fields.
        int width = 0;
        for (int c : col)
            width = qMax(width, c + 1);
        if (f.size() != width)
            return fail(QStringLiteral("строка %1: полей %2, а в заголовке %3").arg(n + 1).arg(f.size()).arg(width));
        // A missing column reads as empty, so the MeterEntry default for that field stays.
        auto cell = [&](int k) { return col[k] >= 0 ? f.at(col[k]).trimmed() : QString(); };
        MeterEntry e;
        e.name = cell(0);
        if (e.name.isEmpty())
            return fail(rowError(n + 1, QStringLiteral("name"), QStringLiteral("пустое имя")));
        // Names must be unique within the file.
        if (names.contains(e.name))
            return fail(rowError(n + 1, QStringLiteral("name"), QStringLiteral("имя \"%1\" уже есть выше").arg(e.name)));
        names.insert(e.name);
        if (const QString bad = parseMeterLink(cell(1), e.link); !bad.isEmpty())
            return fail(rowError(n + 1, QStringLiteral("link"), bad));
        // An empty address keeps the default; otherwise it must be 0..127.
        if (!cell(2).isEmpty()) {
            bool ok = false;
            e.addr = cell(2).toInt(&ok);
            if (!ok || e.addr < 0 || e.addr > 127)
                return fail(rowError(n + 1, QStringLiteral("addr"), QStringLiteral("ожидается число 0..127")));
        }
        if (!cell(3).isEmpty() && !parsePeriod(cell(3), e.periodH))
            return fail(rowError(n + 1, QStringLiteral("every"), QStringLiteral("ожидается 24h, 6h, 1h (1..744 часов)")));
        if (!cell(4).isEmpty())
            if (const QString bad = parseReadWhat(cell(4), e.read); !bad.isEmpty())
                return fail(rowError(n + 1, QStringLiteral("read"), bad));
        if (!cell(5).isEmpty()) {
            if (cell(5) != QLatin1String("0") && cell(5) != QLatin1String("1"))
                return fail(rowError(n + 1, QStringLiteral("enabled"), QStringLiteral("ожидается 1 или 0")));
            e.enabled = cell(5) == QLatin1String("1");
        }
        // An empty or absent group means none.
        e.group = cell(6);
        if (const QString bad = checkGroupName(e.group); !bad.isEmpty())
            return fail(rowError(n + 1, QStringLiteral("group"), bad));
        entries << e;
    }
    // A file with no non-blank line fails here.
    if (headerLine == 0)
        return fail(QStringLiteral("нет строки заголовка (%1)").arg(csvColumns.join(u';')));
    return true;
}

// The header row comes first; addr, period and enabled are numbers and need no quoting.
QByteArray meterCsv(const QList<MeterEntry> &entries)
{
    QString t = csvColumns.join(u';') + u'\n';
    for (const MeterEntry &e : entries)
        t += QStringList{csvText(e.name), csvText(e.link.text()), QString::number(e.addr),
                         QString::number(e.periodH) + u'h', csvText(e.read.join(u',')),
                         e.enabled ? QStringLiteral("1") : QStringLiteral("0"), csvText(e.group)}
                 .join(u';')
             + u'\n';
    return t.toUtf8();
}

} // namespace kelvo
