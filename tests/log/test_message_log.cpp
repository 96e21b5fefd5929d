// The message log: stamped lines in the locale's formats, clearing, and the
// log files in the logs folder of the program folder.
#include "base/DateTexts.h"
#include "base/MessageLog.h"
#include "base/ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvo;

namespace {

class LocaleScope
{
public:
    // QLocale() is the current default, saved before it is replaced and put back by the
    // destructor.
    explicit LocaleScope(const QLocale &l) : m_saved(QLocale()) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

const QLocale kRu(QLocale::Russian, QLocale::Russia);
const QLocale kEn(QLocale::English, QLocale::UnitedStates);

// Builds a local-time moment from its parts; seconds and milliseconds default to zero.
QDateTime at(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so a missing file fails any non-empty
    // expectation.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program folder of its own for each test; the previous one is put back.
class LogFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program folders are process-wide, so the previous ones are saved here and restored
        // in TearDown.
        saved = programFolders();
        ASSERT_TRUE(home.isValid());
        setProgramFolders(resolveProgramFolders(FolderInputs::fromEnvironment(home.path()))); // as --home
        // The clock lambda reads the clock member on each call, so a test can move time, as
        // AddEventStampsAndSignalsEachLine does, and later stamps follow.
        log.setClock([this] { return clock; });
    }
    void TearDown() override { setProgramFolders(saved); }

    ProgramFolders saved;
    QTemporaryDir home;
    MessageLog log;
    QDateTime clock = at(2024, 2, 3, 9, 5, 7);
    // Declared last, so Russian is the default locale for the whole test and the old locale comes
    // back when the fixture is destroyed.
    LocaleScope ru{kRu};
};

} // namespace

// Russian stamps whatever the process locale; the setting DateLocale may ask
// for the process locale ("system") or name another.
TEST(MessageLogLine, FormatInTheDateLocale)
{
    struct Case { QLocale process; const char *choice; QDateTime when; const char *line; };
    // An empty choice gives the Russian format whatever the process locale; "system" gives the
    // process locale's format; a named locale gives that locale. A time of exactly midnight prints
    // only the date, while 1 ms past midnight prints 00:00:00. Milliseconds are dropped, so
    // 23:59:59.999 prints 23:59:59.
    const Case cases[] = {
        {kRu, "", at(2024, 2, 3, 9, 5, 7), "[03.02.2024 09:05:07]  Текст"},
        {kRu, "ru_RU", at(2024, 2, 3, 23, 59, 59, 999), "[03.02.2024 23:59:59]  Текст"},
        {kRu, "", at(2024, 2, 3, 0, 0), "[03.02.2024]  Текст"},           // exactly midnight: no time
        {kRu, "", at(2024, 2, 3, 0, 0, 0, 1), "[03.02.2024 00:00:00]  Текст"},
        {kEn, "", at(2026, 12, 13, 10, 57, 44), "[13.12.2026 10:57:44]  Текст"},
        {kEn, "ru_RU", at(2024, 2, 3, 0, 0), "[03.02.2024]  Текст"},
        {QLocale::c(), "ru_RU", at(2026, 12, 13, 10, 57, 44), "[13.12.2026 10:57:44]  Текст"},
        {kEn, "system", at(2024, 2, 3, 9, 5, 7), "[2/3/24 9:05:07 AM]  Текст"},
        {kEn, "system", at(2024, 2, 3, 0, 0), "[2/3/24]  Текст"},
        {kRu, "en_US", at(2024, 2, 3, 9, 5, 7), "[2/3/24 9:05:07 AM]  Текст"},
        {kRu, "system", at(2024, 2, 3, 9, 5, 7), "[03.02.2024 09:05:07]  Текст"},
    };
    for (const Case &c : cases) {
        LocaleScope scope(c.process);
        EXPECT_EQ(MessageLog::FormatLine(c.when, QStringLiteral("Текст"), QString::fromUtf8(c.choice)).toStdString(),
                  std::string(c.line))
            << c.process.name().toStdString() << " / " << c.choice;
    }
}

