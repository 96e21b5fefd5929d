// Tmod07, frame half: request and reply frames, the checksum, the exchange
// with its attempts and pauses, and the result texts.
#include "link/Umod07.h"

#include "link/FrameTrace.h"
#include "link/LinkTransport.h"

#include <QByteArray>
#include <cstring>

namespace kelvo {

namespace {
constexpr int kTcpWriteMs = 5000;
} // namespace

uint8_t Tmod07::Checksum(const uint8_t *p, int n)
{
    uint8_t sum = 0;
    for (int i = 0; i < n; ++i)
        sum = uint8_t(sum + p[i]);
    return uint8_t(~sum);
}

QString Tmod07::ErrorText(int code)
{
    switch (code) {
    case ErrOk: return QString();
    case ErrSend: return QStringLiteral("Ошибка посылки пакета");
    case ErrTimeout: return QStringLiteral("Тайм-аут");
    case ErrSize: return QStringLiteral("Неверный размер пакета");
    case ErrChecksum: return QStringLiteral("Неверная контрольная сумма пакета");
    case ErrAddress: return QStringLiteral("Неверный адрес");
    case ErrAborted: return QStringLiteral("Прервано пользователем");
    case ErrPortInit: return QStringLiteral("Ошибка инициализации порта");
    case ErrSocket: return QStringLiteral("Ошибка INVALID_SOCKET операции чтения/записи");
    case ErrWinsock: return QStringLiteral("Ошибка инициализации WinSock");
    case ErrConnect: return QStringLiteral("Ошибка соединения WinSock");
    case ErrIPFormat: return QStringLiteral("Неверный формат IP-адреса");
    default: return QStringLiteral("Неизвестная ошибка");
    }
}

QString Tmod07::GetLastErrorStr() const
{
    if (FLastError == ErrOk)
        return QString();
    return ErrorText(FLastError) + QStringLiteral(" [") + QString::number(FLastError) + QLatin1Char(']');
}

void Tmod07::SendPacket(uint8_t Count)
{
    FSentWireMs = 0;
    // Whatever waits on the line is dropped before a request; when requests
    // are still owed an answer, the whole frames in it settle them first.
    if (FTransport && !FOwed.empty() && !FLineDirty)
        settleWaiting();
    if (FTransport && (FOwed.empty() || FLineDirty)) {
        FTransport->purge();
        FRx.clear();
        FOwed.clear();
        FLineDirty = false;
    }
    if (FSocket) {
        FLastError = ErrOk;
        if (!FTransport) {
            FLastError = ErrSocket;
            return;
        }
        const bool whole = put(bufout.data(), Count, kTcpWriteMs) == Count;
        if (FTrace)
            FTrace->sent(bufout.data(), Count);
        if (!whole) {
            FLastError = ErrSend;
            traceCode();
            return;
        }
        ++FPacketsSend;
    } else {
        int written = -1;
        if (FTransport) {
            const uint32_t wire = wireMs(Count);
            written = put(bufout.data(), Count, int(wire) + WriteSlackMs);
            // The bytes leave the line only after this; the meter's reply
            // deadline counts from the end of the frame.
            FSentWireMs = wire;
        }
        FLastError = written == Count ? ErrOk : ErrSend;
        ++FPacketsSend;
        if (FTrace)
            FTrace->sent(bufout.data(), Count);
        traceCode();
    }
    if (FAdditionalDelay > 0)
        sleepInterruptible(FAdditionalDelay);
}

void Tmod07::ReceivePacket()
{
    if (!FTrace) {
        receiveFrame();
        return;
    }
    FNoise.clear();
    receiveFrame();
    FTrace->noise(reinterpret_cast<const uint8_t *>(FNoise.constData()), int(FNoise.size()));
    const bool whole = FLastError == ErrOk || FLastError == ErrChecksum;
    if (whole && FReplyLen > 0)
        FTrace->received(bufin.data(), FReplyLen);
    else
        FTrace->receivedPart(bufin.data(), FReplyLen);
    traceCode();
}

void Tmod07::receiveFrame()
{
    FReplyLen = 0;
    const uint32_t wire = FSentWireMs;
    FSentWireMs = 0;
    if (stopRequested()) {
        FLastError = ErrOk;
        return;
    }
    // However the bytes trickle in, a reply ends: its start byte must come
    // within the packet time-out plus the wire time of the longest frame
    // (noise before it included), and the frame must then be whole within its
    // wire time plus a byte time-out for each of its bytes.
    const auto t0 = Clock::now();
    const auto startCap = t0 + std::chrono::milliseconds(uint64_t(FTimeout_PktReceive_ms) + wire
                                                         + wireMs(MaxReplyFrame) + FTimeout_ByteReceive_ms);
    auto frameCap = [this](Clock::time_point from, int frameLen) {
        return from + std::chrono::milliseconds(wireMs(frameLen) + uint64_t(frameLen) * FTimeout_ByteReceive_ms);
    };
    Clock::time_point cap = startCap;
    Clock::time_point started;
    int E = 7;
    int i = 0;
    int skipped = 0;
    while (i < E) {
        uint32_t T = FTimeout_ByteReceive_ms;
        if (i == 0)
            T = FTimeout_PktReceive_ms + (skipped == 0 ? wire : 0);
        uint8_t b = 0;
        const Rx r = receiveByteBy(b, T, cap);
        if (r != Rx::Byte) {
            FLastError = rxCode(r);
            if (r == Rx::Timeout) {
                ++FPacketErrors;
                FLineDirty = FLineDirty || i > 0;
            }
            return;
        }
        bufin[size_t(i)] = b;
        if (i == 5) {
            E = b == 0 ? MaxReplyFrame : b + 7;
            if (E > MaxReplyFrame) {
                FLastError = ErrSize;
                ++FPacketErrors;
                FLineDirty = true;
                return;
            }
            cap = frameCap(started, E);
        }
        if (i == 2 && uint8_t(~bufin[2]) != bufin[1]) {
            FReplyLen = 3;
            FLastError = ErrAddress;
            ++FPacketErrors;
            FLineDirty = true;
            return;
        }
        if (i == 0 && b != 0xAA) {
            if (FTrace && FNoise.size() < 64)
                FNoise.append(char(b));
            // Noise before the start byte. Endless noise must still end.
            if (++skipped >= BufSize) {
                FLastError = ErrTimeout;
                ++FPacketErrors;
                return;
            }
            continue;
        }
        if (i == 0) {
            started = Clock::now();
            cap = frameCap(started, MaxReplyFrame);
        }
        FReplyLen = ++i;
    }
    ++FPacketsReceived;
    if (Checksum(bufin.data(), E - 1) == bufin[size_t(E - 1)]) {
        FLastError = ErrOk;
    } else {
        FLastError = ErrChecksum;
        ++FPacketErrors;
    }
}

// A frame that is already here cannot answer the request about to go out:
// each one settles the oldest request still owed an answer.
void Tmod07::settleWaiting()
{
    const uint32_t pkt = FTimeout_PktReceive_ms, byte = FTimeout_ByteReceive_ms;
    FTimeout_PktReceive_ms = 0;
    FTimeout_ByteReceive_ms = 0;
    FSentWireMs = 0;
    while (!FOwed.empty()) {
        const uint32_t errors = FPacketErrors;
        receiveFrame();
        if (FTrace && FReplyLen > 0 && (FLastError == ErrOk || FLastError == ErrChecksum)) {
            FTrace->received(bufin.data(), FReplyLen);
            FTrace->note(QStringLiteral("запоздалый ответ на прежний запрос пропущен"));
        }
        if (FLastError != ErrOk && FLastError != ErrChecksum) {
            if (FLastError == ErrTimeout)
                FPacketErrors = errors; // nothing more was waiting: no fault
            break;
        }
        if (FReplyLen == 0)
            break;
        FOwed.pop_front();
    }
    FTimeout_PktReceive_ms = pkt;
    FTimeout_ByteReceive_ms = byte;
}

bool Tmod07::Echo::matches(const uint8_t *f) const
{
    return (bus < 0 || f[1] == bus) && (b3 < 0 || f[3] == b3) && (b4 < 0 || f[4] == b4)
           && (len < 0 || f[5] == len);
}

// Meters answer requests in order. After a time-out the meter may still
// answer the request it missed, and that late answer would come before the
// answer to the next request; the echo alone cannot tell two page reads of
// one length apart. Every request sent since the line was last clean is
// remembered; a good frame belongs to the oldest one that could have
// produced it. True when the frame in bufin answers an older request.
bool Tmod07::lateReply()
{
    const QByteArray frame(reinterpret_cast<const char *>(bufin.data()), FReplyLen);
    const QByteArray current(reinterpret_cast<const char *>(bufout.data()), bufout[5] + 7);
    while (!FOwed.empty()) {
        const Owed &o = FOwed.front();
        if (o.request == current) {
            FOwed.pop_front();
            // The other tries of this request still owe their (same) answer.
            for (Owed &r : FOwed)
                if (r.request == current)
                    r.reply = frame;
            return false;
        }
        const bool could = o.reply.isEmpty() ? o.echo.matches(bufin.data()) : o.reply == frame;
        FOwed.pop_front();
        if (could)
            return true;
        // That request's answer was lost: the frame is for a later one.
    }
    return false;
}

void Tmod07::Transact(uint8_t BusAddr)
{
    const int L = bufout[5];
    if (L > MaxRequestData) {
        FLastError = ErrSize;
        return;
    }
    bufout[0] = 0x55;
    bufout[1] = BusAddr;
    bufout[2] = uint8_t(~BusAddr);
    if (FGPRSMode)
        bufout[3] |= 0x80;
    bufout[size_t(6 + L)] = Checksum(bufout.data(), 6 + L);

    // What the answer must echo: the bus address and the command, or in GPRS
    // mode for the memory reads the requested address; the length of a read.
    const int key = ((bufout[3] & 0x7F) << 8) | bufout[4];
    const bool gprsRead = FGPRSMode && (key == 0x0F01 || key == 0x0F02 || key == 0x0F03 || key == 0x0C01);
    Echo echo = FExpect;
    echo.bus = BusAddr;
    if (!gprsRead) {
        echo.b3 = bufout[3];
        echo.b4 = bufout[4];
    }
    const int lenCode = gprsRead ? ErrAddress : ErrSize;
    const QByteArray request(reinterpret_cast<const char *>(bufout.data()), L + 7);
    FExpect = Echo();

    for (uint32_t attempt = 0; attempt < FTimeout_RepeatCount; ++attempt) {
        if (FTrace && attempt > 0)
            FTrace->note(QStringLiteral("повтор %1 из %2").arg(attempt + 1).arg(FTimeout_RepeatCount));
        SendPacket(uint8_t(L + 7));
        if (FTransport)
            FOwed.push_back({request, echo, {}});
        for (;;) {
            ReceivePacket();
            // A whole frame with a bad checksum is still the answer the oldest
            // request was owed: no later good frame may be taken for it.
            if (FLastError == ErrChecksum && !FOwed.empty())
                FOwed.pop_front();
            if (FLastError != ErrOk || FReplyLen == 0 || stopRequested() || !lateReply())
                break;
            if (FTrace)
                FTrace->note(QStringLiteral("запоздалый ответ на прежний запрос пропущен"));
        }
        if (FLastError == ErrOk) {
            if (stopRequested()) {
                traceStop();
                return;
            }
            Echo command = echo;
            command.len = -1;
            if (command.matches(bufin.data()) && echo.matches(bufin.data()))
                return;
            // A well-formed reply to another command or of another length:
            // never hand it over as the answer to this one.
            FLastError = command.matches(bufin.data()) ? lenCode : ErrAddress;
            if (FTrace)
                FTrace->note(QStringLiteral("ответ не на этот запрос"));
            traceCode();
        }
        if (attempt + 1 < FTimeout_RepeatCount) {
            if (!sleepInterruptible((FTimeout_PktReceive_ms / 20 + 1) * 20)) {
                FLastError = ErrOk;
                traceStop();
                return;
            }
        }
    }
    if (FTrace && FLastError != ErrOk)
        FTrace->note(QStringLiteral("обмен не удался: ") + GetLastErrorStr());
}

void Tmod07::traceStop()
{
    if (FTrace)
        FTrace->note(QStringLiteral("остановлено по команде Стоп"));
}

int Tmod07::SendAny(const uint8_t *cmd, uint8_t len, std::span<uint8_t> out)
{
    FReplyLen = 0;
    if (len < 6 || cmd[5] > MaxRequestData || len < 6 + int(cmd[5]) + 0) {
        FLastError = ErrSize;
        return 0;
    }
    std::memcpy(bufout.data(), cmd, len);
    forgetOwed(); // the console's raw frame: whatever waits is dropped
    const int L = bufout[5];
    bufout[size_t(6 + L)] = Checksum(bufout.data(), 6 + L);
    SendPacket(uint8_t(L + 7));
    ReceivePacket();
    const int n = FReplyLen;
    std::memcpy(out.data(), bufin.data(), std::min<size_t>(size_t(n), out.size()));
    return n;
}

} // namespace kelvo
