/*
 * Builds the dialog of service settings and moves them between the controls and the Settings
 * object in memory. The check boxes are created through addBox, which records each one under its
 * settings key, so loadFromSettings and OKClick look them up with box() instead of holding a
 * member per box. showEvent refills every control each time the dialog opens. Stored counts go
 * through setClamped, and the notes it collects are shown by showRangeNotes in the label above the
 * buttons. OK copies every control back into Settings, hands each field to a SettingsWriter, calls
 * its report, and closes the dialog.
 */
#include "app/HiddenOptions.h"

#include "base/ProgramFolders.h"
#include "base/Settings.h"
#include "base/TraceFile.h"
#include "widgets/Icons.h"
#include "widgets/OpenDocument.h"
#include "widgets/RangeNotes.h"
#include "widgets/SettingsWrite.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {
// Every count field gets the same minimum width, so the spin boxes line up in the grid.
QSpinBox *countBox(int lo, int hi)
{
    auto *s = new QSpinBox;
    s->setRange(lo, hi);
    s->setMinimumWidth(70);
    return s;
}

// The pixmap is taken from toolIcon at 24 by 24 pixels, so the label shows the same picture as the
// button it names.
QLabel *iconLabel(const QString &name)
{
    auto *l = new QLabel;
    l->setPixmap(toolIcon(name).pixmap(24, 24));
    return l;
}

// Style for the Old386 box and the note below it, which share the "*" mark.
const char kRed[] = "color: #c00000;";
} // namespace

// Rounds a stored size up to the next entry of the list, so the combo box always has a match. For
// example, 48 gives "64", 100 gives "128", zero or a negative size gives "16", and anything above
// 128 gives "256".
QString TFormHiddenOpt::packetSizeEntry(int packetSize)
{
    if (packetSize <= 16)
        return QStringLiteral("16");
    if (packetSize <= 32)
        return QStringLiteral("32");
    if (packetSize <= 64)
        return QStringLiteral("64");
    if (packetSize <= 128)
        return QStringLiteral("128");
    return QStringLiteral("256");
}

// The key serves as both the object name and the hash key. A second box with the same key would
// replace the first in m_boxes, although both would stay in the layout.
QCheckBox *TFormHiddenOpt::addBox(const QString &key, const QString &text)
{
    auto *b = new QCheckBox(text);
    b->setObjectName(key);
    m_boxes.insert(key, b);
    return b;
}

// Returns nullptr for a key never given to addBox. loadFromSettings and OKClick dereference the
// result, so their keys must match the ones used in the constructor.
QCheckBox *TFormHiddenOpt::box(const QString &key) const
{
    return m_boxes.value(key);
}

