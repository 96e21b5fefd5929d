#pragma once
// TFormUnv07 "Чтение данных из УНВ-07КС": lists the files of the data-collection
// adapter, shows the details of the selected one, downloads the selected files,
// saves each as a statistics file and opens it. The link runs in a worker
// thread while the window's event loop runs; only the GUI thread touches the
// widgets, and one operation runs at a time (the buttons are disabled and the
// handlers refuse re-entry). Escape, the close box and "Закрыть окно" first stop
// a running operation, then close.
#include "adapter/UnvPlan.h"
#include "adapter/UnvTable.h"

#include <QDialog>
#include <atomic>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace kelvo::ui {

class PortChoice;

class TFormUnv07 : public QDialog
{
    Q_OBJECT
public:
    explicit TFormUnv07(QWidget *parent = nullptr);
    ~TFormUnv07() override;

    // A statistics window for a downloaded file (the main window's PopupChild):
    // family, the 2048 timer bytes, the archive image, the caption.
    using OpenStatistics = std::function<void(int devType, const QByteArray &rtc, const QByteArray &stat,
                                              const QString &caption)>;
    void setOpenStatistics(OpenStatistics f) { m_open = std::move(f); }
    // Shows a message (a message box unless replaced, as tests do).
    void setMessageSink(std::function<void(const QString &)> f) { m_message = std::move(f); }
    // Where the adapter is reached; default the choice of CBCOM: COM n at
    // 115200 bit/s with the Serial PacketRetry setting + 1 tries, or "TCP" at
    // the host and port beside the list with the Ethernet settings.
    void setEndpointSource(std::function<UnvEndpoint()> f) { m_endpoint = std::move(f); }

    // Clears the list and the details; the table counts as not read.
    void Init();
    void UpdateUnvFat();
    bool tableRead() const { return m_tableRead; }
    bool busy() const { return m_busy; }

    void BRefreshClick();
    void BReadClick();
    void ListBoxFilesClick();

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    UnvEndpoint endpoint() const;
    // The port of ep for messages: "COM5 (/dev/ttyUSB0)" or "TCP 10.0.0.5:4001".
    QString portText(const UnvEndpoint &ep) const;
    // Says what went wrong in a box and the log.
    void failure(const QString &text);
    // Runs work in a worker thread while this thread's events run.
    void runOffGui(const std::function<void()> &work);
    void setProgress(int done, int max);
    void hideProgress();
    void message(const QString &text);
    void requestStop();
    void finishBusy();

    QListWidget *ListBoxFiles;
    QPushButton *BRefresh, *BRead, *BClose;
    PortChoice *m_port;
    QComboBox *CBCOM;
    QLineEdit *EditDev, *EditDate, *EditH, *EditD, *EditSize;
    QLabel *LabelProgress;
    QProgressBar *Progress;
    QCheckBox *CBClose;

    UnvTable m_table;
    QVector<int> m_map; // list position → file number
    bool m_tableRead = false;
    bool m_busy = false;
    std::atomic<bool> m_stop{false}; // the Stop request of the transfer running
    bool m_closeWhenDone = false;
    OpenStatistics m_open;
    std::function<void(const QString &)> m_message;
    std::function<UnvEndpoint()> m_endpoint;
};

} // namespace kelvo::ui
