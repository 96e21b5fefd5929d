// The command-line report job as real processes: kelvostat-cli job and the
// desktop program (offscreen), one table of argument lists with the reports
// they must make and their exit status.
#include "base/BcdDate.h"
#include "archive/RecordIndex.h"
#include "archive/StatChild.h"
#include "archive/StatFile.h"
#include "sim/Synth.h"
#include "support/TestCli.h"
#include "support/SimProcess.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvo;

namespace {


// Names of every .xlsx under home/Reports at any depth, sorted, so the comparison ignores the
// device and date folders and the order of writing.
QStringList workbooks(const QString &home)
{
    QStringList out;
    QDirIterator it(home + QStringLiteral("/Reports"), {QStringLiteral("*.xlsx")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QFileInfo(it.next()).fileName();
    out.sort();
    return out;
}

// The 386-long meter of seed 7 as a statistics file in dir; empty on failure.
QString writeMeter(const QTemporaryDir &dir, sim::SynthImage &img)
{
    QString err;
    // Seed 7 makes the same meter on every run; a failure yields only an empty path, and the error
    // text is dropped.
    if (!sim::synthesize(QStringLiteral("386-long"), 7, img, &err))
        return {};
    // The file takes the extension that the synthesized image names.
    const QString path = dir.path() + QStringLiteral("/meter") + img.extension;
    return sim::writeStatFile(img, path, &err) ? path : QString();
}

// The job switches take dates as ddMMyy, e.g. 5 March 2021 becomes "050321".
QString ddmmyy(const QDate &d)
{
    return d.toString(QStringLiteral("ddMMyy"));
}

} // namespace

TEST(ReportJob, SwitchesMakeTheirReportsAndExitCodes)
{
    QTemporaryDir dir;
    sim::SynthImage img;
    const QString file = writeMeter(dir, img);
    ASSERT_FALSE(file.isEmpty());
    // 1000 zero bytes make a file whose size the job rejects.
    const QString shortFile = dir.path() + QStringLiteral("/short.386");
    QFile s(shortFile);
    s.open(QIODevice::WriteOnly);
    s.write(QByteArray(1000, '\0'));
    s.close();

    StatChild stat;
    ASSERT_EQ(LoadStatFile(file, stat), StatLoadStatus::Ok);
    stat.FillList(RecHour);
    // The hourly report day is the day of the next-to-last hourly list entry.
    const QDate hourDay = BcdKeyToDate(stat.ListEntries()[stat.ListEntries().size() - 2].DayKey);
    stat.FillList(RecDay);
    // The daily range ends on the last daily entry and begins ten days earlier.
    const QDate dayEnd = BcdKeyToDate(stat.ListEntries().back().DayKey);
    const QDate dayBegin = dayEnd.addDays(-10);
    QStringList present;
    // One expected daily workbook per present system, e.g. "1-d-<begin>-<end>.xlsx"; at least two
    // are needed because the cases select system 2 and use present[1].
    for (int sys = 1; sys <= 6; ++sys)
        if (stat.DevInfo().Systems[size_t(sys)].Present)
            present << QStringLiteral("%1-d-%2-%3.xlsx")
                           .arg(sys)
                           .arg(dayBegin.toString(QStringLiteral("yyyyMMdd")), dayEnd.toString(QStringLiteral("yyyyMMdd")));
    ASSERT_GE(present.size(), 2);
    const QString hourName = QStringLiteral("2-h-%1.xlsx").arg(hourDay.toString(QStringLiteral("yyyyMMdd")));
    const QString hour1 = QStringLiteral("1-h-%1.xlsx").arg(hourDay.toString(QStringLiteral("yyyyMMdd")));

    // A system of a kind no table knows (kind byte of system 1 in the timer image).
    const QString oddKind = dir.path() + QStringLiteral("/oddkind.386");
    QByteArray odd = img.archive + img.timer;
    // With kind 20 the last case fails system 1 with that number, still writes the second present
    // system's workbook, and ends with status 4.
    odd[img.archive.size() + 1] = char(20);
    QFile o(oddKind);
    ASSERT_TRUE(o.open(QIODevice::WriteOnly) && o.write(odd) == odd.size());
    o.close();
    // The period text in the form that case's failure message prints it.
    const QString period = QStringLiteral("%1 - %2").arg(dayBegin.toString(QStringLiteral("dd.MM.yyyy")),
                                                         dayEnd.toString(QStringLiteral("dd.MM.yyyy")));

    // status: the desktop program's (and the Part's) exit code; cliStatus:
    // kelvostat-cli job's, 0 all written, 3 none, 4 some, 1 an error; cliErr:
    // what its stderr must hold.
    struct Case
    {
        QStringList args;
        int status;
        QStringList reports;
        bool gui; // the desktop program too (jobs that end)
        int cliStatus;
        QString cliErr;
    } cases[] = {
        {{"-AH", "-S2", "-HB" + ddmmyy(hourDay), "-X", file}, 1, {hourName}, true, 0, {}},
        {{"-AD", "-DB" + ddmmyy(dayBegin), "-DE" + ddmmyy(dayEnd), file, "-X"}, 1, present, true, 0, {}},
        {{"-ah", "-s1", "-hb" + ddmmyy(hourDay), "-x", file}, 1, {hour1}, true, 0, {}},
        {{"-AH", "-DB320319", "-HB320319", "-X", file}, 1, {}, false, 3, "Нет записей за выбранный период"},
        {{"-X", file, "ignored"}, 1, {}, true, 0, {}},
        {{"-S78", "-AHD", "-HB" + ddmmyy(hourDay), "-X", file}, 1, {}, false, 3, "ни одной из выбранных систем"},
        {{"-AH", "-X", dir.path() + "/none.386"}, 255, {}, true, 1, "Файл " + dir.path() + "/none.386 не найден."},
        {{"-AH", "-X", shortFile}, 255, {}, true, 1, "Файл " + shortFile + " имеет неверный размер."},
        {{"-AH", dir.path() + "/none.386"}, 255, {}, false, 1, "Файл " + dir.path() + "/none.386 не найден."},
        {{"-AH", file}, 0, {}, false, 3, "Нет записей за выбранный период"},
        {{"-AD", "-S1", "-DB010119", "-DE050119", "-X", file}, 1, {}, true, 3,
         "Отчет не создан (суточный, система 1, 01.01.2019 - 05.01.2019): Нет записей за выбранный период"},
        {{"-AD", "-S12", "-DB" + ddmmyy(dayBegin), "-DE" + ddmmyy(dayEnd), "-X", oddKind}, 1, {present[1]}, true, 4,
         "Отчет не создан (суточный, система 1, " + period + "): неизвестный тип системы 20"},
    };
    // The desktop program's path comes from the build; when that file does not exist, only the
    // command-line runs happen.
    const QStringList programs{kelvotest::cliPath(), QStringLiteral(KELVO_GUI_EXE)};
    for (const QString &program : programs) {
        const bool gui = program != kelvotest::cliPath();
        if (gui && !QFileInfo::exists(program))
            continue;
        // The table shows lower-case switches working like upper-case ones, extra words after the
        // file being ignored, and a system list with no present system giving status 3.
        for (const Case &c : cases) {
            // Cases with gui false are run by the command-line program only.
            if (gui && !c.gui)
                continue;
            // A fresh home per run keeps each run's workbooks and logs apart.
            QTemporaryDir home;
            QStringList args{QStringLiteral("--home"), home.path()};
            // The command-line program needs the job subcommand; the desktop program takes the
            // switches directly after --home.
            if (!gui)
                args << QStringLiteral("job");
            const kelvotest::CliRun r = kelvotest::runProcess(program, args + c.args);
            const std::string what = (gui ? "kelvostat " : "cli ") + c.args.join(' ').toStdString();
            EXPECT_EQ(r.rc, gui ? c.status : c.cliStatus) << what << r.err.toStdString();
            EXPECT_EQ(workbooks(home.path()), c.reports) << what << r.err.toStdString();
            if (!gui) {
                EXPECT_TRUE(r.err.contains(c.cliErr)) << what << r.err.toStdString();
                if (!c.reports.isEmpty()) { // every success line names its file
                    EXPECT_TRUE(r.err.contains(QStringLiteral("Создание отчета успешно завершено: ") + home.path()
                                               + QStringLiteral("/Reports/")))
                        << what << r.err.toStdString();
                }
                // Every run that is not an error reports the size of the meter file; the number
                // checked is that of the synthesized file.
                if (c.cliStatus != 1) {
                    EXPECT_TRUE(r.err.contains(QString::number(QFileInfo(file).size()))) << what; // the size line
                }
            } else if (c.status == 1) { // a normal close saves the log
                // Status 1 marks a normal close, which leaves at least one file in home/Logs.
                EXPECT_FALSE(QDir(home.path() + QStringLiteral("/Logs")).entryList(QDir::Files).isEmpty()) << what;
            }
        }
    }
}

// A reports folder that cannot be written: an error (1), the reason named.
TEST(ReportJob, UnwritableReportsFolderIsAnError)
{
    QTemporaryDir dir;
    sim::SynthImage img;
    const QString file = writeMeter(dir, img);
    ASSERT_FALSE(file.isEmpty());
    StatChild stat;
    ASSERT_EQ(LoadStatFile(file, stat), StatLoadStatus::Ok);
    stat.FillList(RecDay);
    const QDate dayEnd = BcdKeyToDate(stat.ListEntries().back().DayKey);
    // "Reports" is a file: no folder can be made under it.
    QFile blocker(dir.path() + QStringLiteral("/home/Reports"));
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/home")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const kelvotest::CliRun r = kelvotest::runProcess(
        kelvotest::cliPath(), {QStringLiteral("--home"), dir.path() + QStringLiteral("/home"), QStringLiteral("job"),
                               QStringLiteral("-AD"), QStringLiteral("-S1"), QStringLiteral("-DB") + ddmmyy(dayEnd.addDays(-3)),
                               QStringLiteral("-DE") + ddmmyy(dayEnd), QStringLiteral("-X"), file});
    // The failure is an error, status 1; the message names the daily report of system 1, and no
    // success line is written.
    EXPECT_EQ(r.rc, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Отчет не создан (суточный, система 1, "))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("успешно"))) << r.err.toStdString();
}

TEST(ReportJob, ReadFromTheSimulatorThenAJobOnTheSavedFile)
{
    kelvotest::SimProcess sim;
    // The simulator listens on a free local TCP port with a short synthetic 386 at address 1 and
    // an idle exit of 30.
    ASSERT_TRUE(sim.start({QStringLiteral("meter"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--synth"), QStringLiteral("386-short"), QStringLiteral("--addr"),
                           QStringLiteral("1"), QStringLiteral("--idle-exit"), QStringLiteral("30")}))
        << sim.error().toStdString();
    QTemporaryDir home;
    const QStringList h{QStringLiteral("--home"), home.path()};
    // The reading session connects to the simulator's port with the switches shown and is given a
    // long timeout.
    const kelvotest::CliRun read = kelvotest::runProcess(
        kelvotest::cliPath(), h + QStringList{QStringLiteral("read"), QStringLiteral("--tcp"),
                                              QStringLiteral("127.0.0.1:%1").arg(sim.port()), QStringLiteral("--addr"),
                                              QStringLiteral("1"), QStringLiteral("--last"), QStringLiteral("48"),
                                              QStringLiteral("40")},
        240000);
    ASSERT_EQ(read.rc, 0) << read.err.toStdString();
    // The path of the saved file is read from the last line of standard output.
    const QString file = read.out.split(QLatin1Char('\n')).last();
    ASSERT_TRUE(QFileInfo::exists(file)) << read.out.toStdString();

    StatChild stat;
    ASSERT_EQ(LoadStatFile(file, stat), StatLoadStatus::Ok);
    stat.FillList(RecHour);
    ASSERT_GE(stat.ListEntries().size(), 1u);
    // The day of the last hourly entry; the job asks for its hourly report and for a daily one
    // over the 20 days before it.
    const QDate day = BcdKeyToDate(stat.ListEntries().back().DayKey);
    const kelvotest::CliRun job = kelvotest::runProcess(
        kelvotest::cliPath(), h + QStringList{QStringLiteral("job"), QStringLiteral("-AHD"), QStringLiteral("-S1"),
                                              QStringLiteral("-HB") + ddmmyy(day),
                                              QStringLiteral("-DB") + ddmmyy(day.addDays(-20)),
                                              QStringLiteral("-DE") + ddmmyy(day), QStringLiteral("-X"), file});
    EXPECT_EQ(job.rc, 0) << job.err.toStdString();
    // Sorting puts the daily workbook before the hourly one.
    EXPECT_EQ(workbooks(home.path()),
              (QStringList{QStringLiteral("1-d-%1-%2.xlsx").arg(day.addDays(-20).toString(QStringLiteral("yyyyMMdd")),
                                                                day.toString(QStringLiteral("yyyyMMdd"))),
                           QStringLiteral("1-h-%1.xlsx").arg(day.toString(QStringLiteral("yyyyMMdd")))}))
        << job.err.toStdString();
}
