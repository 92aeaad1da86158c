/*
 * Tests the Win32 serial-port calls as they run on Linux terminals: each test opens the slave of a
 * pseudo-terminal pair as the port and plays the meter from the master end. Opening starts exactly
 * one service thread, whose id the fixture keeps; many tests wait until it sleeps in poll before
 * they look, so that what they read has settled. Overlapped ReadFile, WriteFile and WaitCommEvent
 * either complete at once or return ERROR_IO_PENDING and later signal the record's event.
 * GetOverlappedResult collects their result, and SetCommMask, PurgeComm, CloseHandle and a
 * vanished line end what is pending.
 */
#include "platform/comm/Comm.h"
#include "platform/comm/CommEvents.h"

#include "support/TestSupport.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

using namespace win;
using namespace std::chrono_literals;

namespace {

HANDLE openPort(const std::string &path) {
    // The same open as the program's, with FILE_ATTRIBUTE_NORMAL also set among the flags.
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr);
}

// True only when the event is signalled within ms; a time-out or a failed wait gives false.
bool signalled(HANDLE event, DWORD ms = 2000) { return WaitForSingleObject(event, ms) == WAIT_OBJECT_0; }

class CommTest : public ::testing::Test {
protected:
    // The threads are listed before and after the open, and the one new thread is the port's
    // service thread. The event is manual-reset and starts signalled, so a test that must see a
    // call signal it resets it first, or checks that the call reset it.
    void SetUp() override {
        const auto before = testsupport::threadIds();
        h = openPort(pty.slavePath());
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
        const auto started = testsupport::threadsSince(before);
        ASSERT_EQ(started.size(), 1u);
        service = started[0];
        event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
        ov.hEvent = event;
    }
    void TearDown() override {
        // A test that closes the handle itself sets h to INVALID_HANDLE_VALUE so that it is not
        // closed twice.
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        CloseHandle(event);
    }

    termios lineSettings() {
        termios t{};
        tcgetattr(pty.master(), &t); // the slave's settings, seen from the other end
        return t;
    }

    void setTimeouts(DWORD interval, DWORD multiplier, DWORD constant) {
        // Fields in COMMTIMEOUTS order: read interval, read multiplier and read constant, with
        // both write time-outs left at 0.
        COMMTIMEOUTS t{interval, multiplier, constant, 0, 0};
        ASSERT_TRUE(SetCommTimeouts(h, &t));
    }

    // Sends `bytes` from the meter and returns once the device has taken the first of
    // them up: their EV_RXCHAR ends a wait in the pass that hands them to a pending read.
    void deliver(const std::string &bytes) {
        ASSERT_TRUE(SetCommMask(h, EV_RXCHAR));
        HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        OVERLAPPED wov{};
        wov.hEvent = taken;
        DWORD events = 0;
        // The wait must pend, so that the bytes written below are what ends it.
        ASSERT_FALSE(WaitCommEvent(h, &events, &wov));
        pty.writeMaster(bytes);
        EXPECT_TRUE(signalled(taken));
        EXPECT_EQ(events, DWORD(EV_RXCHAR));
        CloseHandle(taken);
    }

    // Bytes the line holds that the device has not read yet.
    int heldByTheLine() {
        // FIONREAD counts the bytes in the terminal's input queue, which every descriptor of the
        // slave shares, so any of them will do.
        int n = -1;
        ioctl(slaveDescriptor(), FIONREAD, &n);
        return n;
    }
    // One of this process's descriptors of the slave: the device's or the pair's own.
    int slaveDescriptor() {
        // Compares the /proc/self/fd link of descriptors 0 to 1023 with the slave's path and
        // returns the first match, or -1. readlink writes no terminator, hence the zeroed buffer
        // and the size less one.
        for (int fd = 0; fd < 1024; ++fd) {
            char link[256] = {};
            const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
            if (n > 0 && pty.slavePath() == link) return fd;
        }
        return -1;
    }

    testsupport::PtyPair pty;
    HANDLE h = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    OVERLAPPED ov{};
    int service = 0; // the device's service thread
};

} // namespace

TEST(CommOpen, MissingDeviceAndNonTerminalFailWithTheirCodes) {
    SetLastError(0);
    EXPECT_EQ(openPort("/dev/ttyNoSuchPort7"), INVALID_HANDLE_VALUE);
    // SysErrorMessage gives the Win32 text for the code, not the system's errno text.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SysErrorMessage(GetLastError()), "The system cannot find the file specified.");

    SetLastError(0);
    EXPECT_EQ(openPort("/dev/null"), INVALID_HANDLE_VALUE);
    // /dev/null exists but is no terminal, which is reported as ERROR_INVALID_FUNCTION.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
}

TEST(CommOpen, DevicePrefixIsIgnoredAndHandleIsACharDevice) {
    testsupport::PtyPair pty;
    // The "\\.\" device prefix of Win32 port names is removed before the path is opened.
    HANDLE h = openPort("\\\\.\\" + pty.slavePath());
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(GetFileType(h), FILE_TYPE_CHAR);
    EXPECT_TRUE(CloseHandle(h));
}

