/*
 * Builds a small dialog with a masked line edit and OK and Cancel buttons wired to accept and
 * reject, and hands out one shared instance through formPassword().
 */
#include "views/ui/FormPassword.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::ui {

TFormPassword::TFormPassword(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormPassword"));
    setWindowTitle(QStringLiteral("Введите пароль"));
    EPassword = new QLineEdit(this);
    EPassword->setObjectName(QStringLiteral("EPassword"));
    EPassword->setEchoMode(QLineEdit::Password);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("O&K"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OK"));
    // OK is the default button, so Enter accepts the dialog.
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(EPassword);
    lay->addWidget(buttons);
    setFixedWidth(260);
}

QString TFormPassword::text() const
{
    return EPassword->text();
}

TFormPassword &formPassword()
{
    // Parentless and kept for the run, so that it outlives any child window.
    static QPointer<TFormPassword> form;
    // The QPointer becomes null if the dialog is ever deleted, so the next call builds a new one;
    // typed text lasts only as long as one instance does.
    if (!form)
        form = new TFormPassword;
    return *form;
}

} // namespace kelvo::ui