TEST(DateTextsTest, VersionAndConsoleFormats)
{
    // Under the C locale a default DateTexts still gives Russian dates, while "system" gives the C
    // locale's own short format.
    LocaleScope scope(QLocale::c());
    const DateTexts ru;
    EXPECT_EQ(ru.shortDate(QDate(2022, 12, 2)), QStringLiteral("02.12.2022"));
    EXPECT_EQ(ru.shortDateTime(at(2022, 12, 2, 7, 4)), QStringLiteral("02.12.2022 07:04"));
    EXPECT_EQ(DateTexts(QStringLiteral("system")).shortDate(QDate(2022, 12, 2)), QStringLiteral("2 Dec 2022"));
}

TEST_F(LogFolderTest, AddEventTakesTheDateLocaleOfTheLog)
{
    // This scope overrides the fixture's Russian default for this test; the log keeps the Russian
    // format until its date locale is set to "system".
    LocaleScope en(kEn);
    log.AddEvent(QStringLiteral("по умолчанию"));
    log.setDateLocale(QStringLiteral("system"));
    log.AddEvent(QStringLiteral("system"));
    EXPECT_EQ(log.Lines(), (QStringList{QStringLiteral("[03.02.2024 09:05:07]  по умолчанию"),
                                        QStringLiteral("[2/3/24 9:05:07 AM]  system")}));
}

TEST_F(LogFolderTest, AddEventStampsAndSignalsEachLine)
{
    QStringList shown;
    QObject::connect(&log, &MessageLog::lineAdded, [&](const QString &l) { shown << l; });

    // An empty event adds no line and emits no signal.
    log.AddEvent(QString());
    EXPECT_EQ(log.LineCount(), 0);
    EXPECT_TRUE(shown.isEmpty());

    log.AddEvent(QStringLiteral("Чтение статистики"));
    // Moving the clock to exactly midnight makes the next stamps show only the date.
    clock = at(2024, 2, 4, 0, 0);
    log.AddEvent(QStringLiteral("Связь установлена"));
    log.AddRawLine(QStringLiteral("Ошибка: Невозможно создать поток чтения статистики"));
    // A multi-line event is split at both CRLF and LF; only its first line gets the stamp, and
    // each piece is a separate line and a separate lineAdded signal.
    log.AddEvent(QStringLiteral("первая\r\nвторая\nтретья"));

    const QStringList expected = {
        QStringLiteral("[03.02.2024 09:05:07]  Чтение статистики"),
        QStringLiteral("[04.02.2024]  Связь установлена"),
        QStringLiteral("Ошибка: Невозможно создать поток чтения статистики"),
        QStringLiteral("[04.02.2024]  первая"),
        QStringLiteral("вторая"),
        QStringLiteral("третья"),
    };
    EXPECT_EQ(log.Lines(), expected);
    EXPECT_EQ(shown, expected);

    bool clearedSignal = false;
    QObject::connect(&log, &MessageLog::cleared, [&] { clearedSignal = true; });
    log.Clear();
    EXPECT_TRUE(clearedSignal);
    EXPECT_EQ(log.LineCount(), 0);
}

TEST_F(LogFolderTest, StartLinesWithoutTheWorkbookWriter)
{
    // With false the log gets a second stamped line saying reports cannot be made; with true it
    // gets only the version line.
    log.AddStartLines(QStringLiteral("KelvoStat v5.16b от 01.02.2024"), false);
    EXPECT_EQ(log.Lines(), QStringList({
        QStringLiteral("[03.02.2024 09:05:07]  KelvoStat v5.16b от 01.02.2024"),
        QStringLiteral("[03.02.2024 09:05:07]  Создание Excel-отчетов невозможно (не найден Microsoft Excel)"),
    }));
    log.Clear();
    log.AddStartLines(QStringLiteral("KelvoStat v5.16b от 01.02.2024"), true);
    EXPECT_EQ(log.LineCount(), 1);
}

TEST(MessageLogFiles, NamesFromTheMoment)
{
    // Names have minute resolution: 09:05:59 gives 09-05, so saves made within the same minute
    // share a name.
    EXPECT_EQ(MessageLog::SaveFileName(at(2024, 2, 3, 9, 5, 59)), QStringLiteral("KelvoStat-2024-02-03@09-05.log"));
    EXPECT_EQ(MessageLog::AutoSaveFileName(at(2024, 2, 3, 9, 5)), QStringLiteral("KelvoStat-autosave-2024-02-03@09-05.log"));
    EXPECT_EQ(MessageLog::SaveFileName(at(2031, 12, 31, 23, 59)), QStringLiteral("KelvoStat-2031-12-31@23-59.log"));
}

