#pragma once
// The port of a service window: the list "COM1" ... "COM16" and, after it,
// "TCP" with the host and port of an Ethernet converter beside the list (used
// only for TCP; they start at the connection settings' address). The list
// keeps the object name the window gives it.
#include <QWidget>

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace kelvo::ui {

class PortChoice : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ComCount = 16;

    explicit PortChoice(const QString &listName, QWidget *parent = nullptr);

    QComboBox *list() const { return m_list; }
    QLineEdit *hostEdit() const { return m_host; }
    QSpinBox *portBox() const { return m_port; }

    bool isTcp() const;
    // 1..16; 0 for TCP.
    int comNumber() const;
    void setComNumber(int n);
    void setTcp(const QString &host, int port);
    QString host() const;
    uint16_t port() const;
    // "COM5 (/dev/ttyUSB0)" or "TCP 10.0.0.5:4001", for messages.
    QString portText() const;

signals:
    void changed();

private:
    void follow();

    QComboBox *m_list;
    QLineEdit *m_host;
    QSpinBox *m_port;
};

} // namespace kelvo::ui
