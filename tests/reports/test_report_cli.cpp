// kelvostat-cli report html and verify-report on synthesized meters, and a
// real browser rendering a generated report.
#include "archive/RecordIndex.h"
#include "archive/StatChild.h"
#include "archive/StatFile.h"
#include "sim/Synth.h"
#include "support/Chromium.h"
#include "support/SimProcess.h"
#include "support/TestCli.h"
#include "support/XlsxRead.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kelvo;
using kelvotest::chromium;
using kelvotest::chromiumArgs;
using kelvotest::CliRun;
using kelvotest::runCli;

namespace {

QString blockOf(const QString &text)
{
    // Both tag positions are found by plain text search, so the result runs from the opening tag
    // through the closing one; 14 is the length of "</AV_PROTOCOL>", which keeps the closing tag
    // inside the block. If either tag is missing, the result is an empty string.
    const int a = text.indexOf(QLatin1String("<AV_PROTOCOL>"));
    const int b = text.indexOf(QLatin1String("</AV_PROTOCOL>"));
    return a < 0 || b < 0 ? QString() : text.mid(a, b - a + 14);
}

// Reads the whole input only to see whether the XML reader reports an error. The result is empty
// when the block parses and holds the reader's message otherwise, so tests compare it with an
// empty QString to get the message in the failure output.
QString xmlError(const QString &block)
{
    QXmlStreamReader r(block);
    while (!r.atEnd())
        r.readNext();
    return r.hasError() ? r.errorString() : QString();
}

// Returns an empty string when the file cannot be opened, so a missing report shows up later as
// failed content checks rather than as an error here.
QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Builds a synthesized meter image of one variant inside its own temporary directory and loads it
// into `stat`. Every test uses that directory both as the CLI's home and as the place for its
// output.
struct Synth
{
    QTemporaryDir dir;
    QString file;
    StatChild stat;
    // If synthesis fails, `file` stays empty and `stat` is never loaded, which is why tests assert
    // that `file` is not empty before using it.
    explicit Synth(const QString &variant)
    {
        sim::SynthImage img;
        QString err;
        if (!sim::synthesize(variant, 7, img, &err))
            return;
        file = dir.path() + QStringLiteral("/meter") + img.extension;
        sim::writeStatFile(img, file, &err);
        LoadStatFile(file, stat);
    }
    // The date of list entry `fromEnd` counted from the newest.
    QDate listDate(int recType, int fromEnd)
    {
        // The list has to be filled for the requested record type before ListEntries is read,
        // because the entries reflect the most recent FillList call.
        stat.FillList(recType);
        const auto &e = stat.ListEntries();
        if (e.empty())
            return {};
        // The index is clamped at 0, so a `fromEnd` larger than the list picks the oldest entry.
        // For example, with 10 entries and fromEnd 8 the index is 1, and with fromEnd 20 it is 0.
        const int i = std::max(0, int(e.size()) - 1 - fromEnd);
        // DayKey holds the date as packed decimal digits, one per nibble, from the top of the key
        // downwards: year tens and units, month tens and units, day tens and units; the low 8 bits
        // are ignored. For example, a key whose top nibbles are 2,2,1,2,0,1 gives 2000+22, month
        // 12, day 1, which is 2022-12-01.
        return QDate(2000 + (e[i].DayKey >> 28) * 10 + ((e[i].DayKey >> 24) & 0xF),
                     ((e[i].DayKey >> 20) & 0xF) * 10 + ((e[i].DayKey >> 16) & 0xF),
                     ((e[i].DayKey >> 12) & 0xF) * 10 + ((e[i].DayKey >> 8) & 0xF));
    }
    // Passing the temporary directory as --home keeps any settings the CLI reads or writes inside
    // that directory, and each test gets a fresh one.
    QStringList home() const { return {QStringLiteral("--home"), dir.path()}; }
};

} // namespace

