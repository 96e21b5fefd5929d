/*
 * Sends n bytes by repeated one-shot writes, polling 20 ms slices for room until waitMs is spent;
 * a hard error marks the line gone.
 */
#include "link/WriteWithin.h"

#include <cerrno>
#include <poll.h>

namespace kelvo {

int writeWithin(int fd, const uint8_t *src, int n, int waitMs, bool &gone, WriteOnce once)
{
    if (gone)
        return -1;
    int done = 0;
    int waited = 0;
    while (done < n) {
        const ssize_t w = once(fd, src + done, size_t(n - done));
        if (w > 0) {
            done += int(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            gone = true;
            return done > 0 ? done : -1;
        }
        if (waited >= waitMs)
            break;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 20);
        // Counts a full slice even if poll returns early, so waitMs 50 allows three waits.
        waited += 20;
    }
    return done;
}

} // namespace kelvo
