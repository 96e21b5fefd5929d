/*
 * Fills an existing .xlsx template instead of building a workbook. open() reads every zip entry
 * into a Part, and Impl::load() parses the parts it must change with pugixml. It finds the
 * workbook and its sheets through the relationship parts, drops the calc chain, clears cached
 * formula results and asks for a full recalculation on load. The second sheet is the data sheet:
 * writeCell and writeBlock edit its sheetData through the rows index, and protect() hides sheets 2
 * and 3 and locks the book. bytes() reopens the template zip in memory, replaces each parsed part
 * with its serialised document, deletes the dropped ones and returns the new archive.
 */
#include "reports/WorkbookFile.h"

#include "base/SafeFile.h"
#include "reports/ReportPaths.h"

#include <QDir>
#include <QFile>
#include <zip.h>

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace kelvo {

namespace {

// Templates are a few hundred KiB; a larger file is no template of ours.
constexpr qint64 MaxTemplateBytes = 64 * 1024 * 1024;
// The declaration node is kept, and so is a text made only of whitespace when it is an element's
// only child, such as a <t> holding one space, since the documents are written back whole.
constexpr unsigned XmlParse = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;
const char *const CalcChainType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain";

// Schema order of the children we insert (CT_Workbook, CT_Worksheet).
const std::vector<const char *> WorkbookOrder = {
    "fileVersion", "fileSharing", "workbookPr", "workbookProtection", "bookViews", "sheets", "functionGroups",
    "externalReferences", "definedNames", "calcPr", "oleSize", "customWorkbookViews", "pivotCaches",
    "smartTagPr", "smartTagTypes", "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"};
// Both lists rank element names; ensureChild inserts a missing child before the first existing
// child ranked later, because the schema fixes this order.
const std::vector<const char *> WorksheetOrder = {
    "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr", "sheetProtection",
    "protectedRanges", "scenarios", "autoFilter", "sortState", "dataConsolidate", "customSheetViews",
    "mergeCells", "phoneticPr", "conditionalFormatting", "dataValidations", "hyperlinks", "printOptions",
    "pageMargins", "pageSetup", "headerFooter", "rowBreaks", "colBreaks", "customProperties", "cellWatches",
    "ignoredErrors", "smartTags", "drawing", "drawingHF", "legacyDrawing", "legacyDrawingHF", "picture",
    "oleObjects", "controls", "webPublishItems", "tableParts", "extLst"};

// Drops any namespace prefix, so "x:row" and "row" compare the same.
const char *localName(const char *name)
{
    const char *colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}
bool isNamed(const pugi::xml_node &n, const char *local)
{
    return n.type() == pugi::node_element && std::strcmp(localName(n.name()), local) == 0;
}
// Returns a null node when nothing matches; pugixml calls on a null node yield null nodes again,
// which lets the callers chain lookups.
pugi::xml_node childNamed(const pugi::xml_node &parent, const char *local)
{
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (isNamed(c, local))
            return c;
    return {};
}
// Element name with the prefix the document uses for its root element.
std::string prefixed(const pugi::xml_node &root, const char *local)
{
    // A root "x:worksheet" gives "x:row", so new elements share their siblings' namespace prefix.
    const char *colon = std::strrchr(root.name(), ':');
    return colon ? std::string(root.name(), size_t(colon - root.name()) + 1) + local : std::string(local);
}
// A name that is not in the list ranks after every known one.
int orderOf(const std::vector<const char *> &order, const char *local)
{
    for (size_t i = 0; i < order.size(); ++i)
        if (std::strcmp(order[i], local) == 0)
            return int(i);
    return int(order.size());
}
// The child `local` of root, made at its place in the schema order when missing.
pugi::xml_node ensureChild(pugi::xml_node root, const std::vector<const char *> &order, const char *local)
{
    if (pugi::xml_node n = childNamed(root, local))
        return n;
    // Example: calcPr (rank 9) in a workbook whose children are sheets, definedNames and extLst
    // goes before extLst (rank 18); with no later sibling it is appended.
    const int want = orderOf(order, local);
    const std::string name = prefixed(root, local);
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && orderOf(order, localName(c.name())) > want)
            return root.insert_child_before(name.c_str(), c);
    }
    return root.append_child(name.c_str());
}
// Overwrites the attribute when it exists, so it is never duplicated.
void setAttr(pugi::xml_node n, const char *name, const char *value)
{
    pugi::xml_attribute a = n.attribute(name);
    if (!a)
        a = n.append_attribute(name);
    a.set_value(value);
}
// Matches only a prefixed attribute, such as r:id on a sheet element; a bare id does not count.
pugi::xml_attribute attrEndingWith(const pugi::xml_node &n, const char *suffix)
{
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (std::strcmp(localName(a.name()), suffix) == 0 && std::strchr(a.name(), ':'))
            return a;
    return {};
}