TEST(ReportCli, EveryKindOfEveryFamilyIsWellFormedAndVerifies)
{
    // Covers four image families. For each of them, every archive kind must produce a report whose
    // protocol block parses as XML and passes verify-report.
    for (const char *variant : {"386-short", "386-long", "382", "102"}) {
        Synth s(QString::fromLatin1(variant));
        ASSERT_FALSE(s.file.isEmpty()) << variant;
        const QString out = s.dir.path() + QStringLiteral("/out");
        // `back` is how many list entries before the newest the period starts, and `span` is how
        // many days are added to get --to. An hour report covers a single day (span 0), a day
        // report covers 6 dates and a month report covers 60 days.
        struct Kind
        {
            const char *name;
            int recType;
            int back;
            int span;
        } kinds[] = {{"hour", RecHour, 2, 0}, {"day", RecDay, 8, 5}, {"month", RecMonth, 3, 60}};
        for (const Kind &k : kinds) {
            const QDate from = s.listDate(k.recType, k.back);
            ASSERT_TRUE(from.isValid()) << variant << k.name;
            const CliRun r = runCli(s.home() + QStringList{QStringLiteral("report"), QStringLiteral("html"), s.file,
                                                        QStringLiteral("--kind"), QLatin1String(k.name),
                                                        QStringLiteral("--system"), QStringLiteral("1"),
                                                        QStringLiteral("--from"), from.toString(Qt::ISODate),
                                                        QStringLiteral("--to"), from.addDays(k.span).toString(Qt::ISODate),
                                                        QStringLiteral("--out"), out});
            ASSERT_EQ(r.rc, 0) << variant << " " << k.name << " " << r.err.toStdString();
            // The CLI prints the path of the written report on stdout, and that path must lie
            // under the --out directory that was given.
            EXPECT_TRUE(r.out.startsWith(out)) << r.out.toStdString();
            // The success line on stderr has to end with the exact path printed on stdout, which
            // ties the log message to the file that was actually written.
            EXPECT_TRUE(r.err.contains(QStringLiteral("Создание отчета успешно завершено: ") + r.out)) << r.err.toStdString();
            const QString text = readAll(r.out);
            EXPECT_EQ(xmlError(blockOf(text)), QString()) << variant << " " << k.name;
            // A parseable block with no records would pass the XML check, so the test also
            // requires at least one <RECORD>.
            EXPECT_TRUE(text.contains(QLatin1String("<RECORD>"))) << variant << " " << k.name;
            const CliRun v = runCli(s.home() + QStringList{QStringLiteral("verify-report"), r.out});
            EXPECT_EQ(v.rc, 0) << v.out.toStdString() << v.err.toStdString();
            EXPECT_TRUE(v.out.startsWith(QStringLiteral("Контрольная сумма верна")));
        }
    }
}

TEST(ReportCli, VerifyReportDetectsChangedSumsAndWrongKey)
{
    Synth s(QStringLiteral("386-short"));
    const QDate day = s.listDate(RecHour, 1);
    const QString out = s.dir.path() + QStringLiteral("/out");
    const CliRun r = runCli(s.home() + QStringList{QStringLiteral("report"), QStringLiteral("html"), s.file,
                                                QStringLiteral("--kind"), QStringLiteral("hour"),
                                                QStringLiteral("--system"), QStringLiteral("2"),
                                                QStringLiteral("--from"), day.toString(Qt::ISODate),
                                                QStringLiteral("--out"), out});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // A key that differs from the one used to sign the report must give exit code 3, which is the
    // mismatch code, not 1, the code for unreadable input.
    EXPECT_EQ(runCli(s.home() + QStringList{QStringLiteral("verify-report"), r.out, QStringLiteral("--key"),
                                            QStringLiteral("AAAAAAAAAAAAAAAAAAAA")}).rc,
              3);
    // A consumer name edited afterwards does not matter; an edited sum does.
    QString text = readAll(r.out);
    // The replace only has an effect if the report contains an empty <CONSUMER> element. That is
    // expected here because no consumer setting was passed.
    text.replace(QStringLiteral("<CONSUMER></CONSUMER>"), QStringLiteral("<CONSUMER>Кто-то</CONSUMER>"));
    // Rewrites the report in place as UTF-8 and truncates it first, so a shorter text leaves no
    // stale bytes at the end.
    const auto write = [&](const QString &t) {
        QFile f(r.out);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(t.toUtf8());
    };
    write(text);
    // The edited consumer name is outside what the digest covers, so verification must still
    // succeed with exit code 0.
    EXPECT_EQ(runCli(s.home() + QStringList{QStringLiteral("verify-report"), r.out}).rc, 0);
    // Matches the first <Q> line at this exact 8-space indent and captures its first digit, so
    // exactly one covered digit changes.
    const QRegularExpression sumQ(QStringLiteral("(        <Q>)(\\d)"));
    const QRegularExpressionMatch m = sumQ.match(text);
    ASSERT_TRUE(m.hasMatch());
    // A 9 becomes 8 and any other digit becomes 9, so the digit always differs from the original
    // and the digest has to break.
    text.replace(m.capturedStart(2), 1, m.captured(2) == QLatin1String("9") ? QStringLiteral("8") : QStringLiteral("9"));
    write(text);
    const CliRun bad = runCli(s.home() + QStringList{QStringLiteral("verify-report"), r.out});
    EXPECT_EQ(bad.rc, 3);
    EXPECT_TRUE(bad.out.contains(QStringLiteral("НЕ совпадает")));
}

