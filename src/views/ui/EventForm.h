#pragma once
// TEvtForm: the event archive ("Архив событий") of a statistics window's
// image: the 256 records in memory order, and the workbook print of the grid.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>

class QAction;
class QLabel;
class QTableWidget;
class QToolBar;

namespace kelvo::ui {

class StatWindow;

class TEvtForm : public QWidget
{
    Q_OBJECT
public:
    explicit TEvtForm(QWidget *parent = nullptr);

    // Copies the timer image, the passport's device number and the family,
    // fills the grid.
    void LoadData(StatWindow &source);
    void LoadData(const QByteArray &rtc, uint32_t devNum, int devType);

    // "Печать": the grid as a new workbook in the reports folder, opened with
    // the desktop's program; the outcome goes to the message log.
    void TBPrintClick();

    // The texts of the grid, header row first (257 rows × 10).
    QList<QStringList> gridTexts() const;
    QString lastExportPath() const { return m_lastExport; }

    QByteArray RTCbuff;
    uint32_t DevNum = 0;
    int DevType = 0;

    QToolBar *ToolBar1 = nullptr;
    QAction *TBPrint = nullptr;
    QLabel *LEmpty = nullptr;        // says when the image holds no event archive
    QTableWidget *StringGrid = nullptr;

    // Where the export opens its file; tests replace it.
    std::function<bool(const QString &path, QWidget *parent)> openFile;
    // The moment that names the export file; tests pin it.
    std::function<QDateTime()> now;

private:
    QList<QStringList> m_cells;
    QString m_lastExport;
};


} // namespace kelvo::ui