// "B12" -> column 2, row 12; 0 when malformed.
void parseRef(const char *ref, int &col, int &row)
{
    // Column and row are 1-based here. Only uppercase letters and then digits are read; any
    // leftover character, e.g. from "$B$2" or "b2", zeroes both. Past a limit the loops stop
    // early, which leaves characters unread and so zeroes the result too.
    col = 0;
    row = 0;
    const char *p = ref;
    while (*p >= 'A' && *p <= 'Z' && col <= 16384)
        col = col * 26 + (*p++ - 'A' + 1);
    while (*p >= '0' && *p <= '9' && row <= 1048576)
        row = row * 10 + (*p++ - '0');
    if (*p != '\0')
        col = row = 0;
}
// Inverse of parseRef: cellRef(28, 5) gives "AB5".
std::string cellRef(int col, int row)
{
    std::string letters;
    for (int c = col; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters + std::to_string(row);
}

// Characters XML 1.0 cannot hold (control bytes of passport texts) are left out.
std::string xmlSafeUtf8(const QString &text)
{
    // A valid high-low surrogate pair is copied whole; a lone surrogate, U+FFFE, U+FFFF and
    // control characters other than tab, newline and carriage return are dropped.
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            continue;
        if (u == 0xFFFE || u == 0xFFFF)
            continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            clean += c;
            clean += text[++i];
            continue;
        }
        if (c.isSurrogate())
            continue;
        clean += c;
    }
    return clean.toStdString();
}

std::string numberText(double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The content of one cell from an array element; the style stays.
void setCellContent(pugi::xml_node c, const SheetCell &v)
{
    // The children and t, cm and vm go, so no formula, cached value or type is left; r and the
    // style s stay. Texts are stored inline so no shared-strings part has to change, and a
    // non-finite number becomes a text of dashes.
    while (pugi::xml_node child = c.first_child())
        c.remove_child(child);
    c.remove_attribute("t");
    c.remove_attribute("cm");
    c.remove_attribute("vm");
    switch (v.kind) {
    case SheetCell::Kind::Empty:
        return;
    case SheetCell::Kind::Integer:
        c.append_child("v").text().set(std::to_string(v.integer).c_str());
        return;
    case SheetCell::Kind::Number:
        if (std::isfinite(v.number)) {
            c.append_child("v").text().set(numberText(v.number).c_str());
            return;
        }
        setCellContent(c, SheetCell{SheetCell::Kind::Text, 0, 0, QStringLiteral("-----")});
        return;
    case SheetCell::Kind::Text: {
        c.append_attribute("t").set_value("inlineStr");
        pugi::xml_node t = c.append_child("is").append_child("t");
        const std::string s = xmlSafeUtf8(v.text);
        if (!s.empty() && (std::isspace(uint8_t(s.front())) || std::isspace(uint8_t(s.back()))))
            t.append_attribute("xml:space").set_value("preserve");
        t.text().set(s.c_str());
        return;
    }
    }
}

// Such a cell holds nothing; the writers remove it instead of leaving an empty <c>.
bool isBare(const pugi::xml_node &c)
{
    return !c.first_child() && !c.attribute("s");
}

struct Part
{
    // The zip entry name, with no leading slash.
    std::string name;
    zip_uint64_t index = 0;    // in the template's zip
    QByteArray raw;            // as read (parts we do not parse)
    // Owned by Impl::docs; when it is non-null, bytes() writes the part from this document.
    pugi::xml_document *doc = nullptr;
    // bytes() deletes a dropped part from the archive.
    bool dropped = false;
};

} // namespace

