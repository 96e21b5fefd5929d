#pragma once
// TBusScanForm "Поиск приборов на шине...": asks every address of a range for
// its identity over the configured connection (serial or TCP) and lists those
// that answer. The scan runs in a worker thread; "Стоп" ends it between
// addresses. A double click on a found address hands it to the main window.
#include "diagnostics/BusScan.h"

#include <QDialog>
#include <atomic>

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QThread;
class QTreeWidget;

namespace kelvo::ui {

class TBusScanForm : public QDialog
{
    Q_OBJECT
public:
    explicit TBusScanForm(QWidget *parent = nullptr);
    ~TBusScanForm() override;

    QSpinBox *EFrom;
    QSpinBox *ETo;
    QPushButton *BStart;
    QProgressBar *Progress;
    QTreeWidget *Found;
    QLabel *LStatus;

    bool running() const { return m_worker != nullptr; }

signals:
    void addressChosen(int busAddr);
    void scanFinished();

protected:
    void hideEvent(QHideEvent *e) override;

private:
    void BStartClick();
    void start();
    void addHit(const diag::ScanHit &h);
    void finished(diag::ScanEnd end, const QString &linkError);
    void stopAndWait();

    QThread *m_worker = nullptr;
    std::atomic<bool> m_stop{false};
};

} // namespace kelvo::ui
