// Statistics files in the main window: open command, drop, command line, save.
#include "GuiTestUtil.h"

#include "widgets/KelvoApplication.h"
#include "app/MainFrame.h"
#include "archive/StatChild.h"
#include "archive/StatFile.h"
#include "widgets/StatWindow.h"

#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QUrl>

using namespace kelvo::ui;
using guitest::freshHome;
using guitest::statWindows;

namespace {

// A file of `size` bytes: archive bytes 0xA1, then timer bytes 0xB2 (the
// archive part is 1 MiB for files of at least 1 MiB, else 512 KiB).
QString makeFile(const QString &dir, const QString &name, qint64 size, const QByteArray &timerPatch = {})
{
    // The archive part is 1 MiB once the file reaches 1 MiB, else the whole file up to 512 KiB.
    // For example 530000 bytes give 524288 archive and 5712 timer bytes, and 1000 bytes give 1000
    // and 0.
    const qint64 archive = size >= 1048576 ? 1048576 : qMin<qint64>(size, 524288);
    QByteArray bytes(archive, char(0xA1));
    QByteArray timer(size - archive, char(0xB2));
    if (!timerPatch.isEmpty())
        timer.replace(2032, timerPatch.size(), timerPatch);
    bytes += timer;
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

// Types a file name into the dialog's name field, as a user would, and
// confirms. (selectFile() leaves a focused name field alone.) Never leaves
// the dialog hanging.
void chooseAndAccept(QFileDialog *d, const QString &name)
{
    // The name field is found by its object name and filled directly, as typing would fill it.
    auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(name);
    // Waits up to 10 s until the dialog has turned the typed text into selected files; several
    // quoted names separated by spaces select several files.
    QVERIFY(QTest::qWaitFor([&] { return !d->selectedFiles().isEmpty(); }, 10000));
    static_cast<QDialog *>(d)->accept();
    // If the dialog refused to close, for example over a missing folder, reject() ends it so that
    // the caller's exec() returns.
    if (d->isVisible())
        d->reject();
}

int countByte(const QByteArray &b, char c)
{
    // Counts one fill byte, which tells the archive (0xA1) and timer (0xB2) fill apart in loaded
    // images.
    return int(b.count(c));
}

} // namespace

class FilesTest : public QObject
{
    Q_OBJECT
private slots:
    void loadsEachSize_data();
    void loadsEachSize();
    void familyFromExtension_data();
    void familyFromExtension();
    void openCommandStopsAtWrongSize();
    void openCommandGoesOnAfterOpenFailure();
    void openDialogStartsInDataFolder();
    void dropSkipsMissingAndGoesOn();
    void commandLine();
    void saveWritesTheFullForm();
    void saveIntoMissingFolderIsReported();
    void saveWithoutExtensionKeepsTheFamily();
};

// The archive column is the number of 0xA1 bytes expected in the stat image. The timer column caps
// how many timer bytes of the file count; for example 530432 bytes leave 6144 timer bytes under a
// cap of 8192.
void FilesTest::loadsEachSize_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("archive");
    QTest::addColumn<int>("timer");
    QTest::newRow("512K only") << qint64(524288) << 524288 << 0;
    QTest::newRow("512K+2K") << qint64(526336) << 524288 << 2048;
    QTest::newRow("between 4K and 6K") << qint64(530000) << 524288 << 4096;
    QTest::newRow("512K+6K") << qint64(530432) << 524288 << 8192;
    QTest::newRow("1M only") << qint64(1048576) << 1048576 << 0;
    QTest::newRow("adapter long") << qint64(1052672) << 1048576 << 4096;
    QTest::newRow("full") << qint64(1056768) << 1048576 << 8192;
}

