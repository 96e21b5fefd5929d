#include "archive/SetupTable.h"

#include "base/ByteOrder.h"
#include "archive/DevInfo.h"
#include "archive/Families.h"
#include "archive/NumberFormat.h"

#include <algorithm>

namespace kelvo {

namespace {

// Timer memory of the 386 family.
constexpr int Dev386Number = 338;       // BE32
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
constexpr int Kelvo2Weight = 208;
constexpr int Kelvo2Freq = 260;
constexpr int Kelvo2Du = 762;           // BE16, + 2 × (meter − 1)

// Timer memory of the 382 family; channel a is the stored byte (number − 1).
constexpr int Dev382Number = 124;       // BE32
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

// ФЛК-382-1.
constexpr int Number102 = 0;            // seven characters
constexpr int Kind102 = 65;             // kind + 1
constexpr int DuCode102 = 10;
constexpr int GminCode102 = 36;
constexpr int GmaxCode102 = 37;
constexpr int MinDeltaT102 = 61;
constexpr std::array<int, 3> Temp102{51, 54, 57};
constexpr std::array<int, 3> Press102{57, 60, 63};

constexpr int KindKelvo2Meter = 13;
constexpr int FirstFlowRow = 6;         // Gmin of the first flow channel
constexpr int FlowBlockRows = 5;        // Gmin, Gmax, Fmax, Kv, Ду

const char16_t *const RowLabels[21] = {
    u"Система",      u"Тип",          u"Каналы G",     u"Каналы T",     u"Каналы P",     u"dTmin, град.",
    u"Gmin1, м3/ч",  u"Gmax1, м3/ч",  u"Fmax1, Гц",    u"Kv1, л/имп",   u"Ду1, мм",
    u"Gmin2, м3/ч",  u"Gmax2, м3/ч",  u"Fmax2, Гц",    u"Kv2, л/имп",   u"Ду2, мм",
    u"Gmin3, м3/ч",  u"Gmax3, м3/ч",  u"Fmax3, Гц",    u"Kv3, л/имп",   u"Ду3, мм",
};

enum FlowRow { Gmin = 0, Gmax = 1, Fmax = 2, Kv = 3, Du = 4 };

class Table
{
public:
    TSetupTable t;

    Table()
    {
        for (int r = 0; r < 21; ++r)
            t.Cells[r][0] = QString::fromUtf16(RowLabels[r]);
        for (int c = 1; c < TSetupTable::MaxCols; ++c) {
            t.Cells[0][c] = QString::number(c);
            for (int r = 1; r <= 20; ++r)
                t.Cells[r][c] = QStringLiteral("---");
        }
        t.Caption = QStringLiteral("Настроечная таблица");
    }