// Works from the last byte to the first: the 16-bit value is rotated left within 15 bits and the
// byte is XORed in. After one more rotation, the length and the constant are XORed in, and the
// result comes back as four uppercase hex digits.
QString WorkbookPasswordHash(const QString &password)
{
    const QByteArray pw = password.toLatin1();
    uint16_t hash = 0;
    for (qsizetype i = pw.size() - 1; i >= 0; --i) {
        hash = uint16_t(((hash >> 14) & 1) | ((hash << 1) & 0x7FFF));
        hash ^= uint8_t(pw[i]);
    }
    hash = uint16_t(((hash >> 14) & 1) | ((hash << 1) & 0x7FFF));
    hash ^= uint16_t(pw.size());
    hash ^= 0xCE4B;
    return QString::asprintf("%04X", hash);
}

struct WorkbookFile::Impl
{
    // bytes() rebuilds the archive from these bytes.
    QByteArray templ;          // the template file as read
    std::vector<Part> parts;
    // Owns each parsed document; Part::doc points into this map.
    std::map<std::string, std::unique_ptr<pugi::xml_document>> docs;
    std::string workbookPath;
    std::vector<std::string> sheetPaths; // in workbook order
    // Null when the template has fewer than two sheets, and then both writers do nothing.
    pugi::xml_node sheetData;           // of the data sheet
    // Indexed by the 1-based row number; slot 0 stays unused.
    std::vector<pugi::xml_node> rows;   // data sheet rows 1..80 (null when absent)

    Part *part(const std::string &name)
    {
        for (Part &p : parts)
            if (p.name == name)
                return &p;
        return nullptr;
    }
    // Each part is parsed once and then cached. A missing part gives null with *error untouched,
    // while invalid XML gives null with *error set; load tells absent from broken by whether the
    // error is empty.
    pugi::xml_document *parse(const std::string &name, QString *error)
    {
        Part *p = part(name);
        if (!p)
            return nullptr;
        if (p->doc)
            return p->doc;
        auto doc = std::make_unique<pugi::xml_document>();
        const pugi::xml_parse_result r = doc->load_buffer(p->raw.constData(), size_t(p->raw.size()), XmlParse);
        if (!r) {
            if (error)
                *error = QStringLiteral("часть \"%1\" шаблона содержит неверный XML (%2)")
                             .arg(QString::fromStdString(name), QString::fromUtf8(r.description()));
            return nullptr;
        }
        p->doc = doc.get();
        docs[name] = std::move(doc);
        return p->doc;
    }
    // xl/workbook.xml gives xl/_rels/workbook.xml.rels, and a top-level name gives
    // _rels/NAME.rels.
    static std::string relsOf(const std::string &path)
    {
        const size_t slash = path.rfind('/');
        const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
        return dir + "_rels/" + file + ".rels";
    }
    // A relationship target relative to the part at `from`.
    static std::string resolve(const std::string &from, std::string target)
    {
        // A leading slash means package-absolute; otherwise each "../" climbs one folder. From
        // xl/workbook.xml, "worksheets/sheet1.xml" gives xl/worksheets/sheet1.xml and
        // "../docProps/app.xml" gives docProps/app.xml.
        if (!target.empty() && target[0] == '/')
            return target.substr(1);
        const size_t slash = from.rfind('/');
        std::string dir = slash == std::string::npos ? std::string() : from.substr(0, slash);
        while (target.rfind("../", 0) == 0) {
            target.erase(0, 3);
            const size_t s = dir.rfind('/');
            dir = s == std::string::npos ? std::string() : dir.substr(0, s);
        }
        return dir.empty() ? target : dir + "/" + target;
    }

