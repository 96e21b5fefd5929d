// The template-free sheet writer: addresses, composed formats, lines, widths,
// and a save that leaves nothing half-written.
#include "reports/SheetWriter.h"
#include "support/XlsxRead.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

namespace kelvo {
namespace {

using test::readXlsx;

TEST(SheetWriter, ParsesAddresses)
{
    // Rows and columns are zero-based, so "A1:J258" is rows 0..257 and columns 0..9. Lowercase
    // letters parse, and XFD1048576 is the largest address accepted. One column or row past it
    // fails, as do a reversed range, a trailing colon, a missing row, a zero row and a non-Latin
    // letter.
    struct Case { const char *text; bool ok; int r1 = 0, c1 = 0, r2 = 0, c2 = 0; };
    const Case cases[] = {
        {"A1:J258", true, 0, 0, 257, 9},
        {"B9", true, 8, 1, 8, 1},
        {"b9:g18", true, 8, 1, 17, 6},
        {"XFD1048576", true, 1048575, 16383, 1048575, 16383},
        {"", false}, {"A0", false}, {"1A", false}, {"A1:", false}, {"A", false},
        {"XFE1", false}, {"A1048577", false}, {"B2:A1", false}, {"Ж1", false},
    };
    for (const Case &c : cases) {
        const auto r = SheetRange::fromA1(QString::fromUtf8(c.text));
        ASSERT_EQ(r.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(r->row1, c.r1) << c.text;
            EXPECT_EQ(r->col1, c.c1) << c.text;
            EXPECT_EQ(r->row2, c.r2) << c.text;
            EXPECT_EQ(r->col2, c.c2) << c.text;
        }
    }
    // Column names count in base 26 with no zero digit: 25 is Z, 26 is AA, and the last column,
    // 16383, is XFD.
    EXPECT_EQ(SheetColumnName(0), "A");
    EXPECT_EQ(SheetColumnName(25), "Z");
    EXPECT_EQ(SheetColumnName(26), "AA");
    EXPECT_EQ(SheetColumnName(16383), "XFD");
}

TEST(SheetWriter, ShownTextFollowsTheNumberFormat)
{
    SheetWriter s;
    s.setNumber(0, 0, 3.14159);
    s.setNumber(0, 1, 2.5);
    s.setNumber(0, 2, std::nan(""));
    // Only A1 gets the two-decimal format, so 3.14159 shows as 3.14. B1 shows 2.5 without that
    // format, NaN shows "nan", and a cell never set shows an empty text.
    s.format(*SheetRange::fromA1(u"A1"), {.numberFormat = QStringLiteral("0.00")});
    EXPECT_EQ(s.shownText(0, 0), "3.14");
    EXPECT_EQ(s.shownText(0, 1), "2.5");
    EXPECT_EQ(s.shownText(0, 2), "nan"); // no number a workbook could hold
    EXPECT_EQ(s.shownText(5, 5), "");
}

TEST(SheetWriter, AutoFitTakesTheLongestTextAndSkipsMergedCells)
{
    SheetWriter s;
    s.setText(0, 0, QStringLiteral("Заголовок во всю ширину таблицы"));
    s.merge(*SheetRange::fromA1(u"A1:C1"));
    s.setText(1, 0, QStringLiteral("Дата/время"));
    s.setText(2, 0, QStringLiteral("15.06.19 14:05:00"));
    s.setText(1, 1, QStringLiteral("1"));
    // Column A is fitted to the date text, not to the merged title spanning A..C. Column B's
    // single-character texts give it less than three units. Column C has only the merged title and
    // keeps the default width, and column D has no text at all.
    s.autoFitColumns(0, 3);
    EXPECT_GT(s.columnWidth(0), 12.0);
    EXPECT_LT(s.columnWidth(0), 20.0);     // the date, not the merged title
    EXPECT_LT(s.columnWidth(1), 3.0);      // narrow texts make narrow columns
    EXPECT_EQ(s.columnWidth(2), SheetWriter::DefaultWidth); // only the merged title: kept
    EXPECT_EQ(s.columnWidth(3), SheetWriter::DefaultWidth); // no text at all

    SheetWriter bold;
    bold.setText(0, 0, QStringLiteral("Дата/время"));
    bold.setText(0, 1, QStringLiteral("Дата/время"));
    bold.format(*SheetRange::fromA1(u"B1"), {.bold = true, .fontSize = 14});
    bold.autoFitColumns(0, 1);
    // A bold 14-point font needs a wider column for the same text than the default font does.
    EXPECT_GT(bold.columnWidth(1), bold.columnWidth(0));
}

class SheetSave : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
    // Any *.tmp file, hidden or not, left in the folder after a save counts as a half-written
    // leftover.
    QStringList leftovers() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
    }
};

