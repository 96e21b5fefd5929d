// kelvostat-cli info, days and records on synthesized files of every variant
// and on truncated files; results checked against the in-process decoder and
// against what the synthesizer documents for each variant.
#include "archive/RecordIndex.h"
#include "archive/StatChild.h"
#include "archive/StatFile.h"
#include "sim/Synth.h"
#include "support/TestCli.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvo;
using kelvotest::CliRun;

namespace {

// Fixture that gives each test a fresh QTemporaryDir. Every CLI run and every synthesized file
// lives there, so files from one test never reach another.
class DecodeCli : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    // Runs the command-line tool with the temporary directory as the working location passed to
    // runCli. It returns the exit code (rc) and the captured stdout and stderr (outBytes, err).
    CliRun cli(const QStringList &args)
    {
        return kelvotest::runCli(dir.path(), args);
    }

    // Synthesizes the named variant and writes it as a stat file named after the variant plus the
    // image's extension; for example "386-kelvo2" becomes "386-kelvo2.386", which a later test
    // opens by that name. EXPECT is used, not ASSERT, because gtest's ASSERT cannot be used in a
    // function that returns a value.
    QString synth(const QString &variant)
    {
        sim::SynthImage img;
        QString error;
        EXPECT_TRUE(sim::synthesize(variant, 3, img, &error)) << error.toStdString();
        const QString path = dir.filePath(variant + img.extension);
        EXPECT_TRUE(sim::writeStatFile(img, path, &error)) << error.toStdString();
        return path;
    }
};

// Parses CLI JSON output. A top-level array is returned as an array and anything else as an
// object. On a parse error a failure is recorded and an empty object comes back, so later lookups
// give undefined values.
QJsonValue parse(const QByteArray &text)
{
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(text, &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << e.errorString().toStdString();
    return d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object());
}

} // namespace

