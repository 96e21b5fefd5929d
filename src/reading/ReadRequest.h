#pragma once
// What a reading session is asked to do: the link, the bus address, the range
// and where the result goes. The caller (main window, console tool, tests)
// fills one and gives it to TReadThread before the session starts.
#include "base/TimingSet.h"

#include <QString>
#include <cstdint>

namespace kelvo {

enum class ConnectMode : uint8_t { Serial = 0, Modem = 1, Tcp = 2 };

// What an incremental read does when its file cannot serve.
enum class SinceFallback : uint8_t { Refuse, FullRead, Ask };

// The ConnectMode setting: 0 serial, 1 modem, 2 TCP; any other number is serial.
ConnectMode connectModeFromSetting(int v);

// Where a read statistics file goes when the request names no file.
struct SaveRules
{
    bool autoSave = true;       // save at all (a forced save or an --out file saves anyway)
    bool saveToFolder = true;   // in a subfolder named by the serial number
    QString dataFolder;         // the program's data folder; a request that saves names it
};

// What the session takes from the program's settings (filled by
// options/FromSettings.h when the request is made; the defaults are the
// settings' own).
struct SessionOptions
{
    TimingSet timing;             // of the request's link kind; limited at the start (SessionLimits.h)
    int devIdTries = 10;          // identification attempts
    uint32_t additionalDelay = 0; // pause in ms after every sent frame
    bool gprs = false;
    bool old386 = false;          // identification: the old 386 answers
    bool verOutput = false;       // the timer phase also reads the software version
    bool flashSizeOverride = true;// 386 archive length from the flash size in the timer image
    bool showStats = false;       // link counters to the host
    QString statusText;           // status text between sessions (the site's address)
    SaveRules save;               // the host may answer otherwise at saving (ReadHost::SaveRulesNow)
};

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

    // ---- incremental read (set with readAll): only the archive pages written
    // since this statistics file of the same meter; FILE itself is only read
    QString sinceFile;
    SinceFallback sinceFallback = SinceFallback::Refuse;

    // ---- saving
    bool forceSave = false;          // save even when AutoSave is off
    QString outFile;                 // this file instead of the data folder's name

    SessionOptions session;
};

// 8, 16, 32, 64, 128 or 256: the next at or above v (above 128: 256).
uint32_t RoundPacketSize(uint32_t v);

} // namespace kelvo
