#pragma once
// TTekForm, "Текущие показания": the live registers of one meter in a grid,
// read once from a meter (PopupTek; then it can read again, once or
// cyclically) or taken from a statistics window (LoadData; no reading).
// The grid's texts come from current::CurrentGrid, the cycle from
// current::CurrentCycle; this class only shows them and forwards the clicks.
#include "widgets/TekSessionClient.h"
#include "archive/DevInfo.h"
#include "current/CurrentCycle.h"
#include "current/CurrentGrid.h"
#include "current/QuietLogHost.h"

#include <QByteArray>
#include <functional>
#include <QWidget>

class QAction;
class QLabel;
class QProgressBar;
class QTableWidget;
class QToolBar;

namespace kelvo {
class ReadHost;
}

namespace kelvo::ui {

// What a window opened after a read needs from the main window to read again:
// the session host, and whether another session holds the link now.
struct TekContext
{
    kelvo::ReadHost *host = nullptr;
    std::function<bool()> linkBusy;
};

class TTekForm : public QWidget, public TekSessionClient
{
    Q_OBJECT
public:
    // A window for an image read from a meter at devAddr (PopupTek).
    TTekForm(int devType, const QByteArray &rtc, int devAddr, const TekContext &ctx,
             QWidget *parent = nullptr);
    // A window on a statistics window's image: no reading (LoadData).
    explicit TTekForm(QWidget *parent = nullptr);
    ~TTekForm() override;

    void LoadData(const QByteArray &rtc, int devType);
    void UpdateInfo();
    void GetDevInfo();
    void EnableControls();
    // The whole grid with its tool bar.
    QSize sizeHint() const override;
    void DisableControls();
    // The workbook export of the current values.
    void ToolButton1Click();

    QByteArray RTCBuff; // 8192 bytes
    TDevInfo DevInfo;
    int DevType = 386;
    uint8_t DevAddr = 0;
    int CellInc = 1;
    bool fMagistral = false;

    current::CurrentCycle *cycle() const { return m_cycle; }
    const current::CurrentGrid &grid() const { return m_grid; }
    QTableWidget *table() const { return m_table; }
    // Path of the last export (empty before one succeeded).
    QString lastExport() const { return m_lastExport; }

    // ---- TekSessionClient (GUI thread, the session waits)
    void sessionProgressMax(int max) override;
    void sessionProgressPos(int pos) override;
    void sessionDisableUI() override;
    void sessionEnableUI() override;
    void sessionTakeCurrent(int devType, const QByteArray &rtc) override;
    void sessionRelease() override;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void build(bool canRead);
    void showGrid();
    void fitColumns();
    void onStateChanged();
    void onReadEnded(kelvo::ReadOutcome outcome);
    void writeServiceDump();

    TekContext m_ctx;
    // The log of the read under way; a successful read logs only the first time.
    current::QuietLogHost *m_readLog = nullptr;
    bool m_hadSuccess = false;
    current::CurrentGrid m_grid;
    current::CurrentCycle *m_cycle = nullptr;
    QToolBar *m_toolBar = nullptr;
    QAction *m_cyclic = nullptr;
    QAction *m_stop = nullptr;
    QAction *m_export = nullptr;
    QAction *m_progressAction = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_lastRead = nullptr;
    QTableWidget *m_table = nullptr;
    QString m_lastExport;
};

} // namespace kelvo::ui
