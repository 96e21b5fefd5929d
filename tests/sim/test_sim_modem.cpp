// The Hayes modem in front of a meter, on a clock the test moves by hand.
#include "SimFixtures.h"
#include "sim/MeterDevice.h"
#include "sim/ModemDevice.h"

#include <gtest/gtest.h>

using namespace kelvo::sim;

namespace {

// This is nanoseconds per millisecond; all clock values here are in ns.
constexpr qint64 kMs = 1000000;

struct ModemRig
{
    MeterModel model;
    std::unique_ptr<MeterDevice> meter;
    std::unique_ptr<ModemDevice> modem;
    // The hand-moved clock starts at 1000 ms and advances only through wait.
    qint64 now = 1000 * kMs;

    explicit ModemRig(ModemOptions opt = {})
    {
        QString err;
        EXPECT_TRUE(buildModel(simtest::patternedImage(386), {}, model, &err));
        meter = std::make_unique<MeterDevice>(model, FaultPlan());
        modem = std::make_unique<ModemDevice>(*meter, opt);
    }
    QByteArray send(const QByteArray &in)
    {
        QList<OutChunk> out;
        // Input is handled at the current now, so no time passes between sends.
        modem->received(in, now, out);
        return join(out);
    }
    QByteArray wait(qint64 ms)
    {
        QByteArray r;
        const qint64 until = now + ms * kMs;
        // A negative deadline means nothing is pending. Each due event runs at its own time and
        // the deadline is re-read after each tick, so events a tick schedules inside the window
        // also run.
        while (modem->deadline() >= 0 && modem->deadline() <= until) {
            now = modem->deadline();
            QList<OutChunk> out;
            modem->tick(now, out);
            r += join(out);
        }
        // The clock ends at until even when nothing was due, so a quiet wait still counts toward
        // the guard time.
        now = until;
        return r;
    }
    static QByteArray join(const QList<OutChunk> &out)
    {
        QByteArray r;
        for (const OutChunk &c : out)
            r += c.bytes;
        return r;
    }
};

} // namespace

TEST(SimModem, DialogueOfADialledReading)
{
    ModemOptions opt;
    opt.connectDelayMs = 1500;
    ModemRig rig(opt);
    // The command line is echoed before the result code.
    EXPECT_EQ(rig.send("AT\r"), QByteArray("AT\r\r\nOK\r\n"));
    EXPECT_EQ(rig.send("ATDT84951234567\r"), QByteArray("ATDT84951234567\r"));
    // With connectDelayMs 1500, nothing arrives by 1000 ms and CONNECT arrives by 1600 ms.
    EXPECT_EQ(rig.wait(1000), QByteArray());
    EXPECT_EQ(rig.wait(600), QByteArray("\r\nCONNECT 9600\r\n"));
    EXPECT_EQ(rig.modem->state(), ModemDevice::State::Online);

    const QByteArray reply = rig.send(simtest::request(1, 0, 0, {}));
    EXPECT_TRUE(reply.startsWith(char(0xAA)));
    EXPECT_TRUE(reply.contains("FLK-386"));

    rig.wait(500);
    EXPECT_EQ(rig.send("+++"), QByteArray()); // the line gets them; the meter ignores them
    // After 500 ms of silence, +++ yields OK only once a further guard time passes with no data.
    EXPECT_EQ(rig.wait(1500), QByteArray("\r\nOK\r\n"));
    EXPECT_EQ(rig.send("ATH0\r"), QByteArray("ATH0\r\r\nOK\r\n"));
    EXPECT_EQ(rig.modem->state(), ModemDevice::State::Command);
    EXPECT_EQ(rig.send(simtest::request(1, 0, 0, {})).indexOf(char(0xAA)), -1) << "no line after hang-up";
}

TEST(SimModem, BusyAndNoCarrierForTheFirstDials)
{
    ModemOptions opt;
    opt.busyDials = 1;
    opt.noCarrierDials = 1;
    opt.connectDelayMs = 100;
    ModemRig rig(opt);
    const char *answers[] = {"\r\nBUSY\r\n", "\r\nNO CARRIER\r\n", "\r\nCONNECT 9600\r\n"};
    for (const char *want : answers) {
        rig.send("ATDP123\r");
        // busyDials and noCarrierDials fail the first dial with BUSY and the second with NO
        // CARRIER. The third connects, and dials counts all three.
        EXPECT_EQ(rig.wait(200), QByteArray(want));
    }
    EXPECT_EQ(rig.modem->dials(), 3);
}

TEST(SimModem, EscapeNeedsTheGuardTime)
{
    ModemOptions opt;
    opt.connectDelayMs = 0;
    opt.guardMs = 300;
    ModemRig rig(opt);
    rig.send("ATDT1\r");
    rig.wait(1);
    ASSERT_EQ(rig.modem->state(), ModemDevice::State::Online);
    // "+++" right after data is data
    rig.send("x");
    rig.send("+++");
    EXPECT_EQ(rig.wait(1000), QByteArray());
    // silence, "+++", but data again within the guard time
    rig.send("+++");
    rig.wait(100);
    rig.send("y");
    EXPECT_EQ(rig.wait(1000), QByteArray());
    EXPECT_EQ(rig.modem->state(), ModemDevice::State::Online);
    rig.send("+++");
    // Only after guardMs (300) of silence on both sides of +++ does the modem switch to online
    // command mode.
    EXPECT_EQ(rig.wait(400), QByteArray("\r\nOK\r\n"));
    EXPECT_EQ(rig.modem->state(), ModemDevice::State::OnlineCommand);
}

TEST(SimModem, HangUpSequenceInCommandModeStillHangsUp)
{
    ModemRig rig;
    // a dialler hangs up after a failed dial as well: "+++" arrives in command mode
    EXPECT_EQ(rig.send("+++"), QByteArray("+++"));
    EXPECT_EQ(rig.send("ATH0\r"), QByteArray("ATH0\r\r\nOK\r\n"));
    EXPECT_EQ(rig.send("garbage\r"), QByteArray("garbage\r")) << "no command without AT";
}