// For every synthesizer variant, the CLI's info, days and records output must match what StatChild
// decodes in-process from the same file.
TEST_F(DecodeCli, EveryVariantDecodesLikeTheLibrary)
{
    for (const QString &variant : sim::synthVariants()) {
        SCOPED_TRACE(variant.toStdString());
        const QString path = synth(variant);
        StatChild c;
        ASSERT_EQ(LoadStatFile(path, c), StatLoadStatus::Ok);
        ASSERT_TRUE(c.GetDevInfo());

        const CliRun info = cli({QStringLiteral("info"), path, QStringLiteral("--json")});
        ASSERT_EQ(info.rc, 0) << info.err.toStdString();
        const QJsonObject o = parse(info.outBytes).toObject();
        EXPECT_EQ(o[QStringLiteral("DevType")].toInt(), c.DevType());
        EXPECT_EQ(o[QStringLiteral("DevNumber")].toDouble(), double(c.DevInfo().DevNumber));
        EXPECT_EQ(o[QStringLiteral("ModelName")].toString(), c.ModelName());
        const QJsonArray systems = o[QStringLiteral("Systems")].toArray();
        ASSERT_EQ(systems.size(), 8);
        // The JSON Systems array is zero-based while DevInfo().Systems is indexed 1..8, so JSON
        // entry i-1 is compared with system i. The same shift applies to G and Gmax, whose JSON
        // element 0 is library slot 1.
        for (int i = 1; i <= 8; ++i) {
            const QJsonObject s = systems[i - 1].toObject();
            EXPECT_EQ(s[QStringLiteral("No")].toInt(), i);
            EXPECT_EQ(s[QStringLiteral("Present")].toBool(), c.DevInfo().Systems[i].Present);
            EXPECT_EQ(s[QStringLiteral("G")].toArray().size(), 4);
            EXPECT_EQ(s[QStringLiteral("Gmax")].toArray()[0].toDouble(), double(c.DevInfo().Systems[i].Gmax[1]));
        }

        // Each ring kind is requested from "days" under its lowercase name. The entry count and
        // the last entry's text must equal what StatChild::FillList gives for that kind, and every
        // ring must have at least one entry.
        for (int kind : {RecHour, RecDay, RecMonth}) {
            const QString kindName = kind == RecHour ? "hour" : kind == RecDay ? "day" : "month";
            const CliRun days = cli({QStringLiteral("days"), path, QStringLiteral("--kind"), kindName, QStringLiteral("--json")});
            ASSERT_EQ(days.rc, 0) << days.err.toStdString();
            ASSERT_TRUE(c.FillList(kind));
            const QJsonArray entries = parse(days.outBytes).toObject()[QStringLiteral("Entries")].toArray();
            ASSERT_EQ(entries.size(), qsizetype(c.ListEntries().size()));
            ASSERT_GT(entries.size(), 0);
            EXPECT_EQ(entries.last().toObject()[QStringLiteral("Text")].toString(), c.ListEntries().back().Text);
        }

        // Records of system 1, daily ring: every valid one, numbers exact.
        const CliRun rec = cli({QStringLiteral("records"), path, QStringLiteral("--kind"), QStringLiteral("day"),
                             QStringLiteral("--system"), QStringLiteral("1"), QStringLiteral("--json")});
        ASSERT_EQ(rec.rc, 0) << rec.err.toStdString();
        const QJsonArray records = parse(rec.outBytes).toArray();
        // SortRing gives the inclusive position range of the daily ring for this device type and
        // archive length. The CLI must emit exactly the valid records of that range, in order, so
        // the n-th JSON record carries the n-th valid position as "index".
        const RingRange ring = SortRing(c.DevType(), c.FLongArchive(), RecDay);
        int valid = 0, checked = 0;
        for (int p = ring.first; p <= ring.last; ++p) {
            if (!c.ValidRecord(c.Records()[p].Ofs))
                continue;
            ASSERT_LT(valid, records.size());
            const QJsonObject r = records[valid++].toObject();
            EXPECT_EQ(r[QStringLiteral("index")].toInt(), p);
            // Only positions divisible by 37, plus the ring's first position, are decoded and
            // compared field by field; the other records are checked only for their index. For a
            // ring from 0 to 100 that compares positions 0, 37 and 74.
            if (p % 37 != 0 && p != ring.first)
                continue;
            // Decodes system 1 of the daily ring at position p. JSON element 0 of Energy, dEnergy
            // and Vol corresponds to library index 1.
            const TRecData rec = c.DecodeRecord(RecDay, uint32_t(p), 1);
            ++checked;
            EXPECT_EQ(r[QStringLiteral("Energy")].toArray()[0].toDouble(), rec.Energy[1]);
            if (rec.HasPrevious) {
                EXPECT_EQ(r[QStringLiteral("dEnergy")].toArray().at(0).toDouble(), rec.dEnergy[1]);
                EXPECT_EQ(r[QStringLiteral("dTnar")].toDouble(), rec.dTnar);
            } else { // the oldest record of the ring: no interval values
                EXPECT_TRUE(r[QStringLiteral("dEnergy")].isNull());
                EXPECT_TRUE(r[QStringLiteral("dTnar")].isNull());
            }
            EXPECT_EQ(r[QStringLiteral("Vol")].toArray()[0].toDouble(), rec.Vol[1]);
            EXPECT_EQ(r[QStringLiteral("Err")].toString(), rec.Err);
            // Shkap is written as a two-element array for every record.
            EXPECT_EQ(r[QStringLiteral("Shkap")].toArray().size(), 2);
        }
        // Every JSON record must have been matched to a valid ring position, and at least two
        // sampled records must have been compared.
        EXPECT_EQ(valid, records.size());
        EXPECT_GT(checked, 1);
    }
}

