/*
 * Keeps a settings file as a list of lines, each holding its raw bytes, its line end and its
 * decoded text, so that toBytes() gives back the loaded bytes unchanged until a key is written.
 * load() or loadFromBytes() fill the list and pick UTF-8 or Windows-1251 once for the whole file.
 * Reads go through index(), a lazily built cache of the first header of each section and the first
 * line of each key, and edits of m_lines are followed by changed(). writeString() reloads the file
 * from disk, edits one line through setValue(), saves through SafeFile, and puts the previous
 * lines back if the save fails.
 */
#include "base/IniFile.h"

#include "base/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

namespace kelvo {

namespace {

// A settings file is a few kilobytes; anything this big is not one.
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

// Windows-1251, bytes 0x80..0xBF (0xC0..0xFF are U+0410..U+044F). Byte 0x98
// has no character in the code page; it maps to U+0098 so that every byte
// survives a round trip.
constexpr char16_t Cp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// Other covers blank lines, comments, headers without a closing bracket and lines that have no
// usable key.
enum class LineKind { Other, Section, Key };

// Classifies a decoded line; name gets the section name or the key.
LineKind classify(const QString &text, QString *name)
{
    // Blanks around the line are dropped first, so an indented ";" or "[" still counts as a
    // comment or a header.
    const QString t = text.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#'))
        return LineKind::Other;
    if (t.startsWith(u'[')) {
        // Anything after the first ']' is ignored, so "[ Ports ] ; note" names section "Ports";
        // "[Ports" without ']' is not a header.
        const qsizetype close = t.indexOf(u']');
        if (close < 0)
            return LineKind::Other;
        *name = t.mid(1, close - 1).trimmed();
        return LineKind::Section;
    }
    const qsizetype eq = t.indexOf(u'=');
    // Covers a line with no '=' and a line that starts with one, such as "=5".
    if (eq <= 0)
        return LineKind::Other;
    *name = t.left(eq).trimmed();
    // A key made only of blanks, as in "  =1", trims to empty and is not a key.
    return name->isEmpty() ? LineKind::Other : LineKind::Key;
}

// Lookup form of a name: "Ports " and "PORTS" both fold to the same text, so they match.
QString folded(const QString &name)
{
    return name.trimmed().toCaseFolded();
}

bool hasLineBreak(const QString &s)
{
    // NUL counts too, along with CR and LF.
    return s.contains(u'\n') || s.contains(u'\r') || s.contains(QChar(0));
}

} // namespace

// Every byte value has a character, so decoding never fails; for example byte 0xC5 becomes U+0410
// + 5.
QString decodeWindows1251(const QByteArray &bytes)
{
    QString s;
    s.reserve(bytes.size());
    // Bytes below 0x80 are ASCII, 0x80..0xBF come from the table, and 0xC0..0xFF are one
    // contiguous Cyrillic run.
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            s.append(QChar(b));
        else if (b < 0xC0)
            s.append(QChar(Cp1251High[b - 0x80]));
        else
            s.append(QChar(char16_t(0x0410 + (b - 0xC0))));
    }
    return s;
}

// Inverse of decodeWindows1251; a character with no byte becomes '?' and clears *ok, while the
// conversion of the rest carries on.
QByteArray encodeWindows1251(const QString &text, bool *ok)
{
    QByteArray r;
    r.reserve(text.size());
    bool good = true;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            r.append(char(u));
        } else if (u >= 0x0410 && u <= 0x044F) {
            r.append(char(0xC0 + (u - 0x0410)));
        } else {
            // The 64-entry table is searched linearly, since it is indexed by byte, not by
            // character.
            int found = -1;
            for (int i = 0; i < 64; ++i) {
                if (Cp1251High[i] == u) {
                    found = i;
                    break;
                }
            }
            if (found < 0) {
                good = false;
                r.append('?');
            } else {
                r.append(char(0x80 + found));
            }
        }
    }
    if (ok)
        *ok = good;
    return r;
}

