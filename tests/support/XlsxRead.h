/*
 * Opens a written .xlsx with libzip, keeps every readable entry in memory under its name, and lets
 * tests parse those entries with pugixml. XlsxRead is the lower layer: its constructor loads all
 * entries once, and cells() parses one worksheet when asked. readXlsx builds on it. It loads the
 * first worksheet together with the shared strings, styles and core properties, then turns each
 * cell's string index and style index into shown text and an XlsxCellStyle. names keeps the zip's
 * entry order, while parts is sorted by name.
 */
#pragma once
// Reads written workbooks back for tests. XlsxRead: every part of the zip and
// the cells of sheet N by reference ("B12") with value, formula and type.
// readXlsx: the first worksheet as shown, with the cell format parts that
// matter here (bold, alignment, number format, the four lines), column widths,
// merged ranges, title and page header. Links against libzip and pugixml
// (kelvotest_support brings both).
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>
#include <zip.h>

#include <map>
#include <string>
#include <vector>

namespace kelvotest {

// One cell as stored in the sheet XML, with no lookup of shared strings or styles: for t="s" the
// value is the shared-string index, and style is the raw s attribute.
struct XlsxCell
{
    QString type;    // attribute t
    QString value;   // <v>, or the inline text
    QString formula; // <f>
    // Lets a test tell a present but empty <v> apart from a cell that has no <v> at all.
    bool hasV = false;
    QString style;
};

class XlsxRead
{
public:
    // Reads each entry fully into memory. ok turns true once the archive opens, even if single
    // entries were skipped; it stays false when zip_open fails, and names and parts then stay
    // empty.
    explicit XlsxRead(const QString &path)
    {
        int err = 0;
        zip_t *za = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &err);
        if (!za)
            return;
        const zip_int64_t n = zip_get_num_entries(za, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            zip_stat_t st;
            if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0)
                continue;
            zip_file_t *f = zip_fopen_index(za, zip_uint64_t(i), 0);
            if (!f)
                continue;
            // The buffer is sized from the uncompressed size given by zip_stat_index, so the
            // comparison below catches a short read.
            QByteArray b(qsizetype(st.size), '\0');
            const zip_int64_t got = zip_fread(f, b.data(), st.size);
            zip_fclose(f);
            if (got != zip_int64_t(st.size))
                continue; // a part that cannot be read counts as missing
            names << QString::fromUtf8(st.name);
            parts[QString::fromUtf8(st.name)] = b;
        }
        zip_close(za);
        ok = true;
    }
    bool ok = false;
    QStringList names;
    QMap<QString, QByteArray> parts;

    // A missing name gives an empty string, since value() returns an empty QByteArray.
    QString text(const QString &name) const { return QString::fromUtf8(parts.value(name)); }

    // Cells of xl/worksheets/sheetN.xml (N from 1, as the templates number them).
    QMap<QString, XlsxCell> cells(int sheet) const
    {
        QMap<QString, XlsxCell> out;
        const QByteArray b = parts.value(QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet));
        pugi::xml_document doc;
        // parse_ws_pcdata_single keeps a blanks-only text node when it is an element's only child,
        // so a cell whose value is spaces keeps them. A missing or unparsable sheet gives an empty
        // map.
        if (!doc.load_buffer(b.constData(), size_t(b.size()), pugi::parse_default | pugi::parse_ws_pcdata_single))
            return out;
        for (pugi::xml_node row : doc.child("worksheet").child("sheetData").children("row"))
            for (pugi::xml_node c : row.children("c")) {
                XlsxCell x;
                x.type = QString::fromUtf8(c.attribute("t").value());
                x.style = QString::fromUtf8(c.attribute("s").value());
                x.formula = QString::fromUtf8(c.child("f").text().get());
                x.hasV = bool(c.child("v"));
                // Inline strings keep their text under <is><t>. Every other type reads <v>, so
                // shared-string cells come back as their index.
                x.value = x.type == QLatin1String("inlineStr") ? QString::fromUtf8(c.child("is").child("t").text().get())
                                                             : QString::fromUtf8(c.child("v").text().get());
                // Keyed by the r attribute; a cell without one lands under the empty key and
                // replaces any earlier such cell.
                out[QString::fromUtf8(c.attribute("r").value())] = x;
            }
        return out;
    }
};

// "A1" style reference of row r, column c (from 1).
inline QString cellName(int r, int c)
{
    // Bijective base 26. For c = 28, x = 28 gives 'B' and x becomes 1, which gives 'A', so the
    // result is "AB" plus the row. For c = 26 the result is "Z", not "A0".
    QString letters;
    for (int x = c; x > 0; x = (x - 1) / 26)
        letters.prepend(QChar('A' + (x - 1) % 26));
    return letters + QString::number(r);
}

struct XlsxCellStyle
{
    bool bold = false;
    std::string align;     // "", "left", "center", "right"
    std::string numFormat; // "" for General
    std::string top, bottom, left, right; // "", "thin", "medium", "thick"
};

struct XlsxSheet
{
    bool ok = false;
    std::map<std::string, QString> values;      // "A1" → shown text of a string, or the number as written
    // Set only for cells whose value came from a <v> without a string type; a missing key means
    // text or no value.
    std::map<std::string, bool> isNumber;
    std::map<std::string, XlsxCellStyle> styles;
    std::map<int, double> widths;               // 1-based column → width
    std::vector<std::string> merges;            // "A2:D2"
    std::string title;                          // docProps/core.xml dc:title
    std::string header;                         // oddHeader

