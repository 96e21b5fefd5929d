// Family classification, 386 model/modification codes and reading texts.
#include "reading/Identify.h"
#include "reading/SessionLimits.h"

#include <gtest/gtest.h>

using namespace kelvo;

// ClassifyDevId maps the identity text and the old-386 flag to family 102, 382 or 386, or 0 when
// the text matches none.
TEST(Identify, FamilyFromIdentityText)
{
    const struct { const char *id; bool old386; uint16_t family; } cases[] = {
        {"FLK-382-1 V1", false, 102},       // "382-1" wins over "FLK-382"
        {"FLK-382 V3", false, 382},
        {"FLK-386 V7.1", false, 386},
        {"QVK-382", false, 386},
        {"ZDK07B", false, 386},
        {"UNV-07 FLK-386", false, 386},
        {"", false, 0},
        {"SOMETHING", false, 0},
        {"", true, 386},                    // Old386: a silent meter is a 386
        {"FLK-382", true, 382},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClassifyDevId(QString::fromLatin1(c.id), c.old386), c.family) << c.id;
    // IsAdapterId tells an adapter's identity from a meter's.
    EXPECT_TRUE(IsAdapterId(QStringLiteral("UNV-07KS")));
    EXPECT_FALSE(IsAdapterId(QStringLiteral("FLK-386")));
}

// ClockMarkModel gives model 3 only for the exact four bytes; changing the last one gives 0.
TEST(Identify, ClockMark)
{
    const uint8_t mark[4] = {0x86, 0x55, 0x03, 0x00};
    const uint8_t other[4] = {0x86, 0x55, 0x03, 0x01};
    EXPECT_EQ(ClockMarkModel(mark), 3);
    EXPECT_EQ(ClockMarkModel(other), 0);
}

TEST(Identify, TimerMarkTable)
{
    // start codes, b32, b35 → expected codes
    const struct { ModelCodes start; uint8_t b32, b35; uint8_t model, mod; } cases[] = {
        {{0, 0}, 17, 0, 3, 61},
        {{0, 0}, 18, 0, 3, 62},
        {{0, 0}, 20, 0, 3, 72},
        {{5, 0}, 7, 0, 3, 0},     // b35 = 0 always gives model 3
        {{0, 0}, 0, 1, 7, 0},
        {{0, 0}, 1, 1, 8, 0},
        {{0, 0}, 2, 1, 9, 0},
        {{0, 0}, 3, 1, 6, 0},
        {{0, 0}, 4, 1, 5, 0},
        {{0, 0}, 17, 1, 3, 0},
        {{0, 0}, 18, 1, 4, 41},
        {{5, 0}, 99, 1, 5, 0},    // other b32 leaves the codes
        {{3, 0}, 17, 2, 3, 0},    // other b35 changes nothing
        {{0, 0}, 18, 7, 0, 0},
    };
    // ApplyTimerMark changes the codes in place, so each case starts from its own copy.
    for (const auto &c : cases) {
        ModelCodes m = c.start;
        ApplyTimerMark(m, c.b32, c.b35);
        EXPECT_EQ(m.model, c.model) << int(c.b32) << "/" << int(c.b35);
        EXPECT_EQ(m.mod, c.mod) << int(c.b32) << "/" << int(c.b35);
    }
}

// ApplyTVersionMark always starts from model 6, modification 0; b32 picks the model, and b35 = 0
// also gives modifications 61, 62 or 72.
TEST(Identify, TVersionMarkTable)
{
    const struct { uint8_t b32, b35; uint8_t model, mod; } cases[] = {
        {17, 0, 3, 61}, {18, 0, 4, 62}, {20, 0, 4, 72}, {21, 0, 6, 0},
        {17, 1, 3, 41}, {18, 5, 4, 41}, {20, 1, 6, 0},
    };
    for (const auto &c : cases) {
        ModelCodes m{6, 0};
        ApplyTVersionMark(m, c.b32, c.b35);
        EXPECT_EQ(m.model, c.model) << int(c.b32) << "/" << int(c.b35);
        EXPECT_EQ(m.mod, c.mod) << int(c.b32) << "/" << int(c.b35);
    }
}

