// Kept apart: the kernel's termios2 definitions clash with <termios.h>.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cstdint>
#include <sys/ioctl.h>

namespace kelvo {

bool setSerialSpeed(int fd, uint32_t br)
{
    if (br == 0)
        return false;
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    tio.c_cflag &= ~CBAUD;
    tio.c_cflag |= BOTHER;
    tio.c_cflag &= ~(CBAUD << IBSHIFT);
    tio.c_cflag |= BOTHER << IBSHIFT;
    tio.c_ispeed = br;
    tio.c_ospeed = br;
    return ioctl(fd, TCSETS2, &tio) == 0;
}

} // namespace kelvo
