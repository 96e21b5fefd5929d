#pragma once
// Synthesized statistics files: realistic, reproducible memory images of a meter, built as
// the meter writes its memory. Generation takes a few tens of milliseconds at most.
//
// Common to every variant
// - archive: the meter's Flash as it stands (image offset x = archive address x). Pages never
//   written, the spare positions after the monthly ring and everything past the family's
//   area are erased (0xFF). A reading session that skips erased pages stores zeros there.
// - The meter has run from 00:00 on the 1st of a month, about "span" days before its clock.
//   The newest hourly stamp is seed-dependent, between 01.01.2024 and 31.12.2025 (any hour);
//   the clock (live date and time) is 1 to 58 minutes past the end of that hour.
// - Hourly record stamp = the hour it covers (hh.dd.mm.yy); counters are those at its end.
//   Daily records: 386 and 382 stamped dd.mm.yy of the day covered with hour 00; 102
//   stamped with the moment of writing, 00 h of the next day (its reader steps it back).
//   Monthly records: 01.mm.yy of the month covered, hour 00. Only completed intervals.
// - Rings are written in time order from a seed-dependent position, wrapping; the hourly and
//   daily rings have wrapped (full), the monthly ring is partly written (12..27 records,
//   wrapped past its end, the rest erased). Write pointers: the page after the newest record
//   (the region's first page when the newest is its last), as address + base.
// - One corrupt record per ring (date still valid, check fails): the 100th hourly, 40th
//   daily and 3rd monthly record written before the newest of its ring (the newest itself
//   is 0 back).
// - One duplicated stamp, hourly ring only: power cut 20..35 min into the hour 300 hours
//   before the newest stamp (299 when the pair would straddle the ring's end); the meter
//   writes that hour on power-up (counters as at the cut) and again at its end; the two lie
//   at consecutive positions, the earlier one first, and the hour counts 45 min of time.
// - Counters: whole part BE unsigned + single fraction, growing from seed-dependent
//   starting values; time counters in seconds. Faults: random (a few a month per system)
//   plus: low flow on system 1 in the 2 hours from 30 h before the newest stamp, and a
//   temperature sensor fault (operating time stops, technical-fault time runs, no heat) on
//   the last system with temperatures in the 3 hours from 75 h before the newest stamp.
//   386 fault flags: 1 low flow, 4 high flow, 16 small ΔT, 32|128 temperature sensor.
//   382: F bit 0 low, bit 3 high, bit 6 temperature, heat fault word bit 0. 102: F bit 1
//   low, bit 0 high, byte 53 = 1 on a temperature fault.
//
// 386 family (DevType 386; record 384 bytes, byte sum 0 made up in byte 383; record bytes
// 0..3 repeat the stamp at 373..376). Timer image as a full reading leaves it: 0..1791
// timer memory, 1824..1831 clock memory 32..39 (1824..1829 live fault bytes of systems
// 1..6), 2048..2303 timer memory 1792..2047 (pseudo-random service bytes) only when the
// model code is below 3, 3328..3839 erased, event archive at 4096 (below); other bytes 0.
// Pointers at 1268/1272/1276 with base 0x200000. Live registers, clock (1154..1159), times
// (1028..), counters (764..911), temperatures, pressures and flows as the current readings
// lay them out; 992 = power-ups, 996 = events kept.
// Event archive: the newest events (at most 200) from record 0 in time order, the rest
// erased; record count/2 (count/2 - 1 when that is the power cut) is corrupt (byte 13
// changed). Events:
// 0x60 in byte 14 at the start, 0x80 (power) at the power cut, temperature sensor faults in
// byte 7, flow faults in byte 10, door openings (0x10) in byte 11.
//
// "386-short"  ФЛК-386 (model 0, modification 0; bytes 32 = 16, 35 = 1), ".386", short archive
//   (hourly 864 at 0, daily 368 at 864, monthly 128 at 1232), span 420 days, no long mark,
//   version "FLK386 3.05".
//   1 kind 7 ГВС с циркуляцией: G 1,2  T 1,2,8 (8 = programmed 5.0 °C at timer 64)  P 1,2
//   2 kind 0 Подача: G 3 (+ aux system 3 → G 3,4)  T 3,4  P 3,4
//   3 kind 5 Расходомер: G 4 (make-up)
//   4 kind 9 Температура: T 7 (outdoor)
//   Pulse masks A 0x0C, B 0x08; nominal 6/6/16/1.6 m³/h, Gmax code 100, Gmin code 40,
//   Ду 32/32/50/15, MinDeltaT 3 for systems 1, 2. Channel 1 decimal-point code 4: its
//   energy is stored in kWh (÷1000) and its mass and volume ×100.
// "386-long"   ФЛК-386/300 (model 3, modification 0; bytes 32 = 5, 35 = 0), ".386", long archive
//   (hourly 1728 at 0, daily 736 at 1728, monthly 256 at 2464) by both rules: bytes
//   360..361 = 1F 25 and daily pointer ≥ page 1728; span 800 days, version "v3.30".
//   1, 2, 3 kind 6 Магистраль: G/T/P 1, 2, 3 (3 is the return main)
//   4 kind 4 Открытая система: G 4,5  T 4,5,6 (6 cold)  P 4,5
//   5 kind 9 Температура: T 7
//   Pulse masks A = B = 0x10; nominal 100/100/160/25/25, Ду 150/150/200/65/65, channel 3
//   decimal-point code 3 (mass, volume ×10; energy not divided from model 3 on).
// "386-kelvo2" КЕЛВО-386/2 (model 4, modification 0x3E; bytes 32 = 18, 35 = 0, version
//   "kelvo t1.4" holds "t"), ".386", short archive, span 400 days.
//   1, 2 kind 0 Подача: G 1 T 1,2 and G 2 T 3,4; + the flow meters on channels 7 and 8
//   (systems 3 and 4 of the passport), volumes in records 338..353 and timer 1244..1259,
//   Gmax 1.5 at 240/244, Ду 15 at 762/764 (these bytes are also the decimal-point codes of
//   channels 1..4: they read 0, 15, 0, 15, all meaning no divider), timer 449 = 0xC0.
//   Pulse masks A 0x03, B 0xC3. Apartment names on (990 = 1): "Petrov" no. 12, "Sidorova"
//   no. 47.
// "386-zdk"    ЖДК-09.07 (model 4, modification 0x48; bytes 32 = 20, 35 = 0, version "zdk t21"),
//   ".3m9", long archive by both rules, span 760 days.
//   1, 2 kind 5 Расходомер: G/T/P 1 and 2;  3 kind 9 Температура: T 3.
// "386-382"    ФЛК-382 on the 386 layout (model 4, modification 0x29; bytes 32 = 18, 35 = 1),
//   ".3k2", short archive, span 390 days, version "v2.40".
//   1 kind 2 Р-Подача: G 1,2 (+ aux system 3 → G 1,2,4)  T 1,2  P 1,2
//   2 kind 0 Подача: G 3  T 3,4  P 3;   3 kind 5 Расходомер: G 4
// "382"        ФЛК-382, ".382"; record 256 bytes, byte sum 0xFF made up in byte 255;
//   hourly 1536 at 0, daily 384 at 1536, monthly 120 at 1920; pointers 244/248 and, our
//   own choice, 252 for the monthly ring, base 0x200000; span 450 days.
//   1 kind 8 Р-Подача: G 1,2  T 1,2  P 1,2
//   2 kind 6 Подпитка НСО: G 3  T 3,5  P 3,4 (first pressure in 0.1 MPa steps: 1536+64+17 = 1)
//   3 kind 1 Расходомер M: G 4  T 6 (outdoor, so the outdoor system)  P 5
//   Ду codes 5, 5 and Ду 20, 32; live values in timer memory and RAM blocks (2048 + 128·j)
//   with their copies; clock at 1520..1535.
// "102"        ФЛК-382-1, ".391"; record 64 bytes, byte 63 = complement of the sum of 0..62;
//   rings as 382, pointers 440/444 and, our own choice, 448, base 0; span 450 days.
//   One system of kind 3 (byte 65 = 4), T channels 1, 2, Ду code 1, Gmin code 40,
//   Gmax code 100, MinDeltaT 3; seven-digit device number at 0..6; clock memory 0..7 at
//   512..519, RAM 184..207 at 520..543; timer image bytes past 543 are 0.
//
// Suggested identity texts for a simulated meter: "FLK-386", "ZDK07B" (ЖДК), "QVK-382"
// (386-382), "FLK-382", "FLK-382-1"; the version text is the one stored at timer 352.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kelvo::sim {

struct SynthImage {
    QByteArray archive; // 1,048,576 bytes
    QByteArray timer;   // 8,192 bytes
    int devType = 0;
    QString extension;
};

QStringList synthVariants(); // "386-short", "386-long", "386-kelvo2", "386-zdk", "386-382", "382", "102"
// aheadHours > 0: the same meter that many hours later: new records written after the
// image's newest ones (rings wrap, write pointers and clock advance); older pages unchanged.
bool synthesize(const QString &variant, quint32 seed, SynthImage &out, QString *error, int aheadHours = 0);
// The full file form: archive then timer image, written as SafeFile does.
bool writeStatFile(const SynthImage &img, const QString &path, QString *error);

} // namespace kelvo::sim
