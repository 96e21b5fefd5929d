#pragma once
// The cells every workbook report writes above its rows: device, system,
// formula, channel names and units, consumer, the flow slot rows 2..4 and the
// meter readings at the time of reading. Plain logic over a decoded image.
#include "reports/ReportTypes.h"
#include "reports/SheetData.h"

#include <QByteArray>

namespace kelvo {

class StatChild;

// stat holds a decoded passport; sysNo 1..8. Writes every header cell of the
// hourly report except (8,1), (8,2), (9,2) and (11,1).
void FillSheetHeader(SheetData &d, const StatChild &stat, int sysNo, const TReportHeader &header,
                     const ReportOptions &opt);

// The meter's clock (hour, day, month, year, BCD) as one number, most
// significant first, comparable with HourStartKey.
uint32_t MeterClockKey(const QByteArray &rtc, int devType);
// Day (BCD bytes) at hour h - 1 as the same kind of number.
uint32_t HourStartKey(uint8_t day, uint8_t month, uint8_t year, int h);

// The ЖДК-09.07 flow meter (386 family, modification code 0x48).
bool IsZdk09(const StatChild &stat);

} // namespace kelvo