// Pins facts the synthesizer fixes per variant: device type, TaSystemNo, whether the archive is
// long, and how many of the eight systems are present.
TEST_F(DecodeCli, WhatTheSynthesizerDocuments)
{
    struct Case
    {
        const char *variant;
        int devType, taSystem, presentCount;
        bool longArchive;
    } cases[] = {
        {"386-short", 386, 4, 4, false}, {"386-long", 386, 5, 5, true}, {"386-kelvo2", 386, 0, 4, false},
        {"386-zdk", 386, 3, 3, true},    {"386-382", 386, 0, 3, false}, {"382", 382, 3, 3, false},
        {"102", 102, 0, 1, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.variant);
        const CliRun info = cli({QStringLiteral("info"), synth(QLatin1String(k.variant)), QStringLiteral("--json")});
        ASSERT_EQ(info.rc, 0) << info.err.toStdString();
        const QJsonObject o = parse(info.outBytes).toObject();
        EXPECT_EQ(o[QStringLiteral("DevType")].toInt(), k.devType);
        EXPECT_EQ(o[QStringLiteral("TaSystemNo")].toInt(), k.taSystem);
        EXPECT_EQ(o[QStringLiteral("LongArchive")].toBool(), k.longArchive);
        // Each JSON system's Present flag is added as 0 or 1 across all eight entries.
        int present = 0;
        for (const QJsonValue &s : o[QStringLiteral("Systems")].toArray())
            present += s.toObject()[QStringLiteral("Present")].toBool();
        EXPECT_EQ(present, k.presentCount);
    }
    // КЕЛВО-386/2: the two flow meters on channels 7 and 8 after the two systems.
    const CliRun kelvo = cli({QStringLiteral("info"), synth(QStringLiteral("386-kelvo2")), QStringLiteral("--json")});
    // JSON indices 2 and 3 are systems 3 and 4. Both are kind-13 flow meters whose first flow
    // channel is 7 and 8 respectively, and the second reports sensor 2.
    const QJsonArray systems = parse(kelvo.outBytes).toObject()[QStringLiteral("Systems")].toArray();
    EXPECT_EQ(systems[2].toObject()[QStringLiteral("Kind")].toInt(), 13);
    EXPECT_EQ(systems[2].toObject()[QStringLiteral("G")].toArray()[0].toInt(), 7);
    EXPECT_EQ(systems[3].toObject()[QStringLiteral("G")].toArray()[0].toInt(), 8);
    EXPECT_EQ(systems[3].toObject()[QStringLiteral("Sensor")].toInt(), 2);
    EXPECT_EQ(systems[3].toObject()[QStringLiteral("KindName")].toString(), QStringLiteral("Расходомер V"));

    // Its systems carry apartments.
    StatChild c;
    // The file was created by the synth call above, under the variant name plus the extension the
    // synthesizer chose.
    ASSERT_EQ(LoadStatFile(dir.filePath(QStringLiteral("386-kelvo2.386")), c), StatLoadStatus::Ok);
    // Captions have the form " Система N - Кв.<apartment> - <name>", including the leading blank.
    EXPECT_EQ(c.ApartmentCaption(1), QStringLiteral(" Система 1 - Кв.12 - Petrov"));
    EXPECT_EQ(c.ApartmentCaption(2), QStringLiteral(" Система 2 - Кв.47 - Sidorova"));
}

