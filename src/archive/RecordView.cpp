/*
 * Holds the flow fault marks and the helpers that every family's record decoder shares: the
 * interval time-fill check, the time-counter readers and bit characters.
 */
#include "archive/RecordView.h"

namespace kelvo {

const QString LessMark = QStringLiteral("&#60;");
const QString MoreMark = QStringLiteral("&#62;");

void setTimeCheck(TRecData &rec, bool hourly)
{
    if (!rec.HasPrevious)
        return;
    const double sum = rec.dTnar + rec.dTmin + rec.dTmax + rec.dTdt;
    // An hour should total about 1 h and a day about 24 h. For example, daily times summing to
    // 23.8 set Err[8] to '1'. Err must already hold at least nine characters.
    if (sum < (hourly ? 0.99 : 23.9))
        rec.Err[8] = QLatin1Char('1');
}

void readTimes(const RecordPair &x, TRecData &rec, int tnar, int tmin, int tmax, int tdt, int ttn)
{
    rec.Tnar = x.time(tnar);
    rec.Tmin = x.time(tmin);
    rec.Tmax = x.time(tmax);
    rec.Tdt = x.time(tdt);
    rec.Ttn = x.time(ttn);
    rec.dTnar = x.dTime(tnar);
    rec.dTmin = x.dTime(tmin);
    rec.dTmax = x.dTime(tmax);
    rec.dTdt = x.dTime(tdt);
    rec.dTtn = x.dTime(ttn);
}

QChar bitChar(uint32_t value, int b)
{
    // b must lie in 0..31 for the shift to be defined.
    return (value >> b) & 1u ? QLatin1Char('1') : QLatin1Char('0');
}

} // namespace kelvo
