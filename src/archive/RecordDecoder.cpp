/*
 * Decodes one archive record for one heat system. It finds the family descriptor and locates the
 * record and its predecessor through the sorted index. It then wraps both in bounds-checked views
 * and hands them to the family's own decoder. Door-sensor bytes are filled before the system
 * checks, so they come back even when sysNo is out of range or the system is absent.
 */
#include "archive/RecordDecoder.h"

#include "archive/Family.h"
#include "archive/RecordView.h"

namespace kelvo {

TRecData DecodeRecord(const DecodeContext &ctx, uint32_t index, int sysNo)
{
    TRecData rec;
    const FamilyDescriptor *family = FamilyOf(ctx.DevType);
    if (!family || index >= ctx.Records->size())
        return rec;
    const int size = family->recordSize();
    // With the long archive the ring start is doubled before the comparison. For example,
    // RegionStart 100 gives 200, and index 200 or below counts as first.
    const uint32_t start = ctx.FLongArchive ? ctx.RegionStart * 2 : ctx.RegionStart;
    const bool first = index <= start;
    const uint32_t ofs = (*ctx.Records)[index].Ofs;
    // A first record uses its own offset as its predecessor, so prev is readable but every delta
    // is 0.
    const uint32_t prevOfs = first ? ofs : (*ctx.Records)[index - 1].Ofs;
    // Offsets come from the index; a record past the image reads as zeros.
    const RecView cur{ctx.StatBuff, InBounds(*ctx.StatBuff, ofs, size) ? qsizetype(ofs) : 0,
                      InBounds(*ctx.StatBuff, ofs, size) ? size : 0};
    const RecView prev{ctx.StatBuff, InBounds(*ctx.StatBuff, prevOfs, size) ? qsizetype(prevOfs) : 0,
                       InBounds(*ctx.StatBuff, prevOfs, size) ? size : 0};
    const RecordPair x{cur, prev, first};
    rec.HasPrevious = !first;

    if (family->doorSensorsAt && ctx.Shkap) {
        rec.Shkap[0] = cur.u8(family->doorSensorsAt);
        rec.Shkap[1] = cur.u8(family->doorSensorsAt + 1);
    }
    if (sysNo < 1 || sysNo > 8)
        return rec;
    const TSystemInfo &s = ctx.DevInfo->Systems[sysNo];
    if (!s.Present)
        return rec;
    family->decodeRecord(ctx, x, sysNo, s, rec);
    return rec;
}

} // namespace kelvo