TFormHiddenOpt::TFormHiddenOpt(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormHiddenOpt"));
    setWindowTitle(QStringLiteral("Скрытые настройки"));

    auto *general = new QGroupBox(QStringLiteral(" Общие "));
    auto *gl = new QVBoxLayout(general);
    QCheckBox *old = addBox(QStringLiteral("Old386"),
                            QStringLiteral("Расшифровка статистики для старых версий ФЛК-386*"));
    old->setStyleSheet(QString::fromLatin1(kRed));
    gl->addWidget(old);
    gl->addWidget(addBox(QStringLiteral("HideFirst"),
                         QStringLiteral("Не отображать первую запись архива (Ч,С,М)")));
    gl->addWidget(addBox(QStringLiteral("VerOutput"), QStringLiteral("Выводить версию ПО прибора в отчете")));
    gl->addWidget(addBox(QStringLiteral("AutoSave"), QStringLiteral("Автосохранение статистики в каталоге Data")));
    gl->addWidget(addBox(QStringLiteral("Combine382"),
                         QStringLiteral("Сводный отчет \"Р-Подача\" + \"Расходомер М\"")));
    gl->addWidget(addBox(QStringLiteral("Combine386"),
                         QStringLiteral("Сводный отчет \"Р-Подача\" + \"Подача\" (Источник) в КЕЛВО-386")));
    gl->addWidget(addBox(QStringLiteral("3Magistral386"),
                         QStringLiteral("Сводный отчет \"3 магистрали\" (Источник) в КЕЛВО-386")));
    gl->addWidget(addBox(QStringLiteral("Shkap"),
                         QStringLiteral("Интерпретировать доп. каналы G как датчики открытия/закр.")));
    gl->addWidget(addBox(QStringLiteral("OneSystem"), QStringLiteral("Игнорировать все теплосистемы, кроме первой")));
    gl->addWidget(addBox(QStringLiteral("NoQEnabled"),
                         QStringLiteral("Включить поддержку отчетов без столбцов \"Энергия\"")));
    auto *note = new QLabel(QStringLiteral("* ** Не рекомендуется использовать для приборов позже 2006 г.в."));
    note->setStyleSheet(QString::fromLatin1(kRed));
    gl->addWidget(note);

    auto *paths = new QGroupBox(QStringLiteral(" Альтернативные пути сохранения файлов "));
    auto *pl = new QGridLayout(paths);
    m_altD = new QLineEdit;
    m_altR = new QLineEdit;
    auto *browseD = new QToolButton;
    browseD->setText(QStringLiteral("..."));
    browseD->setToolTip(QStringLiteral("Выбрать папку"));
    auto *browseR = new QToolButton;
    browseR->setText(QStringLiteral("..."));
    browseR->setToolTip(QStringLiteral("Выбрать папку"));
    // Each button fills only its own path field, which is the row's line edit.
    connect(browseD, &QToolButton::clicked, this, [this] { browse(m_altD); });
    connect(browseR, &QToolButton::clicked, this, [this] { browse(m_altR); });
    pl->addWidget(addBox(QStringLiteral("UseAltPathD"), QStringLiteral("Данные")), 0, 0);
    pl->addWidget(m_altD, 0, 1);
    pl->addWidget(browseD, 0, 2);
    pl->addWidget(addBox(QStringLiteral("UseAltPathR"), QStringLiteral("Отчеты")), 1, 0);
    pl->addWidget(m_altR, 1, 1);
    pl->addWidget(browseR, 1, 2);

    auto *formulaBox = new QGroupBox;
    auto *fl = new QVBoxLayout(formulaBox);
    m_formula = new QLineEdit;
    fl->addWidget(addBox(QStringLiteral("UseAltOpenFormula"),
                         QStringLiteral("Альтернативная формула для системы \"Открытая\"")));
    fl->addWidget(m_formula);

    auto *reading = new QGroupBox(QStringLiteral(" Чтение статистики "));
    auto *rl = new QGridLayout(reading);
    m_packet = new QComboBox;
    // These entries have to be the same strings that packetSizeEntry returns, or setCurrentText
    // would find no match.
    for (const char *s : {"16", "32", "64", "128", "256"})
        m_packet->addItem(QString::fromLatin1(s));
    auto *packRow = new QHBoxLayout;
    packRow->addWidget(new QLabel(QStringLiteral("Размер запрашиваемого пакета данных ")));
    packRow->addWidget(m_packet);
    packRow->addWidget(new QLabel(QStringLiteral("байт")));
    packRow->addStretch(1);
    rl->addLayout(packRow, 0, 0, 1, 7);
    m_rh1 = countBox(0, 864);
    m_rd1 = countBox(0, 384);
    m_rh2 = countBox(0, 864);
    m_rd2 = countBox(0, 384);
    // Lays out one quick-read row across columns 0 to 6: the text, the button's icon, the hours
    // box and the days box.
    auto quickRow = [&](int row, const QString &icon, QSpinBox *h, QSpinBox *d) {
        rl->addWidget(new QLabel(QStringLiteral("Кнопкой")), row, 0);
        rl->addWidget(iconLabel(icon), row, 1);
        rl->addWidget(new QLabel(QStringLiteral("считывать")), row, 2);
        rl->addWidget(h, row, 3);
        rl->addWidget(new QLabel(QStringLiteral("час. и")), row, 4);
        rl->addWidget(d, row, 5);
        rl->addWidget(new QLabel(QStringLiteral("сут.")), row, 6);
    };
    quickRow(1, QStringLiteral("read24"), m_rh1, m_rd1);
    quickRow(2, QStringLiteral("read31"), m_rh2, m_rd2);
    m_devId = countBox(2, 100);
    m_cycle = countBox(5, 3600);
    rl->addWidget(new QLabel(QStringLiteral("Число попыток определения устройства")), 3, 0, 1, 5);
    rl->addWidget(m_devId, 3, 5);
    rl->addWidget(new QLabel(QStringLiteral("Пауза при циклическом чтении текущих")), 4, 0, 1, 5);
    rl->addWidget(m_cycle, 4, 5);
    rl->addWidget(new QLabel(QStringLiteral("сек.")), 4, 6);
    // The tooltip names the trace file at its native path, as given by ProgramTracePath.
    QCheckBox *trace = addBox(QStringLiteral("TraceExchange"), QStringLiteral("Журнал обмена"));
    trace->setToolTip(QStringLiteral("Все пакеты обмена с прибором записываются в файл ")
                      + QDir::toNativeSeparators(ProgramTracePath()));
    rl->addWidget(trace, 5, 0, 1, 7);
    // The stretch goes to the empty column 7, so columns 0 to 6 keep their natural widths.
    rl->setColumnStretch(7, 1);

    m_notes = makeNotesLabel();
    m_ok = new QPushButton(QStringLiteral("O&K"));
    m_ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"));
    m_edit = new QPushButton(QStringLiteral("Редактировать вручную..."));
    connect(m_ok, &QPushButton::clicked, this, &TFormHiddenOpt::OKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_edit, &QPushButton::clicked, this, &TFormHiddenOpt::EditClick);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_edit);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto *left = new QVBoxLayout;
    left->addWidget(general);
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(paths);
    right->addWidget(formulaBox);
    right->addWidget(reading);
    right->addStretch(1);
    auto *cols = new QHBoxLayout;
    cols->addLayout(left);
    cols->addLayout(right);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(cols);
    lay->addWidget(m_notes);
    lay->addLayout(buttons);
    // With a fixed size the dialog follows its layout's size hint, so it grows or shrinks as the
    // notes label gains or loses text.
    lay->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormHiddenOpt::loadFromSettings()
{
    const Settings &s = settings();
    // These three settings are integers tested against 0, and OKClick stores them back as 1 or 0;
    // the boxes below take their settings directly.
    box(QStringLiteral("Old386"))->setChecked(s.Old386 != 0);
    box(QStringLiteral("HideFirst"))->setChecked(s.HideFirst != 0);
    box(QStringLiteral("VerOutput"))->setChecked(s.VerOutput != 0);
    box(QStringLiteral("AutoSave"))->setChecked(s.AutoSave);
    box(QStringLiteral("Combine382"))->setChecked(s.Combine382);
    box(QStringLiteral("Combine386"))->setChecked(s.Combine386);
    box(QStringLiteral("3Magistral386"))->setChecked(s.Magistral3_386);
    box(QStringLiteral("Shkap"))->setChecked(s.Shkap);
    box(QStringLiteral("OneSystem"))->setChecked(s.OneSystem);
    box(QStringLiteral("NoQEnabled"))->setChecked(s.NoQEnabled);
    box(QStringLiteral("UseAltPathD"))->setChecked(s.UseAltPathD);
    box(QStringLiteral("UseAltPathR"))->setChecked(s.UseAltPathR);
    box(QStringLiteral("UseAltOpenFormula"))->setChecked(s.UseAltOpenFormula);
    box(QStringLiteral("TraceExchange"))->setChecked(s.TraceExchange);
    m_altD->setText(s.AltPathD);
    m_altR->setText(s.AltPathR);
    m_formula->setText(s.AltOpenFormula);
    m_packet->setCurrentText(packetSizeEntry(s.PacketSize));
    QStringList notes;
    // Each call adds to notes under the given name, so one label can list every field that was
    // affected.
    setClamped(m_rh1, s.RH1, QStringLiteral("RH1"), notes);
    setClamped(m_rd1, s.RD1, QStringLiteral("RD1"), notes);
    setClamped(m_rh2, s.RH2, QStringLiteral("RH2"), notes);
    setClamped(m_rd2, s.RD2, QStringLiteral("RD2"), notes);
    setClamped(m_devId, s.DevIDRetryCount, QStringLiteral("Число попыток определения устройства"), notes);
    setClamped(m_cycle, s.CycleInterval, QStringLiteral("Пауза при циклическом чтении текущих"), notes);
    showRangeNotes(m_notes, notes);
}

