#pragma once
// TComTestForm "Порты": which of COM1…COM16 open, and the serial devices of
// the system with their state and the COM n mapped to them. Recomputed at
// every show.
#include <QDialog>
#include <array>

class QLabel;
class QTreeWidget;

namespace kelvo::ui {

class TComTestForm : public QDialog
{
    Q_OBJECT
public:
    explicit TComTestForm(QWidget *parent = nullptr);

    QLabel *portLabel(int n) const { return m_labels[size_t(n - 1)]; } // n = 1..16
    QTreeWidget *deviceList() const { return m_devices; }
    void refresh();

protected:
    void showEvent(QShowEvent *e) override;

private:
    std::array<QLabel *, 16> m_labels{};
    QTreeWidget *m_devices;
};

} // namespace kelvo::ui