    QString text(const std::string &ref) const
    {
        auto it = values.find(ref);
        return it == values.end() ? QString() : it->second;
    }
    XlsxCellStyle style(const std::string &ref) const
    {
        auto it = styles.find(ref);
        return it == styles.end() ? XlsxCellStyle{} : it->second;
    }
};

// Returns ok false when the file is not a readable zip or has no parsable
// xl/worksheets/sheet1.xml. The other three parts may be missing, and then their loops simply find
// nothing.
inline XlsxSheet readXlsx(const QString &path)
{
    XlsxSheet out;
    const XlsxRead book(path);
    if (!book.ok)
        return out;
    const QByteArray sheetXml = book.parts.value(QStringLiteral("xl/worksheets/sheet1.xml"));
    const QByteArray sharedXml = book.parts.value(QStringLiteral("xl/sharedStrings.xml"));
    const QByteArray stylesXml = book.parts.value(QStringLiteral("xl/styles.xml"));
    const QByteArray coreXml = book.parts.value(QStringLiteral("docProps/core.xml"));

    pugi::xml_document sheet, shared, styles, core;
    if (!sheet.load_buffer(sheetXml.constData(), size_t(sheetXml.size())))
        return out;
    shared.load_buffer(sharedXml.constData(), size_t(sharedXml.size()));
    styles.load_buffer(stylesXml.constData(), size_t(stylesXml.size()));
    core.load_buffer(coreXml.constData(), size_t(coreXml.size()));

    std::vector<QString> strings;
    for (pugi::xml_node si : shared.child("sst").children("si")) {
        std::string s;
        // All <t> elements below the item are joined, so a rich-text string made of several runs
        // reads as one text.
        for (const pugi::xpath_node &t : si.select_nodes(".//t"))
            s += t.node().text().get();
        strings.push_back(QString::fromStdString(s));
    }

    std::map<int, bool> boldFont;
    int fi = 0;
    // Fonts are numbered by their position in <fonts>, which is how fontId refers to them.
    for (pugi::xml_node f : styles.child("styleSheet").child("fonts").children("font"))
        boldFont[fi++] = bool(f.child("b"));
    std::map<int, std::string> numFmts;
    for (pugi::xml_node n : styles.child("styleSheet").child("numFmts").children("numFmt"))
        numFmts[n.attribute("numFmtId").as_int()] = n.attribute("formatCode").value();
    // Built-in formats 1 and 2 of SpreadsheetML have no numFmt entry, so their codes are added
    // here; other built-in ids leave numFormat empty.
    numFmts[2] = "0.00";
    numFmts[1] = "0";
    std::vector<XlsxCellStyle> borders;
    for (pugi::xml_node b : styles.child("styleSheet").child("borders").children("border")) {
        XlsxCellStyle s;
        s.top = b.child("top").attribute("style").value();
        s.bottom = b.child("bottom").attribute("style").value();
        s.left = b.child("left").attribute("style").value();
        s.right = b.child("right").attribute("style").value();
        borders.push_back(s);
    }
    std::vector<XlsxCellStyle> xfs;
    for (pugi::xml_node xf : styles.child("styleSheet").child("cellXfs").children("xf")) {
        XlsxCellStyle s;
        // A missing borderId reads as 0. An index past the end of the border list keeps all four
        // sides empty.
        const size_t b = xf.attribute("borderId").as_uint();
        if (b < borders.size())
            s = borders[b];
        // operator[] yields false for a fontId that has no font entry.
        s.bold = boldFont[xf.attribute("fontId").as_int()];
        s.align = xf.child("alignment").attribute("horizontal").value();
        const int nf = xf.attribute("numFmtId").as_int();
        if (numFmts.count(nf))
            s.numFormat = numFmts[nf];
        xfs.push_back(s);
    }

    pugi::xml_node ws = sheet.child("worksheet");
    for (pugi::xml_node col : ws.child("cols").children("col"))
        for (int c = col.attribute("min").as_int(); c <= col.attribute("max").as_int(); ++c)
            out.widths[c] = col.attribute("width").as_double();
    for (pugi::xml_node row : ws.child("sheetData").children("row"))
        for (pugi::xml_node c : row.children("c")) {
            const std::string ref = c.attribute("r").value();
            const std::string type = c.attribute("t").value();
            const char *v = c.child("v").text().get();
            if (type == "s") {
                // Shared-string cells hold an index into strings; an index beyond the table gives
                // an empty text.
                const size_t i = std::stoul(v);
                out.values[ref] = i < strings.size() ? strings[i] : QString();
            } else if (type == "inlineStr") {
                out.values[ref] = QString::fromUtf8(c.child("is").child("t").text().get());
            } else if (*v) {
                out.values[ref] = QString::fromUtf8(v);
                out.isNumber[ref] = true;
            }
            // A cell without s reads as style 0, so it still gets the first xf's style.
            const size_t s = c.attribute("s").as_uint();
            if (s < xfs.size())
                out.styles[ref] = xfs[s];
        }
    for (pugi::xml_node m : ws.child("mergeCells").children("mergeCell"))
        out.merges.push_back(m.attribute("ref").value());
    out.header = ws.child("headerFooter").child("oddHeader").text().get();
    // Element names are matched with their prefixes as written, so title is found only when
    // core.xml uses the cp and dc prefixes.
    out.title = core.child("cp:coreProperties").child("dc:title").text().get();
    out.ok = true;
    return out;
}

} // namespace kelvotest