// A daily report of system 1 of a synthesized 386 image, made by the CLI.
QString makeDayReport(Synth &s, const QStringList &extra = {})
{
    const QDate from = s.listDate(RecDay, 8);
    // `extra` comes before the "report" subcommand, so callers can pass global options such as
    // --set. The period starts 8 day entries before the newest and ends 5 days later.
    const CliRun r = runCli(s.home() + extra
                            + QStringList{QStringLiteral("report"), QStringLiteral("html"), s.file,
                                          QStringLiteral("--kind"), QStringLiteral("day"), QStringLiteral("--system"),
                                          QStringLiteral("1"), QStringLiteral("--from"), from.toString(Qt::ISODate),
                                          QStringLiteral("--to"), from.addDays(5).toString(Qt::ISODate),
                                          QStringLiteral("--out"), s.dir.path() + QStringLiteral("/out")});
    // EXPECT is used rather than ASSERT because gtest ASSERT macros can only appear in functions
    // that return void. On failure the caller still receives whatever path was printed, possibly
    // an empty one.
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    return r.out;
}

// This function returns void, so ASSERT is allowed here. A failed open returns early from
// writeText only, and the calling test goes on to verify the unchanged file.
void writeText(const QString &path, const QString &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

TEST(ReportCli, VerifyReportChecksTheRecordsAgainstTheSumLine)
{
    Synth s(QStringLiteral("386-short"));
    const QString path = makeDayReport(s);
    const QString original = readAll(path);
    CliRun v = runCli(s.home() + QStringList{QStringLiteral("verify-report"), path});
    ASSERT_EQ(v.rc, 0) << v.out.toStdString() << v.err.toStdString();
    // On an untouched report, the second check that verify-report runs, records against the sum
    // line, must also be reported as matching.
    EXPECT_TRUE(v.out.contains(QStringLiteral("Записи сходятся с итоговой строкой"))) << v.out.toStdString();

    // Edits the digest does not cover: a record value, a record element gone.
    // Both checks are reported; the digest still matches.
    const QRegularExpression g1(QStringLiteral("<G1><VALUE>(\\d+)"));
    // Captures the digits of the first G1 value. The two cases below are built from the original
    // text, so each one holds exactly one edit.
    const QRegularExpressionMatch m = g1.match(original);
    ASSERT_TRUE(m.hasMatch());
    struct Case
    {
        const char *what;
        QString text;
    } cases[] = {
        {"record value", QString(original).replace(m.capturedStart(1), m.capturedLength(1),
                                                   QString::number(m.captured(1).toLongLong() + 7))},
        {"element gone", QString(original).remove(original.indexOf(QLatin1String("<G1><VALUE>")),
                                                  original.indexOf(QLatin1String("</G1>")) + 5
                                                      - original.indexOf(QLatin1String("<G1><VALUE>")))},
    };
    for (const Case &c : cases) {
        writeText(path, c.text);
        v = runCli(s.home() + QStringList{QStringLiteral("verify-report"), path});
        // Exit code 3 comes only from the record check here: the output must still open with the
        // matching-digest line, say that the records do not match, and name G1.
        EXPECT_EQ(v.rc, 3) << c.what << " " << v.out.toStdString();
        EXPECT_TRUE(v.out.startsWith(QStringLiteral("Контрольная сумма верна"))) << c.what;
        EXPECT_TRUE(v.out.contains(QStringLiteral("Записи НЕ сходятся с итоговой строкой"))) << c.what;
        EXPECT_TRUE(v.out.contains(QStringLiteral("G1:"))) << c.what << " " << v.out.toStdString();
    }
}

TEST(ReportCli, VerifyReportRefusesABlockThatIsNotWellFormedXml)
{
    Synth s(QStringLiteral("386-short"));
    const QString path = makeDayReport(s);
    const QString original = readAll(path);
    struct Case
    {
        const char *what;
        QString text;
    } cases[] = {
        {"U+FFFE", QString(original).replace(QStringLiteral("<CONSUMER></CONSUMER>"),
                                             QStringLiteral("<CONSUMER>A") + QChar(0xFFFE) + QStringLiteral("</CONSUMER>"))},
        {"U+FFFF", QString(original).replace(QStringLiteral("<PHONE></PHONE>"),
                                             QStringLiteral("<PHONE>") + QChar(0xFFFF) + QStringLiteral("</PHONE>"))},
        {"open tag", QString(original).replace(QStringLiteral("</RECORDS>"), QStringLiteral("<RECORDS>"))},
        {"bare ampersand", QString(original).replace(QStringLiteral("<CONSUMER></CONSUMER>"),
                                                     QStringLiteral("<CONSUMER>A & B</CONSUMER>"))},
    };
    for (const Case &c : cases) {
        writeText(path, c.text);
        const CliRun v = runCli(s.home() + QStringList{QStringLiteral("verify-report"), path});
        // Malformed XML is an input error (exit code 1), not a mismatch (3), and nothing may claim
        // that a sum is correct.
        EXPECT_EQ(v.rc, 1) << c.what << " " << v.out.toStdString();
        EXPECT_TRUE(v.err.contains(QStringLiteral("не является правильным XML"))) << c.what << " " << v.err.toStdString();
        EXPECT_FALSE(v.out.contains(QStringLiteral("верна"))) << c.what;
    }
}

TEST(ReportCli, SettingsTextsWithNonCharactersGiveAReportThatVerifies)
{
    Synth s(QStringLiteral("386-short"));
    // The consumer setting contains both non-characters on purpose; they could otherwise make the
    // block malformed XML, as the previous test shows.
    const QString consumer = QStringLiteral("ООО ") + QChar(0xFFFE) + QStringLiteral("Тепло") + QChar(0xFFFF);
    const QString path = makeDayReport(s, {QStringLiteral("--set"), QStringLiteral("Reports.Consumer=") + consumer});
    const QString text = readAll(path);
    // The report must drop the non-characters and keep the rest of the text, which gives a block
    // that parses and verifies with exit code 0.
    EXPECT_TRUE(text.contains(QStringLiteral("<CONSUMER>ООО Тепло</CONSUMER>")));
    const CliRun v = runCli(s.home() + QStringList{QStringLiteral("verify-report"), path});
    EXPECT_EQ(v.rc, 0) << v.out.toStdString() << v.err.toStdString();
}

TEST(ReportCli, VerifyReportReadsOnlyRegularFilesOfBoundedSize)
{
    Synth s(QStringLiteral("382"));
    // A FIFO, a character device and a directory are all rejected as "not a regular file" before
    // anything is read from them. Opening a FIFO or /dev/zero would otherwise block or never end.
    const QString fifo = s.dir.path() + QStringLiteral("/pipe.html");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString big = s.dir.path() + QStringLiteral("/big.html");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // At 65 MiB the file is over the size limit that verify-report applies; the test only
        // shows that the limit is at or below this size.
        ASSERT_TRUE(f.resize(qint64(65) * 1024 * 1024)); // sparse: no disk used
    }
    struct Case
    {
        QString file;
        const char *text;
    } cases[] = {
        {fifo, "не обычный файл"},
        {QStringLiteral("/dev/zero"), "не обычный файл"},
        {s.dir.path(), "не обычный файл"},
        {big, "слишком велик"},
        {s.dir.path() + QStringLiteral("/none.html"), "не найден"},
    };
    // Every case must fail with exit code 1, the input-error code, and give its own message.
    for (const Case &c : cases) {
        const CliRun v = runCli(s.home() + QStringList{QStringLiteral("verify-report"), c.file});
        EXPECT_EQ(v.rc, 1) << c.file.toStdString();
        EXPECT_TRUE(v.err.contains(QString::fromUtf8(c.text))) << c.file.toStdString() << v.err.toStdString();
    }
}