TEST_F(SheetSave, WritesValuesFormatsLinesWidthsAndSetup)
{
    SheetWriter s;
    s.setTexts(0, 0, {{QStringLiteral("№"), QStringLiteral("Дата/время"), QStringLiteral("Tкз")},
                      {QStringLiteral("0"), QStringLiteral("15.06.19 14:05:00"), QStringLiteral("3 1")},
                      {QStringLiteral("1"), QStringLiteral("---"), QString()}});
    s.setNumber(3, 2, 1.5);
    const SheetRange table = *SheetRange::fromA1(u"A1:C4");
    // Formats compose: the later center alignment on column B keeps the bold that row 1 got, and
    // C4 adds a number format on top of the left alignment.
    s.format(table, {.align = SheetAlign::Left});
    s.format(*SheetRange::fromA1(u"A1:C1"), {.bold = true});
    s.format(*SheetRange::fromA1(u"B1:B4"), {.align = SheetAlign::Center}); // keeps the bold of B1
    s.format(*SheetRange::fromA1(u"C4"), {.numberFormat = QStringLiteral("0.00")});
    // The order is a medium frame, then thin inner lines, then a medium line under the header row.
    // Where lines meet, each cell side takes the line last drawn on that shared edge, as the table
    // below checks.
    s.frame(table, SheetLine::Medium);
    s.insideLines(table, SheetLine::Thin);
    s.edge(*SheetRange::fromA1(u"A1:C1"), SheetEdge::Bottom, SheetLine::Medium);
    s.setText(5, 0, QStringLiteral("пояснение"));
    s.merge(*SheetRange::fromA1(u"A6:C6"));
    s.autoFitColumns(0, 2);
    s.print.title = QStringLiteral("Архив событий - прибор № 42");
    s.print.header = QStringLiteral("Архив & события");
    s.print.sheetName = QStringLiteral("Лист: 1/2");

    QString err;
    // The folder "out" does not exist yet, so save has to create it before writing.
    ASSERT_TRUE(s.save(path(QStringLiteral("out/a.xlsx")), &err)) << err.toStdString();
    EXPECT_TRUE(leftovers().isEmpty());
    const auto x = readXlsx(path(QStringLiteral("out/a.xlsx")));
    ASSERT_TRUE(x.ok);
    EXPECT_EQ(x.text("A1"), QStringLiteral("№"));
    EXPECT_EQ(x.text("B2"), QStringLiteral("15.06.19 14:05:00"));
    EXPECT_EQ(x.text("C3"), QString());
    EXPECT_TRUE(x.isNumber.count("C4"));
    // The number 1.5 is stored as a number cell, and its value text is 1.5 whatever format is
    // applied.
    EXPECT_EQ(x.text("C4"), QStringLiteral("1.5"));
    EXPECT_EQ(x.style("C4").numFormat, "0.00");

    const auto b1 = x.style("B1");
    EXPECT_TRUE(b1.bold);
    EXPECT_EQ(b1.align, "center");
    EXPECT_FALSE(x.style("B2").bold);
    EXPECT_EQ(x.style("A2").align, "left");

    // Expected sides of four cells. A1 is the top-left corner of the frame, C4 the bottom-right
    // corner, and B3 lies inside with thin lines all round.
    struct Lines { const char *ref, *top, *bottom, *left, *right; };
    const Lines lines[] = {
        {"A1", "medium", "medium", "medium", "thin"},
        {"A2", "medium", "thin", "medium", "thin"},  // under the medium line of row 1
        {"B3", "thin", "thin", "thin", "thin"},
        {"C4", "thin", "medium", "thin", "medium"},
    };
    for (const Lines &l : lines) {
        const auto st = x.style(l.ref);
        EXPECT_EQ(st.top, l.top) << l.ref;
        EXPECT_EQ(st.bottom, l.bottom) << l.ref;
        EXPECT_EQ(st.left, l.left) << l.ref;
        EXPECT_EQ(st.right, l.right) << l.ref;
    }
    ASSERT_EQ(x.merges.size(), 1u);
    EXPECT_EQ(x.merges[0], "A6:C6");
    // The file stores a width with the cell margins added (about 0.7 characters).
    EXPECT_GE(x.widths.at(2), s.columnWidth(1));
    EXPECT_LT(x.widths.at(2), s.columnWidth(1) + 1);
    EXPECT_EQ(x.title, "Архив событий - прибор № 42");
    // In the page header, "&C" centers the text and a literal ampersand is written doubled.
    EXPECT_EQ(x.header, "&CАрхив && события");
}

