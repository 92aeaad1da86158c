// The handshake: as a table of meters on bytes (only the last six bytes count), and on
// a pseudo-terminal, where the program's waits and writes are the subject.

#include "ExchangePlay.h"

#include "slm/MeterExchange.h"
#include "slm/core/Meter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace slm;

namespace {

// This live frame is shared by the cases: 0x02 first, 0x03 last, six bytes in all.
const QByteArray Live = vb::Bytes({0x02, 0x31, 0x20, 0x02, 0x8E, 0x03});

} // namespace

TEST(MeterLink, HandshakeEndsOnlyOnATrailingIdleFrame) {
    struct Case {
        const char *what;
        // Reply k answers probe k. Past the end of the list, the last reply is given to every
        // further probe.
        std::vector<QByteArray> replies; // to each probe; the last one repeats
        std::string trace;
    };
    const QByteArray idle = IdleFrame();
    const Case cases[] = {
        {"idle at once", {idle}, "DNWR."},
        {"twelve bytes ending in a live frame: again", {idle + Live, idle}, "DNWRDNWR."},
        {"twelve bytes ending in the idle frame", {Live + idle}, "DNWR."},
        {"three bytes a probe: probes until six are there", {idle.left(3), idle.mid(3)}, "DNWNWR."},
        {"bytes astray before the idle frame", {Live.left(5), Live.mid(5) + idle}, "DNWNWR."},
        {"silence: a probe and its wait for ever", {QByteArray()}, "DNWNWNWNWNWNWNWNWNW"},
    };
    // Each case is played for as many steps as its trace has characters. This is what stops the
    // silent case after its nine probes, since that handshake would never end.
    for (const Case &c : cases) {
        Handshake h(0.2);
        slmtest::Line line;
        line.answer = [&](int k, const QByteArray &) {
            return c.replies[std::min<size_t>(size_t(k), c.replies.size() - 1)];
        };
        const slmtest::Played p = slmtest::play(h, line, int(c.trace.size()));
        EXPECT_EQ(p.trace, c.trace) << c.what;
        // The handshake is done exactly when its trace ends in '.'.
        EXPECT_EQ(h.done(), c.trace.back() == '.') << c.what;
        for (double w : p.waits) EXPECT_EQ(w, 0.2) << c.what;
    }
    // The link-lost routine probes every 0.02 s.
    Handshake fast(0.02);
    slmtest::Line answered;
    answered.answer = [](int, const QByteArray &) { return IdleFrame(); };
    EXPECT_EQ(slmtest::play(fast, answered).waits, std::vector<double>{0.02});
}

TEST(MeterLink, HandshakeOnTheLine) {
    // METER_PORTS holds the slave path of a pseudo-terminal before port 1 is opened, so the test
    // can act as the meter on the master side.
    testsupport::PtyPair pty;
    qputenv("METER_PORTS", QByteArray::fromStdString(pty.slavePath()));
    vb::MSComm com;
    com.SetCommPort(1);
    com.SetSettings("9600,n,8,1");
    com.SetPortOpen(true);

    const QByteArray live = vb::Bytes({0x02, 0x31, 0x20, 0x02, 0x8E, 0x03});
    // First probe: twelve bytes ending in a live frame; later ones end in the idle frame.
    const QByteArray replies[] = {IdleFrame() + live, live + IdleFrame(), IdleFrame()};
    int probes = 0;
    std::string commands;
    // Every 5 ms this plays the meter. A NUL that arrives while no command byte has come counts as
    // a probe and gets the next reply, with the third reply repeating. Every other byte is
    // collected as the command.
    QTimer meter;
    QObject::connect(&meter, &QTimer::timeout, [&] {
        char buf[64];
        pollfd p{pty.master(), POLLIN, 0};
        while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(pty.master(), buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; ++i) {
                // The commands.empty() test keeps the NULs inside "K\0\0\x01" from counting as
                // probes once 'K' has arrived.
                if (buf[i] == '\0' && commands.empty()) {
                    pty.writeMaster(replies[std::min(probes, 2)].toStdString());
                    ++probes;
                } else {
                    commands += buf[i];
                }
            }
        }
    });
    meter.start(5);
    // The first reply ends in a live frame, so a second probe is needed, and the resync stops when
    // its reply ends in the idle frame.
    EXPECT_TRUE(ResyncMeter(com, 0.05));
    EXPECT_EQ(probes, 2);

    // Sending a command makes its own handshake first, which is the third probe, and then writes
    // the four bytes.
    EXPECT_TRUE(SendMeterCommand(com, vb::Bytes({'K', 0, 0, 1})));
    EXPECT_EQ(probes, 3);
    // The timer reads the written bytes on its own schedule, so the test waits up to 2 s for all
    // four.
    testsupport::waitUntil([&] { return commands.size() >= 4; }, std::chrono::seconds(2));
    EXPECT_EQ(commands, std::string("K\0\0\x01", 4));
    meter.stop();
    // Closing the port and removing METER_PORTS keeps this pseudo-terminal out of later tests.
    com.SetPortOpen(false);
    qunsetenv("METER_PORTS");
}
