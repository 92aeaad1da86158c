/*
 * Tests opening, closing and line settings of TComPort against the fixture's pseudo-terminal,
 * reading back what reached the driver through the fixture's line(). They cover how stored
 * settings reach the line on Open and at once on an open port, which setters an open port refuses,
 * design-time and loading behaviour, the order of the open and close events, cleanup after a
 * failed open, what OnError may change, and the process priority while open.
 */
#include "PortFixture.h"

#include "platform/forms/Exceptions.h"

#include <sys/resource.h>
#include <unistd.h>

#include <vector>

using namespace serial;
using serialtest::PortTest;

namespace {

// Only the output speed is compared; DefaultMembersKeepTheDriversLineSettings sets input and
// output speed alike, so one side is enough.
speed_t speedOf(const termios &t) { return cfgetospeed(&t); }

// A pseudo-terminal keeps 8 data bits and no parity whatever it is told (the record
// written for those is checked in the mapping tests); speed and stop bits show.
void expectLine(const termios &t, speed_t speed, bool twoStops) {
    EXPECT_EQ(speedOf(t), speed);
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_EQ(bool(t.c_cflag & CSTOPB), twoStops);
}

} // namespace

// The descriptor count taken before and after shows that a failed open keeps no file open behind
// it.
TEST(ComPortOpen, MissingDeviceRaisesTheSystemErrorAndLeavesNothingOpen) {
    TComPort port(nullptr);
    port.SetDeviceName(QStringLiteral("/dev/no-such-serial-device"));
    const int before = testsupport::openDescriptorCount();
    try {
        port.SetActive(true);
        FAIL() << "no error";
    } catch (const EComError &e) {
        EXPECT_EQ(e.ErrorCode(), 2);
        EXPECT_EQ(e.Message(), QStringLiteral("The system cannot find the file specified."));
    }
    EXPECT_FALSE(port.Active());
    EXPECT_EQ(testsupport::openDescriptorCount(), before);
}

// SetCustomBaudRate(4800) switches BaudRate() to brCustom, and the line still shows the standard
// constant B4800.
TEST_F(PortTest, StoredSettingsGive9600_8N1AndChangesOnAnOpenPortApplyAtOnce) {
    port->SetActive(true);
    ASSERT_TRUE(port->Active());
    expectLine(line(), B9600, false);

    port->SetBaudRate(br19200);
    port->SetDataBits(db7);
    port->SetParity(paEven);
    port->SetStopBits(sb2);
    expectLine(line(), B19200, true);

    port->SetCustomBaudRate(4800);
    EXPECT_EQ(port->BaudRate(), brCustom);
    EXPECT_EQ(speedOf(line()), B4800);
}

TEST_F(PortTest, ChangesOnAClosedPortAreStoredForTheNextOpen) {
    port->SetBaudRate(br2400);
    port->SetStopBits(sb2);
    // The pty has not yet been opened by the port, so its speed is still whatever it was given
    // before; only "not 2400" is asserted.
    EXPECT_NE(speedOf(line()), speed_t(B2400)); // nothing applied yet
    port->Open();
    expectLine(line(), B2400, true);
}

// The driver's settings are written through the master side before the port opens; with every
// member at its Default value Open keeps 1200 baud and two stop bits.
TEST_F(PortTest, DefaultMembersKeepTheDriversLineSettings) {
    termios t = line();
    cfsetispeed(&t, B1200);
    cfsetospeed(&t, B1200);
    t.c_cflag |= CSTOPB;
    ASSERT_EQ(tcsetattr(pty.master(), TCSANOW, &t), 0);
    port->SetBaudRate(brDefault);
    port->SetDataBits(dbDefault);
    port->SetParity(paDefault);
    port->SetStopBits(sbDefault);
    port->Open();
    expectLine(line(), B1200, true);
}

TEST_F(PortTest, SettingsThatMustNotChangeOnAnOpenPort) {
    port->Open();
    const QString name = port->DeviceName();
    // Setting the name the port already has is accepted even while it is open.
    EXPECT_NO_THROW(port->SetDeviceName(name)); // unchanged: nothing to refuse
    try {
        port->SetDeviceName(QStringLiteral("/dev/ttyS9"));
        FAIL() << "no error";
    } catch (const EComError &e) {
        EXPECT_EQ(e.ErrorCode(), 0);
        EXPECT_EQ(e.Message(), QStringLiteral("Can't perform this operation on an open port"));
    }
    EXPECT_EQ(port->DeviceName(), name);
    EXPECT_THROW(port->SetSynchronizeEvents(false), EComError);
    EXPECT_THROW(port->SetPriorityClass(pcHigh), EComError);
    // The refused SetSynchronizeEvents(false) left the stored value unchanged.
    EXPECT_TRUE(port->SynchronizeEvents());
    // Thread priority, unlike the priority class, may change on an open port.
    EXPECT_NO_THROW(port->SetThreadPriority(forms::tpNormal));

    // At design time nothing is refused and Active only stores the flag.
    port->Close();
    // In design mode SetActive(true) sets the flag without opening, so no modem status can be
    // read.
    port->SetDesigning(true);
    port->SetActive(true);
    EXPECT_TRUE(port->Active());
    port->SetDeviceName(QStringLiteral("/dev/ttyS9"));
    EXPECT_TRUE(port->ModemStatus().Empty());
}

