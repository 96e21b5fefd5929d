// TFormUnv07 offscreen against kelvostat-sim adapter: refresh instead of a
// first download, details, downloads opened in list order, stop by Escape,
// and the error messages.
#include "adapter/ui/UUnv07.h"
#include "base/MessageLog.h"
#include "base/ProgramFolders.h"
#include "base/Settings.h"
#include "support/SimProcess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using kelvo::ui::TFormUnv07;
using kelvotest::SimProcess;

namespace {

struct Opened
{
    int devType;
    int rtcSize, statSize;
    QString caption;
};

} // namespace

class TestUnv07 : public QObject
{
    Q_OBJECT

    QTemporaryDir m_files;
    QStringList m_served;
    std::unique_ptr<QTemporaryDir> m_home;

    bool startSim(SimProcess &sim, const QStringList &extra = {})
    {
        return sim.start(QStringList{QStringLiteral("adapter"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                                     QStringLiteral("--idle-exit"), QStringLiteral("60"), QStringLiteral("--file")}
                         + m_served + extra);
    }

    void wire(TFormUnv07 &f, quint16 port, QList<Opened> &opened, QStringList &messages)
    {
        f.setEndpointSource([port]() {
            kelvo::UnvEndpoint ep;
            ep.host = QStringLiteral("127.0.0.1");
            ep.port = port;
            ep.tries = 3;
            ep.firstByteWaitMs = 150;
            return ep;
        });
        f.setOpenStatistics([&opened](int devType, const QByteArray &rtc, const QByteArray &stat, const QString &caption) {
            opened.append({devType, int(rtc.size()), int(stat.size()), caption});
        });
        f.setMessageSink([&messages](const QString &m) { messages << m; });
    }

    QStringList dataFiles() const { return QDir(kelvo::dataFolder()).entryList(QDir::Files, QDir::Name); }

private slots:
    void initTestCase()
    {
        for (const char *v : {"102", "382"}) {
            const QString out = m_files.filePath(QStringLiteral("0000%1-2024-05-06@07-08.%2")
                                                     .arg(QLatin1String(v), QLatin1String(v[0] == '1' ? "391" : "382")));
            QVERIFY(kelvotest::synthFile(QLatin1String(v), -1, out));
            m_served << out;
        }
    }

    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QString err;
        QVERIFY(kelvo::startProgram(m_home->path(), {}, &err));
    }

    void controlsAndTexts()
    {
        TFormUnv07 f;
        QCOMPARE(f.windowTitle(), QStringLiteral("Чтение данных из УНВ-07КС"));
        auto *b = f.findChild<QPushButton *>(QStringLiteral("BRefresh"));
        QCOMPARE(b->text(), QStringLiteral("Обновить список"));
        QCOMPARE(b->toolTip(), QStringLiteral("Получить список файлов из адаптера"));
        QCOMPARE(f.findChild<QPushButton *>(QStringLiteral("BRead"))->toolTip(),
                 QStringLiteral("Считать из адаптера выбранные файлы"));
        QVERIFY(f.findChild<QCheckBox *>(QStringLiteral("CBClose"))->isChecked());
        // COM1 ... COM16, then TCP with the connection settings' address beside.
        auto *com = f.findChild<QComboBox *>(QStringLiteral("CBCOM"));
        QCOMPARE(com->count(), 17);
        QCOMPARE(com->itemText(0), QStringLiteral("COM1"));
        QCOMPARE(com->itemText(15), QStringLiteral("COM16"));
        QCOMPARE(com->itemText(16), QStringLiteral("TCP"));
        auto *host = f.findChild<QLineEdit *>(QStringLiteral("EditHost"));
        QVERIFY(host && !host->isEnabled());
        QCOMPARE(host->text(), kelvo::settings().SockIP);
        com->setCurrentIndex(16);
        QVERIFY(host->isEnabled());
    }

