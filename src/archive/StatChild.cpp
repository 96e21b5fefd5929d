/*
 * Holds one window's meter image in fixed-size buffers and the data decoded from it. setImage and
 * setArchive copy bytes in, GetDevInfo decodes the passport from the timer image, and
 * ISortStatData decides the long archive and builds the index. setImage neither decodes nor sorts,
 * so callers run those steps after it. context() hands out pointers into this object, which stay
 * valid only while it lives and its image is not replaced.
 */
#include "archive/StatChild.h"

#include "base/ByteOrder.h"
#include "archive/Family.h"
#include "archive/Families.h"

#include <cstring>

namespace kelvo {

// Both buffers are allocated at full size here; the later copies and fills keep those sizes.
StatChild::StatChild()
    : m_statBuff(StatBuffSize, '\0'), m_rtcBuff(RTCBuffSize, '\0')
{
}

void StatChild::setImage(const QByteArray &stat, const QByteArray &rtc, int devType, bool hasData)
{
    clear();
    // Bytes past the source's end stay zero from clear(); longer sources are cut at the buffer
    // size.
    std::memcpy(m_statBuff.data(), stat.constData(), std::min<qsizetype>(stat.size(), StatBuffSize));
    std::memcpy(m_rtcBuff.data(), rtc.constData(), std::min<qsizetype>(rtc.size(), RTCBuffSize));
    m_devType = devType;
    m_hasData = hasData;
}

void StatChild::setArchive(const QByteArray &stat)
{
    // Only the archive is zeroed and replaced; the timer image, the passport and the day list are
    // kept.
    m_statBuff.fill('\0', StatBuffSize);
    std::memcpy(m_statBuff.data(), stat.constData(), std::min<qsizetype>(stat.size(), StatBuffSize));
    ISortStatData();
}

void StatChild::clear()
{
    m_statBuff.fill('\0', StatBuffSize);
    m_rtcBuff.fill('\0', RTCBuffSize);
    m_devType = 0;
    m_hasData = false;
    m_devInfo = TDevInfo{};
    m_devInfoError.clear();
    m_magistral = false;
    m_records.fill(TStatRecord{});
    m_longArchive = false;
    clearList();
}

void StatChild::clearList()
{
    m_recDates.clear();
    m_dayDates.fill(QDate());
    m_listEntries.clear();
    m_firstHidden = false;
    m_lflash.clear();
    m_listRange = {};
}

// The result is stored even when it fails, so DevInfo and DevInfoError always match the last
// decode.
bool StatChild::GetDevInfo()
{
    DevInfoResult r = DecodeDevInfo(m_rtcBuff, m_devType, Options.DevInfo);
    m_devInfo = r.info;
    m_magistral = r.fMagistral;
    m_devInfoError = r.error;
    return r.ok;
}

int32_t StatChild::Du_382(int channel) const
{
    return kelvo::Du_382(m_rtcBuff, channel);
}

bool StatChild::ValidCS(uint32_t ofs) const
{
    return kelvo::ValidCS(m_statBuff, m_devType, ofs);
}

bool StatChild::ValidRecord(uint32_t ofs) const
{
    return kelvo::ValidRecord(m_statBuff, m_devType, ofs);
}

void StatChild::ISortStatData()
{
    m_longArchive = HoldsLongArchive(m_devType, m_rtcBuff, Options.FlashSizeOverride);
    SortStatData(m_statBuff, m_devType, m_longArchive, m_records);
}

void StatChild::syncLongArchive()
{
    // It re-sorts only when the long-archive answer changed, which avoids a full rebuild on every
    // call.
    if (HoldsLongArchive(m_devType, m_rtcBuff, Options.FlashSizeOverride) != m_longArchive)
        ISortStatData();
}

DecodeContext StatChild::context(int recType) const
{
    DecodeContext c;
    c.StatBuff = &m_statBuff;
    c.RTCBuff = &m_rtcBuff;
    c.DevType = m_devType;
    c.DevInfo = &m_devInfo;
    c.Records = &m_records;
    c.FLongArchive = m_longArchive;
    c.fMagistral = m_magistral;
    // The ring start depends on the record kind; DecodeRecord doubles it itself for the long
    // archive.
    c.RegionStart = ArchiveRegionStart(m_devType, recType);
    c.QUnits = Options.QUnits;
    c.Shkap = Options.Shkap;
    c.ForceZpt = Options.ForceZpt;
    return c;
}

TRecData StatChild::DecodeRecord(int recType, uint32_t index, int sysNo) const
{
    return kelvo::DecodeRecord(context(recType), index, sysNo);
}

QString StatChild::ApartmentCaption(int sysNo) const
{
    return kelvo::ApartmentCaption(m_rtcBuff, m_devType, sysNo);
}

QString StatChild::ModelName() const
{
    const FamilyDescriptor *f = FamilyOf(m_devType);
    // An unknown device type falls back to the 382 model text.
    return f ? f->modelName(m_rtcBuff) : QStringLiteral("ФЛК-382");
}

QString StatChild::ArchiveSize() const
{
    const FamilyDescriptor *f = FamilyOf(m_devType);
    if (!f || !f->longRings)
        return {};
    // Only families with long rings report a size; for them the size follows the last sort's
    // decision.
    return m_longArchive ? QStringLiteral("1024K") : QStringLiteral("512K");
}

} // namespace kelvo
