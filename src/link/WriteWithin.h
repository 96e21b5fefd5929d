#pragma once
// The write loop both transports share: non-blocking writes of one file
// descriptor, waiting for room in 20 ms slices, never longer than waitMs.
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace kelvo {

// One non-blocking write attempt (write(2), send(2) with its flags).
using WriteOnce = ssize_t (*)(int fd, const uint8_t *src, size_t n);

// Writes n bytes; returns the count written, or -1 when the line was gone
// before any byte left. A hard error marks the line gone.
int writeWithin(int fd, const uint8_t *src, int n, int waitMs, bool &gone, WriteOnce once);

} // namespace kelvo
