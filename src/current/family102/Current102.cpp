/*
 * Fills the grid and the sheet with the current values of the ФЛК-382-1, a single-system meter,
 * read from its timer image. Both fill functions write a caption and the meter's date and time
 * into column 1, then share systemValues for the one system. They differ only in where the device
 * number comes from and how the clock is written. The Current102 record hands both functions to
 * the common code, together with the date offset and the one-system flag.
 */
#include "current/family102/Current102.h"

#include "archive/Families.h"
#include "base/ByteOrder.h"
#include "current/CurrentGrid.h"
#include "current/family102/Registers102.h"

namespace kelvo::current {

namespace f102 {
namespace {

using R = CurrentRow;

// The one system, alike in the grid and the sheet.
void systemValues(CurrentCells &cells, const CurrentInput &in)
{
    const QByteArray &rtc = in.rtc;
    // Only Systems[1] is read; when it is not present, the kind and every value row stay blank.
    const TSystemInfo &s = in.d.info.Systems[1];
    if (!s.Present)
        return;
    cells.text(R::Kind, 1, in.o.Names.kindName(DevType102, r102::KindNumber(rtc)));
    cells.number(R::Energy, 1, r102::Energy(rtc, in.unitFactor));
    cells.number(R::Mass, 1, r102::Mass(rtc));
    cells.number(R::MassFlow, 1, r102::MassFlow(rtc));
    cells.number(R::VolFlow, 1, r102::VolumeFlow(rtc));
    cells.number(R::Volume, 1, r102::Volume(rtc));
    // Two temperature and pressure slots are shown when the kind has more than one temperature
    // channel, otherwise one.
    const int temps = TempChannelCount382(s.Kind) > 1 ? 2 : 1;
    for (int j = 1; j <= temps; ++j) {
        cells.number(R::Temp, 1, r102::Temperature(rtc, j), j);
        cells.number(R::Press, 1, r102::Pressure(rtc, j), j);
    }
    int slot = 1;
    for (SystemTime t : AllTimes)
        cells.text(R::Times, 1, SecondsText(r102::Seconds(rtc, t)), slot++);
    cells.text(R::Errors, 1, r102::ErrorText(rtc));
}

// The grid: the passport's number, the date with its century, hours and minutes.
void fillGrid(CurrentCells &cells, const CurrentInput &in)
{
    const QByteArray &rtc = in.rtc;
    cells.caption(QStringLiteral("Текущие показания - ФЛК-382 № ") + QString::number(in.d.info.DevNumber));
    // The year is written after a fixed ".20", and the grid's time shows only hours and minutes.
    cells.text(R::Date, 1, BcdDigits(ByteAt(rtc, 516)) + QLatin1Char('.') + BcdDigits(ByteAt(rtc, 517))
                               + QStringLiteral(".20") + BcdDigits(ByteAt(rtc, 518)));
    cells.text(R::Time, 1, BcdDigits(ByteAt(rtc, 514)) + QLatin1Char(':') + BcdDigits(ByteAt(rtc, 513)));
    systemValues(cells, in);
}

// The sheet: the number as the image's text, the clock as the other families show it.
void fillSheet(CurrentCells &cells, const CurrentInput &in)
{
    const QByteArray &rtc = in.rtc;
    QString number;
    // Up to seven bytes from the start of the image, ending at the first zero byte, make up the
    // number's text.
    for (int i = 0; i < 7 && ByteAt(rtc, i) != 0; ++i)
        number += QChar(ByteAt(rtc, i));
    cells.caption(QStringLiteral("Текущие показания - ФЛК-382 № ") + number);
    cells.text(R::Date, 1, BcdDateText(rtc, 516, 517, 518));
    cells.text(R::Time, 1, BcdTimeText(rtc, 514, 513, 512));
    systemValues(cells, in);
}

} // namespace
} // namespace f102

const CurrentFamily Current102{
    .devType = DevType102,
    .clockDateAt = 516,
    .oneSystem = true,
    .fillGrid = f102::fillGrid,
    .fillSheet = f102::fillSheet,
};

} // namespace kelvo::current
