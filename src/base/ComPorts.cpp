/*
 * Builds user-facing texts for a numbered COM port with its device, and for a port-open failure
 * with its trimmed reason.
 */
#include "base/ComPorts.h"

namespace kelvo {

QString comPortText(int n)
{
    return QStringLiteral("COM%1 (%2)").arg(n).arg(comPortDevice(n));
}

QString portOpenFailedText(const QString &port, const QString &reason)
{
    QString text = QStringLiteral("Ошибка открытия порта ") + port;
    if (!reason.trimmed().isEmpty())
        text += QStringLiteral(": ") + reason.trimmed();
    return text;
}

} // namespace kelvo