    bool load(QString *error);
    void stripCachedValues(pugi::xml_document &sheet);
    void indexDataRows();
    pugi::xml_node rowNode(int r, bool create);
};

bool WorkbookFile::Impl::load(QString *error)
{
    // The workbook part from the package relationships.
    workbookPath = "xl/workbook.xml";
    // The package relationships are optional, and without them the default path stays; only
    // invalid XML in them stops the load.
    if (pugi::xml_document *rels = parse("_rels/.rels", error)) {
        for (pugi::xml_node r : childNamed(*rels, "Relationships").children()) {
            const std::string type = r.attribute("Type").value();
            // Only the ending of the type is compared, so any namespace URL ending this way
            // counts.
            if (type.size() > 15 && type.compare(type.size() - 15, 15, "/officeDocument") == 0)
                workbookPath = resolve("", r.attribute("Target").value());
        }
    } else if (error && !error->isEmpty()) {
        return false;
    }
    pugi::xml_document *wb = parse(workbookPath, error);
    if (!wb) {
        if (error && error->isEmpty())
            *error = QStringLiteral("в шаблоне нет книги (%1)").arg(QString::fromStdString(workbookPath));
        return false;
    }
    pugi::xml_node root = childNamed(*wb, "workbook");
    if (!root) {
        *error = QStringLiteral("в шаблоне нет книги (%1)").arg(QString::fromStdString(workbookPath));
        return false;
    }
    const std::string relsPath = relsOf(workbookPath);
    pugi::xml_document *rels = parse(relsPath, error);
    if (!rels) {
        if (error->isEmpty())
            *error = QStringLiteral("в шаблоне нет связей книги (%1)").arg(QString::fromStdString(relsPath));
        return false;
    }
    std::map<std::string, std::string> targets;
    pugi::xml_node relRoot = childNamed(*rels, "Relationships");
    // The calc chain relationship is removed and its part dropped; next is taken first because r
    // is gone afterwards. Every other relationship maps its Id to a resolved target for the sheet
    // lookup below.
    for (pugi::xml_node r = relRoot.first_child(); r;) {
        pugi::xml_node next = r.next_sibling();
        if (std::strcmp(r.attribute("Type").value(), CalcChainType) == 0) {
            if (Part *p = part(resolve(workbookPath, r.attribute("Target").value())))
                p->dropped = true;
            relRoot.remove_child(r);
        } else {
            targets[r.attribute("Id").value()] = resolve(workbookPath, r.attribute("Target").value());
        }
        r = next;
    }
    // Dropped even when no relationship names it.
    if (Part *p = part("xl/calcChain.xml"))
        p->dropped = true;
    if (pugi::xml_document *ct = parse("[Content_Types].xml", error)) {
        pugi::xml_node types = childNamed(*ct, "Types");
        for (pugi::xml_node o = types.first_child(); o;) {
            pugi::xml_node next = o.next_sibling();
            const std::string partName = o.attribute("PartName").value();
            if (isNamed(o, "Override") && !partName.empty()) {
                // PartName has a leading slash that part names lack; the override of each dropped
                // part is removed.
                const Part *p = part(partName.substr(1));
                if (p && p->dropped)
                    types.remove_child(o);
            }
            o = next;
        }
    } else if (!error->isEmpty()) {
        return false;
    }

    // A sheet with no matching relationship keeps an empty path, so positions in sheetPaths stay
    // those of the workbook.
    for (pugi::xml_node s : childNamed(root, "sheets").children()) {
        if (!isNamed(s, "sheet"))
            continue;
        const pugi::xml_attribute id = attrEndingWith(s, "id");
        const auto t = targets.find(id.value());
        sheetPaths.push_back(t == targets.end() ? std::string() : t->second);
    }
    // Each existing sheet is parsed and stripped; invalid XML in any of them fails the load.
    for (const std::string &path : sheetPaths) {
        if (path.empty() || !part(path))
            continue;
        pugi::xml_document *sheet = parse(path, error);
        if (!sheet)
            return false;
        stripCachedValues(*sheet);
    }
    // fullCalcOnLoad makes the reader recompute the formulas whose cached results were removed.
    pugi::xml_node calc = ensureChild(root, WorkbookOrder, "calcPr");
    setAttr(calc, "fullCalcOnLoad", "1");
    // Only the second sheet is the data sheet; a template without one still loads.
    if (sheetPaths.size() >= 2 && part(sheetPaths[1])) {
        pugi::xml_node ws = childNamed(*docs[sheetPaths[1]], "worksheet");
        if (!ws) {
            *error = QStringLiteral("лист данных шаблона повреждён");
            return false;
        }
        sheetData = ensureChild(ws, WorksheetOrder, "sheetData");
        indexDataRows();
    }
    return true;
}