TEST(CommOpen, DeviceIsExclusiveUntilClosed) {
    testsupport::PtyPair pty;
    // The count is compared after the close to show that the handle gave back every descriptor it
    // took.
    const int fdsBefore = testsupport::openDescriptorCount();
    HANDLE first = openPort(pty.slavePath());
    ASSERT_NE(first, INVALID_HANDLE_VALUE);

    SetLastError(0);
    EXPECT_EQ(openPort(pty.slavePath()), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);

    // Another process is kept out as well: a user by the terminal's exclusive mode
    // (EBUSY), root, whom that mode lets in, by the lock it would take.
    const bool root = geteuid() == 0;
    pid_t child = fork();
    if (child == 0) {
        int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        // A user's child passes only when the open fails with EBUSY.
        if (!root) _exit(fd < 0 && errno == EBUSY ? 0 : 1);
        // Root's child passes only when the open succeeds and the non-blocking exclusive lock
        // fails with EWOULDBLOCK, because the handle holds that lock.
        _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << (root ? "root, by the lock" : "a user, by EBUSY");

    ASSERT_TRUE(CloseHandle(first));
    EXPECT_EQ(testsupport::openDescriptorCount(), fdsBefore);
    HANDLE again = openPort(pty.slavePath());
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

TEST(CommOpen, LineIsRawAndWithoutSoftwareFlowAfterOpen) {
    testsupport::PtyPair pty;
    // A terminal's own defaults: echo, line editing, CR translation, XON/XOFF.
    termios cooked{};
    // The cooked flags are set on the master, which shares the slave's settings, so the open
    // itself must clear them.
    tcgetattr(pty.master(), &cooked);
    cooked.c_lflag |= ECHO | ICANON | ISIG;
    cooked.c_iflag |= ICRNL | IXON;
    cooked.c_oflag |= OPOST;
    tcsetattr(pty.master(), TCSANOW, &cooked);

    HANDLE h = openPort(pty.slavePath());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    termios t{};
    tcgetattr(pty.master(), &t);
    EXPECT_FALSE(t.c_lflag & (ECHO | ICANON | ISIG));
    EXPECT_FALSE(t.c_iflag & (ICRNL | IXON | IXOFF));
    EXPECT_FALSE(t.c_oflag & OPOST);

    // Binary bytes pass untouched both ways, XON, XOFF and CR included.
    const std::string bytes("\x11\x13\r\n\x00\xff", 6);
    pty.writeMaster(bytes);
    char buf[6] = {};
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED ov{};
    ov.hEvent = event;
    DWORD n = 0;
    // The event starts unsignalled here, so its being signalled shows the read completed.
    ReadFile(h, buf, 6, &n, &ov);
    EXPECT_TRUE(signalled(event, 2000));
    EXPECT_TRUE(GetOverlappedResult(h, &ov, &n, FALSE));
    EXPECT_EQ(std::string(buf, n), bytes);
    OVERLAPPED wov{};
    // A record without an event is allowed, and the master end checks the bytes instead.
    WriteFile(h, bytes.data(), 6, &n, &wov);
    EXPECT_EQ(pty.readMaster(6, 2s), bytes);
    CloseHandle(h); // ends anything still pending
    CloseHandle(event);
}

TEST_F(CommTest, StateRightAfterOpenIsTheDrivers) {
    for (int fill : {0x00, 0xFF}) {
        DCB dcb;
        // Filled with 0x00 and then 0xFF, so a field that GetCommState does not set would show as
        // a wrong value.
        std::memset(&dcb, fill, sizeof dcb);
        ASSERT_TRUE(GetCommState(h, &dcb));
        EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
        EXPECT_EQ(dcb.BaudRate, 38400u); // the pty's own default
        EXPECT_EQ(dcb.ByteSize, 8);
        EXPECT_EQ(dcb.Parity, NOPARITY);
        EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
        EXPECT_EQ(dcb.XonChar, 17);
        EXPECT_EQ(dcb.XoffChar, 19);
        // Apart from the DTR and RTS control bits and the XON/XOFF flags, which depend on the
        // line, only fBinary may be set.
        EXPECT_EQ(dcb.Flags & ~(DCB::fDtrControl | DCB::fRtsControl | DCB::fOutX | DCB::fInX), DCB::fBinary);
        EXPECT_EQ(dcb.EvtChar, 0);
        EXPECT_EQ(dcb.XonLim, 0);
        EXPECT_EQ(dcb.wReserved1, 0);
    }
}

TEST_F(CommTest, SettingsReachTheLine) {
    struct Case {
        DWORD baud;
        BYTE bits, parity, stop;
        speed_t speed;
        tcflag_t parityBits;
        bool twoStop;
    } cases[] = {
        {9600, 8, NOPARITY, ONESTOPBIT, B9600, 0, false},
        {19200, 7, EVENPARITY, TWOSTOPBITS, B19200, PARENB, true},
        {1200, 7, ODDPARITY, ONESTOPBIT, B1200, PARENB | PARODD, false},
        {4800, 5, MARKPARITY, ONE5STOPBITS, B4800, PARENB | PARODD | CMSPAR, true},
        {115200, 6, SPACEPARITY, ONESTOPBIT, B115200, PARENB | CMSPAR, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.baud);
        DCB dcb{};
        ASSERT_TRUE(GetCommState(h, &dcb));
        dcb.BaudRate = c.baud;
        dcb.ByteSize = c.bits;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stop;
        // Each case starts from the current state and changes only the framing and the rate.
        ASSERT_TRUE(SetCommState(h, &dcb)) << GetLastError();
        termios t = lineSettings();
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        // A pty forces CS8 and clears PARENB itself; the rest of the framing stays.
        EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), c.parityBits & ~PARENB);
        // 1.5 stop bits, used with five data bits, set CSTOPB just as two stop bits do.
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStop);

        DCB back{};
        ASSERT_TRUE(GetCommState(h, &back));
        // GetCommState gives back what was set, seven bits and parity included, though the pty
        // line holds CS8 without PARENB.
        EXPECT_EQ(back.BaudRate, c.baud);
        EXPECT_EQ(back.ByteSize, c.bits);
        EXPECT_EQ(back.Parity, c.parity);
        EXPECT_EQ(back.StopBits, c.stop);
    }
}

TEST_F(CommTest, FlowControlAndStoredFieldsReadBack) {
    DCB dcb{};
    ASSERT_TRUE(GetCommState(h, &dcb));
    // fOutxCtsFlow must give CRTSCTS, fOutX IXON and fInX IXOFF; the other flags have no place on
    // the line and are only stored.
    dcb.Flags = DCB::fBinary | DCB::fOutxCtsFlow | DCB::fOutX | DCB::fInX | DCB::fNull | DCB::fAbortOnError |
                DCB::fTXContinueOnXoff | (DTR_CONTROL_HANDSHAKE << DCB::fDtrControlShift) |
                (RTS_CONTROL_HANDSHAKE << DCB::fRtsControlShift);
    // 0x11 + 0x20 = 0x31 and 0x13 + 0x20 = 0x33, characters other than the defaults, so VSTART and
    // VSTOP below show that they were applied.
    dcb.XonChar = 0x11 + 0x20;
    dcb.XoffChar = 0x13 + 0x20;
    dcb.XonLim = 100;
    dcb.XoffLim = 200;
    dcb.EvtChar = '\n';
    dcb.ErrorChar = '?';
    dcb.EofChar = 0x1A;
    ASSERT_TRUE(SetCommState(h, &dcb));

    termios t = lineSettings();
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_TRUE(t.c_iflag & IXON);
    EXPECT_TRUE(t.c_iflag & IXOFF);
    EXPECT_EQ(t.c_cc[VSTART], 0x31);
    EXPECT_EQ(t.c_cc[VSTOP], 0x33);

    DCB back;
    // Filled with 0xFF so that any stored field that is not returned stands out.
    std::memset(&back, 0xFF, sizeof back);
    ASSERT_TRUE(GetCommState(h, &back));
    EXPECT_EQ(back.Flags, dcb.Flags);
    EXPECT_EQ(back.XonLim, 100);
    EXPECT_EQ(back.XoffLim, 200);
    EXPECT_EQ(back.EvtChar, '\n');
    EXPECT_EQ(back.ErrorChar, '?');
    EXPECT_EQ(back.EofChar, 0x1A);

    // Flow control off again clears it on the line.
    dcb.Flags = DCB::fBinary | (RTS_CONTROL_ENABLE << DCB::fRtsControlShift);
    ASSERT_TRUE(SetCommState(h, &dcb));
    t = lineSettings();
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
}