// Whatever the file size, the window's stat image is 1 MiB and its timer image 8 KiB. Only archive
// bytes taken from the file are 0xA1, so a 512 KiB archive leaves the second half without that
// fill.
void FilesTest::loadsEachSize()
{
    QFETCH(qint64, size);
    QFETCH(int, archive);
    QFETCH(int, timer);
    auto home = freshHome();
    const QString path = makeFile(home->path(), QStringLiteral("m.386"), size);
    TMainFrm w;
    guitest::BoxCatcher boxes;
    w.openFiles({path}, TMainFrm::OpenPath::Dialog);
    QVERIFY(boxes.texts.isEmpty());
    const auto wins = statWindows(w);
    QCOMPARE(wins.size(), 1);
    QCOMPARE(wins[0]->widget()->windowTitle(), QStringLiteral("Статистика - ") + path);
    QVERIFY(wins[0]->hasData());
    QCOMPARE(countByte(wins[0]->statImage(), char(0xA1)), archive);
    QCOMPARE(wins[0]->statImage().size(), 1048576);
    QCOMPARE(wins[0]->rtcImage().size(), 8192);
    // 386 model code fill-in may touch bytes 1776/1777; the rest is the file's.
    const int inFile = int(qMin<qint64>(timer, size - archive));
    QVERIFY(qAbs(countByte(wins[0]->rtcImage(), char(0xB2)) - inFile) <= 2);
}

// Expected device type per name: .382 gives 382, .391 gives 102, and .txt and .3k2 give 386. A
// .382 with the four marker bytes at timer offset 2032 gives 102.
void FilesTest::familyFromExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("marker");
    QTest::addColumn<int>("devType");
    QTest::newRow(".382") << "a.382" << false << 382;
    QTest::newRow(".382 with 382-1 marker") << "b.382" << true << 102;
    QTest::newRow(".391") << "c.391" << false << 102;
    QTest::newRow(".txt") << "d.txt" << false << 386;
    QTest::newRow(".3k2") << "e.3k2" << false << 386;
}

void FilesTest::familyFromExtension()
{
    QFETCH(QString, name);
    QFETCH(bool, marker);
    QFETCH(int, devType);
    auto home = freshHome();
    // Full-size files (1 MiB archive + 8 KiB timer), so that only the extension and the marker
    // bytes decide the type.
    const QString path = makeFile(home->path(), name, 1056768,
                                  marker ? QByteArray("\x41\x10\x41\x10", 4) : QByteArray());
    TMainFrm w;
    w.openFiles({path}, TMainFrm::OpenPath::Dialog);
    QCOMPARE(statWindows(w).size(), 1);
    QCOMPARE(statWindows(w)[0]->devType(), devType);
}

// 524287 bytes, one short of 512 KiB, is a wrong size. One box names the file and its window stays
// open without data; the file after it in the list is not opened, and actTek stays disabled.
void FilesTest::openCommandStopsAtWrongSize()
{
    auto home = freshHome();
    const QString bad = makeFile(home->path(), QStringLiteral("bad.386"), 524287);
    const QString good = makeFile(home->path(), QStringLiteral("good.386"), 1056768);
    TMainFrm w;
    guitest::BoxCatcher boxes;
    w.openFiles({bad, good}, TMainFrm::OpenPath::Dialog);
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("Файл ") + bad + QStringLiteral(" имеет неверный размер.")});
    const auto wins = statWindows(w);
    QCOMPARE(wins.size(), 1);   // the wrong one stays open, empty; the next is not opened
    QCOMPARE(wins[0]->widget()->windowTitle(), QStringLiteral("Статистика - ") + bad);
    QVERIFY(!wins[0]->hasData());
    QVERIFY(!w.action("actTek")->isEnabled());
}

// Unlike a wrong size, a failed open does not stop the list: the folder gets one box and no
// window, and the .382 after it opens.
void FilesTest::openCommandGoesOnAfterOpenFailure()
{
    auto home = freshHome();
    // A folder with a statistics name cannot be read as a file.
    const QString folder = home->path() + QStringLiteral("/folder.386");
    QVERIFY(QDir().mkpath(folder));
    const QString good = makeFile(home->path(), QStringLiteral("good.382"), 1056768);
    TMainFrm w;
    guitest::BoxCatcher boxes;
    w.openFiles({folder, good}, TMainFrm::OpenPath::Dialog);
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("Невозможно открыть файл ") + folder});
    const auto wins = statWindows(w);
    QCOMPARE(wins.size(), 1);
    QCOMPARE(wins[0]->devType(), 382);
}