// Checks the plain-text info output in two ways. The software version line must be right, and
// every per-system limit line must print its numbers in shortest round-trip form.
TEST_F(DecodeCli, PassportTextPrintsSinglesShortAndOnlyAPrintableVersion)
{
    struct Case
    {
        const char *variant, *version;
        QByteArray versionBytes; // written over the version region when not empty
    } cases[] = {
        {"386-short", "FLK386 3.05", {}},
        {"382", "—", QByteArray("@,x\xEB\0", 5)}, // RAM bytes, not a version
        {"382", "3.1", QByteArray("3.1\0", 4)},
        {"102", "—", {}},                          // keeps no version
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.variant);
        const QString path = synth(QLatin1String(k.variant));
        // Cases that carry bytes overwrite the version region of the written file before loading,
        // so both the library and the CLI read the altered bytes.
        if (!k.versionBytes.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // Offset 2016 past StatBuffSize is where the 382 passport version is read; the
            // DevInfo382 test sets the version at offset 2016 of the timer image too.
            f.seek(StatBuffSize + 2016);
            f.write(k.versionBytes);
        }
        StatChild c;
        ASSERT_EQ(LoadStatFile(path, c), StatLoadStatus::Ok);
        ASSERT_TRUE(c.GetDevInfo());
        const CliRun info = cli({QStringLiteral("info"), path});
        ASSERT_EQ(info.rc, 0) << info.err.toStdString();
        const QString text = QString::fromUtf8(info.outBytes);
        // The version line must end right after the expected text. A printable version is shown
        // as-is; a missing or non-printable one is shown as "—".
        EXPECT_TRUE(text.contains(QStringLiteral("Версия ПО: ") + QString::fromUtf8(k.version) + QLatin1Char('\n')))
            << text.toStdString();
        // "  Gmin: a b c d  Gmax: e f g h  MinDeltaT: x": each reads back as its
        // single and is no longer than the fewest 'g' digits that do.
        const auto fewestDigits = [](float v) {
            for (int p = 1; p < 9; ++p)
                if (QString::number(double(v), 'g', p).toFloat() == v)
                    return QString::number(double(v), 'g', p);
            return QString::number(double(v), 'g', 9);
        };
        // One "  Gmin:" line is expected per present system, in system order, so the line counter
        // advances only for present systems.
        const QStringList lines = text.split(QLatin1Char('\n')).filter(QLatin1String("  Gmin:"));
        int line = 0;
        for (int no = 1; no <= 8; ++no) {
            const TSystemInfo &s = c.DevInfo().Systems[no];
            if (!s.Present)
                continue;
            ASSERT_LT(line, lines.size());
            QList<float> values;
            for (int i = 1; i <= 4; ++i)
                values << s.Gmin[i];
            for (int i = 1; i <= 4; ++i)
                values << s.Gmax[i];
            values << s.MinDeltaT;
            QStringList tokens = lines[line++].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Dropping the tokens that end in ':' removes the Gmin:, Gmax: and MinDeltaT: labels.
            // That leaves nine numbers: Gmin 1..4, Gmax 1..4, then MinDeltaT.
            tokens.removeIf([](const QString &t) { return t.endsWith(QLatin1Char(':')); });
            ASSERT_EQ(tokens.size(), values.size()) << lines[line - 1].toStdString();
            for (int i = 0; i < values.size(); ++i) {
                EXPECT_EQ(tokens[i].toFloat(), values[i]) << tokens[i].toStdString();
                // Each printed number must be no longer than the shortest round-trip form, so
                // padded or over-precise output fails even when it parses back correctly.
                EXPECT_LE(tokens[i].size(), fewestDigits(values[i]).size()) << tokens[i].toStdString();
            }
        }
        // At least one present system must have been checked for this case.
        EXPECT_GT(line, 0);
    }
}

// Cuts a long-archive 386 file to various lengths, each of which all three commands must accept. A
// shorter file, a missing file and bad options must fail with their own exit codes.
TEST_F(DecodeCli, TruncatedFilesAndErrors)
{
    const QString full = synth(QStringLiteral("386-long"));
    QFile f(full);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    // Every length from 524288 to 1054720 bytes must give exit code 0. All but 530000 are whole
    // multiples of 2048 (256, 257, 258, 259 and 512 to 515 times 2048), so one length ends
    // mid-block.
    for (int size : {524288, 526336, 528384, 530000, 530432, 1048576, 1050624, 1052672, 1054720}) {
        SCOPED_TRACE(size);
        const QString path = dir.filePath(QStringLiteral("cut%1.386").arg(size));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data.left(size));
        out.close();
        for (const QStringList &cmd :
             {QStringList{QStringLiteral("info"), path, QStringLiteral("--json")},
              QStringList{QStringLiteral("days"), path, QStringLiteral("--kind"), QStringLiteral("hour")},
              QStringList{QStringLiteral("records"), path, QStringLiteral("--kind"), QStringLiteral("month"),
                          QStringLiteral("--system"), QStringLiteral("2"), QStringLiteral("--csv")}}) {
            const CliRun r = cli(cmd);
            EXPECT_EQ(r.rc, 0) << cmd.join(u' ').toStdString() << ": " << r.err.toStdString();
        }
    }

    // At 524287 bytes, one below the smallest accepted length, the file must be rejected with exit
    // code 1 and the wrong-size message naming the file.
    const QString shortFile = dir.filePath(QStringLiteral("short.386"));
    QFile s(shortFile);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write(data.left(524287));
    s.close();
    const CliRun wrong = cli({QStringLiteral("info"), shortFile});
    EXPECT_EQ(wrong.rc, 1);
    EXPECT_EQ(wrong.err.trimmed(), QStringLiteral("Файл %1 имеет неверный размер.").arg(shortFile));

    // A file that does not exist also gives exit code 1, with the cannot-open message.
    const CliRun missing = cli({QStringLiteral("days"), dir.filePath(QStringLiteral("none.386")), QStringLiteral("--kind"),
                             QStringLiteral("day")});
    EXPECT_EQ(missing.rc, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("Невозможно открыть файл")));

    // Invalid arguments give exit code 2: the unknown kind "week", and system 9, which is outside
    // 1..8.
    EXPECT_EQ(cli({QStringLiteral("days"), full, QStringLiteral("--kind"), QStringLiteral("week")}).rc, 2);
    EXPECT_EQ(cli({QStringLiteral("records"), full, QStringLiteral("--kind"), QStringLiteral("day"),
                   QStringLiteral("--system"), QStringLiteral("9")})
                  .rc,
              2);
}