TEST(ReportCli, PeriodOptionsAreCheckedAndCorrectionsAreSaid)
{
    Synth s(QStringLiteral("386-long"));
    const QDate day = s.listDate(RecDay, 8);
    const QDate month = s.listDate(RecMonth, 2);
    const QString out = s.dir.path() + QStringLiteral("/out");
    struct Case
    {
        const char *kind;
        QDate from, to;
        int rc;
        // Exit code 2 marks a rejected option, such as an end date earlier than the start date.
        // Exit code 0 with a message means the CLI corrected the period and went on.
        const char *said;     // on stderr
        QString fileEnd;      // end of the report's path
    } cases[] = {
        {"day", day, day.addDays(-1), 2, "раньше", {}},
        {"month", month, month.addDays(-1), 2, "раньше", {}},
        {"day", day, day.addDays(40), 0, "Период сокращен до 31 суток",
         QStringLiteral("/1-d-%1-%2.html").arg(day.toString(QStringLiteral("yyyyMMdd")),
                                               day.addDays(31).toString(QStringLiteral("yyyyMMdd")))},
        {"month", month.addDays(14), month.addDays(40), 0, "перенесено на первое число месяца",
         QStringLiteral("/1-m-%1-%2.html").arg(QDate(month.addDays(14).year(), month.addDays(14).month(), 1)
                                                   .toString(QStringLiteral("yyyyMMdd")),
                                               month.addDays(40).toString(QStringLiteral("yyyyMMdd")))},
    };
    for (const Case &c : cases) {
        const CliRun r = runCli(s.home() + QStringList{QStringLiteral("report"), QStringLiteral("html"), s.file,
                                                    QStringLiteral("--kind"), QLatin1String(c.kind),
                                                    QStringLiteral("--system"), QStringLiteral("1"),
                                                    QStringLiteral("--from"), c.from.toString(Qt::ISODate),
                                                    QStringLiteral("--to"), c.to.toString(Qt::ISODate),
                                                    QStringLiteral("--out"), out});
        EXPECT_EQ(r.rc, c.rc) << c.kind << " " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.said))) << c.kind << " " << r.err.toStdString();
        // The rejected cases write no file and print no path, so only the corrected cases have
        // their file name checked.
        if (!c.fileEnd.isEmpty()) {
            EXPECT_TRUE(r.out.endsWith(c.fileEnd)) << r.out.toStdString() << " " << c.fileEnd.toStdString();
        }
    }
}

