#pragma once
// The collector's status page: index.html with a row per meter (failures
// first) and one page per meter with the last 31 days of interval heat as an
// inline SVG bar chart and its last reads. Static HTML, no script, Russian
// texts, prints on A4. Each page is written through a temporary file and a
// rename: a reader sees the old page or the new one, never half of one.
#include "archive/ArchiveOptions.h"
#include "base/DateTexts.h"
#include "store/Store.h"

namespace kelvo {

// Writes folder/index.html and folder/meter-NNN.html, dates in the program's
// date texts; records are decoded with options. path gets the index page; false with a reason when a page
// could not be written or the database not read.
bool writeStatusPage(Store &store, const QString &folder, qint64 nowS, const DateTexts &dates,
                     const ArchiveOptions &options, QString *path, QString *error);

// The bars of a meter page: one value per day, NaN where there is none.
QString heatChartSvg(const QList<double> &dayValues, const QDate &firstDay);

} // namespace kelvo