TEST_F(SheetSave, ReplacesAnExistingFile)
{
    // An existing file at the target is replaced in full, and no temporary file is left next to
    // it.
    const QString target = path(QStringLiteral("r.xlsx"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    SheetWriter s;
    s.setText(0, 0, QStringLiteral("новый"));
    QString err;
    ASSERT_TRUE(s.save(target, &err)) << err.toStdString();
    EXPECT_EQ(readXlsx(target).text("A1"), QStringLiteral("новый"));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(SheetSave, FailuresLeaveNothingBehind)
{
    // A folder in the way of the file: written, then refused at the rename.
    const QString blocked = path(QStringLiteral("busy.xlsx"));
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    // A file in the way of the folder.
    QFile plain(path(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    SheetWriter s;
    s.setText(0, 0, QStringLiteral("x"));
    struct Case { QString target; QString starts; };
    const Case cases[] = {
        {blocked, QStringLiteral("Невозможно записать файл")},
        {path(QStringLiteral("plain/sub/a.xlsx")), QStringLiteral("Невозможно создать папку")},
    };
    // Each failure returns false with a message whose first words name the step that failed:
    // writing the file, or creating the folder.
    for (const Case &c : cases) {
        QString err;
        EXPECT_FALSE(s.save(c.target, &err)) << c.target.toStdString();
        EXPECT_TRUE(err.startsWith(c.starts)) << err.toStdString();
    }
    // The directory in the way is left as it was, and neither a *.tmp file nor a partial .xlsx
    // file remains.
    EXPECT_TRUE(QFileInfo(blocked + QStringLiteral("/inside")).isDir());
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.xlsx*")}, QDir::Files | QDir::Hidden).isEmpty());

    if (geteuid() != 0) { // root writes anywhere
        const QString ro = path(QStringLiteral("ro"));
        ASSERT_TRUE(QDir().mkpath(ro));
        // Read and execute only: the folder can be entered, but no file can be created in it, so
        // the save fails at writing and leaves the folder empty.
        QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner);
        QString err;
        EXPECT_FALSE(s.save(ro + QStringLiteral("/a.xlsx"), &err));
        EXPECT_TRUE(err.startsWith(QStringLiteral("Невозможно записать файл"))) << err.toStdString();
        EXPECT_TRUE(QDir(ro).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // Write permission is given back so that QTemporaryDir can remove the folder.
        QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

} // namespace
} // namespace kelvo