// Only cells with an <f> change: their <v> results and t go together, so no stale result or type
// remains. Constant cells are untouched.
void WorkbookFile::Impl::stripCachedValues(pugi::xml_document &sheet)
{
    pugi::xml_node data = childNamed(childNamed(sheet, "worksheet"), "sheetData");
    for (pugi::xml_node row : data.children()) {
        for (pugi::xml_node c : row.children()) {
            if (!childNamed(c, "f"))
                continue;
            while (pugi::xml_node v = childNamed(c, "v"))
                c.remove_child(v);
            c.remove_attribute("t");
        }
    }
}

void WorkbookFile::Impl::indexDataRows()
{
    // Slots stay null for rows that are absent or outside 1..SheetData::Rows.
    rows.assign(SheetData::Rows + 1, pugi::xml_node());
    int implied = 0;
    for (pugi::xml_node row : sheetData.children()) {
        if (!isNamed(row, "row"))
            continue;
        // A row without r takes the number after the previous row (r=3, then an unnumbered row,
        // gives 4), and the attribute is written so that later lookups agree.
        int r = row.attribute("r").as_int(implied + 1);
        if (!row.attribute("r"))
            row.append_attribute("r").set_value(r);
        implied = r;
        // Cells without a reference get theirs, so lookups by column hold.
        int col = 0;
        // A cell without a readable reference gets the column after the previous cell's.
        for (pugi::xml_node c : row.children()) {
            int cc = 0, rr = 0;
            parseRef(c.attribute("r").value(), cc, rr);
            if (cc == 0) {
                cc = col + 1;
                setAttr(c, "r", cellRef(cc, r).c_str());
            }
            col = cc;
        }
        if (r >= 1 && r <= SheetData::Rows)
            rows[size_t(r)] = row;
    }
}

pugi::xml_node WorkbookFile::Impl::rowNode(int r, bool create)
{
    // Both callers keep r within 1..SheetData::Rows. A new row goes before the first row numbered
    // higher, so sheetData stays in row order.
    if (rows[size_t(r)] || !create)
        return rows[size_t(r)];
    // Before the first row that comes after r.
    pugi::xml_node before;
    for (pugi::xml_node row : sheetData.children()) {
        if (isNamed(row, "row") && row.attribute("r").as_int() > r) {
            before = row;
            break;
        }
    }
    const std::string name = prefixed(sheetData, "row");
    pugi::xml_node n = before ? sheetData.insert_child_before(name.c_str(), before) : sheetData.append_child(name.c_str());
    n.append_attribute("r").set_value(r);
    rows[size_t(r)] = n;
    return n;
}

WorkbookFile::WorkbookFile() : d(std::make_unique<Impl>()) {}
WorkbookFile::~WorkbookFile() = default;

