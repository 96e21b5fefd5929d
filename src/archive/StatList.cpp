// The list of days and months of a statistics window: its entries, their day
// keys (RecDates) and the dates of the daily and monthly ring positions.
#include "archive/StatChild.h"

#include "base/BcdDate.h"
#include "archive/Family.h"
#include "archive/Families.h"

#include <unordered_set>

namespace kelvo {

namespace {

bool keyHasDate(uint32_t key)
{
    return ValidBcdDate(uint8_t(key >> 8), uint8_t(key >> 16), uint8_t(key >> 24));
}

QString entryText(uint32_t key, const FamilyDescriptor *family)
{
    const QChar sep = family ? QChar(family->dateSeparator) : QLatin1Char('/');
    auto hex2 = [](uint32_t b) { return QStringLiteral("%1").arg(b & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); };
    return hex2(key >> 8) + sep + hex2(key >> 16) + sep + hex2(key >> 24);
}

} // namespace

bool StatChild::FillList(int recType)
{
    RecDates.clear();
    DayDates.fill(QDate());
    ListEntries.clear();
    FirstHidden = false;
    LFlash.clear();
    ListRange = {};
    if (!GetDevInfo())
        return false;
    if (!HasData)
        return true;
    syncLongArchive();
    const FamilyDescriptor *family = FamilyOf(DevType);
    if (family && family->longRings)
        LFlash = FLongArchive ? QStringLiteral("1024K") : QStringLiteral("512K");
    ListRange = ListRing(DevType, FLongArchive, recType);
    if (ListRange.count() <= 0)
        return true;

    auto usable = [&](const TStatRecord &r) {
        return keyHasDate(r.Key) && (!family || !family->listChecksRecords || ValidCS(r.Ofs));
    };

    if (recType != RecHour) {
        for (int p = ListRange.first; p <= ListRange.last; ++p) {
            const int i = p - ListRange.first;
            if (i < int(DayDates.size()) && usable(Records[p]))
                DayDates[i] = BcdKeyToDate(Records[p].Key);
        }
    }

    std::unordered_set<uint32_t> seen;
    for (int p = ListRange.first; p <= ListRange.last; ++p) {
        const TStatRecord &r = Records[p];
        if (!usable(r))
            continue;
        const uint32_t day = r.Key & 0xFFFFFF00u;
        if (!seen.insert(day).second)
            continue;
        RecDates.push_back(day);
        ListEntries.push_back({entryText(day, family), day, p});
    }

    if (recType != RecHour && Options.HideFirst && !ListEntries.empty()) {
        ListEntries.erase(ListEntries.begin());
        FirstHidden = true;
    }
    return true;
}

uint32_t StatChild::RowKey(int row) const
{
    const qsizetype n = qsizetype(row) + (FirstHidden ? 1 : 0);
    return row >= 0 && n < qsizetype(RecDates.size()) ? RecDates[n] : 0;
}

} // namespace kelvo
