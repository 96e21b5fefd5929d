// The loop test, the port list and the reasons a port does not open, on
// pseudo-terminals mapped to COM ports in section [Ports].
#include "base/Settings.h"
#include "diagnostics/PortList.h"
#include "diagnostics/PortLoopTest.h"
#include "link/SerialTransport.h"
#include "link/PtyPair.h"
#include "support/PtyEcho.h"

#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kelvo;
using namespace kelvo::diag;
using kelvotest::PtyPair;
using Echo = kelvotest::PtyEcho;

namespace {

// Copies the COM-to-device map from the settings and puts it back when the test ends, so the ports
// a test maps do not reach other tests.
struct PortsGuard
{
    QMap<int, QString> saved = settings().Ports;
    ~PortsGuard() { settings().Ports = saved; }
};

TEST(PortLoopTest, LoopBackNoEchoAndChangedByte)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    PortLoopTest t;
    QString why;
    ASSERT_TRUE(t.open(pty.path(), 9600, &why)) << why.toStdString();
    {
        // While the echo exists it sends back what the port sent, so the round both sends and
        // receives.
        Echo echo(pty);
        const auto r = t.round();
        EXPECT_TRUE(r.sendOk);
        EXPECT_TRUE(r.receiveOk);
    }
    {
        const auto r = t.round(); // nobody answers
        EXPECT_TRUE(r.sendOk);
        EXPECT_FALSE(r.receiveOk);
        // Drains the bytes of the unanswered round so that the next echo does not send them back.
        pty.read(10, 100); // what was sent
    }
    {
        // The echo built with 4 answers with something other than what was sent, so the round
        // sends but does not receive.
        Echo echo(pty, 4);
        const auto r = t.round();
        EXPECT_TRUE(r.sendOk);
        EXPECT_FALSE(r.receiveOk);
    }
}

TEST(PortLoopTest, CloseAndOpenAgain)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    PortLoopTest t;
    QString why;
    ASSERT_TRUE(t.open(pty.path(), 9600, &why));
    // After close the same path opens again and works, so close releases the port.
    t.close();
    EXPECT_FALSE(t.isOpen());
    ASSERT_TRUE(t.open(pty.path(), 9600, &why)) << why.toStdString();
    Echo echo(pty);
    EXPECT_TRUE(t.round().receiveOk);
}

TEST(PortOpenReasons, BusyAndAbsent)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    QString why;
    auto first = SerialTransport::open(pty.path(), 9600, &why);
    ASSERT_TRUE(first) << why.toStdString();
    PortLoopTest second;
    // While the first transport holds the port, a second open fails with the "busy" text.
    EXPECT_FALSE(second.open(pty.path(), 9600, &why));
    EXPECT_EQ(why, QStringLiteral("порт %1 занят другой программой").arg(pty.path()));
    bool absent = true;
    // A busy port is not reported as absent; once the first transport is released, probe opens it.
    EXPECT_FALSE(SerialTransport::probe(pty.path(), &why, &absent));
    EXPECT_FALSE(absent);
    first.reset();
    EXPECT_TRUE(SerialTransport::probe(pty.path(), &why));

    // A path with no device fails with absent set and the "device missing" text.
    EXPECT_FALSE(SerialTransport::probe(QStringLiteral("/dev/kelvo-none"), &why, &absent));
    EXPECT_TRUE(absent);
    EXPECT_EQ(why, QStringLiteral("устройство /dev/kelvo-none отсутствует"));
}

TEST(PortOpenReasons, NoRights)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    QString why;
    if (geteuid() == 0)
        GTEST_SKIP() << "root opens any device; the rights text is not reachable";
    const QByteArray p = pty.path().toLocal8Bit();
    // chmod 0 takes away all access, so opening as a non-root user fails with the rights hint.
    ASSERT_EQ(chmod(p.constData(), 0), 0);
    EXPECT_FALSE(SerialTransport::probe(pty.path(), &why));
    EXPECT_EQ(why, QStringLiteral("нет прав на доступ к %1: добавьте пользователя в группу dialout "
                                  "(sudo usermod -aG dialout ИМЯ) и войдите в систему заново")
                       .arg(pty.path()));
}

TEST(PortList, MappedPortsFreeBusyAndAbsent)
{
    PortsGuard guard;
    PtyPair free, busy;
    ASSERT_TRUE(free.ok() && busy.ok());
    settings().Ports[2] = free.path();
    settings().Ports[5] = busy.path();
    settings().Ports[7] = QStringLiteral("/dev/kelvo-none");
    QString why;
    auto holder = SerialTransport::open(busy.path(), 9600, &why);
    ASSERT_TRUE(holder);

    // There are always 16 entries, COM1 to COM16 at indexes 0 to 15; COM2 is mapped to a free pty,
    // COM5 to one held open, COM7 to a missing path.
    const QList<ComPortState> s = comPortStates();
    ASSERT_EQ(s.size(), 16);
    EXPECT_EQ(s[1].Name, QStringLiteral("COM2"));
    EXPECT_TRUE(s[1].Mapped);
    EXPECT_TRUE(s[1].Available) << s[1].Reason.toStdString();
    EXPECT_EQ(portHint(s[1]), QStringLiteral("COM2: доступен"));
    EXPECT_FALSE(s[4].Available);
    // The hint for a port that is not available adds the reason in brackets.
    EXPECT_EQ(portHint(s[4]), QStringLiteral("COM5: занят или отсутствует (порт %1 занят другой программой)")
                                  .arg(busy.path()));
    EXPECT_FALSE(s[6].Available);
    EXPECT_TRUE(s[6].Reason.contains(QStringLiteral("отсутствует")));
    // An unmapped port falls back to /dev/ttyS with the COM number less one, so COM16 is
    // /dev/ttyS15.
    EXPECT_EQ(s[15].Device, QStringLiteral("/dev/ttyS15"));
    EXPECT_FALSE(s[15].Mapped);
    // Each port is closed again: the free one still opens.
    EXPECT_TRUE(SerialTransport::probe(free.path(), &why)) << why.toStdString();
}

} // namespace