    void set(int row, int col, const QString &text)
    {
        if (row >= 0 && row < TSetupTable::Rows && col >= 1 && col < TSetupTable::MaxCols)
            t.Cells[row][col] = text;
    }
    // Row of the d-th flow channel's block (d from 0); the blocks go on past
    // the labelled ones as far as the grid reaches.
    void setFlow(int d, FlowRow what, int col, const QString &text)
    {
        set(FirstFlowRow + FlowBlockRows * d + what, col, text);
    }
    void setColumns(int n) { t.ColCount = std::clamp(n, 1, TSetupTable::MaxCols); }
    void showSystem(int i, int picture)
    {
        if (i >= 1 && i <= TSetupTable::Pictures)
            t.Picture[i - 1] = picture;
    }
};

QString channelList(const QList<int> &channels)
{
    QString s;
    for (int c : channels)
        s += QString::number(c) + QLatin1Char(' ');
    return s;
}

// ---- 386 family

void fill386(Table &tb, const QByteArray &rtc, const FamilyNames &names)
{
    tb.t.Caption = QStringLiteral("Настроечная таблица - прибор № ") + QString::number(BeU32At(rtc, Dev386Number));
    const int n = ByteAt(rtc, 0);
    if (n < 1 || n > 6) {
        tb.setColumns(n + 1);
        return;
    }
    const uint8_t model = ByteAt(rtc, ModelCodeOffset);
    const uint8_t pulseA = ByteAt(rtc, PulseMaskA);
    const uint8_t pulseB = ByteAt(rtc, PulseMaskB);
    for (int i = 1; i <= n; ++i) {
        const int kind = ByteAt(rtc, i);
        tb.showSystem(i, SchemePicture(DevType386, kind));
        tb.set(1, i, names.kindName(DevType386, kind));
        const uint8_t flowMask = ByteAt(rtc, Flow386Mask + i);
        const QList<int> flow = ChannelsFromMask(flowMask);
        tb.set(2, i, channelList(flow));
        tb.set(3, i, channelList(ChannelsFromMask(ByteAt(rtc, Temp386Mask + i))));
        tb.set(4, i, channelList(ChannelsFromMask(ByteAt(rtc, Press386Mask + i))));
        tb.set(5, i, FormatFixed(2, BeFloatAt(rtc, MinDeltaT386 + 4 * i)));
        for (int d = 0; d < flow.size(); ++d) {
            const int c = flow[d];
            const float nominal = BeFloatAt(rtc, NominalFlow386 + 4 * c);
            tb.setFlow(d, Gmin, i, FormatFixed(3, GminOf(nominal, ByteAt(rtc, GminCode386 + c))));
            tb.setFlow(d, Gmax, i, FormatFixed(3, GmaxOf(nominal, ByteAt(rtc, GmaxCode386 + c))));
            tb.setFlow(d, Du, i, QString::number(BeU16At(rtc, Du386 + 2 * c)));
            const uint8_t bit = uint8_t(1u << (c - 1));
            const bool pulse = (pulseA & bit) && (pulseB & bit);
            // From model code 3 the first two channels are not pulse inputs.
            const bool none = model >= 3 && (c == 1 || c == 2);
            if (pulse)
                tb.setFlow(d, Kv, i,
                           none ? QStringLiteral("---") : FormatDigits(3, BeFloatAt(rtc, PulseWeight386 + 4 * c)));
            else
                tb.setFlow(d, Fmax, i,
                           none ? QStringLiteral("---") : FormatFixed(2, BeFloatAt(rtc, MaxFreq386 + 4 * c)));
        }
    }
    const bool kelvo2 = model == 4 && ByteAt(rtc, ModCodeOffset) == 0x3E;
    if (!kelvo2) {
        tb.setColumns(n + 1);
        return;
    }
    for (int e = 0; e < 2; ++e) {
        const int col = n + 1 + e;
        tb.set(1, col, names.kindName(DevType386, KindKelvo2Meter));
        tb.set(2, col, QString::number(7 + e));
        tb.setFlow(0, Gmin, col, QStringLiteral("0.000"));
        tb.setFlow(0, Gmax, col, FormatFixed(3, BeFloatAt(rtc, Kelvo2Gmax + 4 * e)));
        tb.setFlow(0, Du, col, QString::number(BeU16At(rtc, Kelvo2Du + 2 * e)));
        if (pulseB & (1u << (6 + e)))
            tb.setFlow(0, Kv, col, FormatDigits(3, BeFloatAt(rtc, Kelvo2Weight + 4 * e)));
        else
            tb.setFlow(0, Fmax, col, FormatFixed(2, BeFloatAt(rtc, Kelvo2Freq + 4 * e)));
    }
    tb.setColumns(n + 3);
}

// ---- 382 family

void fill382(Table &tb, const QByteArray &rtc, const FamilyNames &names)
{
    tb.t.Caption = QStringLiteral("Настроечная таблица - прибор № ") + QString::number(BeU32At(rtc, Dev382Number));
    const int n = ByteAt(rtc, 0);
    tb.setColumns(n + 1);
    if (n < 1 || n > 4) // blocks of more systems would lie past the system area
        return;
    const bool weights = ByteAt(rtc, PulseMode382) == 1;
    for (int i = 1; i <= n; ++i) {
        const int b = System382Block + System382Size * (i - 1);
        const int kind = ByteAt(rtc, b);
        tb.showSystem(i, SchemePicture(DevType382, kind));
        tb.set(1, i, names.kindName(DevType382, kind));
        const int fc = FlowChannelCount382(kind);
        const int tc = TempChannelCount382(kind);
        auto list = [&](int from, int count) {
            QString s;
            for (int k = 0; k < count; ++k)
                s += QString::number(ByteAt(rtc, b + from + k) + 1) + QLatin1Char(' ');
            return s;
        };
        tb.set(2, i, list(Flow382Channels, fc));
        tb.set(3, i, list(Temp382Channels, tc));
        tb.set(4, i, list(Press382Channels, tc));
        for (int d = 0; d < fc && d < 3; ++d) {
            const int a = ByteAt(rtc, b + Flow382Channels + d);
            const float nominal = BeFloatAt(rtc, NominalFlow382 + 4 * a);
            tb.setFlow(d, Gmin, i, FormatFixed(3, GminOf(nominal, ByteAt(rtc, GminCode382 + a))));
            tb.setFlow(d, Gmax, i, FormatFixed(3, GmaxOf(nominal, ByteAt(rtc, GmaxCode382 + a))));
            tb.setFlow(d, Du, i, QString::number(Du_382(rtc, a + 1)));
            if (a > 1) { // the first two channels have no pulse settings
                if (weights)
                    tb.setFlow(d, Kv, i, FormatFixed(3, BeFloatAt(rtc, PulseWeight382 + 4 * a)));
                else
                    tb.setFlow(d, Fmax, i, FormatFixed(3, BeFloatAt(rtc, MaxFreq382 + 4 * a)));
            }
        }
        if (tc > 1)
            tb.set(5, i, QString::number(ByteAt(rtc, b + MinDeltaT382)));
    }
}

// ---- ФЛК-382-1

void fill102(Table &tb, const QByteArray &rtc, const FamilyNames &names)
{
    QString number;
    for (int k = 0; k < 7; ++k) {
        const uint8_t ch = ByteAt(rtc, Number102 + k);
        if (ch != 0) // a caption holds no NUL
            number += QChar(ch);
    }
    tb.t.Caption = QStringLiteral("Настроечная таблица - прибор № ") + number;
    tb.setColumns(2);
    const int kind = int(ByteAt(rtc, Kind102)) - 1;
    tb.showSystem(1, SchemePicture(DevType102, kind));
    tb.set(1, 1, names.kindName(DevType102, kind));
    tb.set(2, 1, QStringLiteral("1"));
    const int tc = TempChannelCount382(kind);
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
    tb.setFlow(0, Gmin, 1, FormatFixed(3, GminOf(nominal, ByteAt(rtc, GminCode102))));
    tb.setFlow(0, Gmax, 1, FormatFixed(3, GmaxOf(nominal, ByteAt(rtc, GmaxCode102))));
    tb.setFlow(0, Du, 1, QString::number(PipeDiameter(code)));
    if (tc > 1)
        tb.set(5, 1, QString::number(ByteAt(rtc, MinDeltaT102)));
}

} // namespace

int SchemePicture(int devType, int kind)
{
    if (devType == DevType386) {
        if (kind >= 0 && kind <= 8)
            return kind;
        switch (kind) {
        case 9: return 19;
        case 10: return 12;
        case 11: return 18;
        default: return 100;
        }
    }
    if (devType == DevType382 || devType == DevType102) {
        static constexpr int byKind[13] = {9, 13, 6, 0, 1, 8, 10, 11, 2, 100, 4, 7, 12};
        return kind >= 0 && kind < 13 ? byKind[kind] : 100;
    }
    return 100;
}

TSetupTable DecodeSetupTable(const QByteArray &rtc, int devType, const FamilyNames &names)
{
    Table tb;
    switch (devType) {
    case DevType386: fill386(tb, rtc, names); break;
    case DevType382: fill382(tb, rtc, names); break;
    case DevType102: fill102(tb, rtc, names); break;
    default: break;
    }
    return tb.t;
}

} // namespace kelvo
