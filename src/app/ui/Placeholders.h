#pragma once
// A plain child window used while the full statistics window is not linked into
// the program: it holds what was read and says what it is, so that nothing read
// is lost or hidden.
#include "app/ui/StatWindow.h"

#include <QLabel>
#include <QWidget>

namespace kelvo::ui {

class StatPlaceholder : public QWidget, public StatWindow
{
    Q_OBJECT
public:
    explicit StatPlaceholder(QWidget *parent = nullptr);

    QWidget *widget() override { return this; }
    void loadImages(const QByteArray &rtc, const QByteArray &stat, int devType,
                    bool hasData) override;
    int devType() const override { return m_devType; }
    bool hasData() const override { return m_hasData; }
    QByteArray rtcImage() const override { return RTCBuff; }
    QByteArray statImage() const override { return StatBuff; }

    QByteArray RTCBuff;   // 8192 bytes
    QByteArray StatBuff;  // 1,048,576 bytes

private:
    void describe();

    QLabel *m_text;
    int m_devType = 386;
    bool m_hasData = false;
};

// Family name for the captions of the placeholders: "ФЛК-386", "ФЛК-382", "ФЛК-382-1".
QString familyText(int devType);
// Device number from the passport bytes of a timer image (0 when unreadable).
quint32 deviceNumberOf(int devType, const QByteArray &rtc);

} // namespace kelvo::ui