// Requests the 382 variant's monthly records of system 2 as CSV. The output is a header plus one
// row per valid record in the month ring, and every row has the header's column count.
TEST_F(DecodeCli, CsvHasOneRowPerValidRecord)
{
    const QString path = synth(QStringLiteral("382"));
    const CliRun r = cli({QStringLiteral("records"), path, QStringLiteral("--kind"), QStringLiteral("month"),
                       QStringLiteral("--system"), QStringLiteral("2"), QStringLiteral("--csv")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QList<QByteArray> lines = r.outBytes.trimmed().split('\n');
    ASSERT_GE(lines.size(), 2);
    const QList<QByteArray> header = lines[0].split(',');
    EXPECT_EQ(header[0], "index");
    EXPECT_EQ(header[2], "Energy1");
    for (const QByteArray &l : lines)
        EXPECT_EQ(l.split(',').size(), header.size());
    StatChild c;
    ASSERT_EQ(LoadStatFile(path, c), StatLoadStatus::Ok);
    // Uses the 382 type with a short archive, matching the "382" row of the variants table.
    const RingRange ring = SortRing(382, false, RecMonth);
    int valid = 0;
    for (int p = ring.first; p <= ring.last; ++p)
        valid += c.ValidRecord(c.Records()[p].Ofs);
    // One line is subtracted for the header.
    EXPECT_EQ(lines.size() - 1, valid);
}

// Makes a 102 image whose first seven timer bytes, where the 102 device number is read, contain a
// non-digit. Loading it must fail with exit code 1 and a not-a-decimal-number message.
TEST_F(DecodeCli, UnreadableDeviceNumberIsAClearError)
{
    sim::SynthImage img;
    QString error;
    ASSERT_TRUE(sim::synthesize(QStringLiteral("102"), 1, img, &error));
    img.timer.replace(0, 7, QByteArray("12x4567"));
    const QString path = dir.filePath(QStringLiteral("bad.391"));
    ASSERT_TRUE(sim::writeStatFile(img, path, &error));
    const CliRun r = cli({QStringLiteral("info"), path});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("не является десятичным числом")));
}

