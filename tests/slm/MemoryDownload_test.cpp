// The Memory key's download as a table of meters on bytes: the size, the pointer and
// the image with their retries, and a request made anew when another handler used the
// line during its wait.

#include "ExchangePlay.h"

#include "slm/core/Meter.h"
#include "slm/core/MemoryDownload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace slm;

namespace {

QByteArray storedSet(int records, int sampling) {
    QByteArray s(50, '\0');
    s[1] = char(0x55), s[2] = char(0xAA);
    s[4] = char(sampling >> 8), s[5] = char(sampling);
    for (int i = 0; i < records; ++i) s.append(char(0x02), 1).append(char(0x8A + i), 1);
    return s;
}

// A meter with two sets of 3 and 1 records (sampling 60 and 1 s) in a 128 K memory.
struct Meter {
    QByteArray memory = storedSet(3, 60) + storedSet(1, 1);
    int badPointers = 0, silentImages = 0, unmarkedImages = 0;
    QByteArray sizeReply = vb::Bytes({0x02, 0x1B, 0x1B, 0x1B, 2, 0x03});

    QByteArray answer(const QByteArray &command) {
        if (command == QByteArray(1, '\0')) return IdleFrame();
        if (command.startsWith('G')) return sizeReply;
        if (command.startsWith('R')) {
            const int p = 16 + int(memory.size());
            QByteArray r = vb::Bytes({0x02, 0xAA, p >> 16, (p >> 8) & 0xFF, p & 0xFF, 0x03});
            if (badPointers > 0 && badPointers--) r[0] = 0x55;
            return r;
        }
        if (command.startsWith('U')) {
            if (silentImages > 0 && silentImages--) return {};
            QByteArray image = QByteArray(1, 0x02) + memory + QByteArray(1, 0x03);
            if (unmarkedImages > 0 && unmarkedImages--) image[1] = char(0xFF);
            return image;
        }
        return {};
    }
};

// The commands written, NUL probes left out.
std::string commands(const slmtest::Played &p) {
    std::string out;
    for (const QByteArray &w : p.written)
        if (w != QByteArray(1, '\0')) out += w[0];
    return out;
}

slmtest::Played run(MemoryDownload &x, Meter &meter, const std::function<bool(int)> &used = {}, int steps = 5000) {
    slmtest::Line line;
    line.answer = [&](int, const QByteArray &c) { return meter.answer(c); };
    if (used) line.lineUsed = used;
    return slmtest::play(x, line, steps);
}

} // namespace

TEST(MemoryDownload, StepsOfADownload) {
    Meter meter;
    MemoryDownload x;
    const slmtest::Played p = run(x, meter);
    // Size: handshake, "G", 0.02 s, read. Pointer: input dropped, handshake, "R",
    // 0.02 s, read. 0.5 s. Image: input dropped, handshake, "U", 0.2 s, read, a round
    // of events. The input dropped at the end. Every ask about the line before a read.
    EXPECT_EQ(p.trace, "DNWRCWARS"
                       "DDNWRCWARF"
                       "W"
                       "DDNWRCWARWAP"
                       "D.");
    EXPECT_EQ(p.waits, (std::vector<double>{0.2, 0.02, 0.2, 0.02, 0.5, 0.2, 0.2, 0}));
    EXPECT_EQ(commands(p), "GRU");
    EXPECT_EQ(p.written[1], QByteArray("G\0\0\0", 4));
    EXPECT_EQ(p.written[3], QByteArray("R\0\0\x21", 4));
    EXPECT_EQ(p.written[5], QByteArray("U\0\0\0", 4));
    EXPECT_EQ(x.memorySize(), 128);
    EXPECT_EQ(x.pointer(), 16 + 108);
    EXPECT_EQ(x.dataLength(), 110);
    EXPECT_EQ(x.shown(), 110);
    EXPECT_FALSE(x.noData());
    ASSERT_EQ(x.sets().size(), 2u);
    EXPECT_EQ(x.sets()[0].Records, 3);
    EXPECT_EQ(x.sets()[0].Sampling, 60);
    EXPECT_EQ(x.sets()[0].Bytes, meter.memory.left(56));
    EXPECT_EQ(x.sets()[1].Records, 1);
    EXPECT_EQ(x.sets()[1].Bytes.size(), 52);
}

