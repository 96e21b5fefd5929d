#include "reports/SheetHeader.h"

#include "base/BcdDate.h"
#include "base/ByteOrder.h"
#include "archive/Families.h"
#include "archive/StatChild.h"

namespace kelvo {

namespace {

constexpr uint8_t ModZdk09 = 0x48;

// "DD.MM.20YY" from the nibbles of three BCD bytes.
QString bcdDateText(uint8_t day, uint8_t month, uint8_t year)
{
    return QString::asprintf("%.1d%.1d.%.1d%.1d.20%.1d%.1d", day >> 4, day & 15, month >> 4, month & 15,
                             year >> 4, year & 15);
}
QString bcdTimeText(uint8_t hour, uint8_t minute)
{
    return QString::asprintf("%.1d%.1d:%.1d%.1d", hour >> 4, hour & 15, minute >> 4, minute & 15);
}

// A counter: 32-bit whole part and single-precision fraction.
double counter(const QByteArray &rtc, int whole, int fraction)
{
    return double(BeU32At(rtc, whole)) + double(BeFloatAt(rtc, fraction));
}

void pulseWeights(SheetData &d, const StatChild &stat, const TSystemInfo &S)
{
    const QByteArray &rtc = stat.RTCBuff;
    const uint8_t model = ByteAt(rtc, ModelCodeOffset);
    for (int k = 1; k <= 3; ++k) {
        const int c = S.G[size_t(k)];
        const int row = sheet::WeightRow + k;
        d.setInteger(row, sheet::DuCol, S.Du[size_t(k)]);
        d.setNumber(row, sheet::GminCol, S.Gmin[size_t(k)]);
        d.setNumber(row, sheet::GmaxCol, S.Gmax[size_t(k)]);
        if (stat.DevType == DevType386 && (model < 3 || c >= 3)) {
            if (S.Pulse[size_t(k)])
                d.setNumber(row, sheet::PulseWeightCol, BeFloatAt(rtc, 204 + 4 * c));
            else
                d.setNumber(row, sheet::LitreWeightCol, BeFloatAt(rtc, 256 + 4 * c) / 1000.0f);
        } else if (stat.DevType == DevType382 && c >= 3) {
            if (ByteAt(rtc, 1) == 1)
                d.setNumber(row, sheet::PulseWeightCol, BeFloatAt(rtc, 224 + 4 * c));
            else
                d.setNumber(row, sheet::LitreWeightCol, BeFloatAt(rtc, 216 + 4 * c) / 1000.0f);
        }
    }
    // КЕЛВО-386/2 flow meters keep the weight of slot 1 in a second register set.
    if (stat.DevType == DevType386 && model == 4 && S.Kind == 13) {
        const int c = S.G[1];
        if (S.Pulse[1])
            d.setNumber(sheet::WeightRow + 1, sheet::PulseWeightCol, BeFloatAt(rtc, 180 + 4 * c));
        else
            d.setNumber(sheet::WeightRow + 1, sheet::LitreWeightCol, BeFloatAt(rtc, 232 + 4 * c) / 1000.0f);
    }
}

void readings386(SheetData &d, const StatChild &stat, int s, const TSystemInfo &S)
{
    const QByteArray &rtc = stat.RTCBuff;
    d.setText(sheet::ReadingDate, bcdDateText(ByteAt(rtc, 1157), ByteAt(rtc, 1158), ByteAt(rtc, 1159)));
    d.setText(sheet::ReadingTime, bcdTimeText(ByteAt(rtc, 1156), ByteAt(rtc, 1155)));
    const uint8_t model = ByteAt(rtc, ModelCodeOffset);
    const double qFactor = EnergyUnitFactor(DevType386, stat.Options.QUnits);
    const auto divCode = [&](int c) { return ByteAt(rtc, 761 + c); };
    const auto energy = [&](int c) {
        return counter(rtc, 884 + 4 * c, 860 + 4 * c) * qFactor
               / EnergyDivider(model, divCode(c), stat.Options.ForceZpt);
    };
    if (S.Kind != 13 && S.G[1] != 0) {
        double e = energy(S.G[1]);
        if (S.Kind == 12)
            e = stat.fMagistral ? e + energy(S.G[2]) - energy(S.G[3]) : e + energy(S.G[3]);
        d.setNumber(sheet::ReadingEnergy, e);
    }
    for (int k = 1; k <= 3; ++k) {
        const int c = S.G[size_t(k)];
        if (c == 0)
            continue;
        if (S.Kind != 13)
            d.setNumber(sheet::ReadingMassRow, sheet::ReadingSlotCol + k,
                        counter(rtc, 836 + 4 * c, 812 + 4 * c) / MassDivider(divCode(c)));
        if (S.Kind != 13)
            d.setNumber(sheet::ReadingVolumeRow, sheet::ReadingSlotCol + k,
                        counter(rtc, 788 + 4 * c, 764 + 4 * c) / MassDivider(divCode(c)));
    }
    if (S.Kind == 13)
        d.setNumber(sheet::ReadingVolume1, counter(rtc, 1224 + 4 * S.G[1], 1216 + 4 * S.G[1]));
    d.setNumber(sheet::ReadingHours, double(BeU32At(rtc, S.Kind == 13 ? 1024 : 1024 + 4 * s)) / 3600.0);
}

void readings382(SheetData &d, const StatChild &stat, int s)
{
    const QByteArray &rtc = stat.RTCBuff;
    const auto b = [&](int ofs) { return ByteAt(rtc, ofs); };
    const auto validDate = [&](int day, int month, int year, int hour) {
        return b(day) >= 1 && b(day) <= 0x31 && b(month) >= 1 && b(month) <= 0x12 && b(year) <= 0x99
               && b(hour) <= 0x23;
    };
    if (validDate(1527, 1528, 1529, 1524) && b(1522) <= 0x59) {
        d.setText(sheet::ReadingDate, bcdDateText(b(1527), b(1528), b(1529)));
        d.setText(sheet::ReadingTime, QString::asprintf("%.1d%.1d:00", b(1524) >> 4, b(1524) & 15));
    } else if (validDate(513, 514, 515, 512)) {
        d.setText(sheet::ReadingDate, bcdDateText(b(513), b(514), b(515)));
        d.setText(sheet::ReadingTime, QString::asprintf("%.1d%.1d:00", b(512) >> 4, b(512) & 15));
    } else {
        d.setText(sheet::ReadingDate, QStringLiteral("дату/время"));
        d.setText(sheet::ReadingTime, QStringLiteral("текущую"));
    }
    const double qFactor = EnergyUnitFactor(DevType382, stat.Options.QUnits);
    d.setNumber(sheet::ReadingEnergy, counter(rtc, 596 + 4 * s, 548 + 4 * s) * qFactor);
    // Slots 1..3 whatever their channel numbers.
    for (int c = 1; c <= 3; ++c) {
        d.setNumber(sheet::ReadingMassRow, sheet::ReadingSlotCol + c, counter(rtc, 580 + 4 * c, 532 + 4 * c));
        d.setNumber(sheet::ReadingVolumeRow, sheet::ReadingSlotCol + c, counter(rtc, 564 + 4 * c, 516 + 4 * c));
    }
    d.setNumber(sheet::ReadingHours, double(BeU32At(rtc, 616 + 4 * s)) / 3600.0);
}

void readings102(SheetData &d, const StatChild &stat)
{
    const QByteArray &rtc = stat.RTCBuff;
    d.setText(sheet::ReadingDate, bcdDateText(ByteAt(rtc, 516), ByteAt(rtc, 517), ByteAt(rtc, 518)));
    d.setText(sheet::ReadingTime, bcdTimeText(ByteAt(rtc, 514), ByteAt(rtc, 513)));
    d.setNumber(sheet::ReadingEnergy, counter(rtc, 340, 344) * EnergyUnitFactor(DevType382, stat.Options.QUnits));
    d.setNumber(sheet::ReadingMassRow, sheet::ReadingSlotCol + 1, counter(rtc, 332, 336));
    d.setNumber(sheet::ReadingVolume1, counter(rtc, 324, 328));
    d.setNumber(sheet::ReadingHours, double(BeU32At(rtc, 352)) / 3600.0);
}

} // namespace

bool IsZdk09(const StatChild &stat)
{
    return stat.DevType == DevType386 && ByteAt(stat.RTCBuff, ModCodeOffset) == ModZdk09;
}

void FillSheetHeader(SheetData &d, const StatChild &stat, int s, const TReportHeader &header,
                     const ReportOptions &set)
{
    const TSystemInfo &S = stat.DevInfo.Systems[size_t(std::clamp(s, 1, 8))];
    const int K = S.Kind;
    const bool is386 = stat.DevType == DevType386;
    const bool zdk = IsZdk09(stat);
    d.setText(sheet::Consumption, zdk ? set.Zdk09Consumption : QStringLiteral("теплопотребления"));
    d.setText(sheet::Representative, zdk ? set.Zdk09Predst : QStringLiteral("Представитель теплосети ________________"));
    d.setText(sheet::ModelName, stat.ModelName());
    QString name = stat.Options.Names.kindName(stat.DevType, K);
    if (is386 && S.AuxSystem != 0)
        name += QStringLiteral(" + Расходомер");
    d.setText(sheet::SystemName, name);
    d.setText(sheet::Formula, is386 && set.UseAltOpenFormula && K == 4 ? set.AltOpenFormula : stat.Options.Names.formula(stat.DevType, K));
    for (int slot = 1; slot <= 3; ++slot) {
        d.setText(sheet::ChannelRow, sheet::FlowLabelCol + slot, stat.Options.Names.flowLabel(stat.DevType, K, slot));
        d.setText(sheet::ChannelRow, sheet::TempLabelCol + slot, stat.Options.Names.tempLabel(stat.DevType, K, slot));
        d.setText(sheet::ChannelRow, sheet::PressLabelCol + slot, stat.Options.Names.pressLabel(stat.DevType, K, slot));
    }
    d.setText(sheet::EnergyUnit, EnergyUnitName(stat.Options.QUnits));
    d.setNumber(sheet::EnergyFactor, EnergyUnitFactor(DevType382, stat.Options.QUnits));
    d.setText(sheet::SoftVer, stat.DevInfo.SoftVer);
    const bool apartments = HasApartments(stat.RTCBuff, stat.DevType);
    d.setText(sheet::Abonent, apartments ? QStringLiteral("Кв.") + QString::number(ApartmentNumber(stat.RTCBuff, s))
                                      + QStringLiteral(" - ") + ApartmentName(stat.RTCBuff, s)
                                : header.Abonent);
    const QString houseAddress = apartments ? ApartmentAddress(stat.RTCBuff) : QString();
    d.setText(sheet::Address, houseAddress.isEmpty() ? header.Address : houseAddress);
    if (stat.Options.Shkap) {
        d.setText(sheet::DoorSensor1, GetSensorStateText(ByteAt(stat.RTCBuff, 454)));
        d.setText(sheet::DoorSensor2, GetSensorStateText(ByteAt(stat.RTCBuff, 455)));
    }
    d.setInteger(sheet::DevNumber, stat.DevInfo.DevNumber);
    d.setInteger(sheet::SystemNo, s);
    d.setText(sheet::VersionTag, set.VersionTag);
    pulseWeights(d, stat, S);
    if (is386)
        readings386(d, stat, s, S);
    else if (stat.DevType == DevType382)
        readings382(d, stat, s);
    else if (stat.DevType == DevType102)
        readings102(d, stat);
    if (d.at(sheet::ReadingVolume1).kind == SheetCell::Kind::Number)
        d.setNumber(sheet::ReadingVolume1Copy, d.at(sheet::ReadingVolume1).number);
}

uint32_t MeterClockKey(const QByteArray &rtc, int devType)
{
    // hour, day, month, year
    int at[4] = {0, 0, 0, 0};
    if (devType == DevType386)
        at[0] = 1156, at[1] = 1157, at[2] = 1158, at[3] = 1159;
    else if (devType == DevType382)
        at[0] = 512, at[1] = 513, at[2] = 514, at[3] = 515;
    else if (devType == DevType102)
        at[0] = 514, at[1] = 516, at[2] = 517, at[3] = 518;
    else
        return 0;
    return MakeBcdKey(ByteAt(rtc, at[3]), ByteAt(rtc, at[2]), ByteAt(rtc, at[1]), ByteAt(rtc, at[0]));
}

uint32_t HourStartKey(uint8_t day, uint8_t month, uint8_t year, int h)
{
    return MakeBcdKey(year, month, day, BinToBcd(uint8_t(h - 1)));
}

} // namespace kelvo
