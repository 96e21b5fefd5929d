#pragma once
// Reads a written workbook back for the tests: its parts, and the cells of a
// sheet by their reference ("B12") with their value, formula and type.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <zip.h>

#include <pugixml.hpp>

namespace kelvotest {

struct XlsxCell
{
    QString type;    // attribute t
    QString value;   // <v>, or the inline text
    QString formula; // <f>
    bool hasV = false;
    QString style;
};

class XlsxRead
{
public:
    explicit XlsxRead(const QString &path)
    {
        int err = 0;
        zip_t *za = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &err);
        if (!za)
            return;
        const zip_int64_t n = zip_get_num_entries(za, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            zip_stat_t st;
            zip_stat_index(za, zip_uint64_t(i), 0, &st);
            zip_file_t *f = zip_fopen_index(za, zip_uint64_t(i), 0);
            QByteArray b(qsizetype(st.size), '\0');
            zip_fread(f, b.data(), st.size);
            zip_fclose(f);
            names << QString::fromUtf8(st.name);
            parts[QString::fromUtf8(st.name)] = b;
        }
        zip_close(za);
        ok = true;
    }
    bool ok = false;
    QStringList names;
    QMap<QString, QByteArray> parts;

    QString text(const QString &name) const { return QString::fromUtf8(parts.value(name)); }

    // Cells of xl/worksheets/sheetN.xml (N from 1, as the templates number them).
    QMap<QString, XlsxCell> cells(int sheet) const
    {
        QMap<QString, XlsxCell> out;
        const QByteArray b = parts.value(QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet));
        pugi::xml_document doc;
        if (!doc.load_buffer(b.constData(), size_t(b.size()), pugi::parse_default | pugi::parse_ws_pcdata_single))
            return out;
        for (pugi::xml_node row : doc.child("worksheet").child("sheetData").children("row"))
            for (pugi::xml_node c : row.children("c")) {
                XlsxCell x;
                x.type = QString::fromUtf8(c.attribute("t").value());
                x.style = QString::fromUtf8(c.attribute("s").value());
                x.formula = QString::fromUtf8(c.child("f").text().get());
                x.hasV = bool(c.child("v"));
                x.value = x.type == QLatin1String("inlineStr") ? QString::fromUtf8(c.child("is").child("t").text().get())
                                                             : QString::fromUtf8(c.child("v").text().get());
                out[QString::fromUtf8(c.attribute("r").value())] = x;
            }
        return out;
    }
};

// "A1" style reference of row r, column c (from 1).
inline QString cellName(int r, int c)
{
    QString letters;
    for (int x = c; x > 0; x = (x - 1) / 26)
        letters.prepend(QChar('A' + (x - 1) % 26));
    return letters + QString::number(r);
}

} // namespace kelvotest