TEST(ReportCli, BadInputGivesRussianErrors)
{
    Synth s(QStringLiteral("382"));
    struct Case
    {
        QStringList args;
        int rc;
        const char *text;
    } cases[] = {
        {{"report", "html", s.file, "--kind", "week", "--system", "1", "--from", "2021-03-01"}, 2, "--kind"},
        {{"report", "html", s.file, "--kind", "day", "--system", "1", "--from", "01.03.2021"}, 2, "--from"},
        {{"report", "html", s.file, "--kind", "day", "--system", "4", "--from", "2021-03-01"}, 1, "отсутствует"},
        {{"report", "html", s.file, "--kind", "day", "--system", "1", "--from", "2001-03-01"}, 3, "Нет записей"},
        {{"report", "html", s.dir.path() + "/none.382", "--kind", "day", "--system", "1", "--from", "2021-03-01"},
         1, "Невозможно открыть"},
        {{"verify-report", s.file}, 1, "AVProtocol"},
    };
    for (const Case &c : cases) {
        const CliRun r = runCli(s.home() + c.args);
        EXPECT_EQ(r.rc, c.rc) << c.args.join(' ').toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.text))) << r.err.toStdString();
    }
}

// The dates of the reports and of the log are Russian whatever the process
// locale. Qt takes the locale from LANG/LC_ALL by itself, so en_US and ru_RU
// are exercised even where glibc has not generated them.
TEST(ReportCli, DatesAreRussianWhateverTheLocale)
{
    Synth s(QStringLiteral("386-long"));
    const QDate b(2022, 12, 1), e(2022, 12, 14);
    const QString bText = QStringLiteral("01.12.2022"), eText = QStringLiteral("14.12.2022");
    // Every log line on stderr must begin with a bracketed dd.MM.yyyy hh:mm:ss stamp followed by
    // two spaces, whatever the locale.
    const QRegularExpression stamp(QStringLiteral("^\\[\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\]  "));
    struct Made
    {
        QString html;           // the protocol block
        QMap<QString, QByteArray> sheets; // worksheets and shared strings of the workbook
    };
    QMap<QString, Made> made;
    for (const char *lang : {"ru_RU.UTF-8", "C.UTF-8", "en_US.UTF-8"}) {
        // LANG and LC_ALL are both set because LC_ALL takes precedence over LANG; setting only
        // LANG could leave a locale inherited from the test environment in effect.
        QProcessEnvironment env = kelvotest::cliEnvironment();
        env.insert(QStringLiteral("LANG"), QLatin1String(lang));
        env.insert(QStringLiteral("LC_ALL"), QLatin1String(lang));
        // Each locale writes to its own output directory, so reports from different runs cannot
        // overwrite each other.
        const QString out = s.dir.path() + QStringLiteral("/out-") + QLatin1String(lang);
        Made m;
        for (const char *kind : {"html", "xlsx"}) {
            const CliRun r = kelvotest::runCli(
                s.home() + QStringList{QStringLiteral("report"), QLatin1String(kind), s.file, QStringLiteral("--kind"),
                                       QStringLiteral("day"), QStringLiteral("--system"), QStringLiteral("1"),
                                       QStringLiteral("--from"), b.toString(Qt::ISODate), QStringLiteral("--to"),
                                       e.toString(Qt::ISODate), QStringLiteral("--out"), out},
                env);
            ASSERT_EQ(r.rc, 0) << lang << " " << kind << " " << r.err.toStdString();
            for (const QString &line : r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                EXPECT_TRUE(stamp.match(line).hasMatch()) << lang << ": " << line.toStdString();
            if (QLatin1String(kind) == QLatin1String("html")) {
                // Only the protocol block is kept, because the comparison below works line by line
                // on that block.
                m.html = blockOf(readAll(r.out));
                EXPECT_TRUE(m.html.contains(QStringLiteral("<DATAFROM>") + bText)) << lang;
                EXPECT_TRUE(m.html.contains(QStringLiteral("<DATATO>") + eText)) << lang;
                EXPECT_TRUE(m.html.contains(QStringLiteral("<Time>") + eText)) << lang;
            } else {
                const kelvotest::XlsxRead book(r.out);
                ASSERT_TRUE(book.ok) << r.out.toStdString();
                QString strings;
                for (const QString &name : book.names)
                    if (name.startsWith(QLatin1String("xl/worksheets/")) || name == QLatin1String("xl/sharedStrings.xml")) {
                        m.sheets[name] = book.parts.value(name);
                        strings += QString::fromUtf8(book.parts.value(name));
                    }
                EXPECT_TRUE(strings.contains(bText) && strings.contains(eText)) << lang; // "с … по …"
            }
        }
        // An English month abbreviation would show that the process locale leaked into the date
        // formatting.
        EXPECT_FALSE(m.html.contains(QLatin1String("Dec"))) << lang;
        made[QLatin1String(lang)] = m;
    }
    // Numbers keep the decimal separator of the process locale (and the digest
    // covers them); nothing else differs.
    const auto comparable = [](QString t) {
        // Replacing commas with dots hides the locale's decimal separator. Lines are split on
        // CRLF, and the HASH line is dropped because the digest covers those numbers and so
        // differs between locales.
        QStringList lines = t.replace(QLatin1Char(','), QLatin1Char('.')).split(QStringLiteral("\r\n"));
        lines.removeIf([](const QString &l) { return l.startsWith(QLatin1String("<HASH>")); });
        return lines;
    };
    const QStringList ru = comparable(made[QStringLiteral("ru_RU.UTF-8")].html);
    // The loop also compares ru_RU with itself, which always passes; the other two locales must
    // match it line for line.
    for (const QString &lang : made.keys()) {
        const QStringList other = comparable(made[lang].html);
        ASSERT_EQ(other.size(), ru.size()) << lang.toStdString();
        for (qsizetype i = 0; i < ru.size(); ++i)
            EXPECT_EQ(other[i].toStdString(), ru[i].toStdString()) << lang.toStdString();
        // Unlike the HTML block, the workbook parts must be byte-identical across locales, with no
        // separator allowance.
        EXPECT_EQ(made[lang].sheets, made[QStringLiteral("ru_RU.UTF-8")].sheets) << lang.toStdString();
    }

    // DateLocale=system asks for the process locale.
    QProcessEnvironment en = kelvotest::cliEnvironment();
    en.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    en.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    const CliRun sys = kelvotest::runCli(
        s.home() + QStringList{QStringLiteral("--set"), QStringLiteral("Settings.DateLocale=system"),
                               QStringLiteral("report"), QStringLiteral("html"), s.file, QStringLiteral("--kind"),
                               QStringLiteral("day"), QStringLiteral("--system"), QStringLiteral("1"),
                               QStringLiteral("--from"), b.toString(Qt::ISODate), QStringLiteral("--to"),
                               e.toString(Qt::ISODate), QStringLiteral("--out"), s.dir.path() + QStringLiteral("/sys")},
        en);
    ASSERT_EQ(sys.rc, 0) << sys.err.toStdString();
    // With DateLocale=system under en_US, dates use the short US form M/d/yy, so 2022-12-01
    // appears as 12/1/22.
    EXPECT_TRUE(readAll(sys.out).contains(QStringLiteral("<DATAFROM>12/1/22"))) << blockOf(readAll(sys.out)).toStdString();
    // The log stamp follows the same locale and switches to a 12-hour clock with an AM/PM marker.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[\\d{1,2}/\\d{1,2}/\\d\\d \\d{1,2}:\\d\\d:\\d\\d [AP]M\\]  "))
                    .match(sys.err)
                    .hasMatch())
        << sys.err.toStdString();
}