// Accepts only an optional sign followed by digits, after trimming; blanks inside, hex prefixes
// and any other text are rejected before toLongLong is called.
bool IniFile::parseInteger(const QString &text, int *value)
{
    const QString t = text.trimmed();
    // Twelve characters is enough for a sign and ten digits, and it keeps toLongLong far from its
    // own overflow.
    if (t.isEmpty() || t.size() > 12)
        return false;
    qsizetype i = (t[0] == u'+' || t[0] == u'-') ? 1 : 0;
    // A lone "+" or "-" has no digits.
    if (i == t.size())
        return false;
    for (qsizetype j = i; j < t.size(); ++j) {
        if (t[j] < u'0' || t[j] > u'9')
            return false;
    }
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, 10);
    // Range check: "+2147483648" passes the digit test but is above INT_MAX, so it fails and
    // *value is left as it was.
    if (!ok || v < INT_MIN || v > INT_MAX)
        return false;
    *value = int(v);
    return true;
}

// Splits the bytes at each '\n'; an input that ends with '\n' gives no empty last line, and empty
// input gives no lines at all.
void IniFile::loadFromBytes(const QByteArray &input)
{
    m_lines.clear();
    changed();
    m_bom.clear();
    m_readable = true;
    QByteArray bytes = input;
    // The UTF-8 byte-order mark is removed before decoding and kept in m_bom, so toBytes() writes
    // it back.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_bom = bytes.left(3);
        bytes.remove(0, 3);
    }
    {
        QStringDecoder probe(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString all = probe.decode(bytes);
        Q_UNUSED(all);
        // The whole file is probed once; Windows-1251 is chosen only for invalid UTF-8 without a
        // mark, so a file that has the mark always stays UTF-8.
        m_encoding = (probe.hasError() && m_bom.isEmpty()) ? Encoding::Windows1251 : Encoding::Utf8;
    }
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', pos);
        Line line;
        if (nl < 0) {
            line.raw = bytes.mid(pos);
            pos = bytes.size();
        } else {
            qsizetype endRaw = nl;
            // A '\r' right before '\n' moves into the line end; a lone '\r' elsewhere stays in raw
            // and does not split the line.
            if (endRaw > pos && bytes[endRaw - 1] == '\r')
                --endRaw;
            line.raw = bytes.mid(pos, endRaw - pos);
            // end is "\n" or "\r\n" here; the last line without '\n' keeps an empty end.
            line.end = bytes.mid(endRaw, nl + 1 - endRaw);
            pos = nl + 1;
        }
        line.text = m_encoding == Encoding::Utf8 ? QString::fromUtf8(line.raw)
                                                 : decodeWindows1251(line.raw);
        m_lines.append(line);
    }
}

// State is reset before reading, so every outcome starts from an empty store that has this path.
bool IniFile::load(const QString &path, QString *error)
{
    m_path = path;
    m_lines.clear();
    changed();
    m_bom.clear();
    m_encoding = Encoding::Utf8;
    m_readable = true;
    QString reason;
    QByteArray bytes;
    bool missing = false;
    // On success loadFromBytes replaces the reset state; a missing file keeps the empty store and
    // still counts as success.
    if (LoadFile(path, MaxFileSize, bytes, &reason, &missing)) {
        loadFromBytes(bytes);
        return true;
    }
    if (missing)
        return true;
    // A read failure clears m_readable, which makes save() refuse to overwrite the file.
    m_readable = false;
    if (error)
        *error = QStringLiteral("Не удалось прочитать файл настроек «%1»: %2")
                     .arg(QDir::toNativeSeparators(path), reason);
    return false;
}

// Built on the first query after changed(). Keys are indexed only under the first header of a
// section: for "[A] x=1 [a] x=2" only x=1 is found, and keys above the first header are never
// found.
const IniFile::Index &IniFile::index() const
{
    if (m_index)
        return *m_index;
    Index ix;
    int header = -1; // header of the section the keys belong to; -1: none or a later duplicate
    QString name;
    for (int i = 0; i < m_lines.size(); ++i) {
        switch (classify(m_lines[i].text, &name)) {
        case LineKind::Section: {
            const QString f = folded(name);
            // A repeated header sets header to -1, so the keys that follow it are skipped until
            // the next new section.
            header = ix.sections.contains(f) ? -1 : i;
            if (header >= 0)
                ix.sections.insert(f, i);
            break;
        }
        case LineKind::Key:
            if (header >= 0) {
                const QPair<int, QString> k{header, folded(name)};
                if (!ix.keys.contains(k)) // the first of duplicate keys wins
                    ix.keys.insert(k, i);
            }
            break;
        case LineKind::Other: break;
        }
    }
    m_index = std::move(ix);
    return *m_index;
}

