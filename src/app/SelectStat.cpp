/*
 * Builds the dialog that sets up a statistics read: which archive kinds to take, one of three
 * range modes, and either hour and day counts or a date range. The radio buttons drive RadioClick,
 * which enables only the controls of the chosen mode. DateChange keeps the packed end date no
 * earlier than the start date. Each time the dialog is shown it goes back to the "last records"
 * mode. OKClick copies the choices into the shared results object, which the caller reads after
 * exec returns, and stores the compatibility setting.
 */
#include "app/SelectStat.h"

#include "base/Settings.h"
#include "widgets/SettingsWrite.h"
#include "base/BcdDate.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kelvo::ui {

SelectStatResults &selectStatResults()
{
    // This is a function-local static, so the dialog and its caller share one object that is made
    // on first use.
    static SelectStatResults r;
    return r;
}

uint32_t TSelectStatForm::packDate(const QDate &d)
{
    return DateToBcdKey(d);
}

TSelectStatForm::TSelectStatForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("SelectStatForm"));
    setWindowTitle(QStringLiteral("Параметры чтения"));
    // The caller creates the dialog on the stack, so the dialog must not delete itself.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_all = new QRadioButton(QStringLiteral("Вся статистика"));
    m_interval = new QRadioButton(QStringLiteral("За интервал"));
    m_last = new QRadioButton(QStringLiteral("Последних"));
    auto *radios = new QButtonGroup(this);
    for (QRadioButton *b : {m_all, m_interval, m_last}) {
        radios->addButton(b);
        // A switch turns the old button off and the new one on. Only the "on" signal runs
        // RadioClick, so it runs once per switch.
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RadioClick();
        });
    }
    m_hour = new QCheckBox(QStringLiteral("Часовые"));
    m_day = new QCheckBox(QStringLiteral("Суточные"));
    m_month = new QCheckBox(QStringLiteral("Месячные"));
    // At first, Daily is the only archive kind that is checked.
    m_day->setChecked(true);

    auto makeDate = [] {
        auto *d = new QDateEdit;
        d->setDisplayFormat(QStringLiteral("dd/MM/yy"));
        d->setDateRange(QDate(2000, 1, 1), QDate(2099, 12, 31));
        d->setCalendarPopup(false);
        d->setDate(QDate::currentDate());
        // The date boxes stay disabled until the interval mode is chosen.
        d->setEnabled(false);
        return d;
    };
    m_from = makeDate();
    m_to = makeDate();
    connect(m_from, &QDateEdit::dateChanged, this, &TSelectStatForm::DateChange);
    connect(m_to, &QDateEdit::dateChanged, this, &TSelectStatForm::DateChange);

    m_hours = new QSpinBox;
    m_hours->setRange(0, 1536);
    m_hours->setValue(24);
    m_days = new QSpinBox;
    m_days->setRange(0, 384);
    m_days->setValue(31);

    m_compat = new QCheckBox(QStringLiteral("Режим совместимости ЖДК-09.07"));
    // The setting changes as soon as the box is clicked; OKClick sets it again and writes it.
    connect(m_compat, &QCheckBox::clicked, this,
            [](bool on) { settings().FlashSizeOverride = on; });

    auto *kinds = new QGroupBox(QStringLiteral(" Архивы "));
    auto *kindLay = new QHBoxLayout(kinds);
    kindLay->addWidget(m_hour);
    kindLay->addWidget(m_day);
    kindLay->addWidget(m_month);

    auto *range = new QGroupBox(QStringLiteral(" Объем чтения "));
    auto *grid = new QGridLayout(range);
    grid->addWidget(m_all, 0, 0, 1, 6);
    grid->addWidget(m_interval, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("с")), 1, 1, Qt::AlignRight);
    grid->addWidget(m_from, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("по")), 1, 3, Qt::AlignRight);
    grid->addWidget(m_to, 1, 4);
    grid->addWidget(m_last, 2, 0);
    auto *lastRow = new QHBoxLayout;
    lastRow->addWidget(m_hours);
    lastRow->addWidget(new QLabel(QStringLiteral("час., ")));
    lastRow->addWidget(m_days);
    lastRow->addWidget(new QLabel(QStringLiteral("сут. записей ")));
    lastRow->addStretch(1);
    grid->addLayout(lastRow, 2, 1, 1, 5);

    m_ok = new QPushButton(QStringLiteral("O&K"));
    m_ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"));
    connect(m_ok, &QPushButton::clicked, this, &TSelectStatForm::OKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(kinds);
    lay->addWidget(range);
    lay->addWidget(m_compat);
    lay->addLayout(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);
}

