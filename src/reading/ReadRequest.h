#pragma once
// What a reading session is asked to do: the link, the bus address, the range
// and where the result goes. The caller (main window, console tool, tests)
// fills one and gives it to TReadThread before the session starts.
#include <QString>
#include <cstdint>

namespace kelvo {

enum class ConnectMode : uint8_t { Serial = 0, Modem = 1, Tcp = 2 };

// The ConnectMode setting: 0 serial, 1 modem, 2 TCP; any other number is serial.
ConnectMode connectModeFromSetting(int v);

struct ReadRequest
{
    // ---- link
    ConnectMode connectMode = ConnectMode::Serial;
    uint8_t serialComPort = 1;       // COM n; see TReadThread::setRequest for 0
    QString serialDevice;            // a device path; empty: COM n
    uint32_t serialBaudRate = 9600;  // see TReadThread::setRequest for 0
    QString winsockIP;               // dotted IPv4 text
    uint16_t winsockPort = 10001;
    QString modemInit;               // kept; the dialogue sends only "AT"
    bool modemPulse = false;
    uint32_t modemWait = 60;         // seconds for the answer to a dial command
    QString phoneNo;
    uint8_t retryCount = 3;          // dial attempts and the reconnection budget
    uint8_t devAddr = 0;             // bus address
    uint32_t packetSize = 64;        // bytes per read request

    // ---- range
    bool readCurr = false;           // current values instead of statistics
    bool readAll = false;
    bool readLast = false;           // the newest lastCounter / lastCounterD records
    bool readInterval = false;       // by dates (also whenever neither of the two above)
    // Identification, timer memory and the event archive only: a statistics
    // file with an empty archive image, named NAME.events.EXT.
    bool readEvents = false;
    bool rHour = false, rDay = false, rMonth = false;
    uint32_t lastCounter = 0, lastCounterD = 0;
    uint32_t begDate = 0, endDate = 0xA0000000u; // BCD date keys (BcdDate.h)

    // ---- quiet session of the current readings window: no status texts,
    // no error boxes, no reconnection
    bool verbose = false;

    // ---- saving
    bool forceSave = false;          // save even when AutoSave is off
    QString outFile;                 // this file instead of the data folder's name
};

// 8, 16, 32, 64, 128 or 256: the next at or above v (above 128: 256).
uint32_t RoundPacketSize(uint32_t v);

} // namespace kelvo
