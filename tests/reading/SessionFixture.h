#pragma once
// End-to-end support for reading sessions: a recording host, a simulated meter
// (process) with its memories known in-process, and the images a read must give.
#include "base/ProgramFolders.h"
#include "base/Settings.h"
#include "link/Umod07.h"
#include "reading/ReadHost.h"
#include "reading/ReadPlan.h"
#include "reading/UReadThread.h"
#include "sim/MeterModel.h"
#include "sim/Synth.h"
#include "support/SimProcess.h"

#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace readtest {

using namespace kelvo;

struct RecordingHost : ReadHost
{
    QStringList log, status, boxes;
    int stats = 0, current = 0, releases = 0, enables = 0, disables = 0;
    QByteArray rtc, stat;
    QString capt;
    ReadOutcome outcome = ReadOutcome::Running;
    // Called with each status / log text; may request a stop or break the link.
    std::function<void(const QString &)> onStatus, onLog;

    void AddLogEvent(const QString &t) override
    {
        log << t;
        if (onLog)
            onLog(t);
    }
    void ShowErrorBox(const QString &t) override { boxes << t; }
    void ShowStatusText(const QString &t) override
    {
        status << t;
        if (onStatus)
            onStatus(t);
    }
    void DisableUI(ReadSession &) override { ++disables; }
    void EnableUI(ReadSession &) override { ++enables; }
    void HandOverStatistics(ReadSession &s) override
    {
        ++stats;
        rtc = s.RTCImage();
        stat = s.StatImage();
        capt = s.Capt();
        outcome = s.Outcome();
    }
    void HandOverCurrent(ReadSession &s) override
    {
        ++current;
        rtc = s.RTCImage();
        outcome = s.Outcome();
    }
    void ReleaseTekForm(ReadSession &) override { ++releases; }
};

// A simulated meter: the process and the memories it serves.
struct Meter
{
    kelvotest::SimProcess sim;
    sim::SynthImage img;
    sim::MeterModel model;

    bool start(const QString &mode, const QString &variant, const QStringList &extra = {},
               bool tcp = true)
    {
        QString error;
        if (!sim::synthesize(variant, 1, img, &error)) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        sim::StatImage si;
        si.archive = img.archive;
        si.timer = img.timer;
        si.devType = img.devType;
        si.extension = img.extension;
        if (!sim::buildModel(si, {}, model, &error)) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        QStringList args{mode};
        args << (tcp ? QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")}
                     : QStringList{QStringLiteral("--pty")});
        args << QStringLiteral("--synth") << variant << QStringLiteral("--seed") << QStringLiteral("1")
             << QStringLiteral("--idle-exit") << QStringLiteral("120") << extra;
        if (!sim.start(args)) {
            ADD_FAILURE() << sim.error().toStdString();
            return false;
        }
        return true;
    }
};

// Program folder in a temporary place and the settings a session reads.
class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        setProgramFolders(resolveProgramFolders(FolderInputs::fromEnvironment(home.path()))); // as --home
        saved = settings();
        settings().UseAltPathD = false; // the data folder is in `home`
        // A save that fails goes to the per-user data folder: keep it in here.
        oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/user")).toLocal8Bit());
    }
    void TearDown() override
    {
        settings() = saved;
        if (oldDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldDataHome);
    }

    // A request for the meter over TCP with the settings' default TCP
    // time-outs; a meter that does not answer is given up after three tries.
    static ReadRequest overTcp(const Meter &m)
    {
        ReadRequest req;
        req.connectMode = ConnectMode::Tcp;
        req.winsockIP = QStringLiteral("127.0.0.1");
        req.winsockPort = m.sim.port();
        req.devAddr = 1;
        req.session.timing = Settings().Ethernet;
        req.session.devIdTries = 3;
        req.session.save.dataFolder = dataFolder();
        return req;
    }

    // Runs the request as a session in this thread, reporting to host.
    static void execute(ReadSession &s, RecordingHost &host, const ReadRequest &req)
    {
        s.setHost(&host);
        s.setRequest(req);
        s.Execute();
    }

    QTemporaryDir home;
    Settings saved;
    QByteArray oldDataHome;
};

inline bool erased(const QByteArray &flash, int at)
{
    return flash.mid(at, 4) == QByteArray(4, '\xFF');
}

// The archive image holding exactly the given pages of the meter's flash.
inline QByteArray withPages(const QByteArray &flash, uint32_t pageSize, const QSet<int> &pages)
{
    QByteArray img(TReadThread::StatSize, '\0');
    for (int p : pages)
        img.replace(int(p * pageSize), int(pageSize), flash.mid(int(p * pageSize), int(pageSize)));
    return img;
}

// Index of the first differing byte, -1 when equal (keeps failures short).
inline qsizetype firstDiff(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return qMin(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return i;
    return -1;
}

} // namespace readtest
