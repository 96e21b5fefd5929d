/*
 * Builds the message log window: a tool bar with save and clear commands above a read-only,
 * unwrapped plain-text view. The lines belong to the shared messageLog() model. The window copies
 * them once in reload() and then follows the model's lineAdded and cleared signals, so the view
 * mirrors the model without a list of its own. AddEvent, addRawLine and AutoSaveLog only forward
 * to the model. Closing only minimises the window, so the connections stay live while the program
 * runs.
 */
#include "app/LogChild.h"

#include "base/MessageLog.h"
#include "base/Settings.h"
#include "widgets/Icons.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelvo::ui {

TLogChildForm::TLogChildForm(QWidget *parent)
    : QWidget(parent)
    , m_memo(new QPlainTextEdit)
{
    setObjectName(QStringLiteral("LogChildForm"));
    setWindowTitle(QStringLiteral("Сообщения"));
    auto *bar = new QToolBar;
    bar->setIconSize(QSize(20, 20));
    m_save = bar->addAction(toolIcon(QStringLiteral("logsave")), QStringLiteral("Сохранить в текстовый файл"));
    m_save->setStatusTip(m_save->text());
    m_clear = bar->addAction(toolIcon(QStringLiteral("logclear")), QStringLiteral("Очистить"));
    m_clear->setStatusTip(m_clear->text());
    connect(m_save, &QAction::triggered, this, &TLogChildForm::SaveClick);
    // Clear goes to the model, not the view: the model's cleared signal, connected below, then
    // empties the view, so the stored lines and the view stay in step.
    connect(m_clear, &QAction::triggered, this, [] { messageLog().Clear(); });

    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPixelSize(12);
    m_memo->setFont(f);
    m_memo->setReadOnly(true);
    // With wrapping off, one log entry stays on one visual line, and keepStampsInView can keep the
    // left edge in view while long lines scroll sideways.
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(bar);
    lay->addWidget(m_memo, 1);

    MessageLog &log = messageLog();
    // Each new line is appended and the view returns to the start of the last line, so a long line
    // never leaves the view scrolled to its right end.
    connect(&log, &MessageLog::lineAdded, this, [this](const QString &line) {
        m_memo->appendPlainText(line);
        keepStampsInView();
    });
    connect(&log, &MessageLog::cleared, m_memo, &QPlainTextEdit::clear);
    reload();
    // The start lines, with the version text from the settings, go to the model only after the
    // view has been filled and connected.
    log.AddStartLines(settings().VersionText, true);
}

void TLogChildForm::reload()
{
    // Replaces the whole view text with the model's lines joined by newlines; an empty model gives
    // an empty view.
    m_memo->setPlainText(messageLog().Lines().join(QLatin1Char('\n')));
    keepStampsInView();
}

// Lines are read from their start: the cursor rests at the start of the last
// line, so showing or resizing the window never scrolls the time stamps away.
void TLogChildForm::keepStampsInView()
{
    // End then StartOfLine leaves the cursor at the beginning of the last line; moveCursor also
    // scrolls the cursor into view vertically.
    m_memo->moveCursor(QTextCursor::End);
    m_memo->moveCursor(QTextCursor::StartOfLine);
    m_memo->horizontalScrollBar()->setValue(0);
}

QSize TLogChildForm::sizeHint() const
{
    const QFontMetrics fm(m_memo->font());
    // Width of TypicalLineChars zeros in the view's fixed-pitch font; at 7 pixels a character, 120
    // characters give 840 pixels.
    const int text = fm.horizontalAdvance(QString(TypicalLineChars, QLatin1Char('0')));
    // Adds the frame on both sides, the vertical scroll bar (always shown here) and the document
    // margin on both sides, so the text itself gets the measured width; the height is fixed at
    // 250.
    const int chrome = 2 * m_memo->frameWidth() + m_memo->verticalScrollBar()->sizeHint().width()
                       + 2 * int(m_memo->document()->documentMargin());
    return {text + chrome, 250};
}

void TLogChildForm::AddEvent(const QString &text)
{
    messageLog().AddEvent(text);
}

void TLogChildForm::addRawLine(const QString &line)
{
    messageLog().AddRawLine(line);
}

void TLogChildForm::AutoSaveLog()
{
    messageLog().AutoSaveLog();
}

void TLogChildForm::SaveClick()
{
    // A non-native save dialog; the default suffix turns a typed name without extension into a
    // .log file, and the model proposes the starting path.
    QFileDialog dlg(this, QStringLiteral("Сохранить в текстовый файл"));
    dlg.setObjectName(QStringLiteral("LogSaveDialog"));
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilter(QStringLiteral("Файлы протоколов (*.log)"));
    dlg.setDefaultSuffix(QStringLiteral("log"));
    dlg.selectFile(messageLog().ProposedSavePath());
    // Cancelling, or accepting without a file, saves nothing; when saving fails, the model's error
    // text is shown in an error box.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    QString err;
    if (!messageLog().SaveToFile(dlg.selectedFiles().first(), &err))
        QMessageBox::critical(this, QStringLiteral("Ошибка"), err);
}

void TLogChildForm::closeEvent(QCloseEvent *e)
{
    // Ignoring the event keeps the widget alive; inside an MDI area the subwindow frame, which is
    // what the user sees, is minimised rather than the bare widget.
    e->ignore();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->showMinimized();
    else
        showMinimized();
}

} // namespace kelvo::ui
