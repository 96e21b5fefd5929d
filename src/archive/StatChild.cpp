#include "archive/StatChild.h"

#include "base/ByteOrder.h"
#include "archive/Family.h"
#include "archive/Families.h"

#include <cstring>

namespace kelvo {

StatChild::StatChild()
    : StatBuff(StatBuffSize, '\0'), RTCBuff(RTCBuffSize, '\0')
{
}

void StatChild::setImage(const QByteArray &stat, const QByteArray &rtc, int devType)
{
    clear();
    std::memcpy(StatBuff.data(), stat.constData(), std::min<qsizetype>(stat.size(), StatBuffSize));
    std::memcpy(RTCBuff.data(), rtc.constData(), std::min<qsizetype>(rtc.size(), RTCBuffSize));
    DevType = devType;
    HasData = true;
}

void StatChild::clear()
{
    StatBuff.fill('\0', StatBuffSize);
    RTCBuff.fill('\0', RTCBuffSize);
    DevType = 0;
    HasData = false;
    DevInfo = TDevInfo{};
    DevInfoError.clear();
    fMagistral = false;
    Records.fill(TStatRecord{});
    FLongArchive = false;
    RecDates.clear();
    DayDates.fill(QDate());
    ListEntries.clear();
    FirstHidden = false;
    LFlash.clear();
    ListRange = {};
}

bool StatChild::GetDevInfo()
{
    DevInfoResult r = DecodeDevInfo(RTCBuff, DevType, Options.DevInfo);
    DevInfo = r.info;
    fMagistral = r.fMagistral;
    DevInfoError = r.error;
    return r.ok;
}

int32_t StatChild::Du_382(int channel) const
{
    return kelvo::Du_382(RTCBuff, channel);
}

bool StatChild::ValidCS(uint32_t ofs) const
{
    return kelvo::ValidCS(StatBuff, DevType, ofs);
}

bool StatChild::ValidRecord(uint32_t ofs) const
{
    return kelvo::ValidRecord(StatBuff, DevType, ofs);
}

void StatChild::ISortStatData()
{
    FLongArchive = HoldsLongArchive(DevType, RTCBuff, Options.FlashSizeOverride);
    SortStatData(StatBuff, DevType, FLongArchive, Records);
}

void StatChild::syncLongArchive()
{
    if (HoldsLongArchive(DevType, RTCBuff, Options.FlashSizeOverride) != FLongArchive)
        ISortStatData();
}

DecodeContext StatChild::context(int recType) const
{
    DecodeContext c;
    c.StatBuff = &StatBuff;
    c.RTCBuff = &RTCBuff;
    c.DevType = DevType;
    c.DevInfo = &DevInfo;
    c.Records = &Records;
    c.FLongArchive = FLongArchive;
    c.fMagistral = fMagistral;
    c.RegionStart = ArchiveRegionStart(DevType, recType);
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
    return kelvo::ApartmentCaption(RTCBuff, DevType, sysNo);
}

QString StatChild::ModelName() const
{
    const FamilyDescriptor *f = FamilyOf(DevType);
    return f ? f->modelName(RTCBuff) : QStringLiteral("ФЛК-382");
}

} // namespace kelvo