void TSelectStatForm::showEvent(QShowEvent *e)
{
    // Every show starts in the "last records" mode, and the compatibility box is visible only when
    // ShowFlashSize is set.
    m_last->setChecked(true);
    RadioClick();
    m_compat->setVisible(settings().ShowFlashSize);
    m_compat->setChecked(settings().FlashSizeOverride);
    QDialog::showEvent(e);
}

void TSelectStatForm::RadioClick()
{
    const bool interval = m_interval->isChecked();
    const bool last = m_last->isChecked();
    m_hours->setEnabled(!interval && last);
    m_days->setEnabled(!interval && last);
    m_from->setEnabled(interval);
    m_to->setEnabled(interval);
    if (interval) {
        const QDate today = QDate::currentDate();
        m_to->setDate(today);
        // Choosing the interval mode resets the range to the last 31 days: on 10 May it becomes 9
        // April to 10 May. Both setDate calls run DateChange.
        m_from->setDate(today.addDays(-31));
    } else if (last) {
        m_hours->setFocus();
    }
    // The all mode checks every archive kind, but the user can still uncheck some before pressing
    // OK.
    if (m_all->isChecked()) {
        m_hour->setChecked(true);
        m_day->setChecked(true);
        m_month->setChecked(true);
    }
}

void TSelectStatForm::DateChange()
{
    // Setting m_to below emits dateChanged again; this flag stops that nested call.
    if (m_inDateRule)
        return;
    m_inDateRule = true;
    m_beg = packDate(m_from->date());
    m_end = packDate(m_to->date());
    // An end date earlier than the start is moved up to the start date: from 10/05 and to 01/05
    // make to 10/05.
    if (m_end < m_beg) {
        m_to->setDate(m_from->date());
        m_end = m_beg;
    }
    m_inDateRule = false;
}

void TSelectStatForm::OKClick()
{
    // The date rule runs once more so that m_beg and m_end match the boxes, even when no date has
    // changed since the dialog opened.
    DateChange();
    SelectStatResults &r = selectStatResults();
    r.Hourly = m_hour->isChecked();
    r.Daily = m_day->isChecked();
    r.Monthly = m_month->isChecked();
    r.ReadAll = m_all->isChecked();
    r.ReadLast = m_last->isChecked();
    r.ReadInterval = m_interval->isChecked();
    r.BegDate = m_beg;
    r.EndDate = m_end;
    if (r.ReadAll) {
        r.BegDate = 0;
        // The all mode ignores the date boxes and stores the fixed full range instead.
        r.EndDate = 0xA0000000u;
    }
    if (r.ReadLast) {
        // The counts are stored only in the last mode; in other modes the previous run's counts
        // stay.
        r.Hours = m_hours->value();
        r.Days = m_days->value();
    }
    // ReadAll stays set only when all three archive kinds are checked.
    if (!(r.Hourly && r.Daily && r.Monthly))
        r.ReadAll = false;
    // With AutoDecDate, a nonzero start date is moved back one day by BcdPrevDay; the all mode's 0
    // is left as it is.
    if (settings().AutoDecDate && r.BegDate != 0)
        BcdPrevDay(r.BegDate);
    settings().FlashSizeOverride = m_compat->isChecked();
    SettingsWriter w;
    w.field(settings().FlashSizeOverride);
    w.report(this);
    accept();
}

} // namespace kelvo::ui
