/*
 * Lays out the event grid as a framed, printable sheet, names its file in the device's report
 * folder for the current date, and saves it there.
 */
#include "reports/EventExport.h"

#include "reports/ReportPaths.h"

namespace kelvo {

SheetWriter EventSheet(const QList<QStringList> &grid, uint32_t devNum)
{
    SheetWriter s;
    // Cells beyond EventSheetRows or EventSheetCols are dropped, and a smaller grid leaves the
    // remaining cells blank.
    for (int r = 0; r < EventSheetRows && r < grid.size(); ++r)
        for (int c = 0; c < EventSheetCols && c < grid[r].size(); ++c)
            s.setText(r, c, grid[r][c]);
    const SheetRange table{0, 0, EventSheetRows - 1, 9}; // A1:J258, the empty last row too
    s.frame(table, SheetLine::Medium);
    s.insideLines(table, SheetLine::Thin);
    s.autoFitColumns(table.col1, table.col2);
    const QString title = QStringLiteral("Архив событий - прибор № ") + QString::number(devNum);
    s.print.title = title;
    s.print.header = title;
    s.print.sheetName = QStringLiteral("События");
    s.print.fitWidth = 1;   // all ten columns on one page across
    s.print.repeatRows = 1; // the header row on every page
    return s;
}

QString EventExportPath(const QString &reportsBase, uint32_t devNum, const QDateTime &now)
{
    // The quoted parts are literal, so 14:05:09 gives "events-140509.xlsx".
    return ReportFolder(reportsBase, devNum, now.date()) + now.time().toString(QStringLiteral("'events-'HHmmss'.xlsx'"));
}

bool ExportEvents(const QList<QStringList> &grid, uint32_t devNum, const QString &path, QString *error,
                  FileName how, QString *written)
{
    return EventSheet(grid, devNum).save(path, error, how, written);
}

} // namespace kelvo