TEST(MemoryDownload, RetriesAndTheirCommands) {
    struct Case {
        const char *what;
        std::function<void(Meter &)> meter;
        std::function<bool(int)> used; // the answer to each ask
        std::string commands;
        long halfSeconds; // waits of 0.5 s: after the pointer, and before a request made again
        double memorySize;
    };
    // Asks in a plain download: 0 after the size's wait, 1 before the pointer's read,
    // 2 after the image's wait, 3 after its round of events.
    const auto usedAt = [](int ask) { return [ask](int k) { return k == ask; }; };
    const Case cases[] = {
        {"the pointer unframed twice", [](Meter &m) { m.badPointers = 2; }, {}, "GRRRU", 3, 128},
        {"the image not answered once", [](Meter &m) { m.silentImages = 1; }, {}, "GRUU", 2, 128},
        {"the image without its marker once", [](Meter &m) { m.unmarkedImages = 1; }, {}, "GRUU", 2, 128},
        {"a size reply of five bytes", [](Meter &m) { m.sizeReply.chop(1); }, {}, "GRU", 1, 64},
        {"a size reply without 1B 1B 1B", [](Meter &m) { m.sizeReply[2] = 0x1C; }, {}, "GRU", 1, 64},
        // The size and the pointer are asked again at once, the image after 0.5 s.
        {"the line used in the size's wait", {}, usedAt(0), "GGRU", 1, 128},
        {"the line used in the pointer's wait", {}, usedAt(1), "GRRU", 1, 128},
        {"the line used in the image's wait", {}, usedAt(2), "GRUU", 2, 128},
        {"the line used while the image comes", {}, usedAt(3), "GRUU", 2, 128},
    };
    for (const Case &c : cases) {
        Meter meter;
        if (c.meter) c.meter(meter);
        MemoryDownload x;
        const slmtest::Played p = run(x, meter, c.used);
        EXPECT_EQ(p.trace.back(), '.') << c.what;
        EXPECT_EQ(commands(p), c.commands) << c.what;
        EXPECT_EQ(std::count(p.waits.begin(), p.waits.end(), 0.5), c.halfSeconds) << c.what;
        EXPECT_EQ(x.memorySize(), c.memorySize) << c.what;
        EXPECT_EQ(x.sets().size(), 2u) << c.what;
    }
}

TEST(MemoryDownload, AnEmptyMemoryAndAnImageTooShortToHoldASet) {
    {
        Meter meter;
        meter.memory.clear(); // p = 16
        MemoryDownload x;
        const slmtest::Played p = run(x, meter);
        EXPECT_TRUE(x.noData());
        EXPECT_EQ(commands(p), "GR");
        EXPECT_EQ(p.trace.substr(p.trace.size() - 3), "AR.");
        EXPECT_TRUE(x.sets().empty());
    }
    {
        // A 49-byte set: the image is asked for again without end.
        Meter meter;
        meter.memory = storedSet(0, 1).left(49);
        MemoryDownload x;
        const slmtest::Played p = run(x, meter, {}, 400);
        EXPECT_EQ(p.trace.find('.'), std::string::npos);
        EXPECT_GE(std::count(p.trace.begin(), p.trace.end(), 'P'), 5);
        EXPECT_EQ(commands(p).substr(0, 5), "GRUUU");
    }
}

TEST(MemoryDownload, ProgressAsTheImageComesInPieces) {
    Meter meter;
    MemoryDownload x;
    slmtest::Line line;
    // The image comes 40 bytes a wait.
    QByteArray rest;
    line.answer = [&](int, const QByteArray &c) {
        if (!c.startsWith('U')) return meter.answer(c);
        rest = meter.answer(c);
        return QByteArray();
    };
    line.during = [&](int) {
        const QByteArray piece = rest.left(40);
        rest.remove(0, 40);
        return piece;
    };
    const slmtest::Played p = slmtest::play(x, line);
    EXPECT_EQ(p.trace.back(), '.');
    EXPECT_EQ(std::count(p.trace.begin(), p.trace.end(), 'P'), 3); // 40, 80, 110
    EXPECT_EQ(x.shown(), 110);
    // Until the data length is in, each round of events sleeps up to 50 ms.
    EXPECT_EQ(std::count(p.waits.begin(), p.waits.end(), 0.05), 2);
    EXPECT_EQ(x.sets().size(), 2u);
}
