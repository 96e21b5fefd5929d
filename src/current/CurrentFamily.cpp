/*
 * Maps a meter family code to its current-values descriptor by a linear search over a fixed table
 * of three entries; an unknown code gives nullptr.
 */
#include "current/CurrentFamily.h"

#include "current/family102/Current102.h"
#include "current/family382/Current382.h"
#include "current/family386/Current386.h"

namespace kelvo::current {

namespace {
constexpr const CurrentFamily *kCurrentFamilies[] = {&Current386, &Current382, &Current102};
} // namespace

const CurrentFamily *CurrentFamilyOf(int devType)
{
    for (const CurrentFamily *f : kCurrentFamilies)
        if (f->devType == devType)
            return f;
    return nullptr;
}

} // namespace kelvo::current
