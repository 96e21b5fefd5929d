/*
 * Every line goes through put, which prefixes the milliseconds on the clock started in the
 * constructor, right-aligned in 9 columns. frameLine fixes the direction, length and hex layout.
 * Partial and noise entries write nothing for zero bytes.
 */
#include "link/FrameTrace.h"

#include <QDateTime>

namespace kelvo {

FrameTrace::FrameTrace(TraceSink &sink, const QString &title) : m_sink(sink)
{
    m_clock.start();
    m_sink.writeLine(QStringLiteral("# %1 %2; время в мс от этой строки")
                         .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                              title));
}

QString FrameTrace::frameLine(const char *dir, const uint8_t *p, int n)
{
    const QByteArray hex = QByteArray(reinterpret_cast<const char *>(p), n).toHex(' ').toUpper();
    // For example, dir "TX" with bytes 0x55 0x01 gives "TX   2: 55 01": the length is padded to
    // width 3 and the hex is uppercase and space-separated.
    return QStringLiteral("%1 %2: %3").arg(QLatin1String(dir)).arg(n, 3).arg(QString::fromLatin1(hex));
}

void FrameTrace::put(const QString &rest)
{
    // The elapsed time of a 12 ms event appears as eight spaces, then "12", then a space.
    m_sink.writeLine(QStringLiteral("%1 ").arg(m_clock.elapsed(), 9) + rest);
}

void FrameTrace::sent(const uint8_t *p, int n) { put(frameLine("TX", p, n)); }

void FrameTrace::received(const uint8_t *p, int n) { put(frameLine("RX", p, n)); }

void FrameTrace::receivedPart(const uint8_t *p, int n)
{
    if (n > 0)
        put(frameLine("RX", p, n) + QStringLiteral(" (не целиком)"));
}

void FrameTrace::noise(const uint8_t *p, int n)
{
    if (n > 0)
        put(frameLine("RX", p, n) + QStringLiteral(" (шум до начала ответа)"));
}

void FrameTrace::code(int code, const QString &text)
{
    put(QStringLiteral("!! код %1: %2").arg(code).arg(text));
}

void FrameTrace::note(const QString &text) { put(QStringLiteral("-- ") + text); }

} // namespace kelvo
