#pragma once
// The event window's grid as a new workbook built from nothing: the grid's
// texts as they stand from A1 (an array of 258 rows × 11 columns, the last row
// and column empty), a frame and inner lines over A1:J258, columns as wide as
// their texts, the title "Архив событий - прибор № " + number.
#include "reports/SheetWriter.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <cstdint>

namespace kelvo {

constexpr int EventSheetRows = 258;
constexpr int EventSheetCols = 11;

SheetWriter EventSheet(const QList<QStringList> &grid, uint32_t devNum);

// "events-HHMMSS.xlsx" in the report folder of devNum for that moment.
QString EventExportPath(const QString &reportsBase, uint32_t devNum, const QDateTime &now);

// Writes the sheet to `path` (temporary file and rename); false with a
// Russian reason, nothing written then.
// how, written: as SheetWriter::save.
bool ExportEvents(const QList<QStringList> &grid, uint32_t devNum, const QString &path, QString *error,
                  FileName how = FileName::Given, QString *written = nullptr);

} // namespace kelvo
