#pragma once
// TLogChildForm, "Сообщения": the message log's window. The lines live in the
// core log model; this window shows them, clears them and saves them.
#include <QWidget>

class QAction;
class QPlainTextEdit;

namespace kelvo::ui {

class TLogChildForm : public QWidget
{
    Q_OBJECT
public:
    explicit TLogChildForm(QWidget *parent = nullptr);

    void AddEvent(const QString &text);
    void addRawLine(const QString &line);
    // Saves to the autosave file; errors are ignored (the program still ends).
    void AutoSaveLog();

    QPlainTextEdit *memo() const { return m_memo; }
    QAction *saveAction() const { return m_save; }
    QAction *clearAction() const { return m_clear; }
    // Wide enough for a typical line (time stamp, a result and a file path).
    QSize sizeHint() const override;
    static constexpr int TypicalLineChars = 120;

protected:
    // Closing only minimises the window: the log lives as long as the program.
    void closeEvent(QCloseEvent *e) override;

private:
    void SaveClick();
    void reload();
    void keepStampsInView();

    QPlainTextEdit *m_memo;
    QAction *m_save;
    QAction *m_clear;
};

} // namespace kelvo::ui