TEST_F(CommTest, InvalidSettingsAreRefusedAndLeaveTheLineAlone) {
    DCB good{};
    ASSERT_TRUE(GetCommState(h, &good));
    // A known good state at 9600 baud and 8 bits, which no refused call below may change.
    good.BaudRate = 9600;
    ASSERT_TRUE(SetCommState(h, &good));

    struct Case {
        const char *what;
        void (*change)(DCB &);
    } cases[] = {
        {"4 data bits", [](DCB &d) { d.ByteSize = 4; }},
        {"9 data bits", [](DCB &d) { d.ByteSize = 9; }},
        {"parity 5", [](DCB &d) { d.Parity = 5; }},
        {"stop bits 3", [](DCB &d) { d.StopBits = 3; }},
        {"rate 0", [](DCB &d) { d.BaudRate = 0; }},
        {"XON equals XOFF",
         [](DCB &d) {
             // fOutX is set so that the two equal characters are in use.
             d.Flags |= DCB::fOutX;
             d.XonChar = d.XoffChar = 'A';
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes a fresh copy of the good state.
        DCB bad = good;
        c.change(bad);
        SetLastError(0);
        EXPECT_FALSE(SetCommState(h, &bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        termios t = lineSettings();
        EXPECT_EQ(cfgetospeed(&t), B9600);
        DCB back{};
        ASSERT_TRUE(GetCommState(h, &back));
        EXPECT_EQ(back.ByteSize, 8);
    }
}

TEST_F(CommTest, TimeoutsReadBack) {
    for (int fill : {0x00, 0xFF}) {
        COMMTIMEOUTS t;
        // Right after the open the time-outs are all zero, whatever the structure held before the
        // call.
        std::memset(&t, fill, sizeof t);
        ASSERT_TRUE(GetCommTimeouts(h, &t));
        EXPECT_EQ(t.ReadIntervalTimeout, 0u);
        EXPECT_EQ(t.WriteTotalTimeoutConstant, 0u);
    }
    COMMTIMEOUTS set{1, 2, 3, 4, 5};
    ASSERT_TRUE(SetCommTimeouts(h, &set));
    COMMTIMEOUTS back{};
    ASSERT_TRUE(GetCommTimeouts(h, &back));
    // A bytewise compare, so that every field must come back exactly as set.
    EXPECT_EQ(std::memcmp(&set, &back, sizeof set), 0);
}

TEST_F(CommTest, ReadWithZeroTimeoutsWaitsForAllBytes) {
    char buf[6] = {};
    DWORD n = 99;
    // With all time-outs zero, a read of five bytes waits until all five have come.
    EXPECT_FALSE(ReadFile(h, buf, 5, &n, &ov));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    // Internal holds STATUS_PENDING while the read is outstanding.
    EXPECT_EQ(ov.Internal, STATUS_PENDING);

    deliver("abc");
    // The event was created signalled and is clear now, so ReadFile reset it when it started;
    // three bytes in the read do not complete it.
    EXPECT_FALSE(signalled(event, 0));
    EXPECT_FALSE(GetOverlappedResult(h, &ov, &n, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);

    // One read at a time per handle.
    char other[2];
    // A second read on the same handle is refused with ERROR_BUSY while the first is pending.
    EXPECT_FALSE(ReadFile(h, other, 2, nullptr, &ov));
    EXPECT_EQ(GetLastError(), ERROR_BUSY);

    pty.writeMaster("de");
    ASSERT_TRUE(GetOverlappedResult(h, &ov, &n, TRUE));
    EXPECT_EQ(n, 5u);
    // buf has six zeroed bytes, so the five read leave it terminated for STREQ.
    EXPECT_STREQ(buf, "abcde");
    EXPECT_TRUE(signalled(event, 0));
}

TEST_F(CommTest, QueuedBytesCompleteAReadAtOnce) {
    pty.writeMaster("hello");
    // Wait until the service thread has moved all five bytes into the queue, so that the read
    // finds them there.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        COMSTAT st{};
        return ClearCommError(h, nullptr, &st) && st.cbInQue == 5;
    }));
    char buf[8] = {};
    DWORD n = 0;
    ResetEvent(event);
    // ResetEvent just before the call makes the signalled event below the call's own doing.
    EXPECT_TRUE(ReadFile(h, buf, 5, &n, &ov));
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(std::string(buf), "hello");
    EXPECT_TRUE(signalled(event, 0)); // the event is set for a completion at once too
    // InternalHigh carries the count of a completed call.
    EXPECT_EQ(ov.InternalHigh, 5u);
}

TEST_F(CommTest, PurgeAndCloseEndAPendingReadWithoutError) {
    char buf[10];
    DWORD n = 0;
    ASSERT_FALSE(ReadFile(h, buf, 10, &n, &ov));
    deliver("x");
    deliver("y");
    // Both bytes went into the pending read before the purge, as deliver makes sure, and the
    // aborted read reports them with success.
    ASSERT_TRUE(PurgeComm(h, PURGE_RXABORT | PURGE_RXCLEAR));
    ASSERT_TRUE(signalled(event));
    EXPECT_TRUE(GetOverlappedResult(h, &ov, &n, TRUE)) << GetLastError();
    EXPECT_EQ(n, 2u); // what had come before the purge

    // A read pending at close completes too; its record answers after the handle is gone.
    OVERLAPPED second{};
    second.hEvent = event;
    ASSERT_FALSE(ReadFile(h, buf, 10, &n, &second));
    // h is copied and set invalid so that TearDown does not close it again.
    ASSERT_TRUE(CloseHandle(h));
    HANDLE closed = h;
    h = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(signalled(event));
    // GetOverlappedResult on the closed handle still answers for the record of the read that was
    // pending at the close.
    EXPECT_TRUE(GetOverlappedResult(closed, &second, &n, TRUE));
}

TEST_F(CommTest, ImmediateReadReturnsWhatIsThere) {
    // MAXDWORD interval with zero totals: a read returns at once with whatever is queued, even
    // nothing.
    setTimeouts(MAXDWORD, 0, 0);
    char buf[10];
    DWORD n = 99;
    EXPECT_TRUE(ReadFile(h, buf, 10, &n, &ov));
    EXPECT_EQ(n, 0u);

    pty.writeMaster("12");
    ASSERT_TRUE(testsupport::waitUntil([&] {
        COMSTAT st{};
        return ClearCommError(h, nullptr, &st) && st.cbInQue == 2;
    }));
    EXPECT_TRUE(ReadFile(h, buf, 10, &n, &ov));
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(std::string(buf, 2), "12");
}

TEST_F(CommTest, TotalAndIntervalTimeoutsEndAReadWithWhatCame) {
    struct Case {
        DWORD interval, multiplier, constant;
    } cases[] = {{0, 0, 150}, {0, 10, 50}, {60, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.interval << "/" << c.multiplier << "/" << c.constant);
        setTimeouts(c.interval, c.multiplier, c.constant);
        pty.writeMaster("abc");
        ASSERT_TRUE(testsupport::waitUntil([&] {
            COMSTAT st{};
            return ClearCommError(h, nullptr, &st) && st.cbInQue == 3;
        }));
        char buf[10];
        DWORD n = 0;
        ASSERT_FALSE(ReadFile(h, buf, 10, &n, &ov));
        // Not complete yet: the three bytes alone do not satisfy a ten-byte read until its
        // time-out passes.
        EXPECT_FALSE(GetOverlappedResult(h, &ov, &n, FALSE));
        // A time-out is a success with fewer bytes, which callers check themselves.
        ASSERT_TRUE(signalled(event, 3000));
        EXPECT_TRUE(GetOverlappedResult(h, &ov, &n, FALSE));
        EXPECT_EQ(n, 3u);
        EXPECT_EQ(std::string(buf, 3), "abc");
    }
}

TEST_F(CommTest, FirstByteReadWaitsOnlyForOne) {
    // MAXDWORD interval and multiplier with a constant of 2000: the read returns as soon as one
    // byte has come, or after 2000 ms.
    setTimeouts(MAXDWORD, MAXDWORD, 2000);
    char buf[10];
    DWORD n = 0;
    ASSERT_FALSE(ReadFile(h, buf, 10, &n, &ov));
    pty.writeMaster("Z");
    // The limit here is 1500, below the 2000 constant, so the completion comes from the byte and
    // not from the time-out.
    ASSERT_TRUE(signalled(event, 1500));
    EXPECT_TRUE(GetOverlappedResult(h, &ov, &n, FALSE));
    EXPECT_EQ(n, 1u);
}

TEST_F(CommTest, CallsWithoutARecordWaitForCompletion) {
    // The caller's thread id, so that the meter thread can see it sleep in the blocking read.
    const int caller = int(gettid());
    std::thread meter([&] {
        // The bytes come only once the read is blocked on the line.
        EXPECT_TRUE(testsupport::pollUntil([&] { return testsupport::asleepInPoll(caller); }));
        pty.writeMaster("xyz");
    });
    char buf[3];
    DWORD n = 0;
    // With no record the call blocks until all three bytes are read.
    EXPECT_TRUE(ReadFile(h, buf, 3, &n, nullptr));
    meter.join();
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(std::string(buf, 3), "xyz");

    EXPECT_TRUE(WriteFile(h, "ok", 2, &n, nullptr));
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(pty.readMaster(2, 2s), "ok");
}

TEST_F(CommTest, WritesReachTheOtherEnd) {
    const std::string text = "PING\r";
    DWORD n = 0;
    ResetEvent(event);
    // A short write completes at once and signals the event too.
    EXPECT_TRUE(WriteFile(h, text.data(), DWORD(text.size()), &n, &ov));
    EXPECT_EQ(n, text.size());
    EXPECT_TRUE(signalled(event, 0));
    EXPECT_EQ(pty.readMaster(text.size(), 2s), text);

    // More than the line holds stays pending until the other end reads it all.
    std::string big(256 * 1024, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7);
    EXPECT_FALSE(WriteFile(h, big.data(), DWORD(big.size()), &n, &ov));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    // The master must read everything before the pending write can complete.
    EXPECT_EQ(pty.readMaster(big.size(), 10s), big);
    ASSERT_TRUE(GetOverlappedResult(h, &ov, &n, TRUE));
    EXPECT_EQ(n, big.size());
}

TEST_F(CommTest, PurgeEndsAPendingWriteWithoutError) {
    std::string big(256 * 1024, 'w');
    DWORD n = 0;
    // Nobody reads the master, so the big write stays pending until the purge.
    ASSERT_FALSE(WriteFile(h, big.data(), DWORD(big.size()), &n, &ov));
    ASSERT_TRUE(PurgeComm(h, PURGE_TXABORT | PURGE_TXCLEAR));
    // The purge completes the write with success and the count of what had gone, less than the
    // whole.
    ASSERT_TRUE(GetOverlappedResult(h, &ov, &n, TRUE)) << GetLastError();
    EXPECT_LT(n, big.size());
    // The next write is not held up by the aborted one.
    EXPECT_TRUE(WriteFile(h, "k", 1, &n, &ov));
}

TEST_F(CommTest, FullQueueHoldsTheRestBackAndLosesNothing) {
    std::string data(10000, '\0');
    // Letters in turn, so that a lost or repeated stretch shows in the compare.
    for (size_t i = 0; i < data.size(); ++i) data[i] = char('a' + i % 26);
    pty.writeMaster(data);
    COMSTAT st{};
    // The device queue holds at most 4096 bytes, and the rest of the 10000 stays in the terminal.
    ASSERT_TRUE(testsupport::waitUntil([&] { return ClearCommError(h, nullptr, &st) && st.cbInQue == 4096; }));
    // The rest waits in the line and the service thread is idle: a call, which reads the
    // line first, must still find the queue full and no more.
    ASSERT_TRUE(testsupport::waitUntil([&] { return heldByTheLine() > 0 && testsupport::asleepInPoll(service); }));
    ASSERT_TRUE(ClearCommError(h, nullptr, &st));
    EXPECT_EQ(st.cbInQue, 4096u);

    std::string got(data.size(), '\0');
    DWORD n = 0;
    // The read may complete at once or pend. Either way it must in the end get all 10000 bytes in
    // order, the ones left in the terminal included.
    if (!ReadFile(h, got.data(), DWORD(got.size()), &n, &ov)) {
        ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    }
    ASSERT_TRUE(GetOverlappedResult(h, &ov, &n, TRUE));
    EXPECT_EQ(n, data.size());
    EXPECT_EQ(got, data);
}

// A program that reads part of the queue on each EV_RXCHAR must hear of the bytes
// a full queue leaves in the driver: with the mask set on a full queue (as after a
// meter search), and when bytes come while the queue is full. Both ways of waiting:
// on the event, and in GetOverlappedResult, which reads the line itself.
TEST_F(CommTest, BytesHeldBackByAFullQueueAreReceivedCharacters) {
    for (const bool inResult : {false, true}) {
        SCOPED_TRACE(inResult ? "GetOverlappedResult" : "event");
        // The events of a wait, or 0 when it did not end; `meanwhile` runs while it is pending.
        auto waitFor = [&](const std::function<void()> &meanwhile) -> DWORD {
            DWORD events = 0;
            ResetEvent(event);
            if (WaitCommEvent(h, &events, &ov)) return events;
            if (GetLastError() != ERROR_IO_PENDING) return 0;
            meanwhile();
            if (!inResult && signalled(event, 5000)) return events;
            auto done = std::async(std::launch::async, [&] {
                DWORD n;
                return GetOverlappedResult(h, &ov, &n, TRUE);
            });
            if (inResult && done.wait_for(5s) == std::future_status::ready) return done.get() ? events : 0;
            SetCommMask(h, EV_RXCHAR); // ends the wait with no events, so that the test goes on
            done.wait();
            return 0;
        };
        auto queued = [&](DWORD n) {
            return testsupport::waitUntil([&] {
                COMSTAT st{};
                return ClearCommError(h, nullptr, &st) && st.cbInQue == n;
            });
        };
        // No mask and an empty queue first, so that each pass starts from the same state: 4196
        // bytes sent leave 100 in the terminal behind a full queue.
        ASSERT_TRUE(SetCommMask(h, 0));
        ASSERT_TRUE(PurgeComm(h, PURGE_RXCLEAR));
        pty.writeMaster(std::string(4096 + 100, 'x'));
        ASSERT_TRUE(queued(4096));
        ASSERT_TRUE(SetCommMask(h, EV_RXCHAR));
        EXPECT_EQ(waitFor([] {}), DWORD(EV_RXCHAR)) << "mask set on a full queue";

        std::string got(100, '\0');
        DWORD n = 0;
        // Reading 100 bytes makes room for the 100 still in the terminal.
        ASSERT_TRUE(ReadFile(h, got.data(), DWORD(got.size()), &n, nullptr));
        ASSERT_TRUE(queued(4096)); // the rest came in; nothing is left in the driver
        // Those 100 bytes moved into the queue after the last wait and are new, so the next wait
        // reports them at once.
        EXPECT_EQ(waitFor([] {}), DWORD(EV_RXCHAR));
        EXPECT_EQ(waitFor([&] { pty.writeMaster("yz"); }), DWORD(EV_RXCHAR)) << "bytes while the queue is full";
    }
}

TEST_F(CommTest, ClearCommErrorCountsAndPurgeClears) {
    for (int fill : {0x00, 0xFF}) {
        DWORD errors;
        COMSTAT st;
        std::memset(&errors, fill, sizeof errors);
        std::memset(&st, fill, sizeof st);
        // The buffers are filled with 0x00 and 0xFF first, so each field must be written by the
        // call.
        ASSERT_TRUE(ClearCommError(h, &errors, &st));
        EXPECT_EQ(errors, 0u);
        EXPECT_EQ(st.Flags, 0u);
        EXPECT_EQ(st.cbInQue, 0u);
        EXPECT_EQ(st.cbOutQue, 0u);
    }
    pty.writeMaster("1234");
    COMSTAT st{};
    ASSERT_TRUE(testsupport::waitUntil([&] { return ClearCommError(h, nullptr, &st) && st.cbInQue == 4; }));
    ASSERT_TRUE(PurgeComm(h, PURGE_RXCLEAR));
    ASSERT_TRUE(ClearCommError(h, nullptr, &st));
    EXPECT_EQ(st.cbInQue, 0u);

    // 0x10 is not among the purge flags and is refused with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(PurgeComm(h, 0x10));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(CommTest, RxCharIsForNewBytesOnly) {
    // GetCommMask must return exactly the mask that was set.
    ASSERT_TRUE(SetCommMask(h, EV_RXCHAR | EV_RXFLAG));
    DWORD mask = 0;
    GetCommMask(h, &mask);
    EXPECT_EQ(mask, DWORD(EV_RXCHAR | EV_RXFLAG));

    DWORD events = 0xDEAD;
    ASSERT_FALSE(WaitCommEvent(h, &events, &ov));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    pty.writeMaster("ab");
    ASSERT_TRUE(signalled(event));
    DWORD n;
    ASSERT_TRUE(GetOverlappedResult(h, &ov, &n, FALSE));
    EXPECT_EQ(events, DWORD(EV_RXCHAR));

    // The two bytes are still queued, but they are not news.
    ASSERT_FALSE(WaitCommEvent(h, &events, &ov));
    // The call woke the service thread; asleep again, it has looked at the wait.
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::asleepInPoll(service); }));
    EXPECT_FALSE(signalled(event, 0));

    // Bytes while a wait is pending complete it; the event character adds EV_RXFLAG.
    pty.writeMaster(std::string(1, '\0'));
    ASSERT_TRUE(signalled(event));
    EXPECT_EQ(events, DWORD(EV_RXCHAR | EV_RXFLAG));

    // Bytes that came between two waits are reported by the next one at once.
    pty.writeMaster("c");
    // "ab", the NUL and "c" make four queued bytes.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        COMSTAT st{};
        return ClearCommError(h, nullptr, &st) && st.cbInQue == 4;
    }));
    ResetEvent(event);
    // ResetEvent first, so the signalled event below comes from this call completing at once.
    EXPECT_TRUE(WaitCommEvent(h, &events, &ov));
    EXPECT_EQ(events, DWORD(EV_RXCHAR));
    EXPECT_TRUE(signalled(event, 0));
}

