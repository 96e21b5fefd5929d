// The statistics window: its list, system buttons, period pickers, kind
// switching, opening paths and hidden service functions, on synthesized images.
#include "StatFixtures.h"
#include "base/BcdDate.h"
#include "base/MessageLog.h"
#include "gui_app/GuiTestUtil.h"

#include "base/Settings.h"
#include "widgets/KelvoApplication.h"
#include "app/MainFrame.h"
#include "views/ui/FormPassword.h"
#include "views/ui/ServiceDumps.h"
#include "views/ui/StatChildFrm.h"
#include "reports/ReportVerify.h"

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <cstring>

using namespace kelvo;
using namespace kelvo::ui;
using statfix::Stamp;

namespace {

// Fixed dates of the hourly records written by knownImage; the tests below compare against them.
const QDate D14(2019, 6, 14), D15(2019, 6, 15);

// An image of the family with known rings: hourly 14.06.19 22 h, 23 h and
// 15.06.19 00 h written across the ring's end plus a corrupt 16.06.19 record;
// daily 01.06.19..20.06.19 wrapping; monthly January to March 2019.
sim::SynthImage knownImage(const QString &variant)
{
    // Starts from the synthesized image and overwrites its hourly (1), daily (2) and monthly (3)
    // rings with records the tests can predict.
    sim::SynthImage img = statfix::synth(variant);
    const int dt = img.devType;
    const int hourCount = statfix::ringOf(dt, 1).count;
    // Starting at hourCount - 2 puts 22 h and 23 h in the last two slots and 00 h of 15.06 in slot
    // 0. With a count of 100, for example, they go to 98, 99 and 0.
    statfix::fillRing(img.archive, dt, 1, {{D14, 22}, {D14, 23}, {D15, 0}}, hourCount - 2);
    // The true flag writes the record as corrupt. The listing and picker tests expect 16.06.19 not
    // to appear.
    statfix::putRecord(img.archive, dt, 1, {QDate(2019, 6, 16), 5}, true);
    // Starting five slots before the ring's end, 01.06 to 05.06 sit at the end and 06.06 to 20.06
    // at the start. Slot order therefore differs from date order.
    statfix::fillRing(img.archive, dt, 2, statfix::days(QDate(2019, 6, 1), 20),
                      statfix::ringOf(dt, 2).count - 5);
    statfix::fillRing(img.archive, dt, 3,
                      {{QDate(2019, 1, 1), 0}, {QDate(2019, 2, 1), 0}, {QDate(2019, 3, 1), 0}});
    return img;
}

// Texts of all list rows, top to bottom.
QStringList listTexts(const TStatChildFrm &w)
{
    QStringList out;
    for (int i = 0; i < w.StatListBox->count(); ++i)
        out << w.StatListBox->item(i)->text();
    return out;
}

// Texts of the selected rows, in selectedRows order.
QStringList selectedTexts(const TStatChildFrm &w)
{
    QStringList out;
    for (int r : w.selectedRows())
        out << w.StatListBox->item(r)->text();
    return out;
}

// n consecutive dates from the given one. For example, 01.06.2019, 3 and "dd.MM.yy" give
// "01.06.19", "02.06.19" and "03.06.19".
QStringList dayTexts(const QDate &from, int n, const QString &fmt)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << from.addDays(i).toString(fmt);
    return out;
}

void setKind(TStatChildFrm &w, QRadioButton *r)
{
    // A mouse click, not setChecked, so the kind change goes through the same path as a user's
    // click.
    QTest::mouseClick(r, Qt::LeftButton);
    QVERIFY(r->isChecked());
}

void setPeriod(TStatChildFrm &w, const QDate &b, const QDate &e)
{
    // Begin is set before end because the end date is corrected against the begin date (see
    // endPickerAlsoCorrects). Each setDate runs the period logic on its own.
    w.BegDatePicker->setDate(b);
    w.EndDatePicker->setDate(e);
}

void clickRow(TStatChildFrm &w, int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // The click lands on the centre of the row on the viewport, so selection runs through normal
    // mouse handling and the modifiers (such as Shift to extend) take effect.
    QListWidgetItem *it = w.StatListBox->item(row);
    QVERIFY(it);
    const QRect rect = w.StatListBox->visualItemRect(it);
    QTest::mouseClick(w.StatListBox->viewport(), Qt::LeftButton, mods, rect.center());
}

// Records what the report launch hands over.
class FakeExporter : public ReportExporter
{
public:
    // Report kinds requested, in call order: "hour", "day" or "month".
    QStringList calls;
    // A copy of the job from the latest call, so the test can inspect system, destination and
    // hours.
    ReportJob last;
    // Each override reports success, so the launch goes on as if the export had worked.
    bool ExportHourData(ReportJob &job) override { return note("hour", job); }
    bool ExportDayData(ReportJob &job) override { return note("day", job); }
    bool ExportMonthData(ReportJob &job) override { return note("month", job); }

private:
    bool note(const char *kind, ReportJob &job)
    {
        calls << QLatin1String(kind);
        last = job;
        return true;
    }
};

} // namespace

class TestStatWin : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;

    std::unique_ptr<TStatChildFrm> open(const sim::SynthImage &img)
    {
        // WA_DeleteOnClose is turned off so that closing the window never deletes it while the
        // unique_ptr still owns it.
        auto w = std::make_unique<TStatChildFrm>();
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->loadImages(img.timer, img.archive, img.devType, true);
        w->show();
        return w;
    }

