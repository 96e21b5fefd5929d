#pragma once
// The frame trace of a link: one line per frame sent or received, with the
// milliseconds since the trace began (a monotonic clock), the direction, the
// length and the bytes in hex; retries, time-outs and result codes with their
// texts in lines of their own. The link calls it as things happen; where the
// lines go is the sink's business (a file, a test's list).
#include "base/TraceFile.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdint>

namespace kelvo {

class FrameTrace
{
public:
    // Writes a first line with the wall-clock start and the title.
    FrameTrace(TraceSink &sink, const QString &title);

    void sent(const uint8_t *p, int n);
    void received(const uint8_t *p, int n);
    // A reply cut short or refused before its end.
    void receivedPart(const uint8_t *p, int n);
    void noise(const uint8_t *p, int n);   // bytes dropped before a start byte
    // Result code of a link operation with its text: "код 4: Неверная ...".
    void code(int code, const QString &text);
    void note(const QString &text);

    // "TX  10: 55 01 ..." without the time stamp; the line format in one place.
    static QString frameLine(const char *dir, const uint8_t *p, int n);

private:
    void put(const QString &rest);

    TraceSink &m_sink;
    QElapsedTimer m_clock;
};

} // namespace kelvo
