// The live poll's pick of a frame as a table of lines: the counted waits, the last six
// bytes, what starts it again and when the link counts as lost.

#include "ExchangePlay.h"

#include "slm/core/LiveFrame.h"
#include "slm/core/Meter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace slm;

TEST(LiveFrame, PickTable) {
    const QByteArray live = vb::Bytes({0x02, 0x31, 0x20, 0x02, 0x8E, 0x03});
    const QByteArray other = vb::Bytes({0x02, 0x75, 0x61, 0x04, 0xB0, 0x03});
    const QByteArray unframed = vb::Bytes({0x31, 0x20, 0x02, 0x8E, 0x03, 0x02});
    const std::string twenty(20, 'W');
    struct Case {
        const char *what;
        std::vector<QByteArray> during; // arriving in each wait; none after the last
        std::string trace;
        QByteArray frame; // empty: the link is lost
    };
    const Case cases[] = {
        {"a frame in the first wait", {live}, "DWR.", live},
        {"split over three waits", {live.left(2), live.mid(2, 2), live.mid(4)}, "DWWWR.", live},
        {"two frames: the last six bytes", {live + other}, "DWR.", other},
        {"unframed: dropped and picked again", {unframed, live}, "DWRDWR.", live},
        {"the idle frame answers a probe: picked again", {IdleFrame(), live}, "DWRDWR.", live},
        {"twenty waits without six bytes", {live.left(5)}, "D" + twenty + "D.", {}},
        {"the sixth byte in the twentieth wait is too late",
         {live.left(5), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, live.mid(5)},
         "D" + twenty + "D.",
         {}},
        {"the count starts again with each pick",
         {{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, unframed, live},
         "D" + std::string(19, 'W') + "RDWR.",
         live},
    };
    for (const Case &c : cases) {
        LiveFramePick pick;
        slmtest::Line line;
        line.during = [&](int k) { return size_t(k) < c.during.size() ? c.during[size_t(k)] : QByteArray(); };
        const slmtest::Played p = slmtest::play(pick, line, 200);
        EXPECT_EQ(p.trace, c.trace) << c.what;
        EXPECT_EQ(pick.lost(), c.frame.isEmpty()) << c.what;
        if (!c.frame.isEmpty()) {
            EXPECT_EQ(pick.frame(), c.frame) << c.what;
        }
        for (double w : p.waits) EXPECT_EQ(w, 0.01) << c.what;
    }
}
