/*
 * Fills the ФЛК-382 settings table from the timer image. The caption carries the big-endian serial
 * at 124, and byte 0 gives the system count and so the columns. For each system the table shows
 * its picture, kind name, channel lists, up to three flow rows of limits, diameter and pulse
 * setting, and the minimum temperature difference.
 */
#include "archive/family382/Family382.h"

#include "archive/DevInfo.h"
#include "archive/Families.h"
#include "archive/NumberFormat.h"
#include "archive/SetupTableBuilder.h"
#include "base/ByteOrder.h"

namespace kelvo::f382 {

namespace {

// Timer memory of the 382 family; channel a is the stored byte (number − 1).
constexpr int System382Block = 1536;    // + 64 × (system − 1)
constexpr int System382Size = 64;
constexpr int Flow382Channels = 5;      // block offsets
constexpr int Temp382Channels = 13;
constexpr int Press382Channels = 21;
constexpr int MinDeltaT382 = 40;
constexpr int PulseMode382 = 1;         // 1: pulse weights
constexpr int NominalFlow382 = 204;     // BE float, + 4a
constexpr int GmaxCode382 = 220;        // + a
constexpr int GminCode382 = 224;        // + a
constexpr int MaxFreq382 = 220;         // BE float, + 4a
constexpr int PulseWeight382 = 228;     // BE float, + 4a

} // namespace

void fillSetupTable(SetupTableBuilder &tb, const QByteArray &rtc, const FamilyNames &names)
{
    tb.t.Caption = QStringLiteral("Настроечная таблица - прибор № ") + QString::number(BeU32At(rtc, DevNumberAt382));
    const int n = ByteAt(rtc, 0);
    // The columns are set before the range check, so a count of 0 or above 4 still gets n + 1
    // columns but no cells.
    tb.setColumns(n + 1);
    if (n < 1 || n > 4) // blocks of more systems would lie past the system area
        return;
    // Byte 1 equal to 1 selects pulse weights; any other value selects maximum frequencies.
    const bool weights = ByteAt(rtc, PulseMode382) == 1;
    for (int i = 1; i <= n; ++i) {
        const int b = System382Block + System382Size * (i - 1);
        const int kind = ByteAt(rtc, b);
        tb.showSystem(i, schemePicture(kind));
        tb.set(1, i, names.kindName(Family382.devType, kind));
        const int fc = FlowChannelCount382(kind);
        const int tc = TempChannelCount382(kind);
        // Each stored byte is shown plus one; stored 0 and 2 read "1 3 ".
        auto list = [&](int from, int count) {
            QString s;
            for (int k = 0; k < count; ++k)
                s += QString::number(ByteAt(rtc, b + from + k) + 1) + QLatin1Char(' ');
            return s;
        };
        tb.set(2, i, list(Flow382Channels, fc));
        tb.set(3, i, list(Temp382Channels, tc));
        tb.set(4, i, list(Press382Channels, tc));
        // a is the stored channel byte and indexes the per-channel arrays: the nominal flow float
        // at 204 + 4a, the Gmin code at 224 + a and the Gmax code at 220 + a.
        for (int d = 0; d < fc && d < 3; ++d) {
            const int a = ByteAt(rtc, b + Flow382Channels + d);
            const float nominal = BeFloatAt(rtc, NominalFlow382 + 4 * a);
            tb.setFlow(d, SetupTableBuilder::Gmin, i, FormatFixed(3, GminOf(nominal, ByteAt(rtc, GminCode382 + a))));
            tb.setFlow(d, SetupTableBuilder::Gmax, i, FormatFixed(3, GmaxOf(nominal, ByteAt(rtc, GmaxCode382 + a))));
            // Du_382 takes the channel number, a + 1.
            tb.setFlow(d, SetupTableBuilder::Du, i, QString::number(Du_382(rtc, a + 1)));
            // For a of 0 or 1 the Kv and Fmax cells are left unset.
            if (a > 1) { // the first two channels have no pulse settings
                if (weights)
                    tb.setFlow(d, SetupTableBuilder::Kv, i, FormatFixed(3, BeFloatAt(rtc, PulseWeight382 + 4 * a)));
                else
                    tb.setFlow(d, SetupTableBuilder::Fmax, i, FormatFixed(3, BeFloatAt(rtc, MaxFreq382 + 4 * a)));
            }
        }
        // The minimum temperature difference is shown only when the system has more than one
        // temperature channel.
        if (tc > 1)
            tb.set(5, i, QString::number(ByteAt(rtc, b + MinDeltaT382)));
    }
}

} // namespace kelvo::f382
