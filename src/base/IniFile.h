#pragma once
// Our own INI store, compatible with files written by Windows programs.
//
// - Sections and keys are compared without regard to case; surrounding blanks
//   of section names, keys and values are ignored. Values are taken as they
//   stand otherwise (no quoting, no escaping).
// - A duplicate section or key: the first one wins, for reads and for writes;
//   later duplicates stay in the file untouched.
// - A write replaces the value of one line in place (or adds the key after the
//   last key of its section, or adds the section at the end) and keeps every
//   other byte: comments, unknown keys, garbage lines, blank lines, line ends
//   (CRLF or LF, as the file has them) and the order.
// - Files are read as UTF-8; a file that is not valid UTF-8 is read as
//   Windows-1251 and written back in that encoding.
// - Writes go through a temporary file in the same folder and a rename, and
//   report failure (false and a Russian text) instead of losing it.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kelvo {

class IniFile
{
public:
    enum class Encoding { Utf8, Windows1251 };

    IniFile() = default;

    // Reads the file. A missing file is an empty store (true; the first write
    // creates it). An unreadable or oversized file also leaves an empty store,
    // but returns false with the reason; later writes then fail rather than
    // replace a file whose contents were never seen.
    bool load(const QString &path, QString *error = nullptr);
    // An in-memory store of the given text (no file until saveAs()).
    void loadFromBytes(const QByteArray &bytes);

    QString path() const { return m_path; }
    Encoding encoding() const { return m_encoding; }
    bool readable() const { return m_readable; }

    bool contains(const QString &section, const QString &key) const;
    // Raw value of the first matching key; def when absent.
    QString readString(const QString &section, const QString &key,
                       const QString &def = QString()) const;
    // Decimal integer; def when absent or when the text is not a 32-bit number.
    int readInteger(const QString &section, const QString &key, int def) const;
    // Any integer other than 0 is true; def when absent or not a number.
    bool readBool(const QString &section, const QString &key, bool def) const;

    // Section names and the keys of one section, as spelled in the file
    // (first occurrence only, file order).
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // Change one key and write the file at once.
    bool writeString(const QString &section, const QString &key, const QString &value,
                     QString *error = nullptr);
    bool writeInteger(const QString &section, const QString &key, int value,
                      QString *error = nullptr);
    bool writeBool(const QString &section, const QString &key, bool value,
                   QString *error = nullptr);

    // The file as it would be written.
    QByteArray toBytes() const;

    // Parses a decimal 32-bit integer the way readInteger does.
    static bool parseInteger(const QString &text, int *value);

private:
    struct Line
    {
        QByteArray raw;  // bytes of the line without its end
        QByteArray end;  // "\r\n", "\n", "\r" or "" (last line)
        QString text;    // decoded
    };

    int findSection(const QString &section) const;          // header line or -1
    int findKey(int header, const QString &key) const;      // key line or -1
    int sectionEnd(int header) const;                       // next header or size
    bool setValue(const QString &section, const QString &key, const QString &value,
                  QString *error);
    bool save(QString *error);
    QByteArray encode(const QString &text, bool *ok) const;
    QByteArray newLineEnd() const;

    QString m_path;
    QList<Line> m_lines;
    QByteArray m_bom;
    Encoding m_encoding = Encoding::Utf8;
    bool m_readable = true;
};

// Windows-1251 conversions (every byte has a character, so decoding is total;
// encoding fails for characters the code page lacks).
QString decodeWindows1251(const QByteArray &bytes);
QByteArray encodeWindows1251(const QString &text, bool *ok = nullptr);

} // namespace kelvo