TEST_F(LogFolderTest, ProposedPathIsInTheLogsFolderWhicheverItsCase)
{
    // no folder yet: "Logs" is created
    const QString first = log.ProposedSavePath();
    EXPECT_EQ(first, home.path() + QStringLiteral("/Logs/KelvoStat-2024-02-03@09-05.log"));
    EXPECT_TRUE(QFileInfo(home.path() + QStringLiteral("/Logs")).isDir());

    // a "logs" folder made by another program is the same folder
    ASSERT_TRUE(QDir(home.path()).rmdir(QStringLiteral("Logs")));
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("logs")));
    // An existing lowercase logs folder is used as is, and no second Logs folder is made beside
    // it.
    EXPECT_EQ(log.AutoSavePath(), home.path() + QStringLiteral("/logs/KelvoStat-autosave-2024-02-03@09-05.log"));
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/Logs")));
}

TEST_F(LogFolderTest, SavedFileHoldsEveryLineWithCrLf)
{
    log.AddEvent(QStringLiteral("Начало"));
    log.AddEvent(QStringLiteral("Конец"));
    QString error;
    ASSERT_TRUE(log.AutoSaveLog(&error)) << error.toStdString();
    const QByteArray expected = QStringLiteral("[03.02.2024 09:05:07]  Начало\r\n"
                                               "[03.02.2024 09:05:07]  Конец\r\n").toUtf8();
    EXPECT_EQ(readAll(log.AutoSavePath()), expected);
    // Exactly one file in the folder shows the save left no temporary file behind.
    EXPECT_EQ(QDir(home.path() + QStringLiteral("/Logs")).entryList(QDir::Files).size(), 1); // no temp file left
}

TEST_F(LogFolderTest, SecondEndInTheSameMinuteReplacesTheAutosave)
{
    // The first text is longer than the second, so the check below would see any leftover tail if
    // the file were overwritten in place rather than replaced.
    log.AddEvent(QStringLiteral("первый запуск, длинный текст, длиннее второго"));
    ASSERT_TRUE(log.AutoSaveLog());

    MessageLog later;
    // A separate log at 09:05:42, in the same minute, produces the same autosave name.
    later.setClock([] { return at(2024, 2, 3, 9, 5, 42); });
    later.AddEvent(QStringLiteral("второй"));
    ASSERT_TRUE(later.AutoSaveLog());

    const QStringList files = QDir(home.path() + QStringLiteral("/Logs")).entryList(QDir::Files);
    ASSERT_EQ(files, QStringList({QStringLiteral("KelvoStat-autosave-2024-02-03@09-05.log")}));
    EXPECT_EQ(readAll(later.AutoSavePath()), QStringLiteral("[03.02.2024 09:05:42]  второй\r\n").toUtf8());
}

TEST_F(LogFolderTest, EmptyLogSavesAnEmptyFile)
{
    const QString path = log.ProposedSavePath();
    // A log with no lines still creates the file, with zero bytes.
    ASSERT_TRUE(log.SaveToFile(path));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

TEST_F(LogFolderTest, UnwritableFolderIsReportedAndNothingIsLeft)
{
    log.AddEvent(QStringLiteral("строка"));
    // A plain file where the folder should be: no user, root included, can write under it.
    QFile blocker(home.path() + QStringLiteral("/Logs"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QString error;
    EXPECT_FALSE(log.AutoSaveLog(&error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Не удалось сохранить протокол в файл"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("KelvoStat-autosave-2024-02-03@09-05.log"))) << error.toStdString();

    // A direct save to a path under the blocking file must fail as well and leave nothing at that
    // path.
    const QString direct = home.path() + QStringLiteral("/Logs/sub/x.log");
    EXPECT_FALSE(log.SaveToFile(direct, &error));
    EXPECT_FALSE(QFileInfo::exists(direct));
    EXPECT_EQ(log.LineCount(), 1); // the lines are still there for another try
}
