/*
 * Fills the header readings of a 386-family report sheet from a statistics file's clock buffer and
 * decides where each slot's flow weight is read. The Report386 record below exposes these
 * functions together with the template naming from Templates386.cpp. Energy and mass counters are
 * scaled by per-channel divider codes, and the volume-only system kind is treated apart. Weights
 * come from one of two register sets, picked by the model byte and the system kind; the sheet and
 * the protocol differ in when they take the second set.
 */
#include "reports/family386/Report386.h"

#include "archive/Families.h"
#include "archive/StatChild.h"
#include "base/ByteOrder.h"
#include "reports/SheetData.h"
#include "reports/SheetLayout.h"
#include "reports/SheetReadings.h"

namespace kelvo {

namespace r386 {
namespace {

constexpr int VolumeOnlyKind = 13; // "Расходомер V"

void fillReadings(SheetData &d, const StatChild &stat, int s, const TSystemInfo &S)
{
    const QByteArray &rtc = stat.RTCBuff();
    d.setText(sheet::ReadingDate, ClockDateText(ByteAt(rtc, 1157), ByteAt(rtc, 1158), ByteAt(rtc, 1159)));
    d.setText(sheet::ReadingTime, ClockTimeText(ByteAt(rtc, 1156), ByteAt(rtc, 1155)));
    const uint8_t model = ByteAt(rtc, ModelCodeOffset);
    const double qFactor = EnergyUnitFactor(DevType386, stat.Options.QUnits);
    // Each channel has one divider code, at 761 + c.
    const auto divCode = [&](int c) { return ByteAt(rtc, 761 + c); };
    // The energy of channel c is its counter pair scaled to the chosen units, then divided by the
    // divider for the model and the code. ForceZpt also feeds into the divider choice.
    const auto energy = [&](int c) {
        return CounterValue(rtc, 884 + 4 * c, 860 + 4 * c) * qFactor
               / EnergyDivider(model, divCode(c), stat.Options.ForceZpt);
    };
    const bool volumeOnly = S.Kind == VolumeOnlyKind;
    if (!volumeOnly && S.G[1] != 0) {
        double e = energy(S.G[1]);
        // For kind 12, a mains system adds slot 2 and subtracts slot 3 from slot 1; any other
        // system adds slot 3.
        if (S.Kind == 12)
            e = stat.fMagistral() ? e + energy(S.G[2]) - energy(S.G[3]) : e + energy(S.G[3]);
        d.setNumber(sheet::ReadingEnergy, e);
    }
    for (int k = 1; k <= 3; ++k) {
        const int c = S.G[size_t(k)];
        // Empty slots are skipped, and the volume-only kind writes no mass or volume rows. The
        // column is the slot k while the offsets use channel c, so c = 2 reads mass at 844/820.
        if (c == 0 || volumeOnly)
            continue;
        d.setNumber(sheet::ReadingMassRow, sheet::ReadingSlotCol + k,
                    CounterValue(rtc, 836 + 4 * c, 812 + 4 * c) / MassDivider(divCode(c)));
        d.setNumber(sheet::ReadingVolumeRow, sheet::ReadingSlotCol + k,
                    CounterValue(rtc, 788 + 4 * c, 764 + 4 * c) / MassDivider(divCode(c)));
    }
    if (volumeOnly)
        d.setNumber(sheet::ReadingVolume1, CounterValue(rtc, 1224 + 4 * S.G[1], 1216 + 4 * S.G[1]));
    // Volume-only systems read hours at 1024 whatever s is; others read at 1024 + 4s, so s = 1
    // gives 1028.
    d.setNumber(sheet::ReadingHours, double(BeU32At(rtc, volumeOnly ? 1024 : 1024 + 4 * s)) / 3600.0);
}

// The weights of slot k from the first register set or from the second one.
SlotWeight weightAt(const QByteArray &rtc, const TSystemInfo &S, int k, bool secondSet)
{
    const int c = S.G[size_t(k)];
    const bool pulse = S.Pulse[size_t(k)];
    // Pulse weights come from 204 + 4c in the first set or 180 + 4c in the second. Other weights
    // come from 256 or 232 + 4c and are divided by 1000. For example, a first-set pulse weight
    // with c = 2 reads 212.
    if (pulse)
        return {true, BeFloatAt(rtc, (secondSet ? 180 : 204) + 4 * c)};
    return {false, BeFloatAt(rtc, (secondSet ? 232 : 256) + 4 * c) / 1000.0f};
}

// Models from 3 on weigh only channels from 3 on.
bool weighed(uint8_t model, int c)
{
    // Model 4 with c = 2 gives false, while any model below 3 weighs every channel.
    return model < 3 || c >= 3;
}

// КЕЛВО-386/2 flow meters (model 4) keep their weights in the second register set.
bool secondSet(uint8_t model, const TSystemInfo &S)
{
    return model == 4 && S.Kind == VolumeOnlyKind;
}

std::optional<SlotWeight> sheetWeight(const QByteArray &rtc, const TSystemInfo &S, int k)
{
    const uint8_t model = ByteAt(rtc, ModelCodeOffset);
    // The sheet takes the second set for slot 1 only, and whatever its channel.
    if (k == 1 && secondSet(model, S))
        return weightAt(rtc, S, k, true);
    // Every other slot, and slot 1 outside the second-set case, reads the first set, and only for
    // weighed channels.
    if (weighed(model, S.G[size_t(k)]))
        return weightAt(rtc, S, k, false);
    return std::nullopt;
}

std::optional<SlotWeight> protocolWeight(const QByteArray &rtc, const TSystemInfo &S, int k)
{
    const uint8_t model = ByteAt(rtc, ModelCodeOffset);
    // Unlike the sheet, the protocol checks the channel first. It then uses the second set for
    // every slot whenever secondSet holds.
    if (!weighed(model, S.G[size_t(k)]))
        return std::nullopt;
    return weightAt(rtc, S, k, secondSet(model, S));
}

} // namespace
} // namespace r386

const ReportFamily Report386{
    .devType = DevType386,
    .clockHourAt = 1156,
    .clockDayAt = 1157,
    .volumeOnlyKind = r386::VolumeOnlyKind,
    .auxFlowMeters = true,
    .altOpenFormula = true,
    .settings386 = true,
    .fillReadings = r386::fillReadings,
    .sheetWeight = r386::sheetWeight,
    .protocolWeight = r386::protocolWeight,
    .templateNames = r386::templateNames,
};

} // namespace kelvo
