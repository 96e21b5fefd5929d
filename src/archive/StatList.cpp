// The list of days and months of a statistics window: its entries, their day
// keys (RecDates) and the dates of the daily and monthly ring positions.
#include "archive/StatChild.h"

#include "base/BcdDate.h"
#include "archive/Family.h"
#include "archive/Families.h"

#include <unordered_set>

namespace kelvo {

namespace {

// Bytes 1, 2 and 3 of a key must form a valid BCD date; byte 0 plays no part.
bool keyHasDate(uint32_t key)
{
    return ValidBcdDate(uint8_t(key >> 8), uint8_t(key >> 16), uint8_t(key >> 24));
}

// Each of key bytes 1, 2 and 3 is printed as two upper-case hex digits, which reads as decimal for
// BCD, joined by the family's separator or '/' when there is no family; key 0x24031500 gives
// "15/03/24".
QString entryText(uint32_t key, const FamilyDescriptor *family)
{
    const QChar sep = family ? QChar(family->dateSeparator) : QLatin1Char('/');
    auto hex2 = [](uint32_t b) { return QStringLiteral("%1").arg(b & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); };
    return hex2(key >> 8) + sep + hex2(key >> 16) + sep + hex2(key >> 24);
}

} // namespace

// Starts from an empty list; returns false only when GetDevInfo fails, and true with an empty list
// when there is no data or the ring for recType holds no positions.
bool StatChild::FillList(int recType)
{
    clearList();
    if (!GetDevInfo())
        return false;
    if (!HasData())
        return true;
    syncLongArchive();
    const FamilyDescriptor *family = FamilyOf(DevType());
    m_lflash = ArchiveSize();
    m_listRange = ListRing(DevType(), FLongArchive(), recType);
    if (m_listRange.count() <= 0)
        return true;

    auto usable = [&](const TStatRecord &r) {
        return keyHasDate(r.Key) && (!family || !family->listChecksRecords || ValidCS(r.Ofs));
    };

    // Daily and monthly lists fill m_dayDates by ring position minus first; slots past its size or
    // with unusable records keep their value.
    if (recType != RecHour) {
        for (int p = m_listRange.first; p <= m_listRange.last; ++p) {
            const int i = p - m_listRange.first;
            if (i < int(m_dayDates.size()) && usable(Records()[p]))
                m_dayDates[i] = BcdKeyToDate(Records()[p].Key);
        }
    }

    // Only the first usable record of each day (key with byte 0 cleared) is listed, in ring order,
    // so m_recDates and m_listEntries grow in step.
    std::unordered_set<uint32_t> seen;
    for (int p = m_listRange.first; p <= m_listRange.last; ++p) {
        const TStatRecord &r = Records()[p];
        if (!usable(r))
            continue;
        const uint32_t day = r.Key & 0xFFFFFF00u;
        if (!seen.insert(day).second)
            continue;
        m_recDates.push_back(day);
        m_listEntries.push_back({entryText(day, family), day, p});
    }

    // Only the entry is dropped, not its key; m_firstHidden makes RowKey step over it.
    if (recType != RecHour && Options.HideFirst && !m_listEntries.empty()) {
        m_listEntries.erase(m_listEntries.begin());
        m_firstHidden = true;
    }
    return true;
}

// Row 0 maps to m_recDates[1] when the first entry is hidden; a negative or too large row gives 0.
uint32_t StatChild::RowKey(int row) const
{
    const qsizetype n = qsizetype(row) + (m_firstHidden ? 1 : 0);
    return row >= 0 && n < qsizetype(m_recDates.size()) ? m_recDates[n] : 0;
}

} // namespace kelvo
