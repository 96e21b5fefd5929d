/*
 * Fills the setup table from a 386 timer image, one column per configured system. Each column
 * shows the scheme picture, kind name, flow, temperature and pressure channel lists and the
 * minimum ΔT. Each flow channel adds Gmin and Gmax derived from its nominal flow and codes, its
 * DU, and either a pulse weight or a maximum frequency. A КЕЛВО-386/2 (model 4, mod 0x3E) gets two
 * more columns for the meters on channels 7 and 8. setColumns is called last on every path, with a
 * count matching the columns written.
 */
#include "archive/family386/Family386.h"

#include "archive/DevInfo.h"
#include "archive/Families.h"
#include "archive/NumberFormat.h"
#include "archive/SetupTableBuilder.h"
#include "base/ByteOrder.h"

namespace kelvo::f386 {

namespace {

// Timer memory of the 386 family.
constexpr int Flow386Mask = 6;          // + system
constexpr int Temp386Mask = 12;         // + system
constexpr int Press386Mask = 18;        // + system
constexpr int PulseMaskA = 25;
constexpr int PulseMaskB = 30;
constexpr int MinDeltaT386 = 64;        // BE float, + 4 × system
constexpr int PulseWeight386 = 204;     // BE float, + 4 × channel
constexpr int MaxFreq386 = 256;         // BE float, + 4 × channel
constexpr int NominalFlow386 = 304;     // BE float, + 4 × channel
constexpr int GmaxCode386 = 331;        // + channel
constexpr int Du386 = 748;              // BE16, + 2 × channel
constexpr int GminCode386 = 1213;       // + channel
// The two flow meters of a КЕЛВО-386/2 on channels 7 and 8.
constexpr int Kelvo2Gmax = 240;         // BE float, + 4 × (meter − 1)
// Meter e (0 or 1) reads its weight, frequency and DU at these bases plus 4e, or plus 2e for DU.
constexpr int Kelvo2Weight = 208;
constexpr int Kelvo2Freq = 260;
constexpr int Kelvo2Du = 762;           // BE16, + 2 × (meter − 1)
constexpr int KindKelvo2Meter = 13;

// Each channel number is followed by one blank; an empty list gives an empty string.
QString channelList(const QList<int> &channels)
{
    QString s;
    for (int c : channels)
        s += QString::number(c) + QLatin1Char(' ');
    return s;
}

} // namespace

void fillSetupTable(SetupTableBuilder &tb, const QByteArray &rtc, const FamilyNames &names)
{
    tb.t.Caption = QStringLiteral("Настроечная таблица - прибор № ") + QString::number(BeU32At(rtc, DevNumberAt386));
    const int n = ByteAt(rtc, 0);
    // A system count outside 1 to 6 writes only the caption, with n + 1 columns, so 0 gives 1.
    if (n < 1 || n > 6) {
        tb.setColumns(n + 1);
        return;
    }
    const uint8_t model = ByteAt(rtc, ModelCodeOffset);
    const uint8_t pulseA = ByteAt(rtc, PulseMaskA);
    const uint8_t pulseB = ByteAt(rtc, PulseMaskB);
    for (int i = 1; i <= n; ++i) {
        const int kind = ByteAt(rtc, i);
        tb.showSystem(i, schemePicture(kind));
        tb.set(1, i, names.kindName(Family386.devType, kind));
        const uint8_t flowMask = ByteAt(rtc, Flow386Mask + i);
        const QList<int> flow = ChannelsFromMask(flowMask);
        tb.set(2, i, channelList(flow));
        tb.set(3, i, channelList(ChannelsFromMask(ByteAt(rtc, Temp386Mask + i))));
        tb.set(4, i, channelList(ChannelsFromMask(ByteAt(rtc, Press386Mask + i))));
        tb.set(5, i, FormatFixed(2, BeFloatAt(rtc, MinDeltaT386 + 4 * i)));
        for (int d = 0; d < flow.size(); ++d) {
            const int c = flow[d];
            const float nominal = BeFloatAt(rtc, NominalFlow386 + 4 * c);
            // Both limits derive from the nominal flow at 304 + 4c, together with the code at 1213
            // + c for Gmin or 331 + c for Gmax.
            tb.setFlow(d, SetupTableBuilder::Gmin, i, FormatFixed(3, GminOf(nominal, ByteAt(rtc, GminCode386 + c))));
            tb.setFlow(d, SetupTableBuilder::Gmax, i, FormatFixed(3, GmaxOf(nominal, ByteAt(rtc, GmaxCode386 + c))));
            tb.setFlow(d, SetupTableBuilder::Du, i, QString::number(BeU16At(rtc, Du386 + 2 * c)));
            // Channel c maps to mask bit c − 1, so channel 3 tests 0x04. It counts as a pulse
            // input only when the bit is set in both masks.
            const uint8_t bit = uint8_t(1u << (c - 1));
            const bool pulse = (pulseA & bit) && (pulseB & bit);
            // From model code 3 the first two channels are not pulse inputs.
            const bool none = model >= 3 && (c == 1 || c == 2);
            // A pulse input shows its weight with three digits, any other input its maximum
            // frequency. Channels 1 and 2 from model 3 up show "---" in either case.
            if (pulse)
                tb.setFlow(d, SetupTableBuilder::Kv, i,
                           none ? QStringLiteral("---") : FormatDigits(3, BeFloatAt(rtc, PulseWeight386 + 4 * c)));
            else
                tb.setFlow(d, SetupTableBuilder::Fmax, i,
                           none ? QStringLiteral("---") : FormatFixed(2, BeFloatAt(rtc, MaxFreq386 + 4 * c)));
        }
    }
    // The same model and modification test that decodePassport uses before adding the two meters.
    const bool kelvo2 = model == 4 && ByteAt(rtc, ModCodeOffset) == 0x3E;
    if (!kelvo2) {
        tb.setColumns(n + 1);
        return;
    }
    for (int e = 0; e < 2; ++e) {
        const int col = n + 1 + e;
        tb.set(1, col, names.kindName(Family386.devType, KindKelvo2Meter));
        tb.set(2, col, QString::number(7 + e));
        // A meter has no Gmin code, so its Gmin is always written as 0.000.
        tb.setFlow(0, SetupTableBuilder::Gmin, col, QStringLiteral("0.000"));
        tb.setFlow(0, SetupTableBuilder::Gmax, col, FormatFixed(3, BeFloatAt(rtc, Kelvo2Gmax + 4 * e)));
        tb.setFlow(0, SetupTableBuilder::Du, col, QString::number(BeU16At(rtc, Kelvo2Du + 2 * e)));
        // Only mask B decides for a meter: bit 6 for channel 7 and bit 7 for channel 8.
        if (pulseB & (1u << (6 + e)))
            tb.setFlow(0, SetupTableBuilder::Kv, col, FormatDigits(3, BeFloatAt(rtc, Kelvo2Weight + 4 * e)));
        else
            tb.setFlow(0, SetupTableBuilder::Fmax, col, FormatFixed(2, BeFloatAt(rtc, Kelvo2Freq + 4 * e)));
    }
    // The count is the n system columns, the first column and the two meter columns.
    tb.setColumns(n + 3);
}

} // namespace kelvo::f386