bool WorkbookFile::open(const QString &templatePath, QString *error)
{
    // Resets everything first; after a failure, hasDataSheet() is false and bytes() reports the
    // book as not opened.
    d = std::make_unique<Impl>();
    // Lets the code below set err unconditionally when the caller passed no error pointer.
    QString dummy;
    QString &err = error ? *error : dummy;
    err.clear();
    QByteArray bytes;
    QString why;
    if (!LoadFile(templatePath, MaxTemplateBytes, bytes, &why)) {
        err = QStringLiteral("невозможно прочитать шаблон \"%1\": %2").arg(QDir::toNativeSeparators(templatePath), why);
        return false;
    }
    zip_error_t ze;
    zip_error_init(&ze);
    // With freep 0, the source reads bytes without taking ownership; bytes lives until the archive
    // is discarded.
    zip_source_t *src = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &ze);
    // ZIP_CHECKCONS asks libzip for consistency checks, so a damaged archive is refused here.
    zip_t *za = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze) : nullptr;
    if (!za) {
        err = QStringLiteral("шаблон \"%1\" не является книгой .xlsx (%2)")
                  .arg(QDir::toNativeSeparators(templatePath), QString::fromLocal8Bit(zip_error_strerror(&ze)));
        // A failed open leaves the source to the caller, hence the free.
        if (src)
            zip_source_free(src);
        zip_error_fini(&ze);
        return false;
    }
    zip_error_fini(&ze);
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_file_t *zf = nullptr;
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || !(zf = zip_fopen_index(za, zip_uint64_t(i), 0))) {
            err = QStringLiteral("шаблон \"%1\" повреждён (%2)")
                      .arg(QDir::toNativeSeparators(templatePath), QString::fromLocal8Bit(zip_strerror(za)));
            zip_discard(za);
            return false;
        }
        Part p;
        p.name = st.name;
        p.index = zip_uint64_t(i);
        p.raw.resize(qsizetype(st.size));
        const zip_int64_t got = zip_fread(zf, p.raw.data(), st.size);
        zip_fclose(zf);
        if (got != zip_int64_t(st.size)) {
            err = QStringLiteral("шаблон \"%1\" повреждён (%2)")
                      .arg(QDir::toNativeSeparators(templatePath), QString::fromLocal8Bit(zip_strerror(za)));
            zip_discard(za);
            return false;
        }
        // Folder entries (names ending in /) are skipped; file entries keep their zip index for
        // bytes().
        if (!p.name.empty() && p.name.back() != '/')
            d->parts.push_back(std::move(p));
    }
    zip_discard(za);
    // templ is set before load, so bytes() can rebuild from it.
    d->templ = bytes;
    if (!d->load(&err)) {
        d = std::make_unique<Impl>();
        return false;
    }
    return true;
}

bool WorkbookFile::hasDataSheet() const
{
    return bool(d->sheetData);
}

int WorkbookFile::sheetCount() const
{
    return int(d->sheetPaths.size());
}

void WorkbookFile::setTitle(const QString &title)
{
    // Only an existing title element changes; a missing or unparsable core part is ignored.
    if (!d->part("docProps/core.xml"))
        return;
    pugi::xml_document *core = d->parse("docProps/core.xml", nullptr);
    if (!core)
        return;
    // Skips the declaration and any other non-element node to reach the properties root.
    pugi::xml_node props = core->first_child();
    while (props && props.type() != pugi::node_element)
        props = props.next_sibling();
    if (pugi::xml_node t = childNamed(props, "title"))
        t.text().set(xmlSafeUtf8(title).c_str());
}

