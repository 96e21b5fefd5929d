// What a session reads: identification, the timer-memory phase, the archive
// pages of the chosen range, and the saving of the statistics file.
#include "archive/Families.h"
#include "archive/Family.h"
#include "archive/TimerPlan.h"
#include "link/Umod07.h"
#include "reading/DumpSave.h"
#include "reading/Identify.h"
#include "reading/ReadPlan.h"
#include "reading/ReadSession.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cstring>
#include <span>

namespace kelvo {

static uint8_t lenByte(uint32_t len) { return uint8_t(len & 0xFF); } // 256 is sent as 0

// The caller keeps offset plus len within img; the span writes straight into the image's bytes.
static std::span<uint8_t> at(QByteArray &img, int offset, uint32_t len)
{
    return {reinterpret_cast<uint8_t *>(img.data()) + offset, len};
}

// ---- identification

bool ReadSession::Identify()
{
    const int tries = m_devIdTries;
    uint16_t family = 0;
    QString id;
    // Attempts stop at the first recognised family. After they run out, id holds the last answer,
    // which the failure detail quotes. Any attempt whose text has the adapter mark leaves FAdapter
    // set.
    for (int i = 1; i <= tries; ++i) {
        LogEvent(QStringLiteral("[%1] Определение типа устройства...").arg(i));
        SetStatus(QStringLiteral("Определение типа устройства..."));
        id = mod07->GetDevID(R.devAddr).toUpper();
        family = ClassifyDevId(id, R.session.old386);
        if (IsAdapterId(id))
            FAdapter = true;
        if (family != 0)
            break;
    }
    FDevType = family;
    // The modem and port are released before the error is reported, and the status goes back to
    // the address text.
    if (family == 0) {
        FOutcome = ReadOutcome::NotIdentified;
        LogEvent(QStringLiteral("Ошибка идентификации прибора."));
        ModemHangUp();
        mod07->ClosePort();
        ShowPacketStats();
        LogError(QStringLiteral("Ошибка идентификации прибора.\r\nДополнительная информация: ")
                 + IdentFailureDetail(mod07->LastErrorStr(), id, stopRequested()));
        EnableUI();
        SetStatus(addressText());
        return false;
    }
    // Only families flagged with modelCodes run ModelCodes386. If one of its guarded reads fails,
    // identification ends with false and no reading text is logged.
    if (const FamilyDescriptor *f = FamilyOf(family); f && f->modelCodes && !ModelCodes386())
        return false;
    LogEvent(ReadingText(family, {FModelCode, FModCode}));
    return true;
}

bool ReadSession::ModelCodes386()
{
    ModelCodes c;
    // Through the adapter, one byte of timer memory is taken as the model, and mod stays 0.
    if (FAdapter) {
        uint8_t b = 0;
        mod07->Read_Rtc2k(R.devAddr, 1776, {&b, 1}, 1);
        c.model = b;
    } else {
        uint8_t clk[4] = {0, 0, 0, 0};
        mod07->Read_Rtc128(R.devAddr, 128, {clk, 4}, 4);
        c.model = ClockMarkModel(clk);
        // The text is lower-cased, so the "v7", "v8" and "t" tests ignore case. An empty text
        // leaves only the clock mark and reads no timer bytes.
        const QString ver = mod07->GetSoftVer(R.devAddr).toLower();
        if (!ver.isEmpty()) {
            // Order decides the model. "v7" is set before the timer mark, so b35 0 turns it back
            // to 3. "v8" comes after and wins over the mark. For "v8t", model 6 is then replaced
            // by the second read: b32 17 with b35 0 gives model 3 and mod 61.
            if (ver.contains(QLatin1String("v7")))
                c.model = 5;
            auto read32 = [this] {
                mod07->Read_Rtc2k(R.devAddr, 32, at(tmpRTCBuff, 32, 4), 4);
            };
            if (!Guarded(read32, Phase::Ident))
                return false;
            ApplyTimerMark(c, uint8_t(tmpRTCBuff[32]), uint8_t(tmpRTCBuff[35]));
            if (ver.contains(QLatin1String("v8")))
                c.model = 6;
            if (ver.contains(QLatin1Char('t'))) {
                if (!Guarded(read32, Phase::Ident))
                    return false;
                ApplyTVersionMark(c, uint8_t(tmpRTCBuff[32]), uint8_t(tmpRTCBuff[35]));
            }
        }
    }
    // The codes are stored only when every guarded read passed.
    FModelCode = c.model;
    FModCode = c.mod;
    return true;
}

// ---- timer memory, clock memory, RAM

bool ReadSession::ReadTimerMemory()
{
    TimerPlanInput in;
    in.devType = FDevType;
    in.packetSize = R.packetSize;
    in.model = FModelCode;
    in.readAll = R.readAll || R.readEvents; // the event archive comes with both
    in.adapter = FAdapter;
    in.verOutput = R.session.verOutput;
    const TimerPlan plan = timerPlan(in);

    // m_started restarts at the timer phase, not at identification.
    m_started.restart();
    if (plan.disableUI)
        DisableUI();
    SetProgressRange(0, plan.progressMax);
    const FamilyDescriptor *family = FamilyOf(FDevType);
    if (family && family->progressByPiece)
        SetProgress(0);

    // A step's status texts are all shown before its operation. Each read lands in tmpRTCBuff at
    // imageAt, and any failed guarded read ends the phase with false.
    for (const TimerStep &s : plan.steps) {
        for (const QString &text : s.statuses)
            SetStatus(text);
        switch (s.op) {
        case TimerStep::Rtc2k:
            if (!Guarded([&] { mod07->Read_Rtc2k(R.devAddr, s.addr, at(tmpRTCBuff, s.imageAt, s.len), lenByte(s.len)); },
                         Phase::Timer))
                return false;
            break;
        case TimerStep::Rtc128:
            if (!Guarded([&] { mod07->Read_Rtc128(R.devAddr, uint8_t(s.addr), at(tmpRTCBuff, s.imageAt, s.len), lenByte(s.len)); },
                         Phase::Timer))
                return false;
            break;
        case TimerStep::Ram:
            if (!Guarded([&] { mod07->Read_RAM(R.devAddr, s.addr, at(tmpRTCBuff, s.imageAt, s.len), lenByte(s.len)); },
                         Phase::Timer))
                return false;
            break;
        case TimerStep::SoftVer: {
            const QString ver = mod07->GetSoftVer(R.devAddr);
            ShowPacketStats();
            // The region is zeroed first, so a short text leaves zeros after it. Each character
            // keeps only its low byte.
            std::memset(tmpRTCBuff.data() + s.imageAt, 0, s.len);
            // A longer text runs on into the following bytes, never past the image.
            for (int i = 0; i < ver.size() && s.imageAt + i < RtcSize; ++i)
                tmpRTCBuff[s.imageAt + i] = char(ver.at(i).unicode() & 0xFF);
            break;
        }
        case TimerStep::ModelMarks:
            // The codes are written into the image before HoldsLongArchive reads that image, so
            // this order matters.
            tmpRTCBuff[ModelCodeOffset] = char(FModelCode);
            tmpRTCBuff[ModCodeOffset] = char(FModCode);
            FLongArchive = HoldsLongArchive(FDevType, tmpRTCBuff, R.session.flashSizeOverride);
            break;
        case TimerStep::SpreadRam:
            if (family && family->spreadRamBlock)
                family->spreadRamBlock(tmpRTCBuff.data(), s.addr);
            break;
        }
        // A negative progress value leaves the bar where it is.
        if (s.progress >= 0)
            SetProgress(s.progress);
    }
    return true;
}

// ---- archive pages

bool ReadSession::readFlash(uint32_t addr, uint8_t *dst, uint32_t len)
{
    // The family flag picks the read command for each request, and the result is whatever Guarded
    // returns for the archive phase.
    return Guarded(
        [&] {
            if (const FamilyDescriptor *f = FamilyOf(FDevType); f && f->flashCommand3821)
                mod07->Read_DataFlash3821(R.devAddr, addr, {dst, len}, lenByte(len));
            else
                mod07->Read_DataFlash(R.devAddr, addr, {dst, len}, lenByte(len));
        },
        Phase::Archive);
}

// Each piece lands in tmpStatBuff at the same offset as its flash address. pageSize / piece
// truncates: a 384-byte page with 128-byte pieces reads offsets addr, addr+128 and addr+256, and
// callbacks get k = 0, 1, 2.
bool ReadSession::readPage(uint32_t addr, uint32_t pageSize, uint32_t piece,
                           const std::function<void(uint32_t)> &beforePiece,
                           const std::function<void(uint32_t)> &afterPiece)
{
    auto *img = reinterpret_cast<uint8_t *>(tmpStatBuff.data());
    for (uint32_t k = 0; k < pageSize / piece; ++k) {
        if (beforePiece)
            beforePiece(k);
        if (!readFlash(addr + k * piece, img + addr + k * piece, piece))
            return false;
        if (afterPiece)
            afterPiece(k);
    }
    return true;
}

bool ReadSession::ReadArchive()
{
    // ReadSince decides the incremental read. Any answer but FullRead ends the phase, and only
    // Done counts as success. FullRead goes on to the ordinary range below.
    if (!R.sinceFile.isEmpty()) {
        const SinceResult since = ReadSince();
        if (since != SinceResult::FullRead)
            return since == SinceResult::Done;
    }
    const ArchiveGeometry g = archiveGeometry(FDevType, FLongArchive);
    const uint32_t piece = ArchivePiece(FDevType, R.packetSize);
    const uint32_t ps = g.pageSize;
    const FamilyDescriptor *family = FamilyOf(FDevType);
    const bool byPiece = family && family->progressByPiece;
    SetProgressRange(0, g.progressMax);
    SetProgress(0);
    auto flashText = [](uint64_t n) { return QStringLiteral("Чтение памяти Flash: %1 байт").arg(n); };

    // Reading all visits pages 0 to scanLast. A page whose first 4 bytes are all 0xFF is skipped
    // and left as the image holds it, while progress still advances. A written page has its head
    // read twice: once here and once in readPage.
    if (R.readAll) {
        for (int p = 0; p <= g.scanLast; ++p) {
            const uint32_t addr = uint32_t(p) * ps;
            if (!byPiece)
                SetStatus(flashText(addr));
            uint8_t head[4] = {0, 0, 0, 0};
            if (!readFlash(addr, head, 4))
                return false;
            if (head[0] == 0xFF && head[1] == 0xFF && head[2] == 0xFF && head[3] == 0xFF) {
                if (byPiece)
                    SetStatus(flashText(uint64_t(p + 1) * 384));
                SetProgress(p + 1);
                continue;
            }
            std::function<void(uint32_t)> before, after;
            if (byPiece) {
                before = [&](uint32_t k) { SetStatus(flashText(uint64_t(p + 1) * 384 + k * piece)); };
                after = [&](uint32_t) { SetProgress(p + 1); };
            }
            if (!readPage(addr, ps, piece, before, after))
                return false;
            if (!byPiece)
                SetProgress(p + 1);
        }
        return true;
    }

    if (R.readLast) {
        // The counts are capped to each ring's capacity and written back into R, so the status
        // texts show the capped number.
        R.lastCounter = qMin(R.lastCounter, g.capHour);
        R.lastCounterD = qMin(R.lastCounterD, g.capDay);
        const struct { bool on; ArchiveKind kind; uint32_t n; const char *text; } rings[] = {
            {R.rHour, ArchiveKind::Hour, R.lastCounter, "Чтение часовых : запись %1 из %2"},
            {R.rDay, ArchiveKind::Day, R.lastCounterD, "Чтение суточных : запись %1 из %2"},
        };
        // Each enabled ring gets its own progress range 0..n and is read newest page first. The
        // monthly ring is not in this list.
        for (const auto &r : rings) {
            if (!r.on)
                continue;
            SetProgressRange(0, int(r.n));
            const QVector<int> pages = NewestPages(g, tmpRTCBuff, r.kind, r.n);
            for (int i = 0; i < pages.size(); ++i) {
                if (!readPage(uint32_t(pages[i]) * ps, ps, piece, {}, {}))
                    return false;
                SetProgress(i);
                SetStatus(QString::fromUtf8(r.text).arg(i + 1).arg(r.n));
            }
        }
        return true;
    }

    // The by-dates range is the default. A page is read only when its date lies within
    // begDate..endDate, both ends included. Its date bytes are read for every page of a chosen
    // region.
    const bool kinds[3] = {R.rHour, R.rDay, R.rMonth};
    for (int k = 0; k < 3; ++k) {
        if (!kinds[k])
            continue;
        for (int p = g.first[k]; p <= g.last[k]; ++p) {
            const uint32_t addr = uint32_t(p) * ps;
            SetStatus(flashText(addr));
            uint8_t date[4] = {0, 0, 0, 0};
            if (!readFlash(addr + g.dateOffset, date, 4))
                return false;
            const uint32_t d = PageDate(date);
            if (R.begDate <= d && d <= R.endDate && !readPage(addr, ps, piece, {}, {}))
                return false;
            SetProgress(byPiece ? p * 6 : p);
        }
    }
    return true;
}

// ---- ends of a successful session

void ReadSession::SaveAndFinish()
{
    // When the serial cannot be read, it is 0, and the caption says №0 unless a saved path
    // replaces it.
    const uint32_t serial = DumpSerial(FDevType, tmpRTCBuff);
    QString captText = QStringLiteral("Прибор №") + QString::number(serial);
    FOutcome = ReadOutcome::Success;
    const SaveRules rules = saveRules();
    const FamilyDescriptor *family = FamilyOf(FDevType);
    // Saving happens when the family always saves, autosave is on, a save is forced or an output
    // file is named.
    if ((family && family->alwaysSaved) || rules.autoSave || R.forceSave || !R.outFile.isEmpty()) {
        QString folder, base, ext;
        const bool nowhere = R.outFile.isEmpty() && rules.dataFolder.isEmpty();
        // A named file is split at its last suffix: "dir/a.b.dmp" gives base "a.b" and ext ".dmp";
        // "dir/name" gives base "name" and an empty ext. replace is true only in this case.
        if (!R.outFile.isEmpty()) {
            const QFileInfo fi(R.outFile);
            folder = fi.absolutePath();
            base = fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName();
            ext = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
        } else if (nowhere) {
            // Never the working folder by chance: a request that saves names its folder.
            FOutcome = ReadOutcome::SaveFailed;
            LogError(QStringLiteral("Ошибка записи файла статистики: не задана папка данных"));
        } else {
            folder = DumpFolder(rules.dataFolder, rules.saveToFolder, serial);
            base = DumpBaseName(FDevType, tmpRTCBuff, QDateTime::currentDateTime());
            ext = DumpExtension(FDevType, tmpRTCBuff);
            // Never taken for a full read's file (by a later read or the user).
            if (R.readEvents)
                base += QStringLiteral(".events");
        }
        // For nowhere, the empty result carries neither error nor path, so only the error above is
        // logged and FOutcome stays SaveFailed.
        const DumpSaved saved = nowhere ? DumpSaved{} // said above
                                               : SaveDump(folder, base, ext, !R.outFile.isEmpty(), tmpStatBuff, tmpRTCBuff);
        // An error means the first place failed, even when a fallback folder then took the file.
        // The outcome is SaveFailed either way.
        if (!saved.error.isEmpty()) {
            FOutcome = ReadOutcome::SaveFailed;
            LogError(QStringLiteral("Ошибка записи файла статистики %1: %2")
                         .arg(QDir::toNativeSeparators(QDir(folder).absoluteFilePath(base + ext)), saved.error));
            if (saved.fallback)
                LogEvent(QStringLiteral("Файл статистики сохранен в запасную папку: ")
                         + QDir::toNativeSeparators(saved.path));
            else
                LogEvent(QStringLiteral("Файл статистики не удалось сохранить и в запасные папки"));
        }
        // A path is kept for any file written, fallback included, and the caption then shows it
        // instead of the meter number.
        if (!saved.path.isEmpty()) {
            FSavedFile = saved.path;
            captText = QDir::toNativeSeparators(saved.path);
        }
    }
    if (FOutcome == ReadOutcome::Success) {
        // The path too: a read saved nowhere the user looks is no success to him.
        LogEvent(QStringLiteral("Чтение статистики успешно завершено (") + Elapsed()
                 + (FSavedFile.isEmpty() ? QString() : QStringLiteral(": ") + QDir::toNativeSeparators(FSavedFile)));
        SetStatus(QStringLiteral("Чтение статистики завершено (") + Elapsed());
    } else {
        // The data are read, but not where they belong: no word of success.
        LogEvent(QStringLiteral("Чтение статистики завершено с ошибкой записи файла (") + Elapsed());
        SetStatus(QStringLiteral("Чтение статистики завершено с ошибкой записи файла (") + Elapsed());
    }
    // The link is released and the caption set before HandOverStatistics, which reads FCapt,
    // FSavedFile and FOutcome.
    SetStatus(addressText());
    EnableUI();
    ModemHangUp();
    mod07->ClosePort();
    ShowPacketStats();
    FCapt = QStringLiteral("Статистика - ") + captText;
    HandOverStatistics();
}

void ReadSession::FinishCurrent()
{
    FOutcome = ReadOutcome::Success;
    // The current values are handed over before the success texts are logged.
    HandOverCurrent();
    LogEvent(QStringLiteral("Чтение данных успешно завершено (") + Elapsed());
    SetStatus(QStringLiteral("Чтение данных завершено (") + Elapsed());
    SetStatus(addressText());
    m_stop->store(false);
    EnableUI();
    ModemHangUp();
    mod07->ClosePort();
}

} // namespace kelvo