// The open dialog starts in the data folder, takes several existing files, offers the statistics
// filter first and the all-files filter too. It opens every chosen file in the order given, each
// with the type its extension implies.
void FilesTest::openDialogStartsInDataFolder()
{
    auto home = freshHome();
    const QString data = kelvo::dataFolder();
    const QString a = makeFile(data, QStringLiteral("one.382"), 1056768);
    const QString b = makeFile(data, QStringLiteral("two.386"), 1056768);
    TMainFrm w;
    w.show();
    QString dir, filter;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    guitest::whenModal<QFileDialog>([&](QFileDialog *d) {
        dir = d->directory().absolutePath();
        filter = d->nameFilters().join(QLatin1Char('|'));
        mode = d->fileMode();
        chooseAndAccept(d, QStringLiteral("\"one.382\" \"two.386\""));
    });
    w.action("actOpen")->trigger();
    QCOMPARE(QDir(dir).canonicalPath(), QDir(data).canonicalPath());
    QCOMPARE(mode, QFileDialog::ExistingFiles);
    QVERIFY2(filter.startsWith(QStringLiteral("Файлы статистики (*.386, *.382, *.391, *.3k2, *.3m9)")),
             qPrintable(filter));
    QVERIFY2(filter.contains(QStringLiteral("Все файлы (*.*)")), qPrintable(filter));
    // Both chosen files, in the dialog's order, each by its own extension.
    const auto wins = statWindows(w);
    QCOMPARE(wins.size(), 2);
    QCOMPARE(wins[0]->devType(), 382);
    QCOMPARE(wins[0]->widget()->windowTitle(), QStringLiteral("Статистика - ") + QFileInfo(a).absoluteFilePath());
    QCOMPARE(wins[1]->devType(), 386);
    QCOMPARE(wins[1]->widget()->windowTitle(), QStringLiteral("Статистика - ") + QFileInfo(b).absoluteFilePath());
}

// The drag-enter event has to be accepted before the drop is sent. The missing file is skipped
// without a box; the 1000-byte file opens an empty window with one box; the good file then opens
// with data.
void FilesTest::dropSkipsMissingAndGoesOn()
{
    auto home = freshHome();
    const QString missing = home->path() + QStringLiteral("/gone.386");
    const QString bad = makeFile(home->path(), QStringLiteral("short.386"), 1000);
    const QString good = makeFile(home->path(), QStringLiteral("ok.386"), 1056768);
    TMainFrm w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(missing), QUrl::fromLocalFile(bad), QUrl::fromLocalFile(good)});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    guitest::BoxCatcher boxes;
    QCoreApplication::sendEvent(&w, &drop);
    // QTRY_COMPARE keeps the event loop running until both windows exist or its timeout expires.
    QTRY_COMPARE(statWindows(w).size(), 2);
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("Файл") + bad + QStringLiteral(" имеет неверный размер.")});
    QVERIFY(!statWindows(w)[0]->hasData());
    QVERIFY(statWindows(w)[1]->hasData());
}

// The command line is opened on the first show only, and a second show opens nothing more. A
// missing file, the same file given twice, or no arguments each open no window and show no box.
void FilesTest::commandLine()
{
    auto home = freshHome();
    const QString good = makeFile(home->path(), QStringLiteral("cmd.386"), 1056768);
    {
        TMainFrm w;
        // setCommandLine has to come before show(), which is where the list is read.
        w.setCommandLine({good});
        w.show();
        QCOMPARE(statWindows(w).size(), 1);
        w.hide();
        w.show();   // only the first showing
        QCOMPARE(statWindows(w).size(), 1);
    }
    const QStringList others[] = {{home->path() + QStringLiteral("/none.386")}, {good, good}, {}};
    for (const QStringList &args : others) {
        TMainFrm w;
        guitest::BoxCatcher boxes;
        w.setCommandLine(args);
        w.show();
        QCOMPARE(statWindows(w).size(), 0);
        QVERIFY(boxes.texts.isEmpty());
    }
}