// ReadingText names the device inside the reading line, and gives the bare text when the model and
// modification pair has no name.
TEST(Identify, ReadingTexts)
{
    const struct { uint16_t family; uint8_t model, mod; const char *text; } cases[] = {
        {382, 0, 0, "Чтение данных (ФЛК-382)"},
        {102, 0, 0, "Чтение данных (ФЛК-382-1)"},
        {386, 4, 41, "Чтение данных (ФЛК--382)"},
        {386, 3, 61, "Чтение данных (КЕЛВО-386/1)"},
        {386, 4, 62, "Чтение данных (КЕЛВО-386/2)"},
        {386, 4, 72, "Чтение данных (ЖДК-09.07)"},
        {386, 3, 99, "Чтение данных"},
        {386, 0, 0, "Чтение данных (ФЛК-386)"},
        {386, 2, 0, "Чтение данных (ФЛК-386)"},
        {386, 3, 0, "Чтение данных (ФЛК-386/300)"},
        {386, 5, 0, "Чтение данных (ФЛК-382/8)"},
        {386, 6, 0, "Чтение данных (ФЛК-382/6)"},
        {386, 4, 0, "Чтение данных"},
        {386, 9, 0, "Чтение данных"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadingText(c.family, {c.model, c.mod}), QString::fromUtf8(c.text))
            << c.family << " " << int(c.model) << " " << int(c.mod);
}

// "Stopped" outranks a code; otherwise a code is shown as given, an identity as an unknown type,
// and a blank identity as no answer.
TEST(Identify, FailureDetailIsNeverEmpty)
{
    const struct { const char *code, *id; bool stopped; const char *detail; } cases[] = {
        {"Тайм-аут [2]", "", false, "Тайм-аут [2]"},
        {"", "ABC-123", false, "неизвестный тип прибора \"ABC-123\""},
        {"", "  ", false, "прибор не ответил"},
        {"", "", true, "Прервано пользователем"},
        {"Тайм-аут [2]", "", true, "Прервано пользователем"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IdentFailureDetail(QString::fromUtf8(c.code), QString::fromUtf8(c.id), c.stopped),
                  QString::fromUtf8(c.detail))
            << c.detail;
}

// Each count outside its range is replaced and named in one line: DevIDRetryCount 100000 lies
// outside 2..100 and becomes 100, while all four negatives give four lines.
TEST(SessionLimits, CountsThatWouldRunForHoursAreLimitedAndSaid)
{
    // Each row gives the counts in, the counts out, and how many warning lines come back.
    const struct { SessionCounts in, out; int lines; } cases[] = {
        {{10, 5, 400, 100}, {10, 5, 400, 100}, 0},
        {{100000, 5, 400, 100}, {100, 5, 400, 100}, 1},
        {{3, 100000, 9000000, 100000}, {3, 50, 60000, 10000}, 3},
        {{-5, -1, -1, -1}, {2, 0, 0, 0}, 4},
    };
    for (const auto &c : cases) {
        SessionCounts v = c.in;
        const QStringList lines = LimitSessionCounts(v);
        EXPECT_EQ(v.devIdTries, c.out.devIdTries);
        EXPECT_EQ(v.packetRetry, c.out.packetRetry);
        EXPECT_EQ(v.packetConst, c.out.packetConst);
        EXPECT_EQ(v.byteConst, c.out.byteConst);
        EXPECT_EQ(lines.size(), c.lines) << lines.join(QLatin1Char('\n')).toStdString();
    }
    SessionCounts v{100000, 5, 400, 100};
    EXPECT_EQ(LimitSessionCounts(v).value(0),
              QStringLiteral("Значение DevIDRetryCount=100000 вне допустимых пределов (2..100), используется 100"));
}
