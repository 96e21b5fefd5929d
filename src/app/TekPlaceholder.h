#pragma once
// A plain child window for current values while their own window is not part of
// the program: it holds what was read and says what it is, so nothing is hidden.
#include <QByteArray>

#include <QLabel>
#include <QWidget>

namespace kelvo::ui {

// Current values read from a meter, said in words.
class TekPlaceholder : public QWidget
{
    Q_OBJECT
public:
    TekPlaceholder(int devType, const QByteArray &rtc, int devAddr, QWidget *parent = nullptr);
    QByteArray RTCBuff;
    int DevType;
    int DevAddr;
};

// Family name for the caption: "ФЛК-386", "ФЛК-382", "ФЛК-382-1".
QString familyText(int devType);
// Device number from the passport bytes of a timer image (0 when unreadable).
quint32 deviceNumberOf(int devType, const QByteArray &rtc);

} // namespace kelvo::ui
