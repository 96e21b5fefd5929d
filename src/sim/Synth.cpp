#include "sim/Synth.h"

#include "sim/SynthVariant.h"

#include <QDate>
#include <QSaveFile>

namespace kelvo::sim {

namespace synth {

Schedule makeSchedule(Rng &rng, int spanDays)
{
    Schedule s;
    const QDate base(2024, 1, 1);
    const QDate day = base.addDays(rng.below(731));
    s.newest = hourOf(day.year(), day.month(), day.day()) + rng.below(24);
    s.clockMinute = 1 + rng.below(58);
    s.clockSecond = rng.below(60);
    const Stamp from = stampOf(s.newest + 1 - Hour(spanDays) * 24);
    s.start = hourOf(from.year, from.month, 1);
    s.outage = s.newest - kOutageBack;
    return s;
}

void keepDuplicateTogether(Schedule &sch, int hourlyStart, int hourlyCapacity)
{
    const qint64 seq = sch.outage - sch.start; // the extra record is written at this sequence number
    if ((hourlyStart + seq) % hourlyCapacity == hourlyCapacity - 1)
        --sch.outage;
}

void corrupt(QByteArray &image, int recordOffset, int dataByte)
{
    image[recordOffset + dataByte] = char(quint8(image[recordOffset + dataByte]) ^ 0x24);
}

} // namespace synth

QStringList synthVariants()
{
    return {QStringLiteral("386-short"), QStringLiteral("386-long"), QStringLiteral("386-kelvo2"),
            QStringLiteral("386-zdk"), QStringLiteral("386-382"), QStringLiteral("382"),
            QStringLiteral("102")};
}

bool synthesize(const QString &variant, quint32 seed, SynthImage &out, QString *error)
{
    out = SynthImage();
    bool ok = false;
    if (variant.startsWith(QLatin1String("386-")) && synthVariants().contains(variant))
        ok = synth::synth386(variant, seed, out);
    else if (variant == QLatin1String("382"))
        ok = synth::synth382(seed, out);
    else if (variant == QLatin1String("102"))
        ok = synth::synth102(seed, out);
    if (!ok && error)
        *error = QStringLiteral("Неизвестный вариант образа: \"%1\". Допустимые варианты: %2")
                     .arg(variant, synthVariants().join(QLatin1String(", ")));
    return ok;
}

bool writeStatFile(const SynthImage &img, const QString &path, QString *error)
{
    if (img.archive.size() != 1048576 || img.timer.size() != 8192) {
        if (error)
            *error = QStringLiteral("Образ имеет неверный размер: файл %1 не записан.").arg(path);
        return false;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Невозможно создать файл %1: %2").arg(path, f.errorString());
        return false;
    }
    if (f.write(img.archive) != img.archive.size() || f.write(img.timer) != img.timer.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("Ошибка записи файла %1: %2").arg(path, f.errorString());
        f.cancelWriting();
        return false;
    }
    return true;
}

} // namespace kelvo::sim
