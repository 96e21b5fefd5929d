/*
 * Holds the program's single Settings object, made on first use, and its baud rate table.
 */
#include "app/Settings.h"

namespace kelvo {

const std::array<int, 11> BaudRateTable = {600, 1200, 2400, 4800, 9600, 14400,
                                           19200, 28800, 38400, 57600, 115200};

Settings &settings()
{
    static Settings s;
    return s;
}

} // namespace kelvo
