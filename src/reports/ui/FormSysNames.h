#pragma once
// TFormSysNames, "Названия систем": the system kind names printed in reports
// and the channel letters, for both families.
#include <QDialog>

class QRadioButton;
class QTableWidget;
class QTabWidget;
class QPushButton;

namespace kelvo::ui {

class TFormSysNames : public QDialog
{
    Q_OBJECT
public:
    explicit TFormSysNames(QWidget *parent = nullptr);

    // Both grids: standard names and the names in use.
    void UpdateNames();
    // The radio buttons from the letters settings (the opener does it before showing).
    void checkLettersFromSettings();
    // "Сохранить": names and letters to the settings, naming tables rebuilt, closes.
    void ButtonSaveClick();

    QTabWidget *Pages;
    QTableWidget *StringGrid386, *StringGrid382;
    QRadioButton *RBIndex386N, *RBIndex386L, *RBIndex382N, *RBIndex382L;
    QPushButton *ButtonSave, *ButtonLoad;

protected:
    void keyPressEvent(QKeyEvent *e) override;
};

// Shows the dialog modally (menu item "Названия систем...").
void showSystemNames(QWidget *parent);

} // namespace kelvo::ui
