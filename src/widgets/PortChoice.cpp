/*
 * Builds one row: a COM/TCP list, a host field and a port box. The list's last item, at index
 * ComCount, means TCP, and follow() enables the host and port only when it is chosen. Any change
 * of the list, host or port emits changed(). Host and port start from the connection settings and
 * are clamped when set.
 */
#include "widgets/PortChoice.h"

#include "base/ComPorts.h"
#include "base/Settings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>

namespace kelvo::ui {

PortChoice::PortChoice(const QString &listName, QWidget *parent)
    : QWidget(parent)
    , m_list(new QComboBox)
    , m_host(new QLineEdit)
    , m_port(new QSpinBox)
{
    m_list->setObjectName(listName);
    for (int n = 1; n <= ComCount; ++n)
        m_list->addItem(QStringLiteral("COM%1").arg(n));
    m_list->addItem(QStringLiteral("TCP"));
    m_host->setObjectName(QStringLiteral("EditHost"));
    m_host->setToolTip(QStringLiteral("IP-адрес преобразователя Ethernet"));
    m_host->setPlaceholderText(QStringLiteral("IP-адрес"));
    m_port->setObjectName(QStringLiteral("EditTcpPort"));
    m_port->setToolTip(QStringLiteral("TCP-порт преобразователя Ethernet"));
    m_port->setRange(1, 65535);
    const Settings &s = settings();
    m_host->setText(s.SockIP);
    // A stored port of 0 or less shows as 1; the spin box range clamps values above 65535.
    m_port->setValue(std::max<int>(1, s.SockPort));
    // Wide enough for the longest dotted address plus a small margin.
    m_host->setMinimumWidth(m_host->fontMetrics().horizontalAdvance(QStringLiteral("000.000.000.000")) + 12);

    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_list);
    lay->addWidget(m_host, 1);
    lay->addWidget(new QLabel(QStringLiteral(":")));
    lay->addWidget(m_port);
    // follow() runs before changed(), so listeners already see the fields enabled or disabled.
    connect(m_list, &QComboBox::currentIndexChanged, this, [this] {
        follow();
        emit changed();
    });
    connect(m_host, &QLineEdit::textChanged, this, &PortChoice::changed);
    connect(m_port, &QSpinBox::valueChanged, this, &PortChoice::changed);
    // Sets the first enabled state; no signal fired while the widgets were filled above.
    follow();
}

void PortChoice::follow()
{
    m_host->setEnabled(isTcp());
    m_port->setEnabled(isTcp());
}

bool PortChoice::isTcp() const
{
    return m_list->currentIndex() == ComCount;
}

int PortChoice::comNumber() const
{
    // Index 4 gives COM5; the TCP item gives 0.
    return isTcp() ? 0 : m_list->currentIndex() + 1;
}

void PortChoice::setComNumber(int n)
{
    // Out-of-range numbers are clamped, so 0 selects COM1 and 20 selects COM16. This never selects
    // TCP.
    m_list->setCurrentIndex(std::clamp(n, 1, ComCount) - 1);
}

void PortChoice::setTcp(const QString &host, int port)
{
    m_host->setText(host);
    m_port->setValue(std::clamp(port, 1, 65535));
    m_list->setCurrentIndex(ComCount);
}

QString PortChoice::host() const
{
    return m_host->text().trimmed();
}

uint16_t PortChoice::port() const
{
    return uint16_t(m_port->value());
}

QString PortChoice::portText() const
{
    if (isTcp())
        return QStringLiteral("TCP %1:%2").arg(host()).arg(port());
    return comPortText(comNumber());
}

} // namespace kelvo::ui
