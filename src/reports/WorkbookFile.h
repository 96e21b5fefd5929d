#pragma once
// A report workbook made from a template .xlsx: the template is read whole and
// never written; every change is made on the parsed parts in memory, and save()
// writes the new zip through a temporary file renamed over the target, so a
// failure leaves no half-written workbook and no temporary file behind.
//
// Changes, all in the Office Open XML parts:
// - the data sheet (the second <sheet> of the workbook) gets the 80 × 80 block
//   A1:CB80: set elements become values, unset ones clear their cell; cells
//   outside the block, styles, rows and their order are kept;
// - every formula cell of every sheet loses its cached value and the
//   calculation chain is dropped, with full recalculation asked on load, so
//   any client computes the report from the data sheet;
// - protect(): sheet 1 protected, sheets 2 and 3 hidden, workbook structure
//   locked, each with the legacy 16-bit password hash;
// - the document title.
#include "reports/SheetData.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace kelvo {

// Legacy OOXML password verifier ("password" -> "83AF"), four hex digits.
QString WorkbookPasswordHash(const QString &password);

class WorkbookFile
{
public:
    WorkbookFile();
    ~WorkbookFile();
    WorkbookFile(const WorkbookFile &) = delete;
    WorkbookFile &operator=(const WorkbookFile &) = delete;

    // Reads and parses the template. False with a Russian reason (not a zip,
    // no workbook, malformed XML). A template without a second sheet opens;
    // hasDataSheet() then says false.
    bool open(const QString &templatePath, QString *error);
    bool hasDataSheet() const;
    int sheetCount() const;

    // Title of the document (the window caption of the report).
    void setTitle(const QString &title);
    // Sheet protection on sheet 1, sheets 2 and 3 hidden, workbook protection.
    void protect(const QString &password);

    // The whole block in one pass (the fast way).
    void writeBlock(const SheetData &data);
    // One cell (the compatibility way: 6,400 calls give the same file).
    void writeCell(int row, int col, const SheetCell &cell);

    // The workbook as .xlsx bytes; empty with *error on failure.
    QByteArray bytes(QString *error) const;
    // bytes() to path via SaveReportFile (a new file; *written: its path).
    bool save(const QString &path, QString *error, QString *written = nullptr) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kelvo