TEST_F(CommTest, TxEmptyAfterAWrite) {
    ASSERT_TRUE(SetCommMask(h, EV_TXEMPTY));
    DWORD events = 0;
    ASSERT_FALSE(WaitCommEvent(h, &events, &ov));
    OVERLAPPED wov{};
    HANDLE wev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    wov.hEvent = wev;
    DWORD n;
    // The one-byte write drains the output, which ends the EV_TXEMPTY wait.
    WriteFile(h, "x", 1, &n, &wov);
    ASSERT_TRUE(signalled(event));
    EXPECT_EQ(events, DWORD(EV_TXEMPTY));
    CloseHandle(wev);
}

TEST_F(CommTest, SetCommMaskEndsAPendingWaitWithNoEvents) {
    ASSERT_TRUE(SetCommMask(h, EV_RXCHAR));
    DWORD events = 0xDEAD;
    ASSERT_FALSE(WaitCommEvent(h, &events, &ov));
    ASSERT_TRUE(SetCommMask(h, 0));
    ASSERT_TRUE(signalled(event));
    DWORD n;
    EXPECT_TRUE(GetOverlappedResult(h, &ov, &n, FALSE));
    // A wait ended by a new mask reports no events and still succeeds.
    EXPECT_EQ(events, 0u);

    // A wait needs a mask.
    EXPECT_FALSE(WaitCommEvent(h, &events, &ov));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The shape of a port's event thread: wait, then read what is queued, until the mask
// is cleared from the other thread. No burst may be missed or read twice.
TEST_F(CommTest, EventThreadCyclesSeeEveryBurst) {
    ASSERT_TRUE(SetCommMask(h, EV_RXCHAR));
    // The thread's record lives through every cycle and is used again each time.
    HANDLE waitEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr); // auto-reset, as the port's
    std::atomic<bool> terminated{false};
    std::atomic<int> eventTid{0};
    std::string received;
    std::mutex receivedLock;
    std::thread eventThread([&] {
        eventTid = int(gettid());
        OVERLAPPED wov{};
        wov.hEvent = waitEvent;
        while (!terminated) {
            DWORD mask = 0;
            if (!WaitCommEvent(h, &mask, &wov)) {
                if (GetLastError() != ERROR_IO_PENDING) break;
                // SetCommMask(0) ends a pending wait with no events, so the flag is checked right
                // after waking.
                if (WaitForSingleObject(waitEvent, INFINITE) != WAIT_OBJECT_0 || terminated) break;
            }
            // A wait ended with no events leads back to the loop's test of terminated.
            if (!(mask & EV_RXCHAR)) continue;
            COMSTAT st{};
            // ClearCommError gives the queued count, and reading exactly that many completes at
            // once, so the record needs no event.
            ClearCommError(h, nullptr, &st);
            std::string chunk(st.cbInQue, '\0');
            OVERLAPPED rov{};
            DWORD n = 0;
            if (st.cbInQue && ReadFile(h, chunk.data(), st.cbInQue, &n, &rov)) {
                std::lock_guard g(receivedLock);
                received.append(chunk, 0, n);
            }
        }
    });
    std::string sent;
    for (int i = 0; i < 100; ++i) {
        // Bursts 1000 to 1099 are four digits each, so any burst lost or read twice changes the
        // compare at the end.
        const std::string burst = std::to_string(1000 + i);
        pty.writeMaster(burst);
        sent += burst;
        // Now and then the thread catches up and the next burst finds its wait pending;
        // the others come between two waits.
        if (i % 10 == 0) {
            EXPECT_TRUE(testsupport::waitUntil([&] {
                std::lock_guard g(receivedLock);
                return received.size() == sent.size() && eventTid && testsupport::asleepInPoll(eventTid);
            }));
        }
    }
    EXPECT_TRUE(testsupport::waitUntil([&] {
        std::lock_guard g(receivedLock);
        return received.size() >= sent.size();
    }));
    // terminated is set before the mask is cleared, so the thread woken with no events sees it and
    // leaves.
    terminated = true;
    ASSERT_TRUE(SetCommMask(h, 0));
    eventThread.join();
    EXPECT_EQ(received, sent);
    CloseHandle(waitEvent);
}

