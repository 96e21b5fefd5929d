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
    // Opens DEVICE for exclusive use, raw 8N1 at br bit/s. nullptr and an
    // explanation in *why when the device cannot be opened.
    static std::unique_ptr<SerialTransport> open(const QString &device, uint32_t br,
                                                 QString *why = nullptr);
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