int IniFile::findSection(const QString &section) const
{
    return index().sections.value(folded(section), -1);
}

// Stops at any header, duplicate or not, so the first occurrence of a section ends where the next
// header begins.
int IniFile::sectionEnd(int header) const
{
    QString name;
    for (int i = header + 1; i < m_lines.size(); ++i) {
        if (classify(m_lines[i].text, &name) == LineKind::Section)
            return i;
    }
    return int(m_lines.size());
}

int IniFile::findKey(int header, const QString &key) const
{
    return index().keys.value({header, folded(key)}, -1);
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    const int h = findSection(section);
    return h >= 0 && findKey(h, key) >= 0;
}

// The value is everything after the first '=', trimmed: "k = a=b" reads as "a=b".
QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const int h = findSection(section);
    const int k = h < 0 ? -1 : findKey(h, key);
    if (k < 0)
        return def;
    const QString &t = m_lines[k].text;
    return t.mid(t.indexOf(u'=') + 1).trimmed();
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    int v = 0;
    return parseInteger(readString(section, key), &v) ? v : def;
}

// "2" and "-1" read as true; "yes" is not a number and gives def.
bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    int v = 0;
    return parseInteger(readString(section, key), &v) ? v != 0 : def;
}

// Each section name appears once, spelled as at its first header.
QStringList IniFile::sections() const
{
    QStringList r;
    QSet<QString> seen;
    QString name;
    for (const Line &l : m_lines) {
        if (classify(l.text, &name) == LineKind::Section && !seen.contains(folded(name))) {
            seen.insert(folded(name));
            r << name;
        }
    }
    return r;
}

// Lists keys only between the first header of the section and the next header of any kind.
QStringList IniFile::keys(const QString &section) const
{
    QStringList r;
    const int h = findSection(section);
    if (h < 0)
        return r;
    const int end = sectionEnd(h);
    QSet<QString> seen;
    QString name;
    for (int i = h + 1; i < end; ++i) {
        if (classify(m_lines[i].text, &name) == LineKind::Key && !seen.contains(folded(name))) {
            seen.insert(folded(name));
            r << name;
        }
    }
    return r;
}

// A new line copies the first non-empty end in the file, so a CRLF file gets CRLF; a file with no
// line ends gets "\n".
QByteArray IniFile::newLineEnd() const
{
    for (const Line &l : m_lines) {
        if (!l.end.isEmpty())
            return l.end;
    }
    return QByteArrayLiteral("\n");
}

QByteArray IniFile::encode(const QString &text, bool *ok) const
{
    if (m_encoding == Encoding::Windows1251)
        return encodeWindows1251(text, ok);
    *ok = true;
    return text.toUtf8();
}