void WorkbookFile::protect(const QString &password)
{
    // One hash protects both the workbook structure and sheet 1.
    const std::string hash = WorkbookPasswordHash(password).toStdString();
    pugi::xml_document *wb = d->docs[d->workbookPath].get();
    pugi::xml_node root = childNamed(*wb, "workbook");
    int index = 0;
    for (pugi::xml_node s : childNamed(root, "sheets").children()) {
        if (!isNamed(s, "sheet"))
            continue;
        ++index;
        // Only sheet elements count, so index is the sheet's position: the second and third are
        // hidden.
        if (index == 2 || index == 3)
            setAttr(s, "state", "hidden");
    }
    pugi::xml_node wp = ensureChild(root, WorkbookOrder, "workbookProtection");
    setAttr(wp, "workbookPassword", hash.c_str());
    setAttr(wp, "lockStructure", "1");
    // Sheet 1 is the one shown: a hidden sheet can be neither active nor selected.
    if (pugi::xml_node views = childNamed(root, "bookViews"))
        for (pugi::xml_node v : views.children()) {
            // Without these attributes, both fall back to the first sheet.
            v.remove_attribute("activeTab");
            v.remove_attribute("firstSheet");
        }
    // Sheets that were never parsed are skipped; only the first sheet's views keep tabSelected.
    for (size_t i = 0; i < d->sheetPaths.size(); ++i) {
        auto it = d->docs.find(d->sheetPaths[i]);
        if (it == d->docs.end())
            continue;
        pugi::xml_node ws = childNamed(*it->second, "worksheet");
        for (pugi::xml_node v : childNamed(ws, "sheetViews").children()) {
            if (i == 0)
                setAttr(v, "tabSelected", "1");
            else
                v.remove_attribute("tabSelected");
        }
        if (i == 0) {
            pugi::xml_node sp = ensureChild(ws, WorksheetOrder, "sheetProtection");
            setAttr(sp, "password", hash.c_str());
            setAttr(sp, "sheet", "1");
            setAttr(sp, "objects", "1");
            setAttr(sp, "scenarios", "1");
        }
    }
}

void WorkbookFile::writeCell(int row, int col, const SheetCell &v)
{
    // Row and column are 1-based.
    if (!d->sheetData || row < 1 || row > SheetData::Rows || col < 1 || col > SheetData::Cols)
        return;
    // An Empty value never creates a row.
    pugi::xml_node r = d->rowNode(row, v.kind != SheetCell::Kind::Empty);
    if (!r)
        return;
    // Cells stay in column order: the new cell goes before the first one with a higher column.
    pugi::xml_node before;
    for (pugi::xml_node c : r.children()) {
        int cc = 0, rr = 0;
        parseRef(c.attribute("r").value(), cc, rr);
        if (cc == col) {
            setCellContent(c, v);
            // A cleared cell without a style is removed; a styled one stays as an empty formatted
            // cell.
            if (isBare(c))
                r.remove_child(c);
            return;
        }
        if (cc > col) {
            before = c;
            break;
        }
    }
    if (v.kind == SheetCell::Kind::Empty)
        return;
    const std::string name = prefixed(d->sheetData, "c");
    pugi::xml_node c = before ? r.insert_child_before(name.c_str(), before) : r.append_child(name.c_str());
    c.append_attribute("r").set_value(cellRef(col, row).c_str());
    setCellContent(c, v);
}

void WorkbookFile::writeBlock(const SheetData &data)
{
    if (!d->sheetData)
        return;
    const std::string name = prefixed(d->sheetData, "c");
    // Rows are created only when they hold a non-empty value; an empty block row still clears the
    // cells of an existing row.
    for (int row = 1; row <= SheetData::Rows; ++row) {
        bool any = false;
        for (int col = 1; col <= SheetData::Cols && !any; ++col)
            any = data.at(row, col).kind != SheetCell::Kind::Empty;
        pugi::xml_node r = d->rowNode(row, any);
        if (!r)
            continue;
        // Merge the row's cells (in column order) with the block's columns.
        pugi::xml_node c = r.first_child();
        // The row's cells are in column order, so one cursor c walks them alongside col instead of
        // scanning the row for each column; cells beyond Cols are untouched.
        for (int col = 1; col <= SheetData::Cols; ++col) {
            int cc = 0, rr = 0;
            while (c) {
                parseRef(c.attribute("r").value(), cc, rr);
                if (cc >= col)
                    break;
                c = c.next_sibling();
            }
            const SheetCell &v = data.at(row, col);
            if (c && cc == col) {
                pugi::xml_node next = c.next_sibling();
                setCellContent(c, v);
                if (isBare(c))
                    r.remove_child(c);
                c = next;
            } else if (v.kind != SheetCell::Kind::Empty) {
                pugi::xml_node n = c ? r.insert_child_before(name.c_str(), c) : r.append_child(name.c_str());
                n.append_attribute("r").set_value(cellRef(col, row).c_str());
                setCellContent(n, v);
            }
        }
    }
}

