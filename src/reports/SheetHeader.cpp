/*
 * Fills the header cells of a workbook data sheet from a device's decoded passport and RTC image,
 * and builds clock keys for comparing the meter clock with hour starts. FillSheetHeader writes the
 * fixed labels, names and consumer, then the flow slot settings through pulseWeights. It then
 * hands the family-specific reading cells to the family's fillReadings hook. ReportFamilyOf may
 * return null, and then slot weights and readings are skipped.
 */
#include "reports/SheetHeader.h"

#include "base/BcdDate.h"
#include "base/ByteOrder.h"
#include "archive/Families.h"
#include "archive/Family.h"
#include "archive/StatChild.h"
#include "reports/ReportFamily.h"

namespace kelvo {

namespace {

void pulseWeights(SheetData &d, const StatChild &stat, const TSystemInfo &S, const ReportFamily *f)
{
    for (int k = 1; k <= 3; ++k) {
        // WeightRow is 1, so slots 1..3 land on rows 2..4.
        const int row = sheet::WeightRow + k;
        d.setInteger(row, sheet::DuCol, S.Du[size_t(k)]);
        d.setNumber(row, sheet::GminCol, S.Gmin[size_t(k)]);
        d.setNumber(row, sheet::GmaxCol, S.Gmax[size_t(k)]);
        // Without a sheetWeight hook only Du, Gmin and Gmax are written. A hook that returns no
        // value leaves both weight cells untouched.
        if (!f || !f->sheetWeight)
            continue;
        if (const std::optional<SlotWeight> w = f->sheetWeight(stat.RTCBuff(), S, k))
            d.setNumber(row, w->pulse ? sheet::PulseWeightCol : sheet::LitreWeightCol, w->value);
    }
}

} // namespace

bool IsZdk09(const StatChild &stat)
{
    const FamilyDescriptor *f = FamilyOf(stat.DevType());
    // Needs a known family with a nonzero modification code and the byte at ModCodeOffset equal to
    // that code. An unknown device type gives false.
    return f && f->zdkModCode != 0 && ByteAt(stat.RTCBuff(), ModCodeOffset) == f->zdkModCode;
}

void FillSheetHeader(SheetData &d, const StatChild &stat, int s, const TReportHeader &header,
                     const ReportOptions &set)
{
    // An out-of-range sysNo is clamped, so 0 reads system 1 and 9 reads system 8.
    const TSystemInfo &S = stat.DevInfo().Systems[size_t(std::clamp(s, 1, 8))];
    const int K = S.Kind;
    const ReportFamily *f = ReportFamilyOf(stat.DevType());
    const bool zdk = IsZdk09(stat);
    d.setText(sheet::Consumption, zdk ? set.Zdk09Consumption : QStringLiteral("теплопотребления"));
    d.setText(sheet::Representative, zdk ? set.Zdk09Predst : QStringLiteral("Представитель теплосети ________________"));
    d.setText(sheet::ModelName, stat.ModelName());
    d.setText(sheet::SystemName, ReportSystemName(stat, S));
    d.setText(sheet::Formula, ReportFormula(stat, S, set));
    for (int slot = 1; slot <= 3; ++slot) {
        d.setText(sheet::ChannelRow, sheet::FlowLabelCol + slot, stat.Options.Names.flowLabel(stat.DevType(), K, slot));
        d.setText(sheet::ChannelRow, sheet::TempLabelCol + slot, stat.Options.Names.tempLabel(stat.DevType(), K, slot));
        d.setText(sheet::ChannelRow, sheet::PressLabelCol + slot, stat.Options.Names.pressLabel(stat.DevType(), K, slot));
    }
    d.setText(sheet::EnergyUnit, EnergyUnitName(stat.Options.QUnits));
    // The Gcal-based factor for every family: the cell names the unit's
    // factor to Gcal, not the register the family stores.
    d.setNumber(sheet::EnergyFactor, EnergyUnitFactor(DevType382, stat.Options.QUnits));
    d.setText(sheet::SoftVer, stat.DevInfo().SoftVer);
    const bool apartments = HasApartments(stat.RTCBuff(), stat.DevType());
    // On apartment devices the consumer cell names the system's apartment number and name.
    // Otherwise it takes the header's consumer text.
    d.setText(sheet::Abonent, apartments ? QStringLiteral("Кв.") + QString::number(ApartmentNumber(stat.RTCBuff(), s))
                                      + QStringLiteral(" - ") + ApartmentName(stat.RTCBuff(), s)
                                : header.Abonent);
    const QString houseAddress = apartments ? ApartmentAddress(stat.RTCBuff()) : QString();
    d.setText(sheet::Address, houseAddress.isEmpty() ? header.Address : houseAddress);
    if (stat.Options.Shkap) {
        // Filled from RTC bytes 454 and 455, only when Options.Shkap is set.
        d.setText(sheet::DoorSensor1, GetSensorStateText(ByteAt(stat.RTCBuff(), 454)));
        d.setText(sheet::DoorSensor2, GetSensorStateText(ByteAt(stat.RTCBuff(), 455)));
    }
    d.setInteger(sheet::DevNumber, stat.DevInfo().DevNumber);
    d.setInteger(sheet::SystemNo, s);
    d.setText(sheet::VersionTag, set.VersionTag);
    pulseWeights(d, stat, S, f);
    if (f)
        f->fillReadings(d, stat, s, S);
    // The copy is written only when fillReadings left a number in ReadingVolume1. Text or an empty
    // cell leaves the copy unset.
    if (d.at(sheet::ReadingVolume1).kind == SheetCell::Kind::Number)
        d.setNumber(sheet::ReadingVolume1Copy, d.at(sheet::ReadingVolume1).number);
}

uint32_t MeterClockKey(const QByteArray &rtc, int devType)
{
    const ReportFamily *f = ReportFamilyOf(devType);
    if (!f)
        return 0;
    const int day = f->clockDayAt;
    // Combines the bytes at clockDayAt + 2, + 1, + 0 and then clockHourAt. An unknown family gives
    // 0.
    return MakeBcdKey(ByteAt(rtc, day + 2), ByteAt(rtc, day + 1), ByteAt(rtc, day), ByteAt(rtc, f->clockHourAt));
}

uint32_t HourStartKey(uint8_t day, uint8_t month, uint8_t year, int h)
{
    // h - 1 is converted to BCD to match the meter's BCD hour byte: h = 1 gives 0x00 and h = 24
    // gives 0x23.
    return MakeBcdKey(year, month, day, BinToBcd(uint8_t(h - 1)));
}

} // namespace kelvo
