#pragma once
// Reads back the first worksheet of an .xlsx file for tests: cell values by
// address, the cell format parts that matter here (bold, alignment, number
// format, the four lines), column widths and merged ranges. Links against
// libzip and pugixml (kelvocore_reports brings both).
#include <QByteArray>
#include <QString>

#include <pugixml.hpp>
#include <zip.h>

#include <map>
#include <string>
#include <vector>

namespace kelvo::test {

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

inline QByteArray xlsxEntry(zip_t *z, const char *name)
{
    zip_stat_t st;
    if (zip_stat(z, name, 0, &st) != 0)
        return {};
    zip_file_t *f = zip_fopen(z, name, 0);
    if (!f)
        return {};
    QByteArray data(qsizetype(st.size), '\0');
    const zip_int64_t n = zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    if (n != zip_int64_t(st.size))
        return {};
    return data;
}

inline XlsxSheet readXlsx(const QString &path)
{
    XlsxSheet out;
    int err = 0;
    zip_t *z = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &err);
    if (!z)
        return out;
    const QByteArray sheetXml = xlsxEntry(z, "xl/worksheets/sheet1.xml");
    const QByteArray sharedXml = xlsxEntry(z, "xl/sharedStrings.xml");
    const QByteArray stylesXml = xlsxEntry(z, "xl/styles.xml");
    const QByteArray coreXml = xlsxEntry(z, "docProps/core.xml");
    zip_close(z);

    pugi::xml_document sheet, shared, styles, core;
    if (!sheet.load_buffer(sheetXml.constData(), size_t(sheetXml.size())))
        return out;
    shared.load_buffer(sharedXml.constData(), size_t(sharedXml.size()));
    styles.load_buffer(stylesXml.constData(), size_t(stylesXml.size()));
    core.load_buffer(coreXml.constData(), size_t(coreXml.size()));

    std::vector<QString> strings;
    for (pugi::xml_node si : shared.child("sst").children("si")) {
        std::string s;
        for (const pugi::xpath_node &t : si.select_nodes(".//t"))
            s += t.node().text().get();
        strings.push_back(QString::fromStdString(s));
    }

    std::map<int, bool> boldFont;
    int fi = 0;
    for (pugi::xml_node f : styles.child("styleSheet").child("fonts").children("font"))
        boldFont[fi++] = bool(f.child("b"));
    std::map<int, std::string> numFmts;
    for (pugi::xml_node n : styles.child("styleSheet").child("numFmts").children("numFmt"))
        numFmts[n.attribute("numFmtId").as_int()] = n.attribute("formatCode").value();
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
        const size_t b = xf.attribute("borderId").as_uint();
        if (b < borders.size())
            s = borders[b];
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
                const size_t i = std::stoul(v);
                out.values[ref] = i < strings.size() ? strings[i] : QString();
            } else if (type == "inlineStr") {
                out.values[ref] = QString::fromUtf8(c.child("is").child("t").text().get());
            } else if (*v) {
                out.values[ref] = QString::fromUtf8(v);
                out.isNumber[ref] = true;
            }
            const size_t s = c.attribute("s").as_uint();
            if (s < xfs.size())
                out.styles[ref] = xfs[s];
        }
    for (pugi::xml_node m : ws.child("mergeCells").children("mergeCell"))
        out.merges.push_back(m.attribute("ref").value());
    out.header = ws.child("headerFooter").child("oddHeader").text().get();
    out.title = core.child("cp:coreProperties").child("dc:title").text().get();
    out.ok = true;
    return out;
}

} // namespace kelvo::test
