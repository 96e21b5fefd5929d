/*
 * Stands in for the statistics window. StatPlaceholder keeps the timer and statistics images it is
 * given, forced to 8,192 and 1,048,576 bytes, and shows a short text naming the family and the
 * device number. loadImages stores the images and flags, then rewrites that text, and the
 * StatWindow getters hand back the stored buffers.
 */
#include "app/ui/Placeholders.h"

#include <QVBoxLayout>

namespace kelvo::ui {

namespace {
constexpr int kRtcSize = 8192;
constexpr int kStatSize = 1048576;

// Cuts or zero-pads src to exactly size bytes: a 5,000-byte image gains 3,192 zero bytes, and a
// longer one loses its tail.
QByteArray fitted(const QByteArray &src, int size)
{
    QByteArray out = src.left(size);
    if (out.size() < size)
        out.append(QByteArray(size - out.size(), '\0'));
    return out;
}

quint32 be32(const QByteArray &b, int at)
{
    // An image too short to hold all four bytes reads as 0.
    if (at + 4 > b.size())
        return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData()) + at;
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}
} // namespace

StatWindow *asStatWindow(QWidget *w)
{
    // A cross-cast: null for a null pointer or for a widget that does not implement StatWindow.
    return w ? dynamic_cast<StatWindow *>(w) : nullptr;
}

QString familyText(int devType)
{
    switch (devType) {
    case 382: return QStringLiteral("ФЛК-382");
    case 102: return QStringLiteral("ФЛК-382-1");
    // Every other code, unknown ones included, is named as the 386 family.
    default: return QStringLiteral("ФЛК-386");
    }
}

quint32 deviceNumberOf(int devType, const QByteArray &rtc)
{
    // 382 reads a big-endian 32-bit number at byte 124. 102 takes the first seven bytes as decimal
    // text with blanks trimmed, so " 1234  " gives 1234 and a non-number gives 0. Any other code
    // reads a big-endian number at byte 338.
    if (devType == 382)
        return be32(rtc, 124);
    if (devType == 102) {
        bool ok = false;
        const quint32 n = QString::fromLatin1(rtc.left(7)).trimmed().toUInt(&ok);
        return ok ? n : 0;
    }
    return be32(rtc, 338);
}

StatPlaceholder::StatPlaceholder(QWidget *parent)
    : QWidget(parent)
    , RTCBuff(kRtcSize, '\0')
    , StatBuff(kStatSize, '\0')
    , m_text(new QLabel(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_text);
    resize(560, 200);
    describe();
}

void StatPlaceholder::loadImages(const QByteArray &rtc, const QByteArray &stat, int devType,
                                 bool hasData)
{
    // Normalizing the sizes keeps rtcImage and statImage at full length whatever the caller
    // passed.
    RTCBuff = fitted(rtc, kRtcSize);
    StatBuff = fitted(stat, kStatSize);
    m_devType = devType;
    m_hasData = hasData;
    describe();
}

void StatPlaceholder::describe()
{
    if (!m_hasData) {
        m_text->setText(QStringLiteral("Нет данных."));
        return;
    }
    // The number is printed as eight zero-padded digits, so 12345 shows as 00012345.
    m_text->setText(QStringLiteral("Прибор: %1\nЗаводской номер: %2\n"
                                   "Образ памяти загружен (%3 + %4 байт).\n"
                                   "Просмотр архивов в этой сборке недоступен; "
                                   "файл можно сохранить командой \"Сохранить...\".")
                        .arg(familyText(m_devType))
                        .arg(deviceNumberOf(m_devType, RTCBuff), 8, 10, QLatin1Char('0'))
                        .arg(StatBuff.size())
                        .arg(RTCBuff.size()));
}

} // namespace kelvo::ui
