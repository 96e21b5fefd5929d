#include "adapter/UnvConvert.h"

#include "archive/ArchiveRings.h"
#include "archive/Families.h"
#include "archive/family386/Family386.h"
#include "archive/RecordIndex.h"
#include "archive/StatFile.h"
#include "reading/DumpSave.h"
#include "reading/ReadPlan.h"

#include <cstring>

namespace kelvo {

namespace {

constexpr int kTimer = UnvTable::TimerBytes;

int dailyStart(int devType, bool longArchive)
{
    const ArchiveGeometry g = archiveGeometry(uint16_t(devType), longArchive);
    return g.first[ArchiveGeometry::at(ArchiveKind::Day)] * int(g.pageSize);
}

QString fileWord(int file) { return QStringLiteral("Файл [%1]").arg(file, 3, 10, QLatin1Char('0')); }

// The hourly part must end before the daily ring and the daily part before the
// timer memory, or one would overwrite the other.
QString partsProblem(const UnvEntry &e, const UnvDescriptor &d, const UnvLayout &l)
{
    const qint64 hour = qint64(d.hourUnits) * 256, day = qint64(d.dayUnits) * 256;
    if (hour > l.dayOffset)
        return QStringLiteral("%1: часовая часть (%2 байт) длиннее области часовых записей (%3 байт)")
            .arg(fileWord(e.file)).arg(hour).arg(l.dayOffset);
    if (l.dayOffset + day > l.timerOffset)
        return QStringLiteral("%1: суточная часть (%2 байт) длиннее области суточных записей (%3 байт)")
            .arg(fileWord(e.file)).arg(day).arg(l.timerOffset - l.dayOffset);
    return QString();
}

} // namespace

UnvLayout UnvLayout386(bool longArchive)
{
    UnvLayout l;
    l.devType = DevType386;
    l.longArchive = longArchive;
    l.dayOffset = dailyStart(DevType386, longArchive);
    l.timerOffset = longArchive ? 1048576 : 524288;
    l.fileBytes = longArchive ? 0x101000 : 524288 + kTimer;
    return l;
}

bool UnvLayout382(uint16_t recordSize, UnvLayout &out)
{
    if (recordSize != 256 && recordSize != 64)
        return false;
    out = UnvLayout{};
    out.devType = recordSize == 256 ? DevType382 : DevType102;
    out.dayOffset = dailyStart(out.devType, false);
    out.timerOffset = 524288;
    out.fileBytes = 524288 + kTimer;
    return true;
}

QString UnvEntryProblem(const UnvEntry &e, const UnvDescriptor &d)
{
    const QString f = fileWord(e.file);
    if (e.kind != 0 && e.kind != 1)
        return QStringLiteral("%1: в таблице адаптера нет такого файла").arg(f);
    if (e.units == 0 || e.units > 32)
        return QStringLiteral("%1: неверная длина файла в таблице адаптера (%2 × 32 КБ, допустимо 1..32)")
            .arg(f).arg(e.units);
    const int blocks = e.units * UnvTable::UnitBlocks;
    if (int(e.firstBlock) + blocks > 65536)
        return QStringLiteral("%1: блоки %2..%3 выходят за пределы памяти адаптера")
            .arg(f).arg(e.firstBlock).arg(int(e.firstBlock) + blocks - 1);
    const qint64 parts = kTimer + (qint64(d.hourUnits) + d.dayUnits) * 256;
    if (parts > qint64(blocks) * 256)
        return QStringLiteral("%1: таймерная, часовая и суточная части (%2 байт) длиннее файла (%3 байт)")
            .arg(f).arg(parts).arg(qint64(blocks) * 256);
    UnvLayout l;
    if (e.kind == 1) {
        if (!UnvLayout382(d.recordSize, l))
            return QStringLiteral("%1: неизвестный размер записи %2 (ожидается 256 или 64)")
                .arg(f).arg(d.recordSize);
    } else {
        l = UnvLayout386(true); // the larger layout; the short one is checked after the download
    }
    return partsProblem(e, d, l);
}

bool ConvertUnvFile(const UnvEntry &e, const UnvDescriptor &d, const QByteArray &contents,
                    UnvImage &out, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (const QString p = UnvEntryProblem(e, d); !p.isEmpty())
        return fail(p);
    const int hour = d.hourUnits * 256, day = d.dayUnits * 256;
    if (contents.size() < kTimer + hour + day)
        return fail(QStringLiteral("%1: получено меньше данных, чем указано в таблице").arg(fileWord(e.file)));

    QByteArray rtc = contents.left(kTimer);
    UnvLayout l;
    if (e.kind == 0) {
        // The adapter's copy carries no codes of its own: derive them afresh.
        rtc[ModelCodeOffset] = 0;
        rtc[ModCodeOffset] = 0;
        FillModelCode(rtc);
        l = UnvLayout386(IsLongArchive386(rtc, false));
        if (const QString p = partsProblem(e, d, l); !p.isEmpty())
            return fail(p);
    } else {
        UnvLayout382(d.recordSize, l);
        if (l.devType == DevType102) {
            // The copy time stands in for the meter's clock; byte 515 keeps its value.
            static constexpr int clock[6] = {512, 513, 514, 516, 517, 518};
            for (int i = 0; i < 6; ++i)
                rtc[clock[i]] = char(d.time[i]);
            std::memcpy(rtc.data() + 520, rtc.constData() + 1976, 24);
        }
    }
    QByteArray stat(l.timerOffset, '\0');
    std::memcpy(stat.data(), contents.constData() + kTimer, size_t(hour));
    std::memcpy(stat.data() + l.dayOffset, contents.constData() + kTimer + hour, size_t(day));

    out.devType = l.devType;
    out.stat = stat;
    out.rtc = rtc;
    out.tail = QByteArray(l.fileBytes - l.timerOffset - kTimer, '\0');
    out.extension = GetFileExtension(l.devType, uint8_t(rtc[ModCodeOffset]));
    return true;
}

QString UnvFallbackName(const UnvImage &img, int file)
{
    const uint32_t serial = DumpSerial(uint16_t(img.devType), img.rtc);
    return serial != 0 ? QString::number(serial) : QString::asprintf("unv%.3d", file);
}

QString UnvStatFileName(const UnvDescriptor &d, const QString &extension, const QString &fallbackName)
{
    return UnvFileNamePart(d, fallbackName) + QLatin1Char('_')
           + QString::asprintf("%.2X_%.2X_%.2X@%.2X_%.2X_%.2X", d.time[3], d.time[4], d.time[5], d.time[2],
                               d.time[1], d.time[0])
           + extension;
}

} // namespace kelvo
