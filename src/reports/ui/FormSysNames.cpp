/*
 * Shows and saves the system kind names printed in reports. There are two tabs, for the 386 and
 * the 382 family, each with a two-column grid of standard and display names and a pair of radio
 * buttons for numeric or letter channel indices. The constructor builds both tabs and fills the
 * grids from the settings. The radio buttons are set separately by checkLettersFromSettings, which
 * showSystemNames calls before running the dialog. Saving reads the grids and buttons back into
 * one value set and closes only when the write succeeds.
 */
#include "reports/ui/FormSysNames.h"

#include "archive/Families.h"
#include "options/ReportSettings.h"
#include "reports/ui/RepParForm.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {

// 16 rows with the header row: 15 below it, the first 14 carry kinds 0..13.
constexpr int GridRows = 15;

QTableWidget *makeGrid(QWidget *parent, const char *name)
{
    // Column 0 holds the standard name and column 1 the editable display name; both columns
    // stretch to share the width.
    auto *g = new QTableWidget(GridRows, 2, parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels({QStringLiteral("По паспорту"), QStringLiteral("Отображаемые в отчете")});
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    g->verticalHeader()->setVisible(false);
    return g;
}

// Returns the page and hands the new grid and buttons back through the reference parameters, so
// the dialog's members are set as each tab is built.
QWidget *makePage(QWidget *parent, QTableWidget *&grid, const char *gridName, QRadioButton *&numbers,
                  const char *numbersName, QRadioButton *&letters, const char *lettersName)
{
    auto *page = new QWidget(parent);
    auto *v = new QVBoxLayout(page);
    grid = makeGrid(page, gridName);
    v->addWidget(grid);
    auto *h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("Индексы параметров в отчете "), page));
    numbers = new QRadioButton(QStringLiteral("M1, M2, M3"), page);
    numbers->setObjectName(QLatin1String(numbersName));
    letters = new QRadioButton(QStringLiteral("Mп, Mо, Mх"), page);
    letters->setObjectName(QLatin1String(lettersName));
    // The group, parented to the page, keeps the two buttons mutually exclusive.
    auto *group = new QButtonGroup(page);
    group->addButton(numbers);
    group->addButton(letters);
    h->addWidget(numbers);
    h->addWidget(letters);
    h->addStretch();
    v->addLayout(h);
    return page;
}

// Returns the item at the cell, creating an empty one if there is none. Later setText or text
// calls therefore never meet a null item.
QTableWidgetItem *cell(QTableWidget *g, int row, int col)
{
    QTableWidgetItem *it = g->item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        g->setItem(row, col, it);
    }
    return it;
}

} // namespace

TFormSysNames::TFormSysNames(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSysNames"));
    setWindowTitle(QStringLiteral("Названия систем"));
    resize(560, 560);
    auto *main = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->addTab(makePage(Pages, StringGrid386, "StringGrid386", RBIndex386N, "RBIndex386N", RBIndex386L,
                           "RBIndex386L"),
                  QStringLiteral("КЕЛВО-386"));
    Pages->addTab(makePage(Pages, StringGrid382, "StringGrid382", RBIndex382N, "RBIndex382N", RBIndex382L,
                           "RBIndex382L"),
                  QStringLiteral("ФЛК-382"));
    main->addWidget(Pages);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonSave = new QPushButton(QStringLiteral("Сохранить"), this);
    ButtonSave->setObjectName(QStringLiteral("ButtonSave"));
    ButtonLoad = new QPushButton(QStringLiteral("Закрыть"), this);
    ButtonLoad->setObjectName(QStringLiteral("ButtonLoad"));
    buttons->addWidget(ButtonSave);
    buttons->addWidget(ButtonLoad);
    main->addLayout(buttons);
    connect(ButtonSave, &QPushButton::clicked, this, &TFormSysNames::ButtonSaveClick);
    connect(ButtonLoad, &QPushButton::clicked, this, &QDialog::reject);
    // This runs after both grids are created, because it writes into them.
    UpdateNames();
}

void TFormSysNames::UpdateNames()
{
    const SystemNameValues v = SystemNamesFromSettings();
    // Every row's display column is cleared first, so rows past the last kind end up empty.
    for (QTableWidget *g : {StringGrid386, StringGrid382})
        for (int r = 0; r < GridRows; ++r)
            cell(g, r, 1)->setText(QString());
    for (int kind = 0; kind < SystemNameRows; ++kind) {
        const int row = kind;
        QTableWidgetItem *std386 = cell(StringGrid386, row, 0);
        std386->setText(StandardKindName(DevType386, kind));
        // Clearing the editable flag keeps the standard names read-only while the display names
        // stay editable.
        std386->setFlags(std386->flags() & ~Qt::ItemIsEditable);
        cell(StringGrid386, row, 1)->setText(v.Names386[kind]);
        QTableWidgetItem *std382 = cell(StringGrid382, row, 0);
        std382->setText(StandardKindName(DevType382, kind));
        std382->setFlags(std382->flags() & ~Qt::ItemIsEditable);
        cell(StringGrid382, row, 1)->setText(v.Names382[kind]);
    }
}

void TFormSysNames::checkLettersFromSettings()
{
    const SystemNameValues v = SystemNamesFromSettings();
    (v.Letters386 ? RBIndex386L : RBIndex386N)->setChecked(true);
    (v.Letters382 ? RBIndex382L : RBIndex382N)->setChecked(true);
}

void TFormSysNames::ButtonSaveClick()
{
    SystemNameValues v;
    // The row number equals the kind number, as in UpdateNames.
    for (int kind = 0; kind < SystemNameRows; ++kind) {
        v.Names386[kind] = cell(StringGrid386, kind, 1)->text();
        v.Names382[kind] = cell(StringGrid382, kind, 1)->text();
    }
    // Letters are on only when the letter button is checked. With neither button checked, numeric
    // indices are saved.
    v.Letters386 = RBIndex386L->isChecked();
    v.Letters382 = RBIndex382L->isChecked();
    QString error;
    // On a failed write, the error is shown and the dialog stays open with the edits intact.
    if (!SaveSystemNames(v, &error)) {
        QMessageBox::critical(this, QStringLiteral("Ошибка"), error);
        return;
    }
    accept();
}

void TFormSysNames::keyPressEvent(QKeyEvent *e)
{
    // Escape closes the dialog as a rejection, without saving.
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

void showSystemNames(QWidget *parent)
{
    // The form lives on the stack and runs modally; its result is not used here.
    TFormSysNames form(parent);
    form.checkLettersFromSettings();
    form.exec();
}

} // namespace kelvo::ui
