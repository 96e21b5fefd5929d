// The incremental read of the archive phase: check the earlier file against
// the meter, make sure the meter still holds the file's newest records, then
// read only the planned pages into the file's image.
#include "link/Umod07.h"
#include "reading/ReadHost.h"
#include "reading/SincePlan.h"
#include "reading/ReadSession.h"

#include <QDir>
#include <QFileInfo>
#include <cstring>

namespace kelvo {

ReadSession::SinceResult ReadSession::ReadSince()
{
    SinceFile file;
    QString why = LoadSinceFile(R.sinceFile, file);
    SincePlan plan;
    if (why.isEmpty()) {
        const SinceMeter meter{FDevType, FLongArchive, FModelCode, FModCode, tmpRTCBuff};
        plan = sincePlan(file, meter, R.session.flashSizeOverride);
        why = plan.fallback;
    }
    for (int i = 0; why.isEmpty() && i < plan.probes.size(); ++i) {
        const SinceProbe &p = plan.probes[i];
        uint8_t got[4] = {0, 0, 0, 0};
        if (!readFlash(p.addr, got, 4))
            return SinceResult::Ended;
        if (!ProbeHolds(p, got))
            why = QStringLiteral("кольцо %1 архива переписано после чтения файла %2")
                      .arg(p.ring, QFileInfo(file.path).fileName());
    }
    if (!why.isEmpty())
        return sinceFallBack(why);

    const ArchiveGeometry g = archiveGeometry(FDevType, FLongArchive);
    const uint32_t piece = ArchivePiece(FDevType, R.packetSize);
    const uint32_t ps = g.pageSize;
    tmpStatBuff = SinceBaseImage(file, g);
    LogEvent(QStringLiteral("Дочитывание новых записей к файлу %1: страниц %2 из %3")
                 .arg(QDir::toNativeSeparators(file.path))
                 .arg(plan.pages.size())
                 .arg(g.scanLast + 1));
    // The file's own pages are trusted only when they pass the record checks;
    // the others are asked of the meter again.
    const SinceBaseCheck check = CheckSinceBase(tmpStatBuff, g, plan.pages);
    SetProgressRange(0, int(plan.pages.size() + check.suspect.size() + check.zero.size()));
    SetProgress(0);
    int step = 0;
    auto *img = reinterpret_cast<uint8_t *>(tmpStatBuff.data());
    // As the full read: an erased page (FF FF FF FF first) is stored as zeros.
    auto readAsFullRead = [&](int page, bool &erased) {
        const uint32_t addr = uint32_t(page) * ps;
        uint8_t head[4] = {0, 0, 0, 0};
        if (!readFlash(addr, head, 4))
            return false;
        erased = head[0] == 0xFF && head[1] == 0xFF && head[2] == 0xFF && head[3] == 0xFF;
        if (erased)
            std::memset(img + addr, 0, ps);
        else if (!readPage(addr, ps, piece, {}, {}))
            return false;
        SetProgress(++step);
        return true;
    };
    bool erased = false;
    for (int i = 0; i < plan.pages.size(); ++i) {
        SetStatus(QStringLiteral("Чтение новых записей: страница %1 из %2").arg(i + 1).arg(plan.pages.size()));
        if (!readAsFullRead(plan.pages[i], erased))
            return SinceResult::Ended;
    }
    int reread = 0;
    const QVector<int> checked = check.suspect + check.zero;
    for (int i = 0; i < checked.size(); ++i) {
        SetStatus(QStringLiteral("Проверка страниц файла: %1 из %2").arg(i + 1).arg(checked.size()));
        if (!readAsFullRead(checked[i], erased))
            return SinceResult::Ended;
        if (i < check.suspect.size() || !erased)
            ++reread;
    }
    LogEvent(QStringLiteral("Проверка страниц файла %1: страниц перечитано: %2")
                 .arg(QFileInfo(file.path).fileName())
                 .arg(reread));
    return SinceResult::Done;
}

ReadSession::SinceResult ReadSession::sinceFallBack(const QString &reason)
{
    const QString text = QStringLiteral("Дочитать новые записи нельзя: ") + reason;
    const bool ask = R.sinceFallback == SinceFallback::Ask;
    bool full = R.sinceFallback == SinceFallback::FullRead;
    if (full || ask) {
        LogEvent(text);
        full = full || (m_host && m_host->AskFullRead(*this, reason));
    }
    if (full) {
        LogEvent(QStringLiteral("Выполняется полное чтение"));
        return SinceResult::FullRead;
    }
    FOutcome = ReadOutcome::Refused;
    SetStatus(addressText());
    EnableUI();
    ModemHangUp();
    mod07->ClosePort();
    ShowPacketStats();
    if (!ask) // the user who answered needs no box
        LogError(text);
    return SinceResult::Ended;
}

} // namespace kelvo
