/*
 * Prints the current readings grid. It takes the current options from the settings, builds a
 * CurrentGrid with them, fills it from the RTC image and device type, and then writes either the
 * caption with tab-separated rows or one JSON object. In the JSON object, Cells holds the shown
 * texts and Values holds the numbers behind them.
 */
#include "cli/CurrentOut.h"

#include "cli/CliCommand.h"
#include "cli/JsonOut.h"
#include "options/FromSettings.h"
#include "current/CurrentGrid.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kelvo::cli {

void printCurrentGrid(const QByteArray &rtc, int devType, bool json)
{
    using current::CurrentGrid;
    // The options are read once and used both to build the grid and to fill it.
    const current::CurrentOptions o = currentOptionsFromSettings();
    CurrentGrid g(o);
    g.UpdateInfo(rtc, devType, o);
    if (!json) {
        out() << g.Caption() << '\n';
        for (int r = 0; r < CurrentGrid::RowCount; ++r) {
            QStringList row;
            for (int c = 0; c < CurrentGrid::ColCount; ++c)
                row << g.Cell(r, c);
            out() << row.join(QLatin1Char('\t')) << '\n';
        }
        return;
    }
    QJsonArray cells, values;
    for (int r = 0; r < CurrentGrid::RowCount; ++r) {
        QJsonArray textRow, valueRow;
        for (int c = 0; c < CurrentGrid::ColCount; ++c) {
            textRow.append(g.Cell(r, c));
            const auto v = g.Value(r, c);
            // A cell without a number gets JSON null in Values, while its text still goes into
            // Cells.
            valueRow.append(v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null));
        }
        cells.append(textRow);
        values.append(valueRow);
    }
    QJsonObject obj;
    obj[QStringLiteral("DevType")] = devType;
    obj[QStringLiteral("Caption")] = g.Caption();
    obj[QStringLiteral("CellInc")] = g.CellInc();
    obj[QStringLiteral("Cells")] = cells;
    obj[QStringLiteral("Values")] = values;
    printJson(obj);
}

} // namespace kelvo::cli
