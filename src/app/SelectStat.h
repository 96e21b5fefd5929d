#pragma once
// TSelectStatForm, "Параметры чтения": which archives a statistics read takes
// and how much of them. Created per command; its results outlive it.
#include <QDialog>
#include <cstdint>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace kelvo::ui {

// Results of the last OK; values a run does not set keep the previous ones.
struct SelectStatResults
{
    bool ReadAll = false;
    bool ReadLast = false;
    bool ReadInterval = false;
    bool Hourly = false, Daily = false, Monthly = false;
    int Hours = 24, Days = 31;
    uint32_t BegDate = 0;
    uint32_t EndDate = 0xA0000000u;
};
SelectStatResults &selectStatResults();

class TSelectStatForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSelectStatForm(QWidget *parent = nullptr);

    QRadioButton *allButton() const { return m_all; }
    QRadioButton *intervalButton() const { return m_interval; }
    QRadioButton *lastButton() const { return m_last; }
    QCheckBox *hourBox() const { return m_hour; }
    QCheckBox *dayBox() const { return m_day; }
    QCheckBox *monthBox() const { return m_month; }
    QDateEdit *fromDate() const { return m_from; }
    QDateEdit *toDate() const { return m_to; }
    QSpinBox *hoursBox() const { return m_hours; }
    QSpinBox *daysBox() const { return m_days; }
    QCheckBox *compatBox() const { return m_compat; }
    QPushButton *okButton() const { return m_ok; }

    // Packed date 0xYYMMDD00 (BCD).
    static uint32_t packDate(const QDate &d);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void RadioClick();
    void DateChange();
    void OKClick();

    QRadioButton *m_all;
    QRadioButton *m_interval;
    QRadioButton *m_last;
    QCheckBox *m_hour;
    QCheckBox *m_day;
    QCheckBox *m_month;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QSpinBox *m_hours;
    QSpinBox *m_days;
    QCheckBox *m_compat;
    QPushButton *m_ok;
    uint32_t m_beg = 0, m_end = 0;
    bool m_inDateRule = false;
};

} // namespace kelvo::ui
