/*
 * Fills the ФЛК-382-1 settings table from its timer image: a caption with the serial, one system
 * column with kind name, system number and channel lists, the limits and diameter of its single
 * flow, and the minimum temperature difference when there is more than one temperature channel.
 */
#include "archive/family102/Family102.h"
#include "archive/family382/Family382.h"

#include "archive/DevInfo.h"
#include "archive/Families.h"
#include "archive/NumberFormat.h"
#include "archive/SetupTableBuilder.h"
#include "base/ByteOrder.h"

namespace kelvo::f102 {

namespace {

// ФЛК-382-1.
constexpr int Number102 = 0;            // seven characters
constexpr int Kind102 = 65;             // kind + 1
constexpr int DuCode102 = 10;
constexpr int GminCode102 = 36;
constexpr int GmaxCode102 = 37;
constexpr int MinDeltaT102 = 61;
constexpr std::array<int, 3> Temp102{51, 54, 57};
constexpr std::array<int, 3> Press102{57, 60, 63};

} // namespace

void fillSetupTable(SetupTableBuilder &tb, const QByteArray &rtc, const FamilyNames &names)
{
    QString number;
    // NUL bytes are skipped and any other byte is kept as a character, so blanks around the number
    // stay in the caption.
    for (int k = 0; k < 7; ++k) {
        const uint8_t ch = ByteAt(rtc, Number102 + k);
        if (ch != 0) // a caption holds no NUL
            number += QChar(ch);
    }
    tb.t.Caption = QStringLiteral("Настроечная таблица - прибор № ") + number;
    tb.setColumns(2);
    // The stored byte is kind + 1, so a stored 0 gives kind −1, which schemePicture maps to
    // picture 100.
    const int kind = int(ByteAt(rtc, Kind102)) - 1;
    tb.showSystem(1, f382::schemePicture(kind));
    tb.set(1, 1, names.kindName(Family102.devType, kind));
    tb.set(2, 1, QStringLiteral("1"));
    const int tc = TempChannelCount382(kind);
    // At most three channels are listed, each byte followed by a blank; with tc 2 and bytes 3 and
    // 4 the cell reads "3 4 ".
    auto list = [&](const std::array<int, 3> &at) {
        QString s;
        for (int k = 0; k < tc && k < 3; ++k)
            s += QString::number(ByteAt(rtc, at[k])) + QLatin1Char(' ');
        return s;
    };
    tb.set(3, 1, list(Temp102));
    tb.set(4, 1, list(Press102));
    const uint8_t code = ByteAt(rtc, DuCode102);
    const float nominal = float(NominalFlow102(code));
    // The flow row is filled whatever the kind's flow channel count.
    tb.setFlow(0, SetupTableBuilder::Gmin, 1, FormatFixed(3, GminOf(nominal, ByteAt(rtc, GminCode102))));
    tb.setFlow(0, SetupTableBuilder::Gmax, 1, FormatFixed(3, GmaxOf(nominal, ByteAt(rtc, GmaxCode102))));
    tb.setFlow(0, SetupTableBuilder::Du, 1, QString::number(PipeDiameter(code)));
    if (tc > 1)
        tb.set(5, 1, QString::number(ByteAt(rtc, MinDeltaT102)));
}

} // namespace kelvo::f102