private slots:
    void init()
    {
        m_home = guitest::freshHome();
        settings().HideFirst = 0;
    }

    void creationDefaults()
    {
        // The Printer setting picks the output radio at creation: 2 gives RBFile, 1 gives RBPrint
        // and 0 gives RBScreen, as the three windows here show.
        settings().Printer = 2;
        TStatChildFrm w;
        QCOMPARE(w.RecType, 2);
        QCOMPARE(w.SystemNo, 1);
        QVERIFY(w.RadioButtonD->isChecked());
        QVERIFY(w.RBFile->isChecked());
        QCOMPARE(w.BegDatePicker->date(), QDate::currentDate());
        QCOMPARE(w.EndDatePicker->date(), QDate::currentDate());
        QCOMPARE(w.BegDatePicker->displayFormat(), QStringLiteral("dd/MM/yy"));
        // Both values are -1.0 in a window that has loaded nothing.
        QCOMPARE(w.DateBH, -1.0);
        QCOMPARE(w.DateED, -1.0);
        QVERIFY(!w.fBusy());
        QVERIFY(!w.hasData());
        // An empty window lists nothing, shows no system and makes no report.
        QCOMPARE(w.StatListBox->count(), 0);
        for (int i = 1; i <= 8; ++i)
            QVERIFY(w.ButtonS[size_t(i)]->isHidden());
        QVERIFY(!w.ButtonMakeReport->isEnabled());
        QVERIFY(!w.BReportHTML->isEnabled());
        // Minimum size: right edge of "Тип данных" + 20, bottom edge + 50.
        const QRect g = w.GroupBox4->geometry();
        // QRect::right() is left + width - 1, hence the + 1. For example, a box at x = 10 with
        // width 300 has right() = 309, so the minimum width is 330.
        QCOMPARE(w.minimumWidth(), g.right() + 1 + 20);
        QCOMPARE(w.minimumHeight(), g.bottom() + 1 + 50);

        settings().Printer = 1;
        TStatChildFrm p;
        QVERIFY(p.RBPrint->isChecked());
        settings().Printer = 0;
        TStatChildFrm s;
        QVERIFY(s.RBScreen->isChecked());
    }

    void listEntries_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("fmt");
        // The 386 list uses dots in its dates, while 382 and 102 use slashes.
        QTest::newRow("386") << "386-short" << "dd.MM.yy";
        QTest::newRow("382") << "382" << "dd/MM/yy";
        QTest::newRow("102") << "102" << "dd/MM/yy";
    }
    void listEntries()
    {
        QFETCH(QString, variant);
        QFETCH(QString, fmt);
        auto w = open(knownImage(variant));

        // Daily at creation: one entry per day, in date order across the ring's end.
        QCOMPARE(listTexts(*w), dayTexts(QDate(2019, 6, 1), 20, fmt));
        // A daily list allows range selection and an end date. The hourly list below allows one
        // row only and disables the end picker, since it covers one day.
        QCOMPARE(w->StatListBox->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(w->EndDatePicker->isEnabled());

        // Hourly: the day starting at the ring's first position after the previous
        // day's last hours; the corrupt record is not listed.
        setKind(*w, w->RadioButtonH);
        QCOMPARE(w->RecType, 1);
        // 14.06 (22 h and 23 h) and 15.06 (00 h) are listed, even though their records straddle
        // the ring's end. The corrupt 16.06 record is not listed.
        QCOMPARE(listTexts(*w), QStringList({D14.toString(fmt), D15.toString(fmt)}));
        QCOMPARE(w->StatListBox->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(!w->EndDatePicker->isEnabled());

        setKind(*w, w->RadioButtonM);
        QCOMPARE(w->RecType, 3);
        QCOMPARE(listTexts(*w), QStringList({QDate(2019, 1, 1).toString(fmt), QDate(2019, 2, 1).toString(fmt),
                                             QDate(2019, 3, 1).toString(fmt)}));
    }

    void archiveSizeLabel_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("text");
        // Only 386 images show an archive size: 512K for the short one, 1024K for the long one.
        // The others leave the label empty. Every variant must still list records.
        QTest::newRow("386 short") << "386-short" << "512K";
        QTest::newRow("386 long") << "386-long" << "1024K";
        QTest::newRow("382") << "382" << "";
        QTest::newRow("102") << "102" << "";
    }
    void archiveSizeLabel()
    {
        QFETCH(QString, variant);
        QFETCH(QString, text);
        auto w = open(statfix::synth(variant));
        QCOMPARE(w->LFlash->text(), text);
        QVERIFY(w->StatListBox->count() > 0);
    }

    void systemButtons_data()
    {
        QTest::addColumn<QString>("variant");
        // Each hint is the expected tooltip of one button; the button must be visible exactly when
        // its hint is not empty.
        QTest::addColumn<QStringList>("hints"); // buttons 1..8, empty = hidden
        QTest::newRow("386") << "386-short"
                             << QStringList{"ГВС с циркуляцией", "Подача", "Расходомер", "Температура", "", "", "", ""};
        QTest::newRow("386 long") << "386-long"
                                  << QStringList{"Магистраль", "Магистраль", "Магистраль", "Открытая система",
                                                 "Температура", "", "", ""};
        // The name is taken from the table itself, so the test follows whatever entry 3 holds.
        QTest::newRow("102") << "102" << QStringList{QString::fromUtf8(StandardKindNames382[3]), "", "", "", "", "", "", ""};
    }
    void systemButtons()
    {
        QFETCH(QString, variant);
        QFETCH(QStringList, hints);
        auto w = open(statfix::synth(variant));
        for (int i = 1; i <= 8; ++i) {
            QToolButton *b = w->ButtonS[size_t(i)];
            const QString hint = hints[i - 1];
            QCOMPARE(b->isVisible(), !hint.isEmpty());
            QCOMPARE(b->toolTip(), hint);
            // Each button shows its own number, visible or not.
            QCOMPARE(b->text(), QString::number(i));
        }
        // System 1 is checked after loading.
        QVERIFY(w->ButtonS[1]->isChecked());
    }

    void emptyImages()
    {
        // No passport and no records: no buttons, empty list, no crash in any kind.
        TStatChildFrm w;
        // An all-zero timer image of 8192 bytes and archive of 1 MiB: neither a system button nor
        // a list row may appear.
        w.loadImages(QByteArray(8192, '\0'), QByteArray(1048576, '\0'), 386, true);
        for (int i = 1; i <= 8; ++i)
            QVERIFY(w.ButtonS[size_t(i)]->isHidden());
        for (QRadioButton *r : {w.RadioButtonH, w.RadioButtonM, w.RadioButtonD}) {
            // setChecked is used directly here; the list must stay empty for each kind.
            r->setChecked(true);
            QCOMPARE(w.StatListBox->count(), 0);
        }
        // A passport with systems but rings holding no valid record.
        sim::SynthImage img = statfix::synth("382");
        // Every archive byte is 0xFF, so the rings hold nothing valid while the passport still
        // declares systems.
        img.archive.fill(char(0xFF));
        auto v = open(img);
        QVERIFY(v->ButtonS[1]->isVisible());
        QCOMPARE(v->StatListBox->count(), 0);
        setPeriod(*v, QDate(2019, 1, 1), QDate(2019, 1, 5));
        QVERIFY(v->selectedRows().isEmpty());
        // Garbage of any content: no crash.
        QByteArray junk(1048576, '\0'), rtcJunk(8192, '\0');
        // The two loops fill the buffers with deterministic varied bytes, so each run tests the
        // same input. Only the absence of a crash is checked.
        for (int i = 0; i < junk.size(); ++i)
            junk[i] = char((i * 2654435761u) >> 13);
        for (int i = 0; i < rtcJunk.size(); ++i)
            rtcJunk[i] = char((i * 40503u) >> 5);
        for (int dt : {386, 382, 102}) {
            TStatChildFrm j;
            j.loadImages(rtcJunk, junk, dt, true);
            for (QRadioButton *r : {j.RadioButtonH, j.RadioButtonM, j.RadioButtonD})
                r->setChecked(true);
        }
    }

    void periodPickers_data()
    {
        // Kind 1 is hourly, 2 daily and 3 monthly, matching the radio chosen in periodPickers.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        // endAfter is the end date the picker must show after the period logic has corrected it.
        QTest::addColumn<QDate>("endAfter");
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("daily range") << 2 << QDate(2019, 6, 3) << QDate(2019, 6, 5) << QDate(2019, 6, 5)
                                     << QStringList{"03.06.19", "04.06.19", "05.06.19"};
        // A daily end more than 31 days after the begin is pulled back to begin + 31 days:
        // 01.01.19 with 15.03.19 becomes 01.02.19. Nothing is listed in that span, so nothing is
        // selected.
        QTest::newRow("daily clamp 31") << 2 << QDate(2019, 1, 1) << QDate(2019, 3, 15) << QDate(2019, 2, 1)
                                        << QStringList{};
        // 25.05.19 to 30.07.19 is clamped to 25.06.19, and the period still covers all twenty
        // listed June days.
        QTest::newRow("daily clamp keeps days") << 2 << QDate(2019, 5, 25) << QDate(2019, 7, 30)
                                                << QDate(2019, 6, 25) << dayTexts(QDate(2019, 6, 1), 20, "dd.MM.yy");
        // An end before the begin is moved up to the begin.
        QTest::newRow("end before begin") << 2 << QDate(2019, 6, 10) << QDate(2019, 6, 2) << QDate(2019, 6, 10)
                                          << QStringList{"10.06.19"};
        // Monthly periods are not clamped: a whole year stays as set.
        QTest::newRow("monthly no clamp") << 3 << QDate(2019, 1, 1) << QDate(2019, 12, 31) << QDate(2019, 12, 31)
                                          << QStringList{"01.01.19", "01.02.19", "01.03.19"};
        QTest::newRow("hourly begin day") << 1 << QDate(2019, 6, 15) << QDate(2019, 6, 15) << QDate(2019, 6, 15)
                                          << QStringList{"15.06.19"};
        // 16.06 has only the corrupt record, so no row is selected.
        QTest::newRow("hourly missing day") << 1 << QDate(2019, 6, 16) << QDate(2019, 6, 16) << QDate(2019, 6, 16)
                                            << QStringList{};
    }
    void periodPickers()
    {
        QFETCH(int, kind);
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(QDate, endAfter);
        QFETCH(QStringList, selected);
        auto w = open(knownImage("386-short"));
        // Maps the kind number to its radio button: 1 hourly, 3 monthly, anything else daily.
        setKind(*w, kind == 1 ? w->RadioButtonH : kind == 3 ? w->RadioButtonM : w->RadioButtonD);
        setPeriod(*w, begin, end);
        QCOMPARE(w->EndDatePicker->date(), endAfter);
        QCOMPARE(selectedTexts(*w), selected);
    }

    // A window on a file starts its report period on the newest day of the
    // daily archive, not on today (a day the file has no data for).
    void periodStartsAtTheNewestDay_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::newRow("386-short") << QStringLiteral("386-short");
        QTest::newRow("382") << QStringLiteral("382");
    }
    void periodStartsAtTheNewestDay()
    {
        QFETCH(QString, variant);
        auto w = open(statfix::synth(variant));
        QVERIFY(w->StatListBox->count() > 0);
        // The newest day is the DayKey of the last list entry.
        const QDate newest = kelvo::BcdKeyToDate(w->statData().ListEntries().back().DayKey);
        QVERIFY(newest.isValid());
        // Requiring a past day makes sure the pickers did not just keep their default of today.
        QVERIFY(newest < QDate::currentDate());
        QCOMPARE(w->BegDatePicker->date(), newest);
        QCOMPARE(w->EndDatePicker->date(), newest);
        QCOMPARE(w->BegDatePicker->displayFormat(), QStringLiteral("dd/MM/yy"));
    }

    void typedTwoDigitYearIsThisCentury()
    {
        auto w = open(knownImage("386-short"));
        w->BegDatePicker->setFocus();
        // Typing starts in the day section, so the six digits fill day, month and two-digit year
        // in turn.
        w->BegDatePicker->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(w->BegDatePicker, QStringLiteral("030619"));
        // The two-digit year 19 must become 2019.
        QCOMPARE(w->BegDatePicker->date(), QDate(2019, 6, 3));
        // Typing ran the period logic.
        QCOMPARE(selectedTexts(*w).first(), QStringLiteral("03.06.19"));
    }

    void endPickerAlsoCorrects()
    {
        auto w = open(knownImage("386-short"));
        setPeriod(*w, QDate(2019, 6, 1), QDate(2019, 6, 2));
        w->EndDatePicker->setDate(QDate(2019, 5, 1)); // before begin
        // Moving the end date before the begin date snaps the end to the begin. This holds for the
        // end picker as well as for setPeriod.
        QCOMPARE(w->EndDatePicker->date(), QDate(2019, 6, 1));
        QCOMPARE(selectedTexts(*w), QStringList{"01.06.19"});
    }

    void listClicks()
    {
        auto w = open(knownImage("386-short"));
        // Daily: begin and end from the smallest and largest selected dates.
        clickRow(*w, 2);
        clickRow(*w, 6, Qt::ShiftModifier);
        QCOMPARE(selectedTexts(*w).size(), 5);
        QCOMPARE(w->BegDatePicker->date(), QDate(2019, 6, 3));
        QCOMPARE(w->EndDatePicker->date(), QDate(2019, 6, 7));
        // A click does not reselect the rows by the pickers.
        QCOMPARE(selectedTexts(*w).first(), QStringLiteral("03.06.19"));

        // In the hourly and monthly lists a click sets the pickers to that row's date too.
        setKind(*w, w->RadioButtonH);
        clickRow(*w, 0);
        QCOMPARE(w->BegDatePicker->date(), D14);
        // Monthly too.
        setKind(*w, w->RadioButtonM);
        clickRow(*w, 1);
        QCOMPARE(w->BegDatePicker->date(), QDate(2019, 2, 1));
        QCOMPARE(w->EndDatePicker->date(), QDate(2019, 2, 1));
    }

    void prevSelCarriedToHourly()
    {
        auto w = open(knownImage("386-short"));
        // Row 0 is 01.06.19, so row 14 is 15.06.19.
        clickRow(*w, 14); // 15.06.19
        QCOMPARE(selectedTexts(*w), QStringList{"15.06.19"});
        setKind(*w, w->RadioButtonH);
        // PrevSel keeps the daily selection's text, and the hourly list selects the same day.
        QCOMPARE(w->PrevSel, QStringLiteral("15.06.19"));
        QCOMPARE(selectedTexts(*w), QStringList{"15.06.19"});

        // Leaving a kind other than daily clears it.
        setKind(*w, w->RadioButtonM);
        QVERIFY(w->PrevSel.isEmpty());
    }

    void hideFirst()
    {
        settings().HideFirst = 1;
        auto w = open(knownImage("386-short"));
        // HideFirst = 1 drops the first daily entry, leaving 19 days from 02.06.
        QCOMPARE(listTexts(*w), dayTexts(QDate(2019, 6, 2), 19, "dd.MM.yy"));
        clickRow(*w, 0);
        QCOMPARE(w->BegDatePicker->date(), QDate(2019, 6, 2));
        // The pickers select by the shifted keys too.
        setPeriod(*w, QDate(2019, 6, 4), QDate(2019, 6, 6));
        QCOMPARE(selectedTexts(*w), QStringList({"04.06.19", "05.06.19", "06.06.19"}));
        // Row indexes shift down by one against the full list: 04.06 is row 2 here instead of row
        // 3.
        QCOMPARE(w->selectedRows(), QList<int>({2, 3, 4}));
        // The hourly list keeps its first entry.
        setKind(*w, w->RadioButtonH);
        QCOMPARE(listTexts(*w), QStringList({"14.06.19", "15.06.19"}));
        setKind(*w, w->RadioButtonM);
        // The monthly list loses its first entry too, unlike the hourly list above.
        QCOMPARE(listTexts(*w), QStringList({"01.02.19", "01.03.19"}));
    }

    void systemChoiceAndApartments()
    {
        auto w = open(statfix::synth("386-kelvo2"));
        // The 386-kelvo2 image carries apartment names, so the group title shows system, apartment
        // and name.
        QCOMPARE(w->GroupBox3->title(), QStringLiteral(" Система 1 - Кв.12 - Petrov"));
        QTest::mouseClick(w->ButtonS[2], Qt::LeftButton);
        QCOMPARE(w->SystemNo, 2);
        QCOMPARE(w->GroupBox3->title(), QStringLiteral(" Система 2 - Кв.47 - Sidorova"));

        // While a report is being made the system stays.
        w->launch().fBusy = true;
        QTest::mouseClick(w->ButtonS[1], Qt::LeftButton);
        QCOMPARE(w->SystemNo, 2);
        QVERIFY(w->ButtonS[2]->isChecked());
        QVERIFY(!w->ButtonS[1]->isChecked());
        w->launch().fBusy = false;

        // Without apartment names the caption stays.
        auto v = open(statfix::synth("386-short"));
        QTest::mouseClick(v->ButtonS[2], Qt::LeftButton);
        QCOMPARE(v->SystemNo, 2);
        // Without apartment names, the title stays the plain caption.
        QCOMPARE(v->GroupBox3->title(), QStringLiteral("Система"));
    }

    void developerFiles()
    {
        sim::SynthImage img = statfix::synth("386-short");
        // Writes the float's bit pattern with its most significant byte first. For example, 2.0f
        // (bits 0x40000000) becomes bytes 40 00 00 00 at the offset.
        auto putSingle = [&](int at, float v) {
            uint32_t u;
            std::memcpy(&u, &v, 4);
            for (int i = 0; i < 4; ++i)
                img.timer[at + i] = char(u >> (24 - 8 * i));
        };
        putSingle(308, 2.0f);   // N of channel 1
        putSingle(312, 0.5f);   // N of channel 2
        putSingle(1504, 7.25f);
        putSingle(1508, 1.125f);
        for (int i = 0; i < 16; ++i)
            putSingle(1512 + 4 * i, float(i + 1) / 4);
        putSingle(1576, -3.5f);
        putSingle(1580, 0.75f);
        for (int i = 0; i < 16; ++i)
            putSingle(1584 + 4 * i, float(i) * 2);
        auto w = open(img);
        const QString dir = m_home->path() + QStringLiteral("/out");
        QVERIFY(QDir().mkpath(dir));
        // The file name dialog is replaced; coefFileNames derives coef_1.txt and coef_2.txt from
        // the returned name.
        w->askCoefFileName = [&](QWidget *) { return dir + QStringLiteral("/coef.dat"); };

        // Arms a handler for the next TFormPassword: it checks the title and masked echo, types
        // the text, then accepts or rejects. It has to be armed before the dialog opens, since
        // exec() blocks.
        auto answer = [](const QString &text, bool ok) {
            guitest::whenModal<TFormPassword>([text, ok](TFormPassword *f) {
                QCOMPARE(f->windowTitle(), QStringLiteral("Введите пароль"));
                QCOMPARE(f->EPassword->echoMode(), QLineEdit::Password);
                f->EPassword->setText(text);
                ok ? f->accept() : f->reject();
            });
        };

        // A wrong code, or the right one cancelled: nothing written.
        answer(QStringLiteral("123"), true);
        // A double click near the top-right corner of GroupBox4 opens the code dialog. Here a
        // wrong code is accepted, and no file may be written.
        QTest::mouseDClick(w->GroupBox4, Qt::LeftButton, Qt::NoModifier, QPoint(w->GroupBox4->width() - 4, 4));
        answer(QStringLiteral("580374"), false);
        w->DeveloperFiles();
        QVERIFY(QDir(dir).entryList(QDir::Files).isEmpty());
        // The dialog keeps its text.
        QCOMPARE(formPassword().EPassword->text(), QStringLiteral("580374"));

        answer(QStringLiteral("580374"), true);
        QTest::mouseDClick(w->GroupBox4, Qt::LeftButton, Qt::NoModifier, QPoint(w->GroupBox4->width() - 4, 4));
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList({"coef_1.txt", "coef_2.txt"}));
        auto read = [](const QString &p) {
            QFile f(p);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QString num = QString::number(w->Stat.DevInfo().DevNumber);
        // Each file holds the device type, the serial number, that channel's N and two values,
        // then a blank line, then sixteen values at eight per line. Every value has nine decimals
        // and a comma, is followed by a space, and lines end in CRLF.
        QByteArray one = "FLK-386\r\n" + num.toUtf8() + "\r\n2,000000000\r\n7,250000000\r\n1,125000000\r\n\r\n";
        for (int i = 0; i < 8; ++i)
            one += QByteArray::number((i + 1) * 0.5, 'f', 9).replace('.', ',') + ' ';
        one += "\r\n";
        for (int i = 8; i < 16; ++i)
            one += QByteArray::number((i + 1) * 0.5, 'f', 9).replace('.', ',') + ' ';
        one += "\r\n";
        QCOMPARE(read(dir + "/coef_1.txt"), one);
        QByteArray two = "FLK-386\r\n" + num.toUtf8() + "\r\n0,500000000\r\n-3,500000000\r\n0,750000000\r\n\r\n";
        for (int i = 0; i < 16; ++i) {
            two += QByteArray::number(i * 1.0, 'f', 9).replace('.', ',') + ' ';
            if (i == 7 || i == 15)
                two += "\r\n";
        }
        QCOMPARE(read(dir + "/coef_2.txt"), two);

        // The first file cannot be created: the message, and the second is not written.
        QDir(dir).removeRecursively();
        // A directory named coef_1.txt makes creating that file fail. mkpath also recreates dir,
        // so coef_2.txt could be created but must not be once the first file fails.
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/coef_1.txt")));
        guitest::BoxCatcher boxes;
        answer(QStringLiteral("580374"), true);
        w->DeveloperFiles();
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("Ошибка создания файла ") + dir + "/coef_1.txt"});
        QVERIFY(!QFile::exists(dir + QStringLiteral("/coef_2.txt")));
    }

    void developerFilesOnlyFor386()
    {
        auto w = open(statfix::synth("382"));
        bool asked = false;
        // The handler waits up to 300 ms; on a 382 image the double click must open no dialog.
        guitest::whenModal<TFormPassword>([&](TFormPassword *f) { asked = true; f->reject(); }, 300);
        QTest::mouseDClick(w->GroupBox4, Qt::LeftButton, Qt::NoModifier, QPoint(w->GroupBox4->width() - 4, 4));
        // Had it been shown, its exec() would have returned only after the answer above.
        QVERIFY(!asked);
    }

    void coefFileNamesTable()
    {
        // Only the last suffix is replaced by _1.txt and _2.txt: x.tar.gz becomes x.tar_1.txt. A
        // dot in a directory name is not taken for a suffix.
        QCOMPARE(coefFileNames("/a/b/coef.txt"), QStringList({"/a/b/coef_1.txt", "/a/b/coef_2.txt"}));
        QCOMPARE(coefFileNames("/a/b.d/coef"), QStringList({"/a/b.d/coef_1.txt", "/a/b.d/coef_2.txt"}));
        QCOMPARE(coefFileNames("/a/x.tar.gz"), QStringList({"/a/x.tar_1.txt", "/a/x.tar_2.txt"}));
    }

    void accessCodeIsASetting()
    {
        // By default the setting holds the code typed in the developer-file tests; a settings file
        // in a new home can override it.
        QCOMPARE(settings().AccessCode, QStringLiteral("580374"));
        m_home = guitest::freshHome("[Settings]\nAccessCode=zz9\n");
        QCOMPARE(settings().AccessCode, QStringLiteral("zz9"));
    }

    void mainWindowPaths()
    {
        TMainFrm frame;
        frame.show();
        sim::SynthImage img = knownImage("382");
        QByteArray archive = img.archive;
        // An empty name gives the window the title "Статистика 1".
        StatWindow *sw = frame.PopupChild(382, img.timer, archive, QString());
        auto *w = dynamic_cast<TStatChildFrm *>(sw);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Статистика 1"));
        QVERIFY(w->hasData());
        QCOMPARE(w->Stat.RTCBuff(), img.timer);
        QCOMPARE(listTexts(*w).first(), QStringLiteral("01/06/19"));
        QVERIFY(w->ButtonS[1]->isChecked());
        // The copies are the window's own.
        archive.fill('\0');
        QCOMPARE(w->Stat.StatBuff(), img.archive);
        // While a statistics window is open, these main window commands are enabled.
        for (const char *a : {"actTek", "actSetup", "actEvents", "actExport"})
            QVERIFY2(frame.action(QLatin1String(a))->isEnabled(), a);

        StatWindow *named = frame.PopupChild(382, img.timer, img.archive, QStringLiteral("Прибор 5"));
        QCOMPARE(named->widget()->windowTitle(), QStringLiteral("Прибор 5"));

        // A file: the window decodes it by its extension.
        const QString file = m_home->path() + QStringLiteral("/Data/m.391");
        sim::SynthImage img102 = knownImage("102");
        QString err;
        QVERIFY(sim::writeStatFile(img102, file, &err));
        // The image is written to a .391 file; the window opened from it must decode it as type
        // 102.
        QVERIFY(frame.loadStatFile(file, TMainFrm::OpenPath::Dialog));
        auto *fw = dynamic_cast<TStatChildFrm *>(frame.mdiArea()->activeSubWindow()->widget());
        QVERIFY(fw);
        QCOMPARE(fw->devType(), 102);
        QCOMPARE(listTexts(*fw), dayTexts(QDate(2019, 6, 1), 20, "dd/MM/yy"));

        // "Создать...": an empty window that lists nothing and makes no report.
        frame.action(QStringLiteral("actNew"))->trigger();
        auto *empty = dynamic_cast<TStatChildFrm *>(frame.mdiArea()->activeSubWindow()->widget());
        QVERIFY(empty);
        QVERIFY(empty->windowTitle().startsWith(QStringLiteral("Статистика ")));
        QVERIFY(!empty->hasData());
        QCOMPARE(empty->StatListBox->count(), 0);
        QVERIFY(!empty->BReportHTML->isEnabled());

        // A file of a wrong size: its window stays open and empty.
        const QString shortFile = m_home->path() + QStringLiteral("/Data/short.386");
        {
            QFile f(shortFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file is 524287 bytes, one byte short of 512 KiB.
            f.write(img.archive.left(524287));
        }
        {
            guitest::BoxCatcher boxes;
            frame.loadStatFile(shortFile, TMainFrm::OpenPath::Drop);
            // QTRY_COMPARE waits for the event loop, since the box may appear only after
            // loadStatFile returns.
            QTRY_COMPARE(boxes.texts.size(), 1);
        }
        auto *bad = dynamic_cast<TStatChildFrm *>(frame.mdiArea()->activeSubWindow()->widget());
        QVERIFY(bad);
        QVERIFY(!bad->hasData());
        QCOMPARE(bad->StatListBox->count(), 0);

        // Closing every statistics window disables the commands again.
        for (QMdiSubWindow *sub : frame.mdiArea()->subWindowList())
            if (asStatWindow(sub->widget()))
                sub->close();
        // Lets the close handling run before the commands are checked again.
        QCoreApplication::processEvents();
        for (const char *a : {"actTek", "actSetup", "actEvents", "actExport"})
            QVERIFY2(!frame.action(QLatin1String(a))->isEnabled(), a);
    }

    void doubleClickMakesHourlyExcelReport()
    {
        FakeExporter excel;
        auto w = open(knownImage("386-short"));
        w->launch().excelExporter = &excel;
        QTest::mouseClick(w->ButtonS[2], Qt::LeftButton);
        // With RBPrint checked, the job's destination must be the printer.
        w->RBPrint->setChecked(true);

        // Daily: a double click is only a click.
        clickRow(*w, 3);
        QTest::mouseDClick(w->StatListBox->viewport(), Qt::LeftButton, Qt::NoModifier,
                           w->StatListBox->visualItemRect(w->StatListBox->item(3)).center());
        QVERIFY(excel.calls.isEmpty());

        setKind(*w, w->RadioButtonH);
        clickRow(*w, 1); // 15.06.19
        QTest::mouseDClick(w->StatListBox->viewport(), Qt::LeftButton, Qt::NoModifier,
                           w->StatListBox->visualItemRect(w->StatListBox->item(1)).center());
        QCOMPARE(excel.calls, QStringList{"hour"});
        QCOMPARE(excel.last.SystemNo, 2);
        QCOMPARE(excel.last.Destination, ReportDestination::Printer);
        // The one record of 15.06.19 (00 h) closes hour 1.
        QVERIFY(excel.last.Hours[1]);
        for (int h = 2; h <= 24; ++h)
            QVERIFY(!excel.last.Hours[size_t(h)]);

        // "Экспорт в MS Excel" of the main window is the same report.
        w->reportCommand();
        QCOMPARE(excel.calls, QStringList({"hour", "hour"}));
    }

    void reportButtonsRunTheLaunch()
    {
        auto w = open(knownImage("386-short"));
        QVERIFY(w->BReportHTML->isEnabled());
        // The Excel button is enabled only when an Excel exporter is set.
        QCOMPARE(w->ButtonMakeReport->isEnabled(), w->launch().excelExporter != nullptr);
        w->RBFile->setChecked(true);
        // /bin/true lets opening the finished report succeed without a viewer.
        settings().OpenCommand = QStringLiteral("/bin/true");
        w->launch().outputFolder = m_home->path() + QStringLiteral("/rep");
        QVERIFY(QDir().mkpath(w->launch().outputFolder));
        setPeriod(*w, QDate(2019, 6, 3), QDate(2019, 6, 5));
        QTest::mouseClick(w->BReportHTML, Qt::LeftButton);
        // On failure the message log is printed to show why no report was made.
        QVERIFY2(!w->launch().lastReportPath().isEmpty(), qPrintable(kelvo::messageLog().Lines().join('\n')));
        QVERIFY(QFile::exists(w->launch().lastReportPath()));
        QVERIFY(!w->fBusy());
    }

    // A meter in service has a wrapped ring: its oldest day is listed, and the
    // report made from the window shows that day without interval values.
    void oldestDayOfAWrappedRingReportsNoConsumption()
    {
        auto w = open(statfix::synth("386-long"));
        // The list uses two-digit years, which fromString reads as 19xx, hence the added 100
        // years.
        const QDate oldest = QDate::fromString(w->StatListBox->item(0)->text(), QStringLiteral("dd.MM.yy")).addYears(100);
        QVERIFY(oldest.isValid());
        w->RBFile->setChecked(true);
        settings().OpenCommand = QStringLiteral("/bin/true");
        w->launch().outputFolder = m_home->path() + QStringLiteral("/rep");
        QVERIFY(QDir().mkpath(w->launch().outputFolder));
        setPeriod(*w, oldest, oldest.addDays(2));
        QCOMPARE(selectedTexts(*w).first(), w->StatListBox->item(0)->text());
        QTest::mouseClick(w->BReportHTML, Qt::LeftButton);
        QFile f(w->launch().lastReportPath());
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(kelvo::messageLog().Lines().join('\n')));
        const QByteArray bytes = f.readAll();
        const QString text = QString::fromUtf8(bytes);
        // The first <RECORD> is the oldest day; the text up to the second one is that day's
        // record.
        const qsizetype first = text.indexOf(QStringLiteral("<RECORD>")), second = text.indexOf(QStringLiteral("<RECORD>"), first + 1);
        QVERIFY(first > 0 && second > first);
        const QString oldestRecord = text.mid(first, second - first);
        QVERIFY(oldestRecord.contains(oldest.toString(QStringLiteral("dd.MM.yyyy"))));
        for (const char *tag : {"Q", "G1", "V1", "Tnar"})
            QVERIFY2(oldestRecord.contains(QStringLiteral("<%1><VALUE>---</VALUE>").arg(QLatin1String(tag))), tag);
        // Only the oldest record may hold "---" values.
        QVERIFY(!text.mid(second).contains(QStringLiteral("<VALUE>---</VALUE>")));
        // The file must also pass verification with the hash key from settings.
        const kelvo::ReportVerification v = kelvo::VerifyReport(bytes, settings().HashKey);
        QVERIFY2(v.ok(), qPrintable(v.error + v.sumErrors.join(u'|')));
    }

    // A period without records: the log line and a box, no file.
    void noRecordsIsSaidInABox()
    {
        auto w = open(knownImage("386-short"));
        w->RBFile->setChecked(true);
        w->launch().outputFolder = m_home->path() + QStringLiteral("/rep");
        for (QPushButton *button : {w->BReportHTML, w->ButtonMakeReport}) {
            // A disabled button, such as the Excel one without an exporter, is skipped.
            if (!button->isEnabled())
                continue;
            kelvo::messageLog().Clear();
            setPeriod(*w, QDate(2011, 1, 3), QDate(2011, 1, 5));
            QTest::mouseClick(button, Qt::LeftButton);
            // Only the end of the last log line is compared, from "]  " on.
            QVERIFY(kelvo::messageLog().Lines().last().endsWith(QStringLiteral("]  Нет записей за выбранный период")));
            QMessageBox *box = w->findChild<QMessageBox *>(QStringLiteral("ReportNotMadeBox"));
            QVERIFY(box && box->isVisible());
            QCOMPARE(box->text(), QStringLiteral("Нет записей за выбранный период"));
            box->close();
            QTRY_VERIFY(!w->findChild<QMessageBox *>(QStringLiteral("ReportNotMadeBox"))); // gone when closed
            // With no records, the output folder is never created.
            QVERIFY(!QDir(w->launch().outputFolder).exists());
        }
    }

    // A document that cannot be opened (a launcher that fails at once, one
    // that cannot start): a box and a log line naming the file and the
    // reason; the report stays written.
    void openFailureIsSaid()
    {
        struct Case { QString command; QString reason; };
        // The first launcher exits with code 1 and the second with 3 after writing to stderr,
        // which appears in parentheses. The third does not exist, so it cannot start.
        const Case cases[] = {
            {QStringLiteral("false"), QStringLiteral("программа false завершилась с кодом 1")},
            {QStringLiteral("sh -c \"echo 'no display' >&2; exit 3\" sh"),
             QStringLiteral("программа sh завершилась с кодом 3 (no display)")},
            {m_home->path() + QStringLiteral("/no-such-launcher"), QStringLiteral("не удалось запустить программу")},
        };
        for (const Case &c : cases) {
            auto w = open(knownImage("386-short"));
            // With RBScreen checked, the report is handed to the open command after being written.
            w->RBScreen->setChecked(true);
            settings().OpenCommand = c.command;
            w->launch().outputFolder = m_home->path() + QStringLiteral("/rep");
            kelvo::messageLog().Clear();
            setPeriod(*w, QDate(2019, 6, 3), QDate(2019, 6, 5));
            QTest::mouseClick(w->BReportHTML, Qt::LeftButton);
            const QString path = w->launch().lastReportPath();
            QVERIFY2(!path.isEmpty(), qPrintable(kelvo::messageLog().Lines().join('\n')));
            const QString said = QStringLiteral("Не удалось открыть файл \"%1\": %2").arg(path, c.reason);
            // The launcher runs on its own, so the log line is waited for.
            QTRY_VERIFY2(kelvo::messageLog().Lines().join('\n').contains(said),
                         qPrintable(kelvo::messageLog().Lines().join('\n')));
            QMessageBox *box = w->findChild<QMessageBox *>(QStringLiteral("OpenDocumentFailedBox"));
            QVERIFY(box && box->isVisible() && box->text().startsWith(said));
            box->close();
            QTRY_VERIFY(!w->findChild<QMessageBox *>(QStringLiteral("OpenDocumentFailedBox")));
            QVERIFY(QFile::exists(path)); // the report stays
        }
    }

    void rtcDump()
    {
        sim::SynthImage img = statfix::synth("386-short");
        auto w = open(img);
        const QString path = m_home->path() + QStringLiteral("/KelvoStat.rtc");
        // A plain click writes nothing.
        QTest::mouseClick(w->GroupBox3, Qt::LeftButton, Qt::NoModifier, QPoint(w->GroupBox3->width() - 4, 4));
        QVERIFY(!QFile::exists(path));
        QTest::mouseClick(w->GroupBox3, Qt::LeftButton, Qt::ShiftModifier, QPoint(w->GroupBox3->width() - 4, 4));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The dump holds the first 2048 bytes of the timer image.
        QCOMPARE(f.readAll(), img.timer.left(2048));
        f.close();

        // A dump that cannot be written: the message, nothing else.
        QVERIFY(QFile::remove(path));
        // A directory named KelvoStat.rtc takes the file's place, so the dump cannot be created.
        QVERIFY(QDir(m_home->path()).mkdir(QStringLiteral("KelvoStat.rtc")));
        guitest::BoxCatcher boxes;
        w->WriteRtcDump();
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("Ошибка создания файла ") + rtcDumpPath()});
        QCOMPARE(boxes.titles, QStringList{QStringLiteral("Ошибка")});
    }
};

KELVO_GUI_TEST_MAIN(TestStatWin)
#include "test_statwin.moc"