TEST_F(CommTest, VanishedDeviceEndsTheWaitOnceAndCostsNoCpu) {
    ASSERT_TRUE(SetCommMask(h, EV_RXCHAR));
    DWORD events = 0xDEAD;
    ASSERT_FALSE(WaitCommEvent(h, &events, &ov));
    OVERLAPPED rov{};
    HANDLE rev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    rov.hEvent = rev;
    char buf[4];
    ASSERT_FALSE(ReadFile(h, buf, 4, nullptr, &rov));
    // "ab" ends the wait, while the four-byte read stays pending with two bytes.
    pty.writeMaster("ab");
    ASSERT_TRUE(signalled(event));
    ASSERT_EQ(events, DWORD(EV_RXCHAR));
    // A second wait is pending when the line goes away.
    ASSERT_FALSE(WaitCommEvent(h, &events, &ov));

    // Closing the master hangs up the slave, which ends the pending wait and the pending read
    // alike.
    pty.closeMaster();
    ASSERT_TRUE(signalled(event));
    DWORD n;
    EXPECT_FALSE(GetOverlappedResult(h, &ov, &n, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(events, 0u);
    ASSERT_TRUE(signalled(rev));
    EXPECT_FALSE(GetOverlappedResult(h, &rov, &n, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The read fails but still reports the two bytes it had taken.
    EXPECT_EQ(n, 2u); // what came before the end is kept
    EXPECT_EQ(std::string(buf, 2), "ab");

    // The next calls fail at once instead of pending again.
    SetLastError(0);
    EXPECT_FALSE(WaitCommEvent(h, &events, &ov));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(ReadFile(h, buf, 4, nullptr, &rov));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(WriteFile(h, buf, 4, nullptr, &rov));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // The hung-up line must not keep the service thread busy: it sleeps until called.
    EXPECT_TRUE(testsupport::waitUntil([&] { return testsupport::asleepWithoutTimeout(service); }));

    EXPECT_TRUE(CloseHandle(h));
    h = INVALID_HANDLE_VALUE;
    CloseHandle(rev);
}

// Every way the device finds its line gone ends alike: what was pending completes with
// the one code (DeviceGone: the Win32 value 5, which callers rely on), and every later
// call fails with it at once.
TEST(CommVanish, EveryWayIntoAGoneDeviceEndsWithTheOneCode) {
    static_assert(ERROR_DEVICE_GONE == 5 && DeviceGone(ERROR_ACCESS_DENIED));
    enum Way { PendingRead, PendingWait, WaiterReadsTheLine, FullQueueHangsUp, PendingWrite, NextCall };
    const char *names[] = {"a pending read", "a pending event wait", "a waiter reading the line",
                           "a full queue",   "a pending write",      "nothing pending: the next call"};
    for (const Way way : {PendingRead, PendingWait, WaiterReadsTheLine, FullQueueHangsUp, PendingWrite, NextCall}) {
        SCOPED_TRACE(names[way]);
        testsupport::PtyPair pty;
        HANDLE h = openPort(pty.slavePath());
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        OVERLAPPED ov{};
        ov.hEvent = done;
        // static keeps the megabyte off the stack; the pending write needs more than the terminal
        // holds.
        static char buf[1 << 20];
        DWORD events = 0, n = 0;
        std::atomic<DWORD> waiterError{0};
        std::atomic<int> waiterTid{0};
        std::thread waiter;
        switch (way) {
            case PendingRead: ASSERT_FALSE(ReadFile(h, buf, 4, nullptr, &ov)); break;
            case PendingWait:
                ASSERT_TRUE(SetCommMask(h, EV_RXCHAR));
                ASSERT_FALSE(WaitCommEvent(h, &events, &ov));
                break;
            case WaiterReadsTheLine:
                ASSERT_FALSE(ReadFile(h, buf, 4, nullptr, &ov));
                waiter = std::thread([&] {
                    waiterTid = int(gettid());
                    DWORD got = 0;
                    waiterError = GetOverlappedResult(h, &ov, &got, TRUE) ? 0 : GetLastError();
                });
                // The waiter sleeps in poll inside GetOverlappedResult, so the waiter is the one
                // reading the line when the hang-up comes.
                ASSERT_TRUE(testsupport::pollUntil([&] { return waiterTid && testsupport::asleepInPoll(waiterTid); }));
                break;
            case FullQueueHangsUp: {
                // Nothing more is read into a full queue; the hang-up still ends the wait.
                pty.writeMaster(std::string(5000, 'x'));
                COMSTAT st{};
                ASSERT_TRUE(
                    testsupport::pollUntil([&] { return ClearCommError(h, nullptr, &st) && st.cbInQue == 4096; }));
                // EV_CTS cannot happen on a pty, so only the hang-up can end this wait, since no
                // received byte reaches the full queue.
                ASSERT_TRUE(SetCommMask(h, EV_CTS));
                ASSERT_FALSE(WaitCommEvent(h, &events, &ov));
                break;
            }
            case PendingWrite:
                // More than the terminal holds while nobody reads the other end.
                ASSERT_FALSE(WriteFile(h, buf, sizeof buf, nullptr, &ov));
                ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
                break;
            case NextCall: break;
        }
        pty.closeMaster();
        if (way == WaiterReadsTheLine) {
            waiter.join();
            EXPECT_TRUE(DeviceGone(waiterError)) << waiterError;
        }
        if (way == NextCall) {
            // A call finds it once the terminal has hung up, which follows the close.
            COMSTAT st{};
            // The hang-up reaches the device only after the close, so the check is repeated until
            // a call fails.
            ASSERT_TRUE(testsupport::pollUntil([&] { return !ClearCommError(h, nullptr, &st); }));
        } else {
            ASSERT_TRUE(signalled(done));
            EXPECT_FALSE(GetOverlappedResult(h, &ov, &n, FALSE));
            EXPECT_TRUE(DeviceGone(GetLastError())) << GetLastError();
        }
        struct Call {
            const char *name;
            std::function<BOOL()> call;
        };
        COMSTAT st{};
        OVERLAPPED later{};
        // Each later call must fail at once with the gone-device code, not pend.
        const Call calls[] = {
            {"ReadFile", [&] { return ReadFile(h, buf, 4, nullptr, &later); }},
            {"WriteFile", [&] { return WriteFile(h, buf, 4, nullptr, &later); }},
            {"WaitCommEvent", [&] { return WaitCommEvent(h, &events, &later); }},
            {"ClearCommError", [&] { return ClearCommError(h, nullptr, &st); }},
            {"EscapeCommFunction", [&] { return EscapeCommFunction(h, SETDTR); }},
            {"GetCommModemStatus", [&] { return GetCommModemStatus(h, &events); }},
        };
        for (const Call &c : calls) {
            SetLastError(0);
            EXPECT_FALSE(c.call()) << c.name;
            EXPECT_TRUE(DeviceGone(GetLastError())) << c.name << ": " << GetLastError();
        }
        EXPECT_TRUE(CloseHandle(h));
        CloseHandle(done);
    }
}

TEST_F(CommTest, ModemLinesAndEscapesOnALineWithoutThem) {
    for (int fill : {0x00, 0xFF}) {
        DWORD status;
        std::memset(&status, fill, sizeof status);
        ASSERT_TRUE(GetCommModemStatus(h, &status));
        // The status is 0, however the variable was filled before the call.
        EXPECT_EQ(status, 0u); // a pty has no modem lines
    }
    for (DWORD f : {SETDTR, CLRDTR, SETRTS, CLRRTS, SETBREAK, CLRBREAK, RESETDEV})
        EXPECT_TRUE(EscapeCommFunction(h, f)) << f;
    // 42 is no escape function and is refused with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(EscapeCommFunction(h, 42));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(CommTest, XoffHoldsOutputUntilXon) {
    // SETXOFF holds output as if the other end had sent XOFF.
    ASSERT_TRUE(EscapeCommFunction(h, SETXOFF));
    DWORD n = 0;
    char bytes[] = "held";
    if (!WriteFile(h, bytes, 4, &n, &ov)) {
        ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    }
    // The caller's buffer is free again once the write has started: the bytes that go
    // are those it held then.
    std::memcpy(bytes, "XXXX", 4);
    // The service thread has tried the line and sleeps until it may write: none of the
    // four bytes has gone.
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::asleepInPoll(service); }));
    COMSTAT st{};
    ASSERT_TRUE(ClearCommError(h, nullptr, &st));
    // While held, ClearCommError reports fXoffHold and the four bytes still waiting to go.
    EXPECT_TRUE(st.Flags & COMSTAT::fXoffHold);
    EXPECT_EQ(st.cbOutQue, 4u);
    ASSERT_TRUE(EscapeCommFunction(h, SETXON));
    // "held", not "XXXX": the write took its bytes before the buffer was overwritten.
    EXPECT_EQ(pty.readMaster(4, 2s), "held");
}

TEST_F(CommTest, EveryCallOnAClosedHandleFailsWithInvalidHandle) {
    ASSERT_TRUE(CloseHandle(h));
    HANDLE closed = h;
    h = INVALID_HANDLE_VALUE;
    DCB dcb{};
    COMMTIMEOUTS t{};
    COMSTAT st{};
    DWORD d = 0;
    char buf[1];
    struct Case {
        const char *name;
        std::function<BOOL(HANDLE)> call;
    } cases[] = {
        {"SetupComm", [&](HANDLE x) { return SetupComm(x, 1024, 1024); }},
        {"GetCommState", [&](HANDLE x) { return GetCommState(x, &dcb); }},
        {"SetCommState", [&](HANDLE x) { return SetCommState(x, &dcb); }},
        {"GetCommTimeouts", [&](HANDLE x) { return GetCommTimeouts(x, &t); }},
        {"SetCommTimeouts", [&](HANDLE x) { return SetCommTimeouts(x, &t); }},
        {"ReadFile", [&](HANDLE x) { return ReadFile(x, buf, 1, &d, &ov); }},
        {"WriteFile", [&](HANDLE x) { return WriteFile(x, buf, 1, &d, &ov); }},
        {"SetCommMask", [&](HANDLE x) { return SetCommMask(x, EV_RXCHAR); }},
        {"WaitCommEvent", [&](HANDLE x) { return WaitCommEvent(x, &d, &ov); }},
        {"ClearCommError", [&](HANDLE x) { return ClearCommError(x, &d, &st); }},
        {"PurgeComm", [&](HANDLE x) { return PurgeComm(x, PURGE_RXCLEAR); }},
        {"EscapeCommFunction", [&](HANDLE x) { return EscapeCommFunction(x, SETDTR); }},
        {"GetCommModemStatus", [&](HANDLE x) { return GetCommModemStatus(x, &d); }},
        {"CloseHandle", [&](HANDLE x) { return CloseHandle(x); }},
    };
    for (const auto &c : cases)
        for (HANDLE x : {closed, INVALID_HANDLE_VALUE, event}) {
            if (x == event && std::string(c.name) == "CloseHandle") continue; // valid for that one
            SetLastError(0);
            EXPECT_FALSE(c.call(x)) << c.name;
            EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << c.name;
        }
}

// Events and errors come from comparing two snapshots of the line. Each case changes a copy of its
// starting snapshot and checks what CommEventsBetween and CommErrorsBetween report.
TEST(CommEvents, DiffOfTwoSnapshots) {
    LineState base;
    base.received = 10;
    base.inQueue = 10;
    base.inQueueSize = 100;
    base.modemKnown = true;
    base.modem = MS_CTS_ON | MS_RING_ON;
    // counted differs from base only in countersKnown, which the counter cases need in both
    // snapshots.
    LineState counted = base;
    counted.countersKnown = true;

    struct Case {
        const char *what;
        LineState before;
        void (*change)(LineState &);
        DWORD events;
        DWORD errors;
    } cases[] = {
        {"nothing", base, [](LineState &) {}, 0, 0},
        {"bytes still queued", base, [](LineState &s) { s.inQueue = 10; }, 0, 0},
        {"new bytes", base,
         [](LineState &s) {
             s.received += 3;
             s.inQueue += 3;
         },
         EV_RXCHAR, 0},
        {"event character", base,
         [](LineState &s) {
             s.received++;
             s.flagChars++;
         },
         EV_RXCHAR | EV_RXFLAG, 0},
        {"output drained", base, [](LineState &s) { s.outputDrains++; }, EV_TXEMPTY, 0},
        {"queue reaches 80 %", base,
         [](LineState &s) {
             s.received += 70;
             s.inQueue = 80;
         },
         EV_RXCHAR | EV_RX80FULL, 0},
        {"queue stays above 80 %",
         [] {
             LineState s;
             s.inQueue = 90;
             s.inQueueSize = 100;
             return s;
         }(),
         [](LineState &s) {
             s.received++;
             s.inQueue = 91;
         },
         EV_RXCHAR, 0},
        {"CTS dropped", base, [](LineState &s) { s.modem &= ~MS_CTS_ON; }, EV_CTS, 0},
        {"DSR and RLSD up", base, [](LineState &s) { s.modem |= MS_DSR_ON | MS_RLSD_ON; }, EV_DSR | EV_RLSD, 0},
        {"ring ends", base, [](LineState &s) { s.modem &= ~MS_RING_ON; }, EV_RING, 0},
        {"ring starts",
         [] {
             LineState s;
             s.modemKnown = true;
             return s;
         }(),
         [](LineState &s) { s.modem = MS_RING_ON; }, 0, 0},
        {"modem lines unknown after", base,
         [](LineState &s) {
             s.modemKnown = false;
             s.modem = 0;
         },
         0, 0},
        {"CTS toggled twice between snapshots", counted, [](LineState &s) { s.cts += 2; }, EV_CTS, 0},
        {"break", counted, [](LineState &s) { s.brk++; }, EV_BREAK, CE_BREAK},
        {"frame error", counted, [](LineState &s) { s.frame++; }, EV_ERR, CE_FRAME},
        {"parity and overrun", counted,
         [](LineState &s) {
             s.parity++;
             s.overrun++;
         },
         EV_ERR, CE_RXPARITY | CE_OVERRUN},
        {"buffer overrun", counted, [](LineState &s) { s.bufferOverrun++; }, EV_ERR, CE_RXOVER},
        {"counters missing before", base,
         [](LineState &s) {
             s.countersKnown = true;
             s.frame = 5;
         },
         0, 0},
    };
    for (const auto &c : cases) {
        LineState after = c.before;
        c.change(after);
        // Worked rules from the cases: 10 of 100 growing to 80 crosses 80 % and adds EV_RX80FULL,
        // while 90 to 91 stays above it and adds nothing. A ring ending gives EV_RING and a ring
        // starting gives nothing. Counters known only afterwards give nothing.
        EXPECT_EQ(CommEventsBetween(c.before, after), c.events) << c.what;
        EXPECT_EQ(CommErrorsBetween(c.before, after), c.errors) << c.what;
    }
}

// A test program lists no port of the machine: a search as root would write to it (the
// console on ttyS0) and set its line.
TEST(CommPorts, TestProgramsListNoMachinePort) {
    // Without METER_PORTS only the machine's own ports would be listed, and a test program lists
    // none.
    unsetenv("METER_PORTS");
    EXPECT_EQ(EnumSerialPorts(), std::vector<std::string>{});
}

TEST(CommPorts, EnvironmentPortsComeFirstInTheirOrder) {
    // The machine's own ports after them (the test programs list none): listing reads
    // sysfs and opens no device.
    SetTtyClassFolder("/sys/class/tty");
    // The destructor puts the folder back even when an ASSERT below leaves the test early.
    struct Restore {
        ~Restore() { SetTtyClassFolder("/nonexistent/no-ttys"); }
    } restore;
    // The empty entry and the second /tmp/simB are dropped, and the order of the first mentions is
    // kept.
    setenv("METER_PORTS", "/tmp/simB:/tmp/simA::/tmp/simB", 1);
    const auto ports = EnumSerialPorts();
    unsetenv("METER_PORTS");
    ASSERT_GE(ports.size(), 2u);
    EXPECT_EQ(ports[0], "/tmp/simB");
    EXPECT_EQ(ports[1], "/tmp/simA");
    // The machine's ports follow the environment's, each under /dev/, and none repeats a listed
    // path.
    for (size_t i = 2; i < ports.size(); ++i) {
        EXPECT_EQ(ports[i].rfind("/dev/", 0), 0u) << ports[i];
        EXPECT_NE(ports[i], "/tmp/simB");
    }
    // The same list twice: the order is stable.
    EXPECT_EQ(EnumSerialPorts(), EnumSerialPorts());
}
