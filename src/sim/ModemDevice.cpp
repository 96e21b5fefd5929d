/*
 * Simulates a modem's command interpreter in front of another device. In command mode, bytes are
 * echoed and collected into AT lines; a dial enters Dialling until tick delivers the chosen
 * answer. Online, data passes straight to the wrapped line device while the escape sequence is
 * watched. Timed events (the dial answer and the escape confirmation) happen only in tick, at or
 * after the time deadline reports.
 */
#include "sim/ModemDevice.h"

namespace kelvo::sim {

namespace {
constexpr qint64 kMs = 1000000;
}

OutChunk ModemDevice::result(const QByteArray &text, qint64 delayNs)
{
    OutChunk c;
    // Results are framed by CR LF on both sides.
    c.bytes = "\r\n" + text + "\r\n";
    c.delayNs = delayNs;
    return c;
}

void ModemDevice::reset()
{
    m_state = State::Command;
    m_cmd.clear();
    m_plus = 0;
    // -1 means no pending event.
    m_escapeDue = m_dialDue = -1;
    m_line.reset();
}

qint64 ModemDevice::deadline() const
{
    if (m_state == State::Dialling)
        return m_dialDue;
    if (m_state == State::Online)
        return m_escapeDue;
    return -1;
}

void ModemDevice::tick(qint64 nowNs, QList<OutChunk> &out)
{
    if (m_state == State::Dialling && m_dialDue >= 0 && nowNs >= m_dialDue) {
        out.append(result(m_dialAnswer));
        m_dialDue = -1;
        // Only an answer starting with CONNECT goes online; BUSY and NO CARRIER return to command
        // mode.
        if (m_dialAnswer.startsWith("CONNECT")) {
            m_state = State::Online;
            m_line.reset();
            m_plus = 0;
            // Silence is measured from the connect, so an escape needs a full guard time after it.
            m_lastRx = nowNs;
        } else {
            m_state = State::Command;
        }
    } else if (m_state == State::Online && m_escapeDue >= 0 && nowNs >= m_escapeDue) {
        // Reached only if no byte arrived within the guard time after the third '+', since any
        // later byte clears m_escapeDue.
        m_escapeDue = -1;
        m_plus = 0;
        m_state = State::OnlineCommand;
        out.append(result("OK"));
    }
}

void ModemDevice::received(const QByteArray &in, qint64 now, QList<OutChunk> &out)
{
    if (m_state == State::Online) {
        const qint64 guard = qint64(m_opt.guardMs) * kMs;
        for (char ch : in) {
            // The first '+' needs a guard time of silence before it, and the second and third must
            // follow within the guard time. Anything else, a fourth '+' included, starts over.
            // With 300 ms, data at 0 and '+' at 400, 450 and 500 ms set the escape due at 800 ms.
            if (ch == '+' && (m_plus > 0 ? m_plus < 3 && now - m_lastRx < guard : now - m_lastRx >= guard))
                ++m_plus;
            else
                m_plus = 0;
            m_lastRx = now;
        }
        m_escapeDue = m_plus == 3 ? now + guard : -1;
        m_line.received(in, now, out); // the escape characters reach the line as well
        return;
    }
    if (m_state == State::Dialling)
        return; // a real modem may abort the call here; the dialler never types now
    QByteArray echo;
    for (char ch : in) {
        if (m_echo)
            echo.append(ch);
        if (ch == '\r') {
            // The echo so far goes out before the command's result, so the two keep their order.
            if (!echo.isEmpty())
                out.append(OutChunk{echo});
            echo.clear();
            const QByteArray line = m_cmd.trimmed().toUpper();
            m_cmd.clear();
            commandLine(line, now, out);
            // Once dialling starts, the rest of this input is dropped without echo.
            if (m_state == State::Dialling)
                return;
        } else if (ch == '\b' || ch == 0x7F) {
            m_cmd.chop(1);
        } else if (ch != '\n' && m_cmd.size() < 128) {
            m_cmd.append(ch);
        }
    }
    if (!echo.isEmpty())
        out.append(OutChunk{echo});
}

void ModemDevice::commandLine(const QByteArray &line, qint64 now, QList<OutChunk> &out)
{
    // Like a real modem, wait for "AT": whatever comes before it (a "+++" typed in
    // command mode, line noise) is no command.
    const int at = line.indexOf("AT");
    if (at < 0)
        return;
    // The line is already uppercased, so "at" works too.
    const QByteArray cmd = line.mid(at + 2).trimmed();
    if (cmd.startsWith('D')) {
        QByteArray number = cmd.mid(1);
        if (number.startsWith('T') || number.startsWith('P'))
            number = number.mid(1);
        // Dialling is refused from OnlineCommand; the call must be hung up with ATH first.
        if (number.trimmed().isEmpty() || m_state != State::Command) {
            out.append(result("ERROR"));
            return;
        }
        ++m_dials;
        // Answers follow the dial count: with busyDials 2 and noCarrierDials 1, dials 1 and 2 get
        // BUSY, dial 3 gets NO CARRIER, and later dials connect. Nothing is sent now; tick
        // delivers the answer.
        if (m_dials <= m_opt.busyDials)
            m_dialAnswer = "BUSY";
        else if (m_dials <= m_opt.busyDials + m_opt.noCarrierDials)
            m_dialAnswer = "NO CARRIER";
        else
            m_dialAnswer = m_opt.connectText;
        m_state = State::Dialling;
        m_dialDue = now + qint64(m_opt.connectDelayMs) * kMs;
        return;
    }
    // Hanging up works from any state and resets the line device.
    if (cmd == "H" || cmd == "H0") {
        m_state = State::Command;
        m_line.reset();
        out.append(result("OK"));
        return;
    }
    if (cmd == "O" || cmd == "O0") {
        // Resuming needs an earlier escape; command mode has no call to return to.
        if (m_state == State::OnlineCommand) {
            m_state = State::Online;
            m_lastRx = now;
            out.append(result(m_opt.connectText));
        } else {
            out.append(result("NO CARRIER"));
        }
        return;
    }
    if (cmd == "E0")
        m_echo = false;
    else if (cmd == "E1" || cmd == "E")
        m_echo = true;
    out.append(result("OK")); // any other setting is taken as it comes
}

} // namespace kelvo::sim
