#pragma once
// The data of one statistics window: a meter image (archive and timer memory),
// its passport, the sorted record index and the list of days or months.
// Records are decoded on request and handed out as values. The window
// (TStatChildFrm) owns one; reports and the command line use it directly.
// Each operation reads its settings from Options, which the holder fills at
// the moment of use.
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

    // ---- the image
    QByteArray StatBuff; // always StatBuffSize bytes
    QByteArray RTCBuff;  // always RTCBuffSize bytes
    int DevType = 0;
    bool HasData = false;
    ArchiveOptions Options;

    // Replaces the image (copies; shorter arrays leave the rest zero, longer
    // ones are cut) and sets DevType and HasData, as opening a read image does.
    void setImage(const QByteArray &stat, const QByteArray &rtc, int devType);
    // Clears both buffers, DevType, HasData and everything decoded.
    void clear();

    // ---- passport
    TDevInfo DevInfo;
    bool fMagistral = false;
    // Decodes DevInfo from RTCBuff with the current options. False (and a
    // Russian text in DevInfoError) when the device number is unreadable;
    // DevInfo then has no systems.
    bool GetDevInfo();
    QString DevInfoError;
    int32_t Du_382(int channel) const;

    // ---- index
    TRecordIndex Records{};
    bool FLongArchive = false;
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
    std::vector<uint32_t> RecDates;      // one day key per entry, before "HideFirst"
    std::array<QDate, 768> DayDates{};   // daily/monthly: date at each ring position (relative)
    std::vector<ListEntry> ListEntries;  // as the list shows them (first removed by HideFirst)
    bool FirstHidden = false;            // HideFirst removed an entry: row n is RecDates[n + 1]
    QString LFlash;                      // "1024K", "512K" (386) or empty
    RingRange ListRange;                 // positions the list considered
    // Steps 1-8 of filling the list: passport, long archive, entries. False
    // when the passport could not be decoded (the list stays empty).
    bool FillList(int recType);
    // Day key of list row `row` (taking "HideFirst" into account); 0 outside.
    uint32_t RowKey(int row) const;

    // Caption of the system group with an apartment, empty without one.
    QString ApartmentCaption(int sysNo) const;
    // Model text: the family descriptor's model name.
    QString ModelName() const;

private:
    DecodeContext context(int recType) const;
};

} // namespace kelvo
