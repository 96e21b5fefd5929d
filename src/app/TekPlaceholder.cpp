/*
 * Builds a text-only window for a readings buffer. The window keeps the buffer padded or cut to
 * 8192 bytes and shows the device family, a device number taken from that buffer, the network
 * address, the read time and the buffer size. The helpers choose where the number is read from
 * according to the device type.
 */
#include "app/TekPlaceholder.h"

#include <QDateTime>
#include <QLocale>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {
constexpr int kRtcSize = 8192;

QByteArray fitted(const QByteArray &src, int size)
{
    // A 100-byte source gets 8092 zero bytes appended; a 10000-byte source keeps only its first
    // 8192 bytes.
    QByteArray out = src.left(size);
    if (out.size() < size)
        out.append(QByteArray(size - out.size(), '\0'));
    return out;
}

quint32 be32(const QByteArray &b, int at)
{
    // Reads a big-endian value; when fewer than 4 bytes remain from the given offset, it returns
    // 0.
    if (at + 4 > b.size())
        return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData()) + at;
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}
} // namespace

QString familyText(int devType)
{
    switch (devType) {
    case 382: return QStringLiteral("ФЛК-382");
    case 102: return QStringLiteral("ФЛК-382-1");
    default: return QStringLiteral("ФЛК-386");
    }
}

quint32 deviceNumberOf(int devType, const QByteArray &rtc)
{
    // Type 382 reads the number at byte 124, and any type other than 382 and 102 reads it at byte
    // 338.
    if (devType == 382)
        return be32(rtc, 124);
    if (devType == 102) {
        bool ok = false;
        // For type 102, the first 7 bytes are parsed as trimmed decimal text; text that is not a
        // number gives 0.
        const quint32 n = QString::fromLatin1(rtc.left(7)).trimmed().toUInt(&ok);
        return ok ? n : 0;
    }
    return be32(rtc, 338);
}

TekPlaceholder::TekPlaceholder(int devType, const QByteArray &rtc, int devAddr, QWidget *parent)
    : QWidget(parent)
    , RTCBuff(fitted(rtc, kRtcSize))
    , DevType(devType)
    , DevAddr(devAddr)
{
    // Closing the window frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Текущие показания"));
    auto *label = new QLabel(this);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const QLocale loc;
    // The number is zero-padded to 8 digits, so 1234 is shown as 00001234.
    label->setText(QStringLiteral("Прибор: %1\nЗаводской номер: %2\nСетевой адрес: %3\n"
                                  "Время чтения: %4\n"
                                  "Текущие показания прочитаны (%5 байт); окно их просмотра "
                                  "в этой сборке недоступно.")
                       .arg(familyText(devType))
                       .arg(deviceNumberOf(devType, RTCBuff), 8, 10, QLatin1Char('0'))
                       .arg(devAddr)
                       .arg(loc.toString(QDateTime::currentDateTime(), QLocale::ShortFormat))
                       .arg(RTCBuff.size()));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(label);
    resize(560, 180);
}

} // namespace kelvo::ui