namespace {
// Collects pugixml's output in memory for the zip buffer sources.
struct StringWriter : pugi::xml_writer
{
    QByteArray out;
    void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
};
} // namespace

QByteArray WorkbookFile::bytes(QString *error) const
{
    // The error text goes to *error only when error is non-null.
    if (d->parts.empty()) {
        if (error)
            *error = QStringLiteral("книга не открыта");
        return {};
    }
    const auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("невозможно собрать книгу: %1").arg(why);
        return QByteArray();
    };
    // The template's zip in memory: parts we changed are replaced, the dropped
    // ones deleted, every other part is copied as it is compressed.
    std::vector<QByteArray> contents;
    contents.reserve(d->parts.size());
    // Each part gets a slot, empty when unparsed, so contents[i] matches parts[i]. The buffers
    // must outlive za because zip_source_buffer does not copy them and libzip reads them at
    // zip_close.
    for (const Part &p : d->parts) {
        StringWriter w;
        if (p.doc)
            p.doc->save(w, "", pugi::format_raw, pugi::encoding_utf8);
        contents.push_back(std::move(w.out));
    }
    zip_error_t ze;
    zip_error_init(&ze);
    // The source is opened writable; zip_close writes the new archive back into it, and it is read
    // out below.
    zip_source_t *mem = zip_source_buffer_create(d->templ.constData(), zip_uint64_t(d->templ.size()), 0, &ze);
    zip_t *za = mem ? zip_open_from_source(mem, 0, &ze) : nullptr;
    if (!za) {
        const QString why = QString::fromLocal8Bit(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        if (mem)
            zip_source_free(mem);
        return fail(why);
    }
    zip_error_fini(&ze);
    // The extra reference keeps mem alive after zip_close or zip_discard releases its own, so each
    // path below frees it once.
    zip_source_keep(mem);
    const auto abandon = [&] {
        const QString why = QString::fromLocal8Bit(zip_strerror(za));
        zip_discard(za);
        zip_source_free(mem);
        return fail(why);
    };
    for (size_t i = 0; i < d->parts.size(); ++i) {
        const Part &p = d->parts[i];
        if (p.dropped) {
            if (zip_delete(za, p.index) != 0)
                return abandon();
        } else if (p.doc) {
            zip_source_t *s = zip_source_buffer(za, contents[i].constData(), zip_uint64_t(contents[i].size()), 0);
            if (!s)
                return abandon();
            if (zip_file_replace(za, p.index, s, 0) != 0) {
                zip_source_free(s);
                return abandon();
            }
        }
    }
    // A failed zip_close leaves za open, so abandon can still discard it.
    if (zip_close(za) != 0)
        return abandon();
    QByteArray out;
    zip_stat_t st;
    // A short read empties out, which is then reported as a memory error.
    if (zip_source_stat(mem, &st) == 0 && zip_source_open(mem) == 0) {
        out.resize(qsizetype(st.size));
        const zip_int64_t got = zip_source_read(mem, out.data(), st.size);
        zip_source_close(mem);
        if (got != zip_int64_t(st.size))
            out.clear();
    }
    zip_source_free(mem);
    if (out.isEmpty())
        return fail(QStringLiteral("ошибка памяти"));
    return out;
}

bool WorkbookFile::save(const QString &path, QString *error, QString *written) const
{
    const QByteArray b = bytes(error);
    // An empty result means bytes() has already set *error; otherwise the bytes, error and written
    // go on to SaveReportFile.
    if (b.isEmpty())
        return false;
    return SaveReportFile(path, b, error, written);
}

} // namespace kelvo
