#pragma once
// Serial line over termios: real devices, USB converters and pseudo-terminals
// alike. Modem-control lines are left as the driver has them (a pseudo-terminal
// has none).
#include "link/LinkTransport.h"

#include <QString>
#include <memory>

namespace kelvo {

class SerialTransport final : public LinkTransport
{
public:
    // Opens DEVICE for exclusive use, raw 8N1 at br bit/s. nullptr and the
    // reason in Russian in *why when the device cannot be opened (no rights,
    // held by another program, absent).
    static std::unique_ptr<SerialTransport> open(const QString &device, uint32_t br,
                                                 QString *why = nullptr);
    // Opens DEVICE exclusively as open() does and closes it at once, leaving
    // its line settings alone. false and the same reason when it cannot;
    // *absent tells a missing device (or a UART node with no chip) from one
    // that is there but busy or forbidden.
    static bool probe(const QString &device, QString *why = nullptr, bool *absent = nullptr);
    ~SerialTransport() override;

    int read(uint8_t *dst, int max, int waitMs) override;
    int write(const uint8_t *src, int n, int waitMs) override;
    void purge() override;
    bool isSocket() const override { return false; }

private:
    explicit SerialTransport(int fd) : m_fd(fd) {}
    int m_fd = -1;
    bool m_gone = false;
};

// Sets the line speed; speeds termios has no constant for go through the
// kernel's arbitrary-rate interface. false when the driver refuses.
bool setSerialSpeed(int fd, uint32_t br);

} // namespace kelvo
