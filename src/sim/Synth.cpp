/*
 * Builds synthesized meter images. The entry points are synthVariants, synthesize and
 * writeStatFile. synthesize dispatches by variant name to a family builder and fills a SynthImage.
 * writeArchive is one of the helpers those builders share. It draws a schedule and ring start
 * positions from the random generator, erases a 1 MiB archive and lets runMeter feed hourly, daily
 * and monthly records into three Rings. It then marks one corrupt record per ring. The schedule
 * and ring starts are fixed for the image time before the hours ahead are added, so the same seed
 * keeps older pages unchanged.
 */
#include "sim/Synth.h"

#include "base/SafeFile.h"
#include "sim/SynthVariant.h"

#include <QDate>

#include <algorithm>

namespace kelvo::sim {

namespace synth {

// Draws the image time. It picks a day in the 731 days from 1 Jan 2024, which covers 2024 (366
// days) and 2025 (365), and an hour of it, then a clock minute of 1..58 and a second. The meter
// starts on the 1st of the month holding the hour spanDays·24 hours before newest+1. The power cut
// sits kOutageBack hours before the newest stamp.
static Schedule makeSchedule(Rng &rng, int spanDays)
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

namespace {

// Moves the power cut one hour back when its two records would straddle the ring's end.
void keepDuplicateTogether(Schedule &sch, int hourlyStart, int hourlyCapacity)
{
    // Example: capacity 864, hourlyStart 10, seq 853 gives slot (10+853)%864 = 863, the last slot.
    // The second record of the pair would wrap to slot 0, so the cut moves one hour earlier.
    const qint64 seq = sch.outage - sch.start; // the extra record is written at this sequence number
    if ((hourlyStart + seq) % hourlyCapacity == hourlyCapacity - 1)
        --sch.outage;
}

// Flips bits of one data byte of the record so its check fails while its date stays valid.
void corrupt(QByteArray &image, int recordOffset, int dataByte)
{
    // XOR with a fixed mask, applied once per record; the caller picks a byte outside the stamp so
    // the date still reads.
    image[recordOffset + dataByte] = char(quint8(image[recordOffset + dataByte]) ^ 0x24);
}

} // namespace

// Starting counters. Registers and channel numbers are 1-based. Only channels measured by some
// system get mass, in massMax/30..massMax, and volume mass/0.98. The five time counters of each
// system split the drawn total as 97 + 1 + 0.5 + 1 + 0.5 = 100 percent. Heat goes to systems with
// flow channels and a heat rule, and is mirrored on their first flow channel.
Totals startTotals(Rng &rng, const QVector<SystemDef> &systems, int channels, double massMax, double heatMax)
{
    Totals t;
    for (int c = 1; c <= channels; ++c) {
        bool used = false; // channels no system measures keep zero registers
        for (const SystemDef &s : systems)
            used |= s.g.contains(c);
        if (!used)
            continue;
        t.mass[c] = rng.range(massMax / 30, massMax);
        t.vol[c] = t.mass[c] / 0.98;
    }
    t.total = quint32(rng.range(2e6, 4e7));
    for (int i = 1; i <= systems.size(); ++i) {
        t.tnar[i] = quint32(t.total * 0.97);
        t.tmin[i] = quint32(t.total * 0.01);
        t.tmax[i] = quint32(t.total * 0.005);
        t.tdt[i] = quint32(t.total * 0.01);
        t.ttn[i] = quint32(t.total * 0.005);
        const SystemDef &s = systems[i - 1];
        if (!s.g.isEmpty() && s.heat != HeatRule::None) {
            t.heatSys[i] = rng.range(heatMax / 40, heatMax);
            t.heatCh[s.g[0]] = t.heatSys[i];
        }
    }
    return t;
}

WrittenArchive writeArchive(QByteArray &archive, Rng &rng, const ArchiveLayout &l, int spanDays,
                            const SiteModel &site, const Totals &start, const RecordEncoder &encode, int aheadHours)
{
    // Ring positions and the power cut are those of the image time; the hours
    // ahead only add records after it.
    Schedule sch = makeSchedule(rng, spanDays);
    // Ring starts and the power-cut shift use counts at image time; sch.ahead is set only
    // afterwards, so a positive aheadHours leaves them unchanged for the same seed.
    const int hStart = ringStart(rng, l.hourly.capacity, hourlyCount(sch));
    keepDuplicateTogether(sch, hStart, l.hourly.capacity);
    const int dStart = ringStart(rng, l.daily.capacity, dailyCount(sch));
    const int mStart = ringStart(rng, l.monthly.capacity, monthlyCount(sch));
    // Saved now because the counts change once ahead is set; the corruption step needs both.
    const std::array<int, 3> atImage = {hourlyCount(sch), dailyCount(sch), monthlyCount(sch)};
    sch.ahead = std::max(0, aheadHours);

    // Starts fully erased; pages no ring writes stay 0xFF.
    archive = QByteArray(1048576, char(0xFF));
    Ring rh(archive, l.hourly.firstPage, l.hourly.capacity, l.pageSize, hStart, hourlyCount(sch));
    Ring rd(archive, l.daily.firstPage, l.daily.capacity, l.pageSize, dStart, dailyCount(sch));
    Ring rm(archive, l.monthly.firstPage, l.monthly.capacity, l.pageSize, mStart, monthlyCount(sch));
    Emit sink;
    sink.hourly = [&](Hour h, const Totals &t, const Interval &in) {
        // Records that a later wrap will overwrite are stepped over, not encoded.
        if (rh.survives())
            rh.put(encode(h, t, in));
        else
            rh.skip(); // overwritten later anyway
    };
    // Daily records are encoded with the stamp moved by the layout's shift.
    sink.daily = [&](Hour h, const Totals &t, const Interval &in) { rd.put(encode(h + l.dailyStampShift, t, in)); };
    sink.monthly = [&](Hour h, const Totals &t, const Interval &in) { rm.put(encode(h, t, in)); };

    WrittenArchive w;
    w.live = runMeter(site, sch, start, rng, sink, &w.events);
    // The corrupt records are pages of the image time: records written since
    // move them further back, or have overwritten them.
    const struct { Ring &ring; int back, total, atImage, capacity; } bad[] = {
        {rh, kCorruptBackHourly, hourlyCount(sch), atImage[0], l.hourly.capacity},
        {rd, kCorruptBackDaily, dailyCount(sch), atImage[1], l.daily.capacity},
        {rm, kCorruptBackMonthly, monthlyCount(sch), atImage[2], l.monthly.capacity},
    };
    for (const auto &b : bad) {
        // Records written after image time push the corrupt one further back. Example: 100 back at
        // image time plus 24 newer hourly records gives 124. A record beyond capacity has been
        // overwritten and one beyond the total never existed, so neither is touched.
        const int back = b.back + (b.total - b.atImage);
        if (back < b.capacity && back < b.total)
            corrupt(archive, b.ring.offsetOfBack(back), l.corruptByte);
    }
    // Write pointers taken once all records, including those ahead, are in place.
    w.nextPage = {rh.nextPage(), rd.nextPage(), rm.nextPage()};
    return w;
}

RingGeometry ringGeometry(const kelvo::ArchiveRing &r)
{
    return {r.first, r.records};
}

} // namespace synth

QStringList synthVariants()
{
    // The 386- names go to one builder; the 382 and 102 names each have their own.
    return {QStringLiteral("386-short"), QStringLiteral("386-long"), QStringLiteral("386-kelvo2"),
            QStringLiteral("386-zdk"), QStringLiteral("386-382"), QStringLiteral("382"),
            QStringLiteral("102")};
}

bool synthesize(const QString &variant, quint32 seed, SynthImage &out, QString *error, int aheadHours)
{
    // Reset first so that a failed call leaves no part of an earlier image behind.
    out = SynthImage();
    bool ok = false;
    // The list check keeps an unknown name with the 386- prefix from reaching the 386 builder.
    if (variant.startsWith(QLatin1String("386-")) && synthVariants().contains(variant))
        ok = synth::synth386(variant, seed, out, aheadHours);
    else if (variant == QLatin1String("382"))
        ok = synth::synth382(seed, out, aheadHours);
    else if (variant == QLatin1String("102"))
        ok = synth::synth102(seed, out, aheadHours);
    // Any failure, including one inside a builder, reports the variant as unknown together with
    // the accepted names.
    if (!ok && error)
        *error = QStringLiteral("Неизвестный вариант образа: \"%1\". Допустимые варианты: %2")
                     .arg(variant, synthVariants().join(QLatin1String(", ")));
    return ok;
}

bool writeStatFile(const SynthImage &img, const QString &path, QString *error)
{
    // Only a 1,048,576-byte archive with an 8,192-byte timer image is written; otherwise nothing
    // touches the file.
    if (img.archive.size() != 1048576 || img.timer.size() != 8192) {
        if (error)
            *error = QStringLiteral("Образ имеет неверный размер: файл %1 не записан.").arg(path);
        return false;
    }
    // The file is the archive followed directly by the timer image.
    return WriteGivenFile(path, img.archive + img.timer, error);
}

} // namespace kelvo::sim
