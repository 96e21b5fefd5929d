/*
 * Keeps the three family descriptors in one fixed array and answers lookups over it: by code, by
 * statistics-file extension plus timer image, and whether an extension is any family's. Array
 * order matters: files are offered to the families front to back, and the last entry (386) takes a
 * file none claims.
 */
#include "archive/Family.h"

#include "archive/family102/Family102.h"
#include "archive/family382/Family382.h"
#include "archive/family386/Family386.h"

#include <iterator>

namespace kelvo {

namespace {
// Identity marks are tried in this order: "382-1" before "FLK-382".
constexpr const FamilyDescriptor *kFamilies[] = {&Family102, &Family382, &Family386};
} // namespace

const FamilyDescriptor *FamilyOf(int devType)
{
    for (const FamilyDescriptor *f : kFamilies)
        if (f->devType == devType)
            return f;
    return nullptr;
}

bool HoldsLongArchive(int devType, const QByteArray &rtc, bool flashSizeOverride)
{
    const FamilyDescriptor *f = FamilyOf(devType);
    // A family whose isLongArchive is null, or an unknown code, gives false without calling it.
    return f && f->isLongArchive && f->isLongArchive(rtc, flashSizeOverride);
}

uint8_t ByteSum(const uint8_t *p, int size)
{
    uint8_t sum = 0;
    for (int i = 0; i < size; ++i)
        sum = uint8_t(sum + p[i]);
    return sum;
}

std::span<const FamilyDescriptor *const> AllFamilies()
{
    return kFamilies;
}

const FamilyDescriptor &FamilyOfFile(const QString &extension, const QByteArray &rtc)
{
    for (const FamilyDescriptor *f : kFamilies)
        if (f->ownsFile(extension, rtc))
            return *f;
    return *kFamilies[std::size(kFamilies) - 1];
}

bool IsStatFileExtension(const QString &extension)
{
    for (const FamilyDescriptor *f : kFamilies)
        for (const char *e : f->fileExtensions)
            if (e && extension.compare(QLatin1String(e), Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

} // namespace kelvo
