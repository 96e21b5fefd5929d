/*
 * The "Порты" dialog. The constructor lays out one label per listed COM number and an empty device
 * list. refresh, run at every show, colours each label by whether its port is available and fills
 * the list with the system's serial devices. Nothing is kept between shows.
 */
#include "diagnostics/ui/ComTest.h"

#include "diagnostics/PortList.h"
#include "diagnostics/ui/StateColor.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvo::ui {

TComTestForm::TComTestForm(QWidget *parent)
    : QDialog(parent)
    , m_devices(new QTreeWidget)
{
    setObjectName(QStringLiteral("TComTestForm"));
    setWindowTitle(QStringLiteral("Порты"));
    auto *grid = new QGridLayout;
    for (int n = 1; n <= diag::kListedComPorts; ++n) {
        auto *l = new QLabel(QStringLiteral("COM%1").arg(n));
        l->setObjectName(QStringLiteral("LCom%1").arg(n));
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumSize(90, 22);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        m_labels[size_t(n - 1)] = l;
        // Eight labels per column: COM1 to COM8 fill the first column and COM9 upwards the next.
        // COM10, for example, lands in row 1, column 1.
        grid->addWidget(l, (n - 1) % 8, (n - 1) / 8);
    }
    m_devices->setObjectName(QStringLiteral("DeviceList"));
    m_devices->setRootIsDecorated(false);
    m_devices->setHeaderLabels({QStringLiteral("Устройство"), QStringLiteral("Порт"),
                                QStringLiteral("Описание"), QStringLiteral("Состояние")});
    m_devices->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_devices->setMinimumHeight(110);
    auto *close = new QPushButton(QStringLiteral("Закрыть (ESC)"));
    close->setObjectName(QStringLiteral("BtClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addWidget(new QLabel(QStringLiteral("Последовательные устройства системы:")));
    lay->addWidget(m_devices);
    lay->addWidget(close, 0, Qt::AlignCenter);
    resize(520, 440);
}

void TComTestForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    refresh();
}

void TComTestForm::refresh()
{
    for (const diag::ComPortState &s : diag::comPortStates()) {
        // The state's n is 1-based, like the labels' COM numbers.
        QLabel *l = m_labels[size_t(s.n - 1)];
        setStateColor(l, s.Available);
        // The tooltip is the port hint, with the mapped device on a second line when there is one.
        l->setToolTip(diag::portHint(s) + (s.Mapped ? QStringLiteral("\n") + s.Device : QString()));
    }
    m_devices->clear();
    for (const diag::SerialDeviceState &d : diag::serialDevices()) {
        auto *item = new QTreeWidgetItem(m_devices);
        item->setText(0, d.Device);
        item->setText(1, d.Com ? QStringLiteral("COM%1").arg(d.Com) : QString());
        item->setText(2, d.Description);
        item->setText(3, d.Available ? QStringLiteral("доступен") : QStringLiteral("занят или отсутствует"));
        // The tip is ById, the reason, or both on two lines. When both are empty, every column
        // shows the device name instead.
        const QString tip = d.ById.isEmpty() ? d.Reason : d.ById + (d.Reason.isEmpty() ? QString() : QStringLiteral("\n") + d.Reason);
        for (int c = 0; c < 4; ++c)
            item->setToolTip(c, tip.isEmpty() ? d.Device : tip);
        item->setForeground(3, d.Available ? QColor(0, 128, 0) : QColor(200, 0, 0));
    }
    // With no devices found, the list shows a single placeholder row with no state and no tooltip.
    if (m_devices->topLevelItemCount() == 0) {
        auto *item = new QTreeWidgetItem(m_devices);
        item->setText(0, QStringLiteral("(не найдено)"));
    }
}

} // namespace kelvo::ui
