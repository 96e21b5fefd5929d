/*
 * Edits the report parameters: header texts, decimal digits per quantity, the template set, heat
 * units, several report switches, texts for ЖДК-09.07 reports, HTML report titles and the default
 * output destination. The constructor only builds the controls. Each time the dialog is shown,
 * showEvent reloads them from the settings through FormShow, so unsaved edits are dropped on the
 * next showing. Applying collects the controls through values() into one ReportParamValues and
 * hands it to ApplyReportParams. The dialog closes only if that call succeeds.
 */
#include "reports/ui/RepParForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {

// Each helper creates a control parented to the given widget and sets its object name from the C
// string.
QLineEdit *edit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QCheckBox *check(QWidget *parent, const char *name, const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

// Values below 1 are never accepted, and max sets the upper bound: 9 for Q and M,V, 5 for T,P and
// Tнар.
QSpinBox *digits(QWidget *parent, const char *name, int max)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(1, max);
    return s;
}

} // namespace

TRepParForm::TRepParForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RepParForm"));
    setWindowTitle(QStringLiteral("Параметры отчета"));
    auto *main = new QVBoxLayout(this);

    auto *hdr = new QGroupBox(QStringLiteral(" Параметры заголовка отчета "), this);
    auto *hg = new QGridLayout(hdr);
    EConsumer = edit(hdr, "EConsumer");
    EAbonent = edit(hdr, "EAbonent");
    EAddress = edit(hdr, "EAddress");
    EPhone = edit(hdr, "EPhone");
    EOtvMorda = edit(hdr, "EOtvMorda");
    hg->addWidget(new QLabel(QStringLiteral("Потребитель"), hdr), 0, 0);
    hg->addWidget(EConsumer, 0, 1);
    hg->addWidget(new QLabel(QStringLiteral("Абонент"), hdr), 1, 0);
    hg->addWidget(EAbonent, 1, 1);
    hg->addWidget(new QLabel(QStringLiteral("Адрес потребителя"), hdr), 2, 0);
    hg->addWidget(EAddress, 2, 1);
    hg->addWidget(new QLabel(QStringLiteral("Телефон"), hdr), 3, 0);
    hg->addWidget(EPhone, 3, 1);
    hg->addWidget(new QLabel(QStringLiteral("Ответственное лицо"), hdr), 4, 0);
    hg->addWidget(EOtvMorda, 4, 1);
    // The digits have a grid of their own: labels in row 0 and spin boxes in row 1, with the
    // caption at column 0 of row 1.
    auto *dg = new QGridLayout;
    dg->addWidget(new QLabel(QStringLiteral("Знаков после запятой "), hdr), 1, 0);
    const QString dl[] = {QStringLiteral("Q"), QStringLiteral("M, V"), QStringLiteral("T, P"), QStringLiteral("Tнар")};
    UDDigitsQ = digits(hdr, "UDDigitsQ", 9);
    UDDigitsMV = digits(hdr, "UDDigitsMV", 9);
    UDDigitsTP = digits(hdr, "UDDigitsTP", 5);
    UDDigitsT = digits(hdr, "UDDigitsT", 5);
    QSpinBox *ud[] = {UDDigitsQ, UDDigitsMV, UDDigitsTP, UDDigitsT};
    // dl and ud are parallel arrays, so label i sits above spin box i in column i + 1.
    for (int i = 0; i < 4; ++i) {
        dg->addWidget(new QLabel(dl[i], hdr), 0, i + 1, Qt::AlignHCenter);
        dg->addWidget(ud[i], 1, i + 1);
    }
    // The digits grid takes row 5, under the five text rows, and spans both columns.
    hg->addLayout(dg, 5, 0, 1, 2);
    main->addWidget(hdr);

    auto *tg = new QGridLayout;
    tg->addWidget(new QLabel(QStringLiteral("Шаблоны отчетов (Excel)"), this), 0, 0);
    CBTemplates = new QComboBox(this);
    CBTemplates->setObjectName(QStringLiteral("CBTemplates"));
    tg->addWidget(CBTemplates, 0, 1);
    tg->addWidget(new QLabel(QStringLiteral("Единицы измерения Q"), this), 1, 0);
    CBUOM = new QComboBox(this);
    CBUOM->setObjectName(QStringLiteral("CBUOM"));
    // The item order is the stored unit index: 0 Гкал, 1 МВт*ч, 2 ГДж.
    CBUOM->addItems({QStringLiteral("Гкал"), QStringLiteral("МВт*ч"), QStringLiteral("ГДж")});
    tg->addWidget(CBUOM, 1, 1);
    main->addLayout(tg);

    CheckBoxP = check(this, "CheckBoxP", QStringLiteral("Отображать столбцы с давлениями в суточных отчетах"));
    CBCombine382 = check(this, "CBCombine382", QStringLiteral("Сводный отчет \"Р-Подача\" + \"Расходомер М\""));
    CBOutputW = check(this, "CBOutputW", QStringLiteral("Выводить мгновенную мощность для системы \"Подача\" в окне текущих "));
    CBZpt = check(this, "CBZpt", QStringLiteral("Старый алгоритм расшифровки архива ФЛК-386 (для приборов 2006 и ранее года выпуска)"));
    CBSlowExcel = check(this, "CBSlowExcel", QStringLiteral("Экспорт в Excel в режиме совместимости (ОЧЕНЬ медленно)"));
    for (QCheckBox *c : {CheckBoxP, CBCombine382, CBOutputW, CBZpt, CBSlowExcel})
        main->addWidget(c);

    auto *zdk = new QGroupBox(QStringLiteral(" Параметры отчета для расходомеров ЖДК-09.07 "), this);
    auto *zg = new QGridLayout(zdk);
    EZdkTeplo = edit(zdk, "EZdkTeplo");
    EZdkPredst = edit(zdk, "EZdkPredst");
    zg->addWidget(new QLabel(QStringLiteral("Заменить \"теплопотребления\" на"), zdk), 0, 0);
    zg->addWidget(EZdkTeplo, 0, 1);
    zg->addWidget(new QLabel(QStringLiteral("Заменить \"Представитель теплосети\" на "), zdk), 1, 0);
    zg->addWidget(EZdkPredst, 1, 1);
    main->addWidget(zdk);

    auto *html = new QGroupBox(QStringLiteral("Заголовки HTML отчетов "), this);
    auto *htg = new QGridLayout(html);
    ERepHour = edit(html, "ERepHour");
    ERepDay = edit(html, "ERepDay");
    ERepMonth = edit(html, "ERepMonth");
    htg->addWidget(new QLabel(QStringLiteral("Почасовой"), html), 0, 0);
    htg->addWidget(ERepHour, 0, 1);
    htg->addWidget(new QLabel(QStringLiteral("Посуточный"), html), 1, 0);
    htg->addWidget(ERepDay, 1, 1);
    htg->addWidget(new QLabel(QStringLiteral("Помесячный"), html), 2, 0);
    htg->addWidget(ERepMonth, 2, 1);
    main->addWidget(html);

    auto *dest = new QHBoxLayout;
    dest->addWidget(new QLabel(QStringLiteral("Вывод отчетов по умолчанию "), this));
    RBScreen = new QRadioButton(QStringLiteral("Экран"), this);
    RBScreen->setObjectName(QStringLiteral("RBScreen"));
    RBPrint = new QRadioButton(QStringLiteral("Принтер"), this);
    RBPrint->setObjectName(QStringLiteral("RBPrint"));
    RBFile = new QRadioButton(QStringLiteral("Файл"), this);
    RBFile->setObjectName(QStringLiteral("RBFile"));
    dest->addWidget(RBScreen);
    dest->addWidget(RBPrint);
    dest->addWidget(RBFile);
    dest->addStretch();
    main->addLayout(dest);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    Button1 = new QPushButton(QStringLiteral("Применить"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // As the default button, it is triggered by Enter anywhere in the dialog.
    Button1->setDefault(true);
    ButtonClose = new QPushButton(QStringLiteral("Закрыть"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    buttons->addWidget(Button1);
    buttons->addWidget(ButtonClose);
    main->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TRepParForm::Button1Click);
    // Закрыть rejects the dialog without writing anything.
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TRepParForm::showEvent(QShowEvent *e)
{
    // The controls are loaded before the base handler runs, so the dialog appears with current
    // values.
    FormShow();
    QDialog::showEvent(e);
}

void TRepParForm::FormShow()
{
    const ReportParamValues v = ReportParamsFromSettings();
    // Printer 0 is the screen and 1 the printer; any other value selects a file, so 5 shows Файл.
    RBScreen->setChecked(v.Printer == 0);
    RBPrint->setChecked(v.Printer == 1);
    RBFile->setChecked(v.Printer != 0 && v.Printer != 1);
    CBCombine382->setChecked(v.Combine382);
    ERepHour->setText(v.RepNameHour);
    ERepDay->setText(v.RepNameDay);
    ERepMonth->setText(v.RepNameMonth);
    EAbonent->setText(v.Abonent);
    EAddress->setText(v.Address);
    EConsumer->setText(v.Consumer);
    EOtvMorda->setText(v.OtvMorda);
    EPhone->setText(v.Phone);
    // QSpinBox clamps values to its range, so a stored 12 for Q shows as 9 and a 0 shows as 1.
    UDDigitsQ->setValue(v.DigitsQ);
    UDDigitsMV->setValue(v.DigitsMV);
    UDDigitsTP->setValue(v.DigitsTP);
    UDDigitsT->setValue(v.DigitsT);
    CheckBoxP->setChecked(v.UseP);
    // The list is cleared first so that repeated showings do not append the template set names
    // again.
    CBTemplates->clear();
    CBTemplates->addItems(TemplateSetNames());
    CBTemplates->setCurrentIndex(v.PrefixIndex);
    // Unit indices above 2 fall back to 0, Гкал.
    CBUOM->setCurrentIndex(v.QUnits <= 2 ? v.QUnits : 0);
    EZdkTeplo->setText(v.Zdk09Consumption);
    EZdkPredst->setText(v.Zdk09Predst);
    CBOutputW->setChecked(v.OutputW);
    CBZpt->setChecked(v.ForceZpt);
    CBSlowExcel->setChecked(v.SlowExport);
}

ReportParamValues TRepParForm::values() const
{
    ReportParamValues v;
    v.ForceZpt = CBZpt->isChecked();
    v.SlowExport = CBSlowExcel->isChecked();
    v.RepNameHour = ERepHour->text();
    v.RepNameDay = ERepDay->text();
    v.RepNameMonth = ERepMonth->text();
    v.Consumer = EConsumer->text();
    v.Abonent = EAbonent->text();
    v.Address = EAddress->text();
    v.Phone = EPhone->text();
    v.OtvMorda = EOtvMorda->text();
    v.DigitsQ = UDDigitsQ->value();
    v.DigitsMV = UDDigitsMV->value();
    v.DigitsTP = UDDigitsTP->value();
    v.DigitsT = UDDigitsT->value();
    v.UseP = CheckBoxP->isChecked();
    // An empty combo box reports index -1, and max turns that into 0.
    v.PrefixIndex = std::max(0, CBTemplates->currentIndex());
    v.Combine382 = CBCombine382->isChecked();
    // Screen wins over printer. With neither checked the value is 2, a file, which matches
    // FormShow's fallback.
    v.Printer = RBScreen->isChecked() ? 0 : RBPrint->isChecked() ? 1 : 2;
    v.QUnits = std::max(0, CBUOM->currentIndex());
    v.Zdk09Consumption = EZdkTeplo->text();
    v.Zdk09Predst = EZdkPredst->text();
    v.OutputW = CBOutputW->isChecked();
    return v;
}

void TRepParForm::Button1Click()
{
    QString error;
    // On failure, the error is shown and the dialog stays open with the entered values.
    if (!ApplyReportParams(values(), &error)) {
        QMessageBox::critical(this, QStringLiteral("Ошибка"), error);
        return;
    }
    accept();
}

void showReportParams(QWidget *parent)
{
    // The form lives on the stack for one modal run; values reach the settings only through
    // Применить.
    TRepParForm form(parent);
    form.exec();
}

} // namespace kelvo::ui