// Names are trimmed, then rejected where they would read back differently: ']' cuts a header
// short, '=' splits a key, and a leading '[', ';' or '#' changes the kind of line.
bool IniFile::setValue(const QString &section, const QString &key, const QString &value,
                       QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString sec = section.trimmed();
    const QString k = key.trimmed();
    if (sec.isEmpty() || hasLineBreak(sec) || sec.contains(u']'))
        return fail(QStringLiteral("Недопустимое имя раздела настроек «%1»").arg(section));
    if (k.isEmpty() || hasLineBreak(k) || k.contains(u'=') || k.startsWith(u'[')
        || k.startsWith(u';') || k.startsWith(u'#'))
        return fail(QStringLiteral("Недопустимое имя параметра настроек «%1»").arg(key));
    if (hasLineBreak(value))
        return fail(QStringLiteral("Значение параметра %1 содержит перевод строки и не может быть записано")
                        .arg(k));

    // The value is encoded before anything changes, so a character missing from Windows-1251
    // leaves the lines untouched.
    bool ok = true;
    const QByteArray encodedValue = encode(value, &ok);
    if (!ok)
        return fail(QStringLiteral("Значение параметра %1 содержит знаки, которых нет в кодировке "
                                   "файла настроек (Windows-1251)")
                        .arg(k));

    const int h = findSection(sec);
    const int at = h < 0 ? -1 : findKey(h, k);
    // In place: everything up to the '=' is kept, so "Speed = 9600" written with 19200 becomes
    // "Speed =19200", with the key spelling and line end kept.
    if (at >= 0) {
        Line &l = m_lines[at];
        const qsizetype eq = l.raw.indexOf('=');
        // '=' is ASCII in both encodings, so the raw bytes and the decoded text hold it at the
        // same logical place.
        l.raw = l.raw.left(eq + 1) + encodedValue;
        l.text = l.text.left(l.text.indexOf(u'=') + 1) + value;
        changed();
        return true;
    }

    auto makeLine = [&](const QString &text, bool *good) {
        Line l;
        l.raw = encode(text, good);
        l.text = text;
        l.end = newLineEnd();
        return l;
    };
    bool good1 = true, good2 = true;
    // The value already encoded, so this can only fail on a character of the key.
    const Line keyLine = makeLine(k + u'=' + value, &good1);
    if (!good1)
        return fail(QStringLiteral("Имя параметра %1 нельзя записать в кодировке файла настроек").arg(k));

    int insertAt;
    QList<Line> added{keyLine};
    // For "[A] x=1 (blank) ;c [B]", the new key goes right after x=1; with no keys in the section
    // it goes right after the header.
    if (h >= 0) {
        // After the last key of the section, so that the blank lines and
        // comments that precede the next section stay where they are.
        insertAt = h + 1;
        const int end = sectionEnd(h);
        QString name;
        for (int i = h + 1; i < end; ++i) {
            if (classify(m_lines[i].text, &name) == LineKind::Key)
                insertAt = i + 1;
        }
    } else {
        const Line header = makeLine(u'[' + sec + u']', &good2);
        if (!good2)
            return fail(QStringLiteral("Имя раздела %1 нельзя записать в кодировке файла настроек").arg(sec));
        added.prepend(header);
        insertAt = int(m_lines.size());
    }
    // The old last line usually has no end; it gets one so the new line does not join it.
    if (insertAt > 0 && m_lines[insertAt - 1].end.isEmpty())
        m_lines[insertAt - 1].end = newLineEnd();
    for (int i = 0; i < added.size(); ++i)
        m_lines.insert(insertAt + i, added[i]);
    changed();
    return true;
}

QByteArray IniFile::toBytes() const
{
    QByteArray r = m_bom;
    for (const Line &l : m_lines) {
        r += l.raw;
        r += l.end;
    }
    return r;
}

// Fails before writing when there is no path (a store from loadFromBytes) or when load() could not
// read the file.
bool IniFile::save(QString *error)
{
    auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл настроек «%1»: %2")
                         .arg(QDir::toNativeSeparators(m_path), reason);
        return false;
    };
    if (m_path.isEmpty())
        return fail(QStringLiteral("файл не задан"));
    if (!m_readable)
        return fail(QStringLiteral("при запуске его не удалось прочитать, и запись отменена, "
                                   "чтобы не потерять его содержимое"));
    const QString dir = QFileInfo(m_path).absolutePath();
    if (QString why; !MakeProgramFolder(dir, &why))
        return fail(why);
    // A link the user made to a shared settings file is written at its target.
    SafeFile f(m_path, FileName::Given);
    if (!f.open() || !f.write(toBytes()) || !f.commit())
        return fail(f.reason());
    return true;
}

// Unsaved in-memory changes are not kept: the lines come from the file on disk, and a file that
// has gone missing reloads as empty, so the write then recreates it.
bool IniFile::writeString(const QString &section, const QString &key, const QString &value,
                          QString *error)
{
    // Start from the file as it is now, so that changes made to it by hand
    // while the program runs survive; only this key is replaced.
    if (!m_path.isEmpty() && m_readable) {
        IniFile current;
        QString why;
        if (!current.load(m_path, &why)) {
            if (error)
                *error = why;
            return false;
        }
        m_lines = current.m_lines;
        changed();
        m_bom = current.m_bom;
        m_encoding = current.m_encoding;
    }
    // Snapshot taken after the reload, so a failed save falls back to the file as it was just
    // read.
    const QList<Line> before = m_lines;
    if (!setValue(section, key, value, error))
        return false;
    if (save(error))
        return true;
    // Keep memory equal to the file: the write did not happen.
    m_lines = before;
    changed();
    return false;
}

// Written in decimal, so readInteger reads the same value back.
bool IniFile::writeInteger(const QString &section, const QString &key, int value, QString *error)
{
    return writeString(section, key, QString::number(value), error);
}

// Stored as "1" or "0", which readBool maps back.
bool IniFile::writeBool(const QString &section, const QString &key, bool value, QString *error)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"), error);
}

} // namespace kelvo
