#pragma once
// The workbook export of the current values ("Текущие - прибор №…"): a
// 40 × 8 sheet decoded again from the timer image by its own layout (no power
// row, every system in one column from B on), then formatted in a fixed order.
// Nothing is written unless the whole sheet could be made.
#include "current/CurrentOptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace kelvo {
class SheetWriter;
}

namespace kelvo::current {

// The sheet has room for seven systems after the label column.
constexpr int SheetMaxSystems = 7;

// Fills and formats sheet; false with a Russian reason (nothing set then).
bool BuildCurrentSheet(const QByteArray &rtc, int devType, const CurrentOptions &o,
                       SheetWriter &sheet, QString *error);

// Where the window saves an export made at `now`: the report folder of the
// device under reportsBase, "current-HHMMSS.xlsx".
QString CurrentExportPath(const QString &reportsBase, uint32_t devNumber, const QDateTime &now);

struct CurrentExport
{
    bool ok = false;
    QString path;  // the file written
    QString error; // Russian reason when !ok
};

// Builds the sheet and saves it to outPath (empty: CurrentExportPath under o.ReportsFolder).
CurrentExport ExportCurrent(const QByteArray &rtc, int devType, const CurrentOptions &o,
                            const QString &outPath, const QDateTime &now);

} // namespace kelvo::current