void TFormHiddenOpt::showEvent(QShowEvent *e)
{
    // The controls are refilled before the base class shows the dialog, so it opens with current
    // values, and edits left by an earlier Cancel are thrown away.
    loadFromSettings();
    QDialog::showEvent(e);
}

void TFormHiddenOpt::browse(QLineEdit *field)
{
    // The chooser starts at the field's current text. Cancelling it returns an empty string, which
    // leaves the field as it was.
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Выбор папки"), field->text());
    if (!dir.isEmpty())
        field->setText(dir);
}

void TFormHiddenOpt::OKClick()
{
    Settings &s = settings();
    auto on = [this](const char *key) { return box(QLatin1String(key))->isChecked(); };
    SettingsWriter w;
    // Each member is assigned before its w.field call.
    s.Old386 = on("Old386") ? 1 : 0;
    s.VerOutput = on("VerOutput") ? 1 : 0;
    s.HideFirst = on("HideFirst") ? 1 : 0;
    w.field(s.HideFirst);
    w.field(s.Old386);
    w.field(s.VerOutput);
    bool ok = false;
    const int packet = m_packet->currentText().toInt(&ok);
    // A current text that does not parse as a number stores 64.
    s.PacketSize = ok ? packet : 64;
    w.field(s.PacketSize);
    s.RH1 = m_rh1->value();
    s.RD1 = m_rd1->value();
    s.RH2 = m_rh2->value();
    s.RD2 = m_rd2->value();
    s.CycleInterval = m_cycle->value();
    s.Combine382 = on("Combine382");
    s.Combine386 = on("Combine386");
    s.Magistral3_386 = on("3Magistral386");
    s.Shkap = on("Shkap");
    s.OneSystem = on("OneSystem");
    s.NoQEnabled = on("NoQEnabled");
    // A ticked box with an empty path is stored as off. The path text itself is stored either way.
    s.UseAltPathD = on("UseAltPathD") && !m_altD->text().isEmpty();
    s.UseAltPathR = on("UseAltPathR") && !m_altR->text().isEmpty();
    s.AltPathD = m_altD->text();
    s.AltPathR = m_altR->text();
    s.DevIDRetryCount = m_devId->value();
    w.field(s.RH1);
    w.field(s.RD1);
    w.field(s.RH2);
    w.field(s.RD2);
    w.field(s.CycleInterval);
    s.AutoSave = on("AutoSave");
    w.field(s.AutoSave);
    w.field(s.Combine382);
    w.field(s.Combine386);
    w.field(s.Magistral3_386);
    w.field(s.Shkap);
    w.field(s.OneSystem);
    w.field(s.NoQEnabled);
    w.field(s.AltPathD);
    w.field(s.UseAltPathD);
    w.field(s.AltPathR);
    w.field(s.UseAltPathR);
    s.AltOpenFormula = m_formula->text();
    s.UseAltOpenFormula = on("UseAltOpenFormula");
    w.field(s.AltOpenFormula);
    w.field(s.UseAltOpenFormula);
    w.field(s.DevIDRetryCount);
    s.TraceExchange = on("TraceExchange");
    w.field(s.TraceExchange);
    // report is called with the dialog before accept closes it.
    w.report(this);
    accept();
}

void TFormHiddenOpt::EditClick()
{
    // When the file is missing the user is only told so, and nothing is opened; otherwise the path
    // is handed to openDocument.
    const QString path = settingsFilePath();
    if (!QFileInfo::exists(path)) {
        QMessageBox::information(this, QStringLiteral("KelvoStat"),
                                 QStringLiteral("Файл настроек %1 ещё не создан: он появится, "
                                                "когда настройки будут сохранены впервые.")
                                     .arg(path));
        return;
    }
    openDocument(path, this);
}

} // namespace kelvo::ui
