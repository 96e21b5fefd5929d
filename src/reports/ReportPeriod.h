#pragma once
// The period pickers' rules of a statistics window, for windows and the
// command line alike: the corrected end date and the list rows it selects.
#include <QDate>
#include <QList>

namespace kelvo {

class StatChild;

// End before begin: the begin date; more than 31 days after it (not for
// monthly records): begin + 31.
QDate CorrectedEndDate(int recType, const QDate &begin, const QDate &end);

// Rows of the filled list (stat.FillList) the pickers select: hourly, the last
// entry of the begin day; daily and monthly, every entry whose day key lies
// between the keys of begin and end, both included.
QList<int> PeriodRows(const StatChild &stat, int recType, const QDate &begin, const QDate &end);

} // namespace kelvo