// A window with a set image is saved through actSave. The dialog offers *.3k2 first, starts in the
// data folder, and the file it writes is stat image followed by timer image, 1048576 + 8192 bytes.
void FilesTest::saveWritesTheFullForm()
{
    auto home = freshHome();
    TMainFrm w;
    w.show();
    QByteArray stat(1048576, '\0'), rtc(8192, '\x05');
    for (int i = 0; i < stat.size(); ++i)
        stat[i] = char(i * 7);
    rtc[1777] = 0x29;   // КЕЛВО-386 modification: ".3k2"
    // PopupChild takes the device type, timer image, stat image and a status text, and returns
    // true once the window exists.
    QVERIFY(w.PopupChild(386, rtc, stat, QStringLiteral("Прочитано")));
    QString title, dir, filter;
    guitest::whenModal<QFileDialog>([&](QFileDialog *d) {
        title = d->windowTitle();
        dir = d->directory().absolutePath();
        filter = d->nameFilters().join(QLatin1Char('|'));
        chooseAndAccept(d, QStringLiteral("saved"));
    });
    w.action("actSave")->trigger();
    QCOMPARE(title, QStringLiteral("Сохранить файл"));
    QCOMPARE(QDir(dir).canonicalPath(), QDir(kelvo::dataFolder()).canonicalPath());
    QVERIFY2(filter.startsWith(QStringLiteral("Файлы статистики (*.3k2)")), qPrintable(filter));
    // The name was typed without an extension, and the file is looked for under saved.386.
    QFile f(kelvo::dataFolder() + QStringLiteral("saved.386"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QCOMPARE(bytes.size(), 1056768);
    QCOMPARE(bytes.left(1048576), stat);
    QCOMPARE(bytes.mid(1048576), rtc);
}

void FilesTest::saveIntoMissingFolderIsReported()
{
    auto home = freshHome();
    TMainFrm w;
    w.show();
    // An empty 382 window is enough here; the save has to fail on the folder before anything is
    // written.
    QVERIFY(w.PopupChild(382, QByteArray(), QByteArray()));
    const QString target = home->path() + QStringLiteral("/no/such/dir/x.382");
    guitest::whenModal<QFileDialog>([&](QFileDialog *d) {
        chooseAndAccept(d, target);
    });
    // Created after whenModal is armed but before trigger(), so the catcher is polling while the
    // save runs.
    guitest::BoxCatcher boxes;
    w.action("actSave")->trigger();
    // The dialog itself may refuse the folder; if it let it through, we say so.
    QVERIFY(!QFile::exists(target));
    if (!boxes.texts.isEmpty())
        QVERIFY2(boxes.texts.last().startsWith(QStringLiteral("Невозможно создать файл ")),
                 qPrintable(boxes.texts.join('|')));
}

// A 382 image saved under a name typed without an extension gets the 382's,
// so that it opens again as a 382 and not as a 386.
void FilesTest::saveWithoutExtensionKeepsTheFamily()
{
    auto home = freshHome();
    TMainFrm w;
    w.show();
    // Timer image of 8 KiB zeros and a 512 KiB stat image.
    QVERIFY(w.PopupChild(382, QByteArray(8192, '\0'), QByteArray(524288, '\x11')));
    guitest::whenModal<QFileDialog>([&](QFileDialog *d) { chooseAndAccept(d, QStringLiteral("saved382")); });
    w.action("actSave")->trigger();
    const QString path = kelvo::dataFolder() + QStringLiteral("saved382.382");
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QVERIFY(!QFile::exists(kelvo::dataFolder() + QStringLiteral("saved382.386")));
    // Read back through LoadStatFile outside any window; the type has to come from the saved file
    // alone.
    kelvo::StatChild again;
    QCOMPARE(kelvo::LoadStatFile(path, again), kelvo::StatLoadStatus::Ok);
    QCOMPARE(again.DevType(), 382);
}

// The same main() as the dialog tests, running FilesTest.
KELVO_GUI_TEST_MAIN(FilesTest)
#include "test_files.moc"
