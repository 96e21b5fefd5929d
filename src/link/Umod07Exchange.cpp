// Tmod07, frame half: request and reply frames, the checksum, the exchange
// with its attempts and pauses, and the result texts.
#include "link/Umod07.h"

#include "link/LinkTransport.h"

#include <cstring>

namespace kelvo {

namespace {
constexpr int kWriteSlackMs = 1000;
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
    if (FSocket) {
        FLastError = ErrOk;
        if (!FTransport) {
            FLastError = ErrSocket;
            return;
        }
        // A late reply to an earlier attempt must not pass for the reply to
        // this frame: the echo check alone cannot tell two page reads apart.
        FTransport->purge();
        rxHead = rxTail = 0;
        if (FTransport->write(bufout.data(), Count, kTcpWriteMs) != Count) {
            FLastError = ErrSend;
            return;
        }
        ++FPacketsSend;
    } else {
        int written = -1;
        if (FTransport) {
            FTransport->purge();
            rxHead = rxTail = 0;
            uint32_t wire = 0;
            if (FPortBaudRate > 0)
                wire = uint32_t(uint64_t(Count) * 10000 / FPortBaudRate);
            written = FTransport->write(bufout.data(), Count, int(wire) + kWriteSlackMs);
            // The bytes leave the line only after this; the meter's reply
            // deadline counts from the end of the frame.
            FSentWireMs = wire;
        }
        FLastError = written == Count ? ErrOk : ErrSend;
        ++FPacketsSend;
    }
    if (FAdditionalDelay > 0)
        sleepInterruptible(FAdditionalDelay);
}

void Tmod07::ReceivePacket()
{
    FReplyLen = 0;
    const uint32_t wire = FSentWireMs;
    FSentWireMs = 0;
    if (stopRequested()) {
        FLastError = ErrOk;
        return;
    }
    int E = 7;
    int i = 0;
    int skipped = 0;
    while (i < E) {
        uint32_t T = FTimeout_ByteReceive_ms;
        if (i == 0)
            T = FTimeout_PktReceive_ms + (skipped == 0 ? wire : 0);
        uint8_t b = 0;
        switch (receiveByte(b, T)) {
        case Rx::Byte:
            break;
        case Rx::Stopped:
            FLastError = ErrOk;
            return;
        case Rx::NoSocket:
            FLastError = ErrSocket;
            return;
        case Rx::Timeout:
            FLastError = ErrTimeout;
            ++FPacketErrors;
            return;
        }
        bufin[size_t(i)] = b;
        if (i == 5) {
            E = b == 0 ? MaxReplyFrame : b + 7;
            if (E > MaxReplyFrame) {
                FLastError = ErrSize;
                ++FPacketErrors;
                return;
            }
        }
        if (i == 2 && uint8_t(~bufin[2]) != bufin[1]) {
            FReplyLen = 3;
            FLastError = ErrAddress;
            ++FPacketErrors;
            return;
        }
        if (i == 0 && b != 0xAA) {
            // Noise before the start byte. Endless noise must still end.
            if (++skipped >= BufSize) {
                FLastError = ErrTimeout;
                ++FPacketErrors;
                return;
            }
            continue;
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

    const int key = ((bufout[3] & 0x7F) << 8) | bufout[4];
    const bool gprsUnchecked = FGPRSMode && (key == 0x0F01 || key == 0x0F02 || key == 0x0F03 || key == 0x0C01);
    for (uint32_t attempt = 0; attempt < FTimeout_RepeatCount; ++attempt) {
        SendPacket(uint8_t(L + 7));
        ReceivePacket();
        if (FLastError == ErrOk) {
            if (stopRequested())
                return;
            if (gprsUnchecked || (bufin[3] == bufout[3] && bufin[4] == bufout[4]))
                return;
            // A well-formed reply to another command: never hand it over as
            // the answer to this one.
            FLastError = ErrAddress;
        }
        if (attempt + 1 < FTimeout_RepeatCount) {
            if (!sleepInterruptible((FTimeout_PktReceive_ms / 20 + 1) * 20)) {
                FLastError = ErrOk;
                return;
            }
        }
    }
}

int Tmod07::SendAny(const uint8_t *cmd, uint8_t len, std::span<uint8_t> out)
{
    FReplyLen = 0;
    if (len < 6 || cmd[5] > MaxRequestData || len < 6 + int(cmd[5]) + 0) {
        FLastError = ErrSize;
        return 0;
    }
    std::memcpy(bufout.data(), cmd, len);
    const int L = bufout[5];
    bufout[size_t(6 + L)] = Checksum(bufout.data(), 6 + L);
    SendPacket(uint8_t(L + 7));
    ReceivePacket();
    const int n = FReplyLen;
    std::memcpy(out.data(), bufin.data(), std::min<size_t>(size_t(n), out.size()));
    return n;
}

} // namespace kelvo