    // The window's own TCP choice reaches the simulated adapter; the log
    // names the refresh and each download with its file, size and time.
    void tcpChoiceAndLogLines()
    {
        SimProcess sim;
        QVERIFY2(startSim(sim), qPrintable(sim.error()));
        TFormUnv07 f;
        QList<Opened> opened;
        QStringList messages;
        f.setOpenStatistics([&opened](int devType, const QByteArray &rtc, const QByteArray &stat, const QString &caption) {
            opened.append({devType, int(rtc.size()), int(stat.size()), caption});
        });
        f.setMessageSink([&messages](const QString &m) { messages << m; });
        f.findChild<QComboBox *>(QStringLiteral("CBCOM"))->setCurrentIndex(16);
        f.findChild<QLineEdit *>(QStringLiteral("EditHost"))->setText(QStringLiteral("127.0.0.1"));
        f.findChild<QSpinBox *>(QStringLiteral("EditTcpPort"))->setValue(sim.port());
        f.Init();
        f.show();
        const int before = kelvo::messageLog().Lines().size();
        f.BRefreshClick();
        QVERIFY2(f.tableRead(), qPrintable(messages.join(QLatin1Char('\n'))));
        const QString port = QStringLiteral("TCP 127.0.0.1:%1").arg(sim.port());
        QStringList lines = kelvo::messageLog().Lines().mid(before);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].endsWith(QStringLiteral("УНВ-07КС (%1): список файлов прочитан, файлов: 2").arg(port)),
                 qPrintable(lines[0]));
        auto *list = f.findChild<QListWidget *>(QStringLiteral("ListBoxFiles"));
        list->item(1)->setSelected(true);
        f.findChild<QCheckBox *>(QStringLiteral("CBClose"))->setChecked(false);
        f.BReadClick();
        QCOMPARE(opened.size(), 1);
        lines = kelvo::messageLog().Lines().mid(before + 1);
        QCOMPARE(lines.size(), 1);
        const QString saved = QDir(kelvo::dataFolder()).filePath(dataFiles().value(0));
        QVERIFY2(lines[0].contains(QStringLiteral("УНВ-07КС (%1): файл %2 считан за ").arg(port, list->item(1)->text())),
                 qPrintable(lines[0]));
        QVERIFY2(lines[0].contains(QStringLiteral(" с, %1 байт. ").arg(QFileInfo(saved).size())), qPrintable(lines[0]));
        QVERIFY2(lines[0].endsWith(QStringLiteral(" успешно завершена: %1").arg(saved)),
                 qPrintable(lines[0]));
        QVERIFY(messages.isEmpty());
    }

    void firstReadRefreshesThenDownloadsInListOrder()
    {
        SimProcess sim;
        QVERIFY2(startSim(sim), qPrintable(sim.error()));
        TFormUnv07 f;
        QList<Opened> opened;
        QStringList messages;
        wire(f, sim.port(), opened, messages);
        f.Init();
        f.show();
        f.BReadClick(); // no table yet: a refresh instead
        QVERIFY(f.tableRead());
        QVERIFY(opened.isEmpty());
        auto *list = f.findChild<QListWidget *>(QStringLiteral("ListBoxFiles"));
        QCOMPARE(list->count(), 2);
        QVERIFY(list->item(0)->text().startsWith(QStringLiteral("[001] ФЛК-382 №")));

        list->item(1)->setSelected(true);
        QCOMPARE(f.findChild<QLineEdit *>(QStringLiteral("EditDate"))->text(), QStringLiteral("06.05.24 07:08"));
        QVERIFY(f.findChild<QLineEdit *>(QStringLiteral("EditDev"))->text().startsWith(QStringLiteral("ФЛК-382 №")));
        const int h = f.findChild<QLineEdit *>(QStringLiteral("EditH"))->text().toInt();
        const int d = f.findChild<QLineEdit *>(QStringLiteral("EditD"))->text().toInt();
        QVERIFY(h > 0);
        QCOMPARE(f.findChild<QLineEdit *>(QStringLiteral("EditSize"))->text().toInt(), 256 * (h + d));
        f.grab().save(QDir::temp().filePath(QStringLiteral("unv07-list.png")));

        list->item(0)->setSelected(true);
        f.findChild<QCheckBox *>(QStringLiteral("CBClose"))->setChecked(false);
        f.BReadClick();
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0].caption, list->item(0)->text());
        QCOMPARE(opened[0].devType, 102);
        QCOMPARE(opened[1].devType, 382);
        QCOMPARE(opened[1].rtcSize, 2048);
        QCOMPARE(opened[1].statSize, 524288);
        QCOMPARE(dataFiles().size(), 2);
        // Each download's log line names the file it saved.
        const QString log = kelvo::messageLog().Lines().join(QLatin1Char('\n'));
        for (const QString &name : dataFiles())
            QVERIFY2(log.contains(QStringLiteral(" успешно завершена: ") + QDir(kelvo::dataFolder()).filePath(name)),
                     qPrintable(log));
        QVERIFY(f.isVisible()); // CBClose not ticked

        f.findChild<QCheckBox *>(QStringLiteral("CBClose"))->setChecked(true);
        f.BReadClick();
        QVERIFY(!f.isVisible());
        QCOMPARE(f.result(), int(QDialog::Accepted));
    }

    void escapeStopsADownloadAndWritesNothing()
    {
        SimProcess sim;
        QVERIFY(startSim(sim, {QStringLiteral("--fault"), QStringLiteral("delay:1:3")}));
        TFormUnv07 f;
        QList<Opened> opened;
        QStringList messages;
        wire(f, sim.port(), opened, messages);
        f.Init();
        f.show();
        f.BRefreshClick();
        QVERIFY(f.tableRead());
        f.findChild<QListWidget *>(QStringLiteral("ListBoxFiles"))->item(1)->setSelected(true);
        QTimer::singleShot(800, &f, [&f]() {
            f.grab().save(QDir::temp().filePath(QStringLiteral("unv07-download.png")));
            QTest::keyClick(&f, Qt::Key_Escape);
        });
        f.BReadClick();
        QVERIFY(!f.busy());
        QVERIFY(!f.isVisible());
        QVERIFY(opened.isEmpty());
        QVERIFY(messages.isEmpty());
        QVERIFY(dataFiles().isEmpty());
    }

    void errorsAreShown()
    {
        QList<Opened> opened;
        QStringList messages;
        {
            TFormUnv07 f;
            wire(f, 1, opened, messages); // nothing listens there
            f.BRefreshClick();
            // The port and the system's reason, in the box and the log.
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages[0].startsWith(QStringLiteral("Ошибка открытия порта TCP 127.0.0.1:1: нет соединения")),
                     qPrintable(messages[0]));
            QVERIFY(kelvo::messageLog().Lines().last().endsWith(messages[0]));
            QVERIFY(!f.tableRead());
        }
        messages.clear();
        SimProcess sim;
        QVERIFY(startSim(sim, {QStringLiteral("--patch-entry"), QStringLiteral("2:4:00")}));
        TFormUnv07 f;
        wire(f, sim.port(), opened, messages);
        f.BRefreshClick();
        auto *list = f.findChild<QListWidget *>(QStringLiteral("ListBoxFiles"));
        list->item(0)->setSelected(true);
        list->item(1)->setSelected(true);
        f.findChild<QCheckBox *>(QStringLiteral("CBClose"))->setChecked(false);
        f.BReadClick();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].startsWith(QStringLiteral("Файл [002]")));
        QCOMPARE(opened.size(), 1);
    }
};

QTEST_MAIN(TestUnv07)
#include "test_unv07.moc"
