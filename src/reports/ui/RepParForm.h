#pragma once
// TRepParForm, "Параметры отчета": report header, number digits, template
// set, units, ЖДК-09.07 texts, HTML titles and the default destination.
#include "options/ReportSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace kelvo::ui {

class TRepParForm : public QDialog
{
    Q_OBJECT
public:
    explicit TRepParForm(QWidget *parent = nullptr);

    // Controls from the settings in memory (FormShow).
    void FormShow();
    // The values the controls hold now.
    ReportParamValues values() const;
    // "Применить": writes the values and closes with OK; a failed write is
    // shown and the dialog stays open.
    void Button1Click();

    QRadioButton *RBScreen, *RBPrint, *RBFile;
    QCheckBox *CBCombine382, *CheckBoxP, *CBOutputW, *CBZpt, *CBSlowExcel;
    QLineEdit *ERepHour, *ERepDay, *ERepMonth;
    QLineEdit *EConsumer, *EAbonent, *EAddress, *EPhone, *EOtvMorda;
    QSpinBox *UDDigitsQ, *UDDigitsMV, *UDDigitsTP, *UDDigitsT;
    QComboBox *CBTemplates, *CBUOM;
    QLineEdit *EZdkTeplo, *EZdkPredst;
    QPushButton *Button1, *ButtonClose;

protected:
    void showEvent(QShowEvent *e) override;
};

// Shows the dialog modally (the main window's menu item "Параметры отчета...").
void showReportParams(QWidget *parent);

} // namespace kelvo::ui
