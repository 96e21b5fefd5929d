#pragma once
// A Hayes modem in front of a meter: AT commands with echo, dialling with a
// settable answer, "+++" with guard time back to command mode, ATH0.
#include "sim/SimDevice.h"

#include <QByteArray>
#include <QString>

namespace kelvo::sim {

struct ModemOptions
{
    // From the dial command to the answer. A dialler that reads its line in slices
    // of about a second loses an answer that comes within the slice of the echo.
    int connectDelayMs = 5000;
    int busyDials = 0;         // the first K dials answer BUSY
    int noCarrierDials = 0;    // the next K dials answer NO CARRIER
    int guardMs = 300;         // silence around "+++"
    QByteArray connectText = "CONNECT 9600";
};

class ModemDevice : public SimDevice
{
public:
    enum class State { Command, Dialling, Online, OnlineCommand };

    ModemDevice(SimDevice &line, const ModemOptions &opt) : m_line(line), m_opt(opt) {}

    void reset() override;
    void received(const QByteArray &in, qint64 nowNs, QList<OutChunk> &out) override;
    qint64 deadline() const override;
    void tick(qint64 nowNs, QList<OutChunk> &out) override;

    State state() const { return m_state; }
    int dials() const { return m_dials; }

private:
    void commandLine(const QByteArray &line, qint64 now, QList<OutChunk> &out);
    static OutChunk result(const QByteArray &text, qint64 delayNs = 0);

    SimDevice &m_line;
    ModemOptions m_opt;
    State m_state = State::Command;
    QByteArray m_cmd;
    bool m_echo = true;
    int m_dials = 0;
    QByteArray m_dialAnswer;
    qint64 m_dialDue = -1;
    qint64 m_lastRx = 0;
    int m_plus = 0;
    qint64 m_escapeDue = -1;
};

} // namespace kelvo::sim
