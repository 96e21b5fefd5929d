/*
 * Builds the setup table. The builder pre-fills the labels, column numbers and "---" placeholders,
 * and the family descriptor then fills in real values. An unknown device type returns the
 * pre-filled table unchanged, with one column and no pictures shown.
 */
#include "archive/SetupTable.h"

#include "archive/Family.h"
#include "archive/SetupTableBuilder.h"

#include <algorithm>

namespace kelvo {

namespace {

constexpr int FirstFlowRow = 6;         // Gmin of the first flow channel
constexpr int FlowBlockRows = 5;        // Gmin, Gmax, Fmax, Kv, Ду

// The labels cover rows 0..20; rows 21..29 keep empty labels.
const char16_t *const RowLabels[21] = {
    u"Система",      u"Тип",          u"Каналы G",     u"Каналы T",     u"Каналы P",     u"dTmin, град.",
    u"Gmin1, м3/ч",  u"Gmax1, м3/ч",  u"Fmax1, Гц",    u"Kv1, л/имп",   u"Ду1, мм",
    u"Gmin2, м3/ч",  u"Gmax2, м3/ч",  u"Fmax2, Гц",    u"Kv2, л/имп",   u"Ду2, мм",
    u"Gmin3, м3/ч",  u"Gmax3, м3/ч",  u"Fmax3, Гц",    u"Kv3, л/имп",   u"Ду3, мм",
};

} // namespace

SetupTableBuilder::SetupTableBuilder()
{
    for (int r = 0; r < 21; ++r)
        t.Cells[r][0] = QString::fromUtf16(RowLabels[r]);
    // Column headers are the system numbers 1..8; rows 21..29 stay empty.
    for (int c = 1; c < TSetupTable::MaxCols; ++c) {
        t.Cells[0][c] = QString::number(c);
        for (int r = 1; r <= 20; ++r)
            t.Cells[r][c] = QStringLiteral("---");
    }
    t.Caption = QStringLiteral("Настроечная таблица");
}

void SetupTableBuilder::set(int row, int col, const QString &text)
{
    if (row >= 0 && row < TSetupTable::Rows && col >= 1 && col < TSetupTable::MaxCols)
        t.Cells[row][col] = text;
}

// The row is 6 + 5d + what. For example, d = 2 with Du gives 20 (Ду3), and d = 3 with Gmin gives
// 21, unlabelled but inside the grid. d = 4 with Du gives 30, which set() ignores.
void SetupTableBuilder::setFlow(int d, FlowRow what, int col, const QString &text)
{
    set(FirstFlowRow + FlowBlockRows * d + what, col, text);
}

void SetupTableBuilder::setColumns(int n)
{
    // For example, 0 becomes 1 and 12 becomes 9.
    t.ColCount = std::clamp(n, 1, TSetupTable::MaxCols);
}

void SetupTableBuilder::showSystem(int i, int picture)
{
    if (i >= 1 && i <= TSetupTable::Pictures)
        t.Picture[i - 1] = picture;
}

int SchemePicture(int devType, int kind)
{
    const FamilyDescriptor *f = FamilyOf(devType);
    // 100 is the unknown-scheme picture.
    return f ? f->schemePicture(kind) : 100;
}

TSetupTable DecodeSetupTable(const QByteArray &rtc, int devType, const FamilyNames &names)
{
    SetupTableBuilder tb;
    if (const FamilyDescriptor *f = FamilyOf(devType))
        f->fillSetupTable(tb, rtc, names);
    return tb.t;
}

} // namespace kelvo
