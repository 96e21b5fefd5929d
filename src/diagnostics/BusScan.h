#pragma once
// Bus scan: which addresses of a line answer the identity request. The link
// comes configured and open; the scan sets its own attempts and reply wait
// and runs in the caller's thread (a worker for the window).
#include <QList>
#include <QString>
#include <atomic>
#include <functional>

namespace kelvo {
class Tmod07;
}

namespace kelvo::diag {

struct ScanOptions
{
    int from = 0;
    int to = 127;
    int timeoutMs = 400; // wait for the first byte of a reply (PacketConst of the link's section)
    int tries = 1;
};

struct ScanHit
{
    int BusAddr = 0;
    QString DevID;   // identity text as the meter sends it
    int DevType = 0; // 386, 382, 102; 0 when the text names no known family
};

// Family words for a hit: "ФЛК-386", "ФЛК-382", "ФЛК-382-1", "адаптер УНВ-07КС" or "неизвестный прибор".
QString scanFamilyText(const ScanHit &h);

// The addresses a scan visits, in order (from..to, clipped to 0..127).
QList<int> scanPlan(int from, int to);

enum class ScanEnd { Done, Stopped, LinkLost };

// Progress: after each address (done of total). Found: each answering address.
struct ScanCallbacks
{
    std::function<void(int addr, int done, int total)> progress;
    std::function<void(const ScanHit &)> found;
};

// Visits every address of the plan; only a reply that carries the address and
// its complement counts. stop is looked at between addresses and during waits.
ScanEnd runBusScan(Tmod07 &link, const ScanOptions &o, std::atomic<bool> &stop,
                   const ScanCallbacks &cb);

} // namespace kelvo::diag