// A period without records: every report kind says so, writes nothing and
// exits 3.
TEST(ReportCli, NoRecordsWritesNothing)
{
    Synth s(QStringLiteral("386-long"));
    // All six combinations of output format and archive kind are tried for a start date with no
    // records.
    for (const char *kind : {"html", "xlsx"})
        for (const char *archive : {"hour", "day", "month"}) {
            // A separate --out path per combination makes the check that nothing exists apply to
            // that one run only.
            const QString out = s.dir.path() + QStringLiteral("/out-%1-%2").arg(QLatin1String(kind), QLatin1String(archive));
            const CliRun r = runCli(s.home() + QStringList{QStringLiteral("report"), QLatin1String(kind), s.file,
                                                        QStringLiteral("--kind"), QLatin1String(archive),
                                                        QStringLiteral("--system"), QStringLiteral("1"),
                                                        QStringLiteral("--from"), QStringLiteral("2001-03-01"),
                                                        QStringLiteral("--out"), out});
            EXPECT_EQ(r.rc, 3) << kind << " " << archive << " " << r.err.toStdString();
            // The leading "]  " requires the message to follow a log stamp, so it must come from
            // the log and not from bare stderr text.
            EXPECT_TRUE(r.err.contains(QStringLiteral("]  Нет записей за выбранный период"))) << r.err.toStdString();
            EXPECT_FALSE(r.err.contains(QStringLiteral("успешно"))) << r.err.toStdString();
            // An empty stdout means no report path was printed, and the check below confirms that
            // no output path was created either.
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
            EXPECT_FALSE(QFileInfo::exists(out)) << kind << " " << archive;
        }

    // A system of a kind no table knows names its kind, not a template path.
    QFile f(s.file);
    // The three calls are chained, so a failed open or seek skips the write and the assertion
    // stops the test before the file is used.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(1048576 + 1) && f.write("\x14", 1) == 1); // system 1: kind 20
    f.close();
    const QString out = s.dir.path() + QStringLiteral("/out-kind");
    const CliRun r = runCli(s.home() + QStringList{QStringLiteral("report"), QStringLiteral("xlsx"), s.file,
                                                QStringLiteral("--kind"), QStringLiteral("day"), QStringLiteral("--system"),
                                                QStringLiteral("1"), QStringLiteral("--from"), QStringLiteral("2022-12-01"),
                                                QStringLiteral("--to"), QStringLiteral("2022-12-05"), QStringLiteral("--out"), out});
    EXPECT_EQ(r.rc, 3) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("]  Невозможно создать отчет: неизвестный тип системы 20"))) << r.err.toStdString();
    // The error has to name the unknown system kind and must not mention the workbook template
    // file.
    EXPECT_FALSE(r.err.contains(QStringLiteral(".xlsx"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST(ReportBrowser, ChromiumRendersTheRecordsTable)
{
    const QString browser = chromium();
    // The test is skipped rather than failed on machines where no Chromium can be found.
    if (browser.isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
    Synth s(QStringLiteral("386-short"));
    const QDate day = s.listDate(RecHour, 1);
    const QString out = s.dir.path() + QStringLiteral("/out");
    // The consumer name contains an ampersand, which the page has to escape; the dumped DOM below
    // must show it as &amp;.
    const CliRun r = runCli(s.home() + QStringList{QStringLiteral("--set"), QStringLiteral("Reports.Consumer=Тепло & Ко"),
                                                QStringLiteral("report"), QStringLiteral("html"), s.file,
                                                QStringLiteral("--kind"), QStringLiteral("hour"),
                                                QStringLiteral("--system"), QStringLiteral("1"),
                                                QStringLiteral("--from"), day.toString(Qt::ISODate),
                                                QStringLiteral("--out"), out});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QString text = readAll(r.out);
    // The number of records in the source file gives the row count that the rendered table is
    // expected to have.
    const int records = int(text.count(QLatin1String("<RECORD>")));
    ASSERT_GT(records, 0);

    QProcess p;
    // --dump-dom makes the browser print the DOM after scripts have run, and a separate profile
    // under the temporary directory keeps its state out of the user's own profile.
    p.start(browser, chromiumArgs(s.dir.path() + QStringLiteral("/profile"))
                         + QStringList{QStringLiteral("--dump-dom"), QUrl::fromLocalFile(r.out).toString()});
    // The wait allows up to 120 seconds, because headless Chromium can start slowly on loaded test
    // machines.
    ASSERT_TRUE(p.waitForFinished(120000)) << "chromium did not finish";
    const QString dom = QString::fromUtf8(p.readAllStandardOutput());
    const int table = dom.indexOf(QLatin1String("<table class=\"records\" id=\"records\">"));
    ASSERT_GE(table, 0) << dom.left(2000).toStdString();
    // Only the first records table, up to its closing tag, is examined, so "<tr" counts are not
    // inflated by other tables on the page.
    const QString rows = dom.mid(table, dom.indexOf(QLatin1String("</table>"), table) - table);
    // header row + one row per record + the sum row
    EXPECT_EQ(int(rows.count(QLatin1String("<tr"))), records + 2);
    EXPECT_TRUE(rows.contains(QStringLiteral("Итого")));
    EXPECT_TRUE(dom.contains(QStringLiteral("Тепло &amp; Ко")));
    // The counters and totals sections must also be present in the rendered page, not only the
    // records table.
    EXPECT_TRUE(dom.contains(QStringLiteral("id=\"counters\"")));
    EXPECT_TRUE(dom.contains(QStringLiteral("id=\"totals\"")));
    EXPECT_FALSE(dom.contains(QStringLiteral("class=\"error fail\""))); // the page found and read the block
}
