#pragma once
// The setup table: a meter's configuration as its timer memory stores it (not
// the decoded passport): per heat system the kind and scheme picture, the
// channel lists, the smallest temperature difference and per flow channel the
// limits, the frequency or pulse weight and the pipe diameter.
#include "archive/Families.h"

#include <QByteArray>
#include <QString>
#include <array>

namespace kelvo {

struct TSetupTable
{
    static constexpr int Rows = 30;
    static constexpr int MaxCols = 9;   // labels and eight systems
    static constexpr int Pictures = 6;  // Img1..Img6

    QString Caption;
    int ColCount = 1;                   // columns in use, 1..MaxCols
    // Texts as the grid shows them; [row][col], column 0 holds the labels.
    std::array<std::array<QString, MaxCols>, Rows> Cells;
    // Picture number of Img1..Img6, or -1 where the system is hidden.
    std::array<int, Pictures> Picture{-1, -1, -1, -1, -1, -1};
};

// Scheme picture of a system kind: 0..13, 18, 19, or 100 for an unknown scheme.
int SchemePicture(int devType, int kind);
// The pictures that exist, in order.
constexpr std::array<int, 17> SchemePictureNumbers{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18, 19, 100};

// Decodes the setup table of a timer image (shorter images read as zeros
// beyond their end), the kinds named by `names` (the "SystemNames" settings).
TSetupTable DecodeSetupTable(const QByteArray &rtc, int devType, const FamilyNames &names = FamilyNames());

} // namespace kelvo
