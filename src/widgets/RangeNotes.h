#pragma once
// Numeric fields take settings that may lie outside their range (a file edited
// by hand); such a value is clamped and the dialog says so.
#include <QLabel>
#include <QSpinBox>
#include <QStringList>

namespace kelvo::ui {

inline void setClamped(QSpinBox *box, int value, const QString &name, QStringList &notes)
{
    box->setValue(value);
    if (box->value() != value)
        notes << QStringLiteral("%1: %2 → %3").arg(name).arg(value).arg(box->value());
}

// Shows the notes under the dialog's fields, or hides the label when none.
inline void showRangeNotes(QLabel *label, const QStringList &notes)
{
    if (notes.isEmpty()) {
        label->clear();
        label->hide();
        return;
    }
    label->setText(QStringLiteral("Значения вне допустимых пределов приведены к границам:\n")
                   + notes.join(QLatin1Char('\n')));
    label->show();
}

inline QLabel *makeNotesLabel()
{
    auto *l = new QLabel;
    l->setObjectName(QStringLiteral("RangeNotes"));
    l->setStyleSheet(QStringLiteral("color: #a00000;"));
    l->setWordWrap(true);
    l->hide();
    return l;
}

} // namespace kelvo::ui