TEST_F(PortTest, StoredActivePortOpensWhenLoaded) {
    // While loading, SetActive(true) is held back and Active stays false; Loaded() carries out the
    // stored open.
    port->SetLoading(true);
    port->SetActive(true);
    EXPECT_FALSE(port->Active());
    port->Loaded();
    EXPECT_TRUE(port->Active());
}

TEST_F(PortTest, OpenAndCloseEventsAndAPortDestroyedWhileOpen) {
    std::vector<std::string> log;
    port->SetBeforeOpen([&](TCustomComPort *p) { log.push_back(p->Active() ? "before open: open" : "before open"); });
    port->SetAfterOpen([&](TCustomComPort *p) { log.push_back(p->Active() ? "after open: open" : "after open"); });
    port->SetBeforeClose(
        [&](TCustomComPort *p) { log.push_back(p->Active() ? "before close: open" : "before close"); });
    port->SetAfterClose([&](TCustomComPort *p) { log.push_back(p->Active() ? "after close: open" : "after close"); });
    port->SetActive(true);
    // A second SetActive(true) adds no log entry; destroying the open port closes it, which yields
    // the two close entries.
    port->SetActive(true); // already open: nothing
    port.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"before open", "after open: open", "before close: open", "after close"}));
}

TEST_F(PortTest, FailedOpenPartWayLeavesThePortClosed) {
    const int before = testsupport::openDescriptorCount();
    // Open fails part way; the descriptor count returns to its earlier value, and a second Open
    // with 8 data bits succeeds on the same device.
    port->SetDataBits(db4); // the driver refuses 4 data bits
    try {
        port->Open();
        FAIL() << "no error";
    } catch (const EComError &e) {
        EXPECT_EQ(e.ErrorCode(), 87);
    }
    EXPECT_FALSE(port->Active());
    EXPECT_EQ(testsupport::openDescriptorCount(), before);
    port->SetDataBits(db8);
    EXPECT_NO_THROW(port->Open()); // nothing left holding the device
}

TEST_F(PortTest, OnErrorSeesEveryErrorAndMayTurnItIntoTheSilentAbort) {
    std::vector<int> codes;
    // The handler always sees caFail first; setting caAbort turns the same error into the silent
    // forms::EAbort instead of EComError.
    TComAction answer = caFail;
    port->SetOnError([&](TCustomComPort *, EComError &e, TComAction &action) {
        codes.push_back(e.ErrorCode());
        EXPECT_EQ(action, caFail);
        action = answer;
    });
    EXPECT_THROW(port->InputCount(), EComError);
    answer = caAbort;
    EXPECT_THROW(port->InputCount(), forms::EAbort);
    port->SetDeviceName(QStringLiteral("/dev/no-such-serial-device"));
    EXPECT_THROW(port->Open(), forms::EAbort);
    char c;
    EXPECT_THROW(port->Read(&c, 1, true), forms::EAbort);
    // One code per call in order: the two InputCount calls on the closed port, the Open of the
    // missing device, then the Read.
    EXPECT_EQ(codes, (std::vector<int>{6, 6, 2, 0}));
}

TEST_F(PortTest, PriorityClassHoldsWhileOpenAndIsRestoredOnCloseAndOnAFailedOpen) {
    // Leaving idle priority means lowering the nice value again, which needs root, so the test is
    // skipped otherwise.
    if (geteuid() != 0) GTEST_SKIP() << "only root may raise the priority back from idle";
    const int before = getpriority(PRIO_PROCESS, id_t(getpid()));
    port->SetPriorityClass(pcIdle);
    port->Open();
    EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(getpid())), 19);
    port->Close();
    EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(getpid())), before);

    // An Open that fails on a missing device must also put the process priority back.
    port->SetDeviceName(QStringLiteral("/dev/no-such-serial-device"));
    EXPECT_THROW(port->Open(), EComError);
    EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(getpid())), before);
}
