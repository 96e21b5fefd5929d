#pragma once
// The data of one statistics window: a meter image (archive and timer memory),
// its passport, the sorted record index and the list of days or months.
// Users read the image and what is decoded from it; only setImage, setArchive
// and clear replace the image, and GetDevInfo, ISortStatData and FillList
// decode from it. Records are decoded on request and handed out as values.
// The window (TStatChildFrm) owns one; reports and the command line use it
// directly. Each operation reads its settings from Options, which the holder
// fills at the moment of use.
#include "archive/ArchiveOptions.h"
#include "archive/DevInfo.h"
#include "archive/RecordDecoder.h"
#include "archive/RecordIndex.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace kelvo {

constexpr int StatBuffSize = 1048576; // archive image
constexpr int RTCBuffSize = 8192;     // timer image

class StatChild
{
public:
    StatChild();

    // ---- the image: read-only to its users; only setImage, setArchive and
    // clear change it.
    const QByteArray &StatBuff() const { return m_statBuff; } // always StatBuffSize bytes
    const QByteArray &RTCBuff() const { return m_rtcBuff; }   // always RTCBuffSize bytes
    int DevType() const { return m_devType; }
    bool HasData() const { return m_hasData; }
    // The settings decoding uses; the holder fills them at the moment of use.
    ArchiveOptions Options;

    // Replaces the image (copies; shorter arrays leave the rest zero, longer
    // ones are cut) and sets DevType and HasData, as opening a read image does.
    void setImage(const QByteArray &stat, const QByteArray &rtc, int devType, bool hasData = true);
    // Clears both buffers, DevType, HasData and everything decoded.
    void clear();
    // Replaces the archive image only (as setImage does), keeping the timer
    // image and the passport, and sorts the index again.
    void setArchive(const QByteArray &stat);

    // ---- passport, decoded by GetDevInfo
    const TDevInfo &DevInfo() const { return m_devInfo; }
    bool fMagistral() const { return m_magistral; }
    // Decodes DevInfo from RTCBuff with the current options. False (and a
    // Russian text in DevInfoError) when the device number is unreadable;
    // DevInfo then has no systems.
    bool GetDevInfo();
    const QString &DevInfoError() const { return m_devInfoError; }
    int32_t Du_382(int channel) const;

    // ---- index, built by ISortStatData
    const TRecordIndex &Records() const { return m_records; }
    bool FLongArchive() const { return m_longArchive; }
    bool ValidCS(uint32_t ofs) const;
    bool ValidRecord(uint32_t ofs) const;
    // Decides the long archive (386) and builds and sorts Records.
    void ISortStatData();
    // Sorts again when the long-archive test no longer agrees with the index
    // (Options.FlashSizeOverride may have changed since the sort).
    void syncLongArchive();

    // ---- decoding
    // Record index `index` of the ring of kind recType (RecHour, RecDay,
    // RecMonth) for system sysNo (1..8), decoded with the current options.
    // Reads the image only: the same arguments give the same record.
    TRecData DecodeRecord(int recType, uint32_t index, int sysNo) const;

    // ---- the list of days (hourly, daily) or months, for the chosen kind
    struct ListEntry
    {
        QString Text;        // "15.06.19" (386) or "15/06/19" (382, 102)
        uint32_t DayKey = 0; // BCD year, month, day, 0
        int FirstIndex = 0;  // position in Records of the entry's first record
    };
    // one day key per entry, before "HideFirst"
    const std::vector<uint32_t> &RecDates() const { return m_recDates; }
    // daily/monthly: date at each ring position (relative)
    const std::array<QDate, 768> &DayDates() const { return m_dayDates; }
    // as the list shows them (first removed by HideFirst)
    const std::vector<ListEntry> &ListEntries() const { return m_listEntries; }
    // HideFirst removed an entry: row n is RecDates()[n + 1]
    bool FirstHidden() const { return m_firstHidden; }
    // ArchiveSize() of the image the list was filled from
    const QString &LFlash() const { return m_lflash; }
    // positions the list considered
    RingRange ListRange() const { return m_listRange; }
    // Steps 1-8 of filling the list: passport, long archive, entries. False
    // when the passport could not be decoded (the list stays empty).
    bool FillList(int recType);
    // Day key of list row `row` (taking "HideFirst" into account); 0 outside.
    uint32_t RowKey(int row) const;

    // Caption of the system group with an apartment, empty without one.
    QString ApartmentCaption(int sysNo) const;
    // Model text: the family descriptor's model name.
    QString ModelName() const;
    // "1024K" or "512K" for a family with a long and a short archive; empty otherwise.
    QString ArchiveSize() const;

private:
    friend struct StatChildTestAccess; // tests set up passports and bytes by hand
    DecodeContext context(int recType) const;
    void clearList();

    QByteArray m_statBuff;
    QByteArray m_rtcBuff;
    int m_devType = 0;
    bool m_hasData = false;
    TDevInfo m_devInfo;
    bool m_magistral = false;
    TRecordIndex m_records{};
    bool m_longArchive = false;
    QString m_devInfoError;
    std::vector<uint32_t> m_recDates;
    std::array<QDate, 768> m_dayDates{};
    std::vector<ListEntry> m_listEntries;
    bool m_firstHidden = false;
    QString m_lflash;
    RingRange m_listRange;
};

} // namespace kelvo
