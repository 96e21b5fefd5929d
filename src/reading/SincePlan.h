#pragma once
// An incremental read: the archive pages a meter has written since an earlier
// statistics file of it. Each ring with a write pointer is read from the page
// the file's timer image points at up to the one the meter points at now
// (wrapping); a ring without one is read whole. Every other page the full read
// scans comes from the file, so the result equals what a full read would save
// in every page it scans. Before it trusts the file the session checks that
// the meter still holds the file's newest record of each ring (probes): a ring
// that wrapped past it, as the pointers alone cannot tell, needs a full read.
// Pure functions; the session executes the plan.
#include "reading/ReadPlan.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstdint>

namespace kelvo {

// An earlier statistics file as the plan uses it.
struct SinceFile
{
    QString path;
    QByteArray stat; // 1,048,576 bytes
    QByteArray rtc;  // 8,192 bytes
    uint16_t devType = 0;
};

// Loads path; an empty text, or why the file cannot serve (missing, unreadable,
// of a wrong size, an early end's ".partial" file), in Russian.
QString LoadSinceFile(const QString &path, SinceFile &out);

// The meter as the session found it.
struct SinceMeter
{
    uint16_t devType = 0;
    bool longArchive = false;
    uint8_t model = 0, mod = 0; // 386 only
    QByteArray rtc;             // timer image just read
};

// The 4 stamp bytes of a page the meter must still hold as the file does.
struct SinceProbe
{
    QString ring;           // "часового", "суточного", "месячного"
    int page = 0;
    uint32_t addr = 0;      // archive address of the stamp
    uint8_t expect[4] = {}; // the file's bytes (zeros: an erased page)
};

struct SincePlan
{
    QString fallback;           // why a full read is needed; empty when the plan holds
    QVector<SinceProbe> probes;
    QVector<int> pages;         // read as the full read does: first 4 bytes, then page or zeros
};

SincePlan sincePlan(const SinceFile &file, const SinceMeter &meter, bool flashSizeOverride);

// Does the meter still hold the probed stamp? Erased bytes (FF) match the
// zeros a full read stores for an erased page.
bool ProbeHolds(const SinceProbe &p, const uint8_t got[4]);

// The image the new pages are merged into: the file's pages 0..scanLast,
// zeros after them (a full read leaves those zero).
QByteArray SinceBaseImage(const SinceFile &file, const ArchiveGeometry &g);

// Pages of the base image (those the plan does not read) that must be asked
// of the meter again before they are trusted. A full read stores a written
// record or zeros for an erased page, so `suspect` are the pages that are
// neither (a record whose checks fail, as the statistics window checks
// records); `zero` are the zero pages, which only the meter can tell from a
// record zeroed in the file.
struct SinceBaseCheck
{
    QVector<int> suspect;
    QVector<int> zero;
};
SinceBaseCheck CheckSinceBase(const QByteArray &base, const ArchiveGeometry &g, const QVector<int> &planned);

} // namespace kelvo
