// The report parameters and system names dialogs: what they show, what
// "Применить" / "Сохранить" write, and that closing writes nothing.
#include "base/IniFile.h"
#include "widgets/KelvoApplication.h"
#include "archive/Families.h"
#include "options/FromSettings.h"
#include "gui_app/GuiTestUtil.h"
#include "reports/ui/FormSysNames.h"
#include "reports/ui/RepParForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

using namespace kelvo;
using namespace kelvo::ui;

// Each slot builds its own settings home through guitest::freshHome and keeps the returned object
// in a local named home, so it stays alive until the slot ends.
class TestReportDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Checks that a new form loads [Reports] and [Settings] values when it is built: Printer=7
    // selects the file option, PrefixCount=3 with two named prefixes gives three templates, and
    // QUnits=1 selects МВт*ч.
    void reportParamsShowTheSettings()
    {
        // PrefixIndex=2 selects the second custom template, because index 0 is the fixed
        // "Стандартные" entry and PName1 and PName2 fill indexes 1 and 2.
        auto home = guitest::freshHome("[Reports]\nConsumer=ООО Тепло\nPrinter=7\nDigitsMV=3\nPrefixCount=3\n"
                                       "PrefixIndex=2\nPName1=Свои\nPName2=Чужие\n[Settings]\nQUnits=1\n");
        TRepParForm f;
        f.show();
        QCOMPARE(f.windowTitle(), QStringLiteral("Параметры отчета"));
        QCOMPARE(f.EConsumer->text(), QStringLiteral("ООО Тепло"));
        QVERIFY(f.RBFile->isChecked()); // any value but 0 and 1
        QCOMPARE(f.UDDigitsMV->value(), 3);
        // The Q and T spin boxes have fixed maxima of 9 and 5, whatever the file holds.
        QCOMPARE(f.UDDigitsQ->maximum(), 9);
        QCOMPARE(f.UDDigitsT->maximum(), 5);
        QCOMPARE(f.CBTemplates->count(), 3);
        QCOMPARE(f.CBTemplates->itemText(0), QStringLiteral("Стандартные"));
        QCOMPARE(f.CBTemplates->currentIndex(), 2);
        QCOMPARE(f.CBUOM->currentText(), QStringLiteral("МВт*ч"));
        QCOMPARE(f.EZdkTeplo->text(), QStringLiteral("водопотребления"));
        QVERIFY(f.Button1->isDefault());
        // Collects the texts of every label and check box in the form, so each expected caption
        // can be found without knowing which widget holds it.
        QStringList texts;
        for (QLabel *l : f.findChildren<QLabel *>())
            texts << l->text();
        for (QCheckBox *c : f.findChildren<QCheckBox *>())
            texts << c->text();
        // The trailing spaces belong to the captions; QStringList::contains compares whole strings
        // exactly, so a trimmed caption would fail.
        for (const char *t : {"Потребитель", "Адрес потребителя", "Ответственное лицо", "Знаков после запятой ",
                              "Tнар", "Шаблоны отчетов (Excel)", "Единицы измерения Q", "Почасовой", "Помесячный",
                              "Вывод отчетов по умолчанию ",
                              "Сводный отчет \"Р-Подача\" + \"Расходомер М\"",
                              "Экспорт в Excel в режиме совместимости (ОЧЕНЬ медленно)",
                              "Заменить \"Представитель теплосети\" на "})
            QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
    }

    // Changes several fields, clicks Button1 and checks that both the in-memory settings and the
    // ini file receive them.
    void applyWritesAndKeepsFormatsOfNineDigits()
    {
        auto home = guitest::freshHome();
        TRepParForm f;
        f.show();
        // The ampersand checks that the text is stored and read back unchanged, with no escaping.
        f.EConsumer->setText(QStringLiteral("Тепло & Ко"));
        f.ERepDay->setText(QString()); // nothing is checked or trimmed
        f.UDDigitsMV->setValue(9);
        f.UDDigitsQ->setValue(3);
        f.RBPrint->setChecked(true);
        f.CBZpt->setChecked(true);
        // Button1 accepts the dialog, so result() becomes Accepted only after the click has
        // written the values.
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QCOMPARE(f.result(), int(QDialog::Accepted));
        // DigitsMV keeps the value 9 while FmtMV becomes "%.4f". The Q value of 3 gives "%.3f", so
        // the stored count and the format can differ.
        QCOMPARE(settings().DigitsMV, 9);
        QCOMPARE(settings().FmtMV, QStringLiteral("%.4f"));
        QCOMPARE(settings().FmtQ, QStringLiteral("%.3f"));
        QCOMPARE(settings().Printer, 1);
        QVERIFY(settings().ForceZpt);
        IniFile ini;
        ini.load(settingsFilePath());
        QCOMPARE(ini.readString(QStringLiteral("Reports"), QStringLiteral("Consumer")), QStringLiteral("Тепло & Ко"));
        // The default "x" shows that the key was written with an empty value; a missing key would
        // return "x".
        QCOMPARE(ini.readString(QStringLiteral("Reports"), QStringLiteral("RepNameDay"), QStringLiteral("x")), QString());
        QCOMPARE(ini.readInteger(QStringLiteral("Reports"), QStringLiteral("DigitsMV"), 0), 9);
        QCOMPARE(ini.readInteger(QStringLiteral("Reports"), QStringLiteral("Printer"), 0), 1);
        // ForceZpt is stored under [Settings], not [Reports] like the other fields.
        QVERIFY(ini.readBool(QStringLiteral("Settings"), QStringLiteral("ForceZpt"), false));
        // Resets the flag set above so it does not carry into later slots.
        settings().ForceZpt = false;
    }

    // Edits a field and then closes. The ini bytes must stay identical, and settings() must keep
    // the old Consumer.
    void closeWritesNothing()
    {
        auto home = guitest::freshHome("[Reports]\nConsumer=A\n");
        // Compares the raw file text, so even a rewrite with the same values would count as a
        // write.
        const QByteArray before = guitest::iniText(*home);
        TRepParForm f;
        f.show();
        f.EConsumer->setText(QStringLiteral("B"));
        QTest::mouseClick(f.ButtonClose, Qt::LeftButton);
        QCOMPARE(f.result(), int(QDialog::Rejected));
        QCOMPARE(guitest::iniText(*home), before);
        QCOMPARE(settings().Consumer, QStringLiteral("A"));
    }

    // The ini sets a display name for 386 system 1 and the letters mode for 382. Keys take the
    // form family_index and family_Letters.
    void systemNamesGridsAndSave()
    {
        auto home = guitest::freshHome("[SystemNames]\n386_1=Обратный ввод\n382_Letters=1\n");
        TFormSysNames f;
        // Called before show so the letter and number radio buttons reflect the ini file.
        f.checkLettersFromSettings();
        f.show();
        QCOMPARE(f.windowTitle(), QStringLiteral("Названия систем"));
        QCOMPARE(f.StringGrid386->horizontalHeaderItem(0)->text(), QStringLiteral("По паспорту"));
        QCOMPARE(f.StringGrid386->horizontalHeaderItem(1)->text(), QStringLiteral("Отображаемые в отчете"));
        // The grid has 15 body rows; the expected count of 16 includes the header row.
        QCOMPARE(f.StringGrid386->rowCount() + 1, 16); // with the header row
        QCOMPARE(f.StringGrid386->item(0, 0)->text(), QStringLiteral("Подача"));
        QCOMPARE(f.StringGrid386->item(1, 0)->text(), QStringLiteral("Обратка"));
        // Column 0 holds the passport name and column 1 the override from the 386_1 key. Row 14
        // has no key, so it stays empty.
        QCOMPARE(f.StringGrid386->item(1, 1)->text(), QStringLiteral("Обратный ввод"));
        QCOMPARE(f.StringGrid386->item(14, 1)->text(), QString());
        // There is no 386_Letters key, so the 386 group starts on numbers; 382_Letters=1 puts the
        // 382 group on letters.
        QVERIFY(f.RBIndex386N->isChecked());
        QVERIFY(f.RBIndex382L->isChecked());
        QCOMPARE(f.RBIndex386L->text(), QStringLiteral("Mп, Mо, Mх"));

        f.StringGrid386->item(0, 1)->setText(QStringLiteral("Ввод"));
        // Clearing a cell still writes the key, as an empty value (checked below with the default
        // "x").
        f.StringGrid382->item(2, 1)->setText(QString());
        f.RBIndex386L->setChecked(true);
        f.RBIndex382N->setChecked(true);
        QTest::mouseClick(f.ButtonSave, Qt::LeftButton);
        QCOMPARE(f.result(), int(QDialog::Accepted));
        // After the save, the name lookup built from the current settings already returns the new
        // 386 name.
        QCOMPARE(FamilyNames(familyOptionsFromSettings()).kindName(DevType386, 0), QStringLiteral("Ввод"));
        QVERIFY(settings().Letters386);
        QVERIFY(!settings().Letters382);
        IniFile ini;
        ini.load(settingsFilePath());
        QCOMPARE(ini.readString(QStringLiteral("SystemNames"), QStringLiteral("386_0")), QStringLiteral("Ввод"));
        QCOMPARE(ini.readString(QStringLiteral("SystemNames"), QStringLiteral("382_2"), QStringLiteral("x")), QString());
        QVERIFY(ini.readBool(QStringLiteral("SystemNames"), QStringLiteral("386_Letters"), false));
        QVERIFY(!ini.readBool(QStringLiteral("SystemNames"), QStringLiteral("382_Letters"), true));
        // Resets the in-memory flag so later slots start from the default.
        settings().Letters386 = false;
    }

    // Checks that Escape hides the dialog and rejects it.
    void systemNamesEscapeCloses()
    {
        auto home = guitest::freshHome();
        TFormSysNames f;
        f.show();
        // Waits until the window is exposed so the key event reaches a shown window.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTest::keyClick(&f, Qt::Key_Escape);
        QVERIFY(!f.isVisible());
        QCOMPARE(f.result(), int(QDialog::Rejected));
    }

    // showReportParams runs the dialog modally. The handler is registered first, records that a
    // TRepParForm appeared and rejects it, so the call returns.
    void menuCallOpensTheDialog()
    {
        auto home = guitest::freshHome();
        bool seen = false;
        guitest::whenModal<TRepParForm>([&seen](TRepParForm *f) {
            seen = true;
            f->reject();
        });
        // Called with a null parent, as the menu path is exercised here without a main window.
        showReportParams(nullptr);
        QVERIFY(seen);
    }
};

// Supplies main() for this test class.
KELVO_GUI_TEST_MAIN(TestReportDialogs)
#include "test_report_dialogs.moc"
