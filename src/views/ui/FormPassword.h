#pragma once
// TFormPassword: asks for the access code of the developer functions. One
// dialog for the whole run; it keeps the typed text between uses.
#include <QDialog>

class QLineEdit;

namespace kelvo::ui {

class TFormPassword : public QDialog
{
    Q_OBJECT
public:
    explicit TFormPassword(QWidget *parent = nullptr);

    QLineEdit *EPassword = nullptr;
    QString text() const;
};

// The dialog of this run, created on first use.
TFormPassword &formPassword();

} // namespace kelvo::ui
