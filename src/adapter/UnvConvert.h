#pragma once
// An adapter file turned into a statistics file: where its hourly and daily
// parts and its 2048 timer bytes go in the image, which bytes the conversion
// sets, the extension and the file name. Pure functions; nothing is written.
#include "adapter/UnvTable.h"
#include "archive/Family.h"

#include <QByteArray>
#include <QString>

namespace kelvo {

// Where the parts of a file go in the build buffer (zeroed first).
struct UnvLayout
{
    int devType = 386;
    bool longArchive = false;
    int dayOffset = 0;    // start of the daily ring in the archive image
    int timerOffset = 0;  // = archive bytes of the file (1 MiB or 512 KiB)
    int fileBytes = 0;    // 1,052,672 or 526,336
};

// The family of an entry kind (archive/Family.h: adapterKind); a kind several
// families share is told by the table's record size (256: 382, 64: 102).
// nullptr when no family fits.
const FamilyDescriptor *UnvFamily(uint8_t kind, uint16_t recordSize);
// Layout of a family's file; longArchive counts only for a family that has one.
UnvLayout UnvLayoutFor(const FamilyDescriptor &family, bool longArchive);

// Why an entry cannot be taken, in Russian and naming the file; empty when it
// can. Checks what the table alone tells (length 1..32 units, blocks within
// the 16-bit block numbers, the parts within the contents, a kind-1 record
// size, parts that fit no layout), so a refused file is never downloaded.
QString UnvEntryProblem(const UnvEntry &e, const UnvDescriptor &d);

struct UnvImage
{
    int devType = 386;
    QByteArray stat;     // archive image: 1 MiB (386 long) or 512 KiB
    QByteArray rtc;      // the 2048 timer bytes as converted
    QByteArray tail;     // written after rtc: 2048 zero bytes for a long 386 file
    QString extension;   // ".386", ".3k2", ".3m9", ".382", ".391"
};

// Converts downloaded contents (units × 32768 bytes from the first block) of
// file e. false with a Russian reason (naming the file) when the parts do not
// fit the layout the timer bytes choose.
bool ConvertUnvFile(const UnvEntry &e, const UnvDescriptor &d, const QByteArray &contents,
                    UnvImage &out, QString *error);

// "NAME_DD_MM_YY@HH_MM_SS.ext" (two hex digits of the BCD bytes each); NAME
// is fallbackName when the descriptor's name is blank.
QString UnvStatFileName(const UnvDescriptor &d, const QString &extension, const QString &fallbackName = QString());
// The name of a file whose descriptor names nothing: the meter's number from
// its timer memory, else "unv" and the file's number.
QString UnvFallbackName(const UnvImage &img, int file);

} // namespace kelvo