// The oldest record of a ring has no predecessor: its interval fields are null
// (JSON) or empty (CSV), its counters are figures; the next record has all.
TEST_F(DecodeCli, OldestRecordHasNoIntervalValues)
{
    // Interval fields are differences from the previous record and stay null for the oldest one.
    // Counters are absolute values and are present for every record.
    const QStringList intervals{"dEnergy", "dMass", "dVol", "dTall", "dTnar", "dTmin", "dTmax", "dTdt", "dTtn"};
    const QStringList counters{"Energy", "Mass", "Vol", "Tall", "Tnar"};
    for (const char *variant : {"386-long", "382", "102"}) {
        const QString path = synth(QLatin1String(variant));
        for (const char *kind : {"hour", "day", "month"}) {
            SCOPED_TRACE(std::string(variant) + " " + kind);
            const QStringList base{QStringLiteral("records"), path, QStringLiteral("--kind"), QLatin1String(kind),
                                   QStringLiteral("--system"), QStringLiteral("1")};
            const CliRun json = cli(base + QStringList{QStringLiteral("--json")});
            ASSERT_EQ(json.rc, 0) << json.err.toStdString();
            const QJsonArray records = parse(json.outBytes).toArray();
            ASSERT_GE(records.size(), 2);
            const QJsonObject oldest = records[0].toObject(), next = records[1].toObject();
            for (const QString &f : intervals) {
                EXPECT_TRUE(oldest.contains(f)) << f.toStdString();
                EXPECT_TRUE(oldest[f].isNull()) << f.toStdString();
                EXPECT_FALSE(next[f].isNull()) << f.toStdString();
            }
            for (const QString &f : counters)
                EXPECT_FALSE(oldest[f].isNull()) << f.toStdString();
            // Tall must be positive in the oldest record for every variant except 102, which is
            // only checked for being non-null.
            if (QLatin1String(variant) != QLatin1String("102")) {
                EXPECT_GT(oldest[QStringLiteral("Tall")].toDouble(), 0.0);
            }

            const CliRun csv = cli(base + QStringList{QStringLiteral("--csv")});
            ASSERT_EQ(csv.rc, 0) << csv.err.toStdString();
            const QList<QByteArray> lines = csv.outBytes.trimmed().split('\n');
            ASSERT_GE(lines.size(), 3);
            // CSV columns whose name starts with dE, dM, dV or dT are interval columns. They are
            // empty in the first data row and filled in the second, while Energy1, Mass1 and Tnar
            // must already be filled in the first.
            const QList<QByteArray> head = lines[0].split(','), first = lines[1].split(','), second = lines[2].split(',');
            for (qsizetype i = 0; i < head.size(); ++i) {
                const bool interval = head[i].startsWith("dE") || head[i].startsWith("dM") || head[i].startsWith("dV")
                                      || head[i].startsWith("dT");
                if (interval) {
                    EXPECT_TRUE(first[i].isEmpty()) << head[i].toStdString();
                    EXPECT_FALSE(second[i].isEmpty()) << head[i].toStdString();
                } else if (head[i] == "Energy1" || head[i] == "Mass1" || head[i] == "Tnar") {
                    EXPECT_FALSE(first[i].isEmpty()) << head[i].toStdString();
                }
            }
        }
    }
}

// CSV is plain text: the flow fault marks are "<" and ">", not HTML references.
TEST_F(DecodeCli, CsvWritesFaultMarksAsText)
{
    // Uses the hourly ring of system 1 in the long 386 variant.
    const QString path = synth(QStringLiteral("386-long"));
    const CliRun r = cli({QStringLiteral("records"), path, QStringLiteral("--kind"), QStringLiteral("hour"),
                          QStringLiteral("--system"), QStringLiteral("1"), QStringLiteral("--csv")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QList<QByteArray> lines = r.outBytes.trimmed().split('\n');
    // ErrG1 must exist and must not be the first column; indexOf gives -1 when the column is
    // absent, which also fails.
    const int errG1 = int(lines[0].split(',').indexOf("ErrG1"));
    ASSERT_GT(errG1, 0);
    QSet<QByteArray> marks;
    // value() gives an empty array for a row with too few columns, so such a row counts as having
    // no mark.
    for (qsizetype i = 1; i < lines.size(); ++i)
        marks << lines[i].split(',').value(errG1);
    // The synthesized data must contain at least one flow fault mark, and the output must contain
    // no "&#" character reference anywhere.
    EXPECT_FALSE(r.outBytes.contains("&#"));
    EXPECT_TRUE(marks.contains("<") || marks.contains(">") || marks.contains("<>")) << marks.size();
    // Each mark is empty, "<", ">", or both of them in either order.
    for (const QByteArray &m : marks)
        EXPECT_TRUE(m.isEmpty() || m == "<" || m == ">" || m == "<>" || m == "><") << m.toStdString();
}
