#pragma once
// Helpers for the main window's tests: a fresh program folder per test and
// handling of modal windows from inside their exec().
#include "base/MessageLog.h"
#include "base/ProgramFolders.h"
#include "base/Settings.h"
#include "app/MainFrame.h"
#include "widgets/StatWindow.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace guitest {

// A new program folder with the given settings file text (none when empty),
// loaded as at start-up; the message log starts empty.
inline std::unique_ptr<QTemporaryDir> freshHome(const QByteArray &ini = {})
{
    auto dir = std::make_unique<QTemporaryDir>();
    if (!ini.isEmpty()) {
        QFile f(dir->path() + QStringLiteral("/KelvoStat.ini"));
        if (f.open(QIODevice::WriteOnly))
            f.write(ini);
    }
    QString err;
    if (!kelvo::startProgram(dir->path(), {}, &err))
        qWarning("startProgram: %s", qPrintable(err));
    kelvo::messageLog().Clear();
    return dir;
}

inline QByteArray iniText(const QTemporaryDir &home)
{
    QFile f(home.path() + QStringLiteral("/KelvoStat.ini"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "Section.Key" of every key line in file order.
inline QStringList iniKeys(const QTemporaryDir &home)
{
    QStringList out;
    QString section;
    const QList<QByteArray> lines = iniText(home).split('\n');
    for (QByteArray l : lines) {
        l = l.trimmed();
        if (l.startsWith('['))
            section = QString::fromUtf8(l.mid(1, l.size() - 2));
        else if (l.contains('='))
            out << section + QLatin1Char('.') + QString::fromUtf8(l.left(l.indexOf('=')));
    }
    return out;
}

// Calls fn with the next modal widget of type T once it is up (from inside
// its exec()). Gives up after timeoutMs so that a test never hangs.
template <class T>
void whenModal(std::function<void(T *)> fn, int timeoutMs = 20000)
{
    auto *timer = new QTimer;
    auto left = std::make_shared<int>(timeoutMs / 20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fn, left] {
        QWidget *w = QApplication::activeModalWidget();
        T *t = w ? qobject_cast<T *>(w) : nullptr;
        if (t && t->isVisible()) {
            timer->stop();
            timer->deleteLater();
            fn(t);
        } else if (--*left <= 0) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

// Answers every message box with its default (or the given) button and keeps
// their texts, as long as it lives.
class BoxCatcher : public QObject
{
public:
    explicit BoxCatcher(QMessageBox::StandardButton answer = QMessageBox::NoButton)
        : m_answer(answer)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == m_last)
                return;
            m_last = box;
            texts << box->text();
            titles << box->windowTitle();
            QAbstractButton *b = m_answer != QMessageBox::NoButton ? box->button(m_answer) : nullptr;
            if (b)
                b->click();
            else if (box->defaultButton())
                box->defaultButton()->click();
            else
                box->accept();
        });
        m_timer.start(15);
    }
    QStringList texts, titles;

private:
    QTimer m_timer;
    QPointer<QMessageBox> m_last;
    QMessageBox::StandardButton m_answer;
};

// The statistics windows of the main window, in MDI order.
inline QList<kelvo::ui::StatWindow *> statWindows(kelvo::ui::TMainFrm &w)
{
    QList<kelvo::ui::StatWindow *> out;
    for (QMdiSubWindow *s : w.mdiArea()->subWindowList())
        if (kelvo::ui::StatWindow *sw = kelvo::ui::asStatWindow(s->widget()))
            out << sw;
    return out;
}

} // namespace guitest

// A Qt Test main inside the program's own application object, Russian locale.
#define KELVO_GUI_TEST_MAIN(Class)                                                  \
    int main(int argc, char **argv)                                                 \
    {                                                                               \
        kelvo::ui::KelvoApplication app(argc, argv);                                \
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));            \
        Class t;                                                                    \
        return QTest::qExec(&t, argc, argv);                                        \
    }
