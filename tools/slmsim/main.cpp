// slmsim: a simulated sound level meter on a pseudo-terminal. Prints the terminal's
// path, logs every command to stderr and runs until killed.

#include "SlmMeter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <termios.h>
#include <vector>
#include <unistd.h>

using namespace slmsim;

namespace {

// Printed to stdout for --help and to stderr after an unknown option. The options and control
// lines listed here are matched by hand against parseOptions and control.
const char *usage = "usage: slmsim [options]\n"
                    "A simulated sound level meter on a pseudo-terminal (9600 8N1). The first line on\n"
                    "stdout is the terminal's path; every command received is logged to stderr.\n"
                    "\n"
                    "  --range N          range code 0-5 (80/20 ... 130/70), default 2\n"
                    "  --weighting W      FAST, SLOW or IMP, default FAST\n"
                    "  --c                frequency weighting C (default A)\n"
                    "  --level DB         the same level on every sub-frame\n"
                    "  --levels A,B,...   sub-frame levels, repeated in turn\n"
                    "  --subframe-ms MS   time per sub-frame, default 125 (eight make one display)\n"
                    "  --memory N         memory size in 64 K blocks, default 4\n"
                    "  --sampling S       the meter's sampling time in seconds, default 1\n"
                    "  --clock 'YYYY-MM-DD hh:mm:ss'   the meter clock at start (default: PC clock)\n"
                    "  --streaming        stream live frames from the start, without waiting for \"A\"\n"
                    "stored data sets (what \"U\" downloads; lists are used in turn, set by set):\n"
                    "  --sets N           number of stored sets; 0, the default, is an empty memory\n"
                    "  --records A,B,...  records per set, default 100\n"
                    "  --set-sampling A,B,...  sampling time per set in seconds, default 1\n"
                    "  --set-range A,B,...     range code per set, default the --range value\n"
                    "  --set-flags A,B,...     weighting byte per set in hex (time weighting bits 0-1,\n"
                    "                     C bit 5), default 0: FAST, A\n"
                    "  --set-levels A,B,...    record levels in dB, repeated in turn in every set\n"
                    "                     (default: a varying level)\n"
                    "  --set-start 'YYYY-MM-DD hh:mm:ss'  start of the first set (default: a day ago);\n"
                    "                     each later set starts a minute after the one before ends\n"
                    "  --paced            send the memory image at the line's real pace, 960 bytes a\n"
                    "                     second (default: as fast as the terminal takes it)\n"
                    "misbehaviour:\n"
                    "  --silent           answer nothing\n"
                    "  --garbage          random bytes in place of every frame and answer\n"
                    "  --bad-framing      live frames without STX/ETX\n"
                    "  --miss-subframe N  never send sub-frame N\n"
                    "  --bad-replies N    the first N answers to queries are bad (clock replies\n"
                    "                     without their AA byte, the others badly framed)\n"
                    "  --bad-pointer N    the first N memory-pointer replies come without framing\n"
                    "  --unmarked-image N the first N memory images start without the set marker\n"
                    "  --silent-image N   the first N \"U\" requests get no answer\n"
                    "\n"
                    "Lines on stdin change the behaviour while running: silent, answer, garbage, clean,\n"
                    "badframe on|off, miss N|off, level DB, range N, badreplies N, badpointer N,\n"
                    "unmarked N, silentimage N, paced on|off; each is answered on stdout with\n"
                    "'ok <line>' or 'error <line>' once it has taken effect.\n";

// Set by --paced and by the "paced" control line, and read by Line's pollTimeout and sendImage.
// When true, the memory image is metered out at kBytesPerMs rather than as fast as write accepts
// it.
bool paced = false;

// Splits with getline: "1,,2" gives three pieces with an empty middle one, an empty text gives
// none, and a trailing comma adds no empty piece.
std::vector<std::string> split(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string v;
    while (std::getline(in, v, ',')) out.push_back(v);
    return out;
}

// strtol runs with no error check, so a piece with no digits becomes 0. With base 16 for
// --set-flags, "20" becomes 32, which is bit 5.
std::vector<int> intList(const std::string &text, int base = 10) {
    std::vector<int> out;
    for (const std::string &v : split(text)) out.push_back(int(std::strtol(v.c_str(), nullptr, base)));
    return out;
}

// Cycles through the list by index: list {10,20} with k = 3 gives list[1] = 20. An empty list
// gives the fallback for every k.
template <typename T> T pick(const std::vector<T> &list, size_t k, T fallback) {
    return list.empty() ? fallback : list[k % list.size()];
}

// Milliseconds since `start` on the monotonic clock, so the frame schedule, log stamps and pacing
// do not jump when the wall clock is set.
std::int64_t nowMs(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Hex bytes separated by single spaces, for example {0x02,0x41} gives "02 41".
std::string hex(const Bytes &b) {
    std::string s;
    char buf[4];
    for (size_t i = 0; i < b.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", b[i]);
        s += buf;
    }
    return s;
}

// Applies one stdin control line to the meter. The first word picks the setting and the second is
// its argument, which is empty when missing. Numbers go through atoi/atof, so a missing or
// non-numeric argument reads as 0, and "badframe" with no argument turns bad framing on. It
// returns false only for an unknown first word, and then nothing changes.
bool control(SlmMeter &m, const std::string &line) {
    std::istringstream in(line);
    std::string word, arg;
    in >> word >> arg;
    if (word == "silent")
        m.mis.silent = true;
    else if (word == "answer")
        m.mis.silent = false;
    else if (word == "garbage")
        m.mis.garbage = true;
    else if (word == "clean") {
        // clean leaves silent and the reply, pointer and image counters as they are.
        m.mis.garbage = false;
        m.mis.badFraming = false;
        m.mis.missSubFrame = -1;
    } else if (word == "badframe")
        m.mis.badFraming = arg != "off";
    else if (word == "miss")
        m.mis.missSubFrame = arg == "off" ? -1 : std::atoi(arg.c_str());
    else if (word == "level") {
        // The sub-frame list is emptied along with the new steady level, so no --levels list
        // remains beside it.
        m.steadyLevel = std::atof(arg.c_str());
        m.levels.clear();
    } else if (word == "range")
        m.rangeCode = std::clamp(std::atoi(arg.c_str()), 0, 5);
    else if (word == "badreplies")
        m.mis.badReplies = std::atoi(arg.c_str());
    else if (word == "badpointer")
        m.mis.badPointer = std::atoi(arg.c_str());
    else if (word == "unmarked")
        m.mis.unmarkedImage = std::atoi(arg.c_str());
    else if (word == "silentimage")
        m.mis.silentImage = std::atoi(arg.c_str());
    else if (word == "paced")
        paced = arg != "off";
    else
        return false;
    return true;
}

// The stored data sets as the options describe them.
struct SetOptions {
    // Number of sets asked for; storeSets may store fewer when the memory runs out.
    int count = 0;
    // Per-set lists, cycled with pick by set index; an empty list gives the default.
    std::vector<int> records, sampling, range, flags;
    // One list of record levels given to every set as a whole, not cycled per set.
    std::vector<double> levels;
    std::time_t start = 0; // 0: a day ago
};

// Settings that are not meter fields and are applied after parsing.
struct Options {
    bool streamAtStart = false;
    SetOptions sets;
};

// A local time "YYYY-MM-DD hh:mm:ss", or nothing.
std::optional<std::time_t> parseTime(const std::string &text) {
    // The zeroed tm and tm_isdst = -1 let mktime decide daylight saving itself, so a summer time
    // is not shifted by an hour.
    std::tm tm{};
    // strptime only needs a matching prefix, so trailing text after the seconds is accepted.
    if (!strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &tm)) return std::nullopt;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// The command line into the meter and `o`; -1 to go on, else the exit status (0 after
// --help, 2 for a wrong option).
int parseOptions(int argc, char **argv, SlmMeter &meter, Options &o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // next consumes the following argument. A missing value exits with status 2 there and
        // then, so callers never get back an empty string.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "slmsim: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (a == "--range")
            meter.rangeCode = std::clamp(std::atoi(next().c_str()), 0, 5);
        else if (a == "--weighting") {
            const std::string w = next();
            // Any other word, lower-case ones included, becomes FAST (0).
            meter.timeWeighting = w == "SLOW" ? 1 : w == "IMP" ? 2 : 0;
        } else if (a == "--c")
            meter.weightC = true;
        else if (a == "--level")
            meter.steadyLevel = std::atof(next().c_str());
        else if (a == "--levels") {
            // Values append to any earlier --levels list; atof turns a non-numeric piece into 0
            // dB.
            std::istringstream in(next());
            std::string v;
            while (std::getline(in, v, ',')) meter.levels.push_back(std::atof(v.c_str()));
        } else if (a == "--subframe-ms")
            meter.subFrameMs = std::max(1, std::atoi(next().c_str()));
        else if (a == "--memory")
            meter.memoryBlocks = std::clamp(std::atoi(next().c_str()), 0, 255);
        else if (a == "--sampling")
            meter.samplingTime = std::clamp(std::atoi(next().c_str()), 0, 65535);
        else if (a == "--clock") {
            const std::optional<std::time_t> clock = parseTime(next());
            if (!clock) {
                std::fprintf(stderr, "slmsim: bad --clock\n");
                return 2;
            }
            // Stored as the difference in seconds from the PC clock at startup: a time one hour
            // ahead gives clockOffset = 3600.
            meter.clockOffset = *clock - std::time(nullptr);
        } else if (a == "--streaming")
            o.streamAtStart = true;
        else if (a == "--silent")
            meter.mis.silent = true;
        else if (a == "--garbage")
            meter.mis.garbage = true;
        else if (a == "--bad-framing")
            meter.mis.badFraming = true;
        else if (a == "--miss-subframe")
            meter.mis.missSubFrame = std::atoi(next().c_str());
        else if (a == "--bad-replies")
            meter.mis.badReplies = std::atoi(next().c_str());
        else if (a == "--bad-pointer")
            meter.mis.badPointer = std::atoi(next().c_str());
        else if (a == "--unmarked-image")
            meter.mis.unmarkedImage = std::atoi(next().c_str());
        else if (a == "--silent-image")
            meter.mis.silentImage = std::atoi(next().c_str());
        else if (a == "--sets")
            o.sets.count = std::clamp(std::atoi(next().c_str()), 0, 100000);
        else if (a == "--records")
            o.sets.records = intList(next());
        else if (a == "--set-sampling")
            o.sets.sampling = intList(next());
        else if (a == "--set-range")
            o.sets.range = intList(next());
        else if (a == "--set-flags")
            o.sets.flags = intList(next(), 16);
        else if (a == "--set-levels") {
            // These levels go unchanged into every stored set.
            for (const std::string &v : split(next())) o.sets.levels.push_back(std::atof(v.c_str()));
        } else if (a == "--set-start") {
            const std::optional<std::time_t> start = parseTime(next());
            if (!start) {
                std::fprintf(stderr, "slmsim: bad --set-start\n");
                return 2;
            }
            o.sets.start = *start;
        } else if (a == "--paced")
            paced = true;
        else {
            // The usage text follows the message on stderr.
            std::fprintf(stderr, "slmsim: unknown option %s\n%s", a.c_str(), usage);
            return 2;
        }
    }
    // -1 tells main that parsing finished and the program goes on.
    return -1;
}

// Fills the meter's memory with the sets the options ask for, as many as it holds.
void storeSets(SlmMeter &meter, const SetOptions &o) {
    // With no sets asked for, meter.storeSets is not called at all.
    if (o.count <= 0) return;
    std::vector<StoredSetSpec> sets;
    // The default is 86400 s before now, rounded down to a whole minute: 123456789 becomes
    // 123456780.
    std::time_t start = o.start ? o.start : (std::time(nullptr) - 86400) / 60 * 60;
    // What the memory holds past its 16-byte start and the meter's own last block.
    const size_t capacity = size_t(std::max(1, meter.memoryBlocks)) * 65536 - 16 - 256;
    size_t used = 0;
    for (int k = 0; k < o.count; ++k) {
        StoredSetSpec spec;
        // Records of 0 or less become 1.
        spec.records = std::max(1, pick(o.records, size_t(k), 100));
        spec.sampling = std::clamp(pick(o.sampling, size_t(k), 1), 0, 65535);
        // The range is only masked to a byte, not clamped to 0-5 as --range is.
        spec.rangeCode = pick(o.range, size_t(k), meter.rangeCode) & 0xFF;
        spec.flags = pick(o.flags, size_t(k), 0) & 0xFF;
        spec.start = start;
        spec.levels = o.levels;
        // Each set is counted as 50 bytes plus two per record: 100 records take 250 bytes, so 4
        // blocks hold 1047 such sets.
        const size_t bytes = 50 + 2 * size_t(spec.records);
        // The first set that does not fit ends the loop, and k is then the number already kept;
        // smaller sets later in the lists are not tried.
        if (used + bytes > capacity) {
            std::fprintf(stderr, "slmsim: the memory holds only the first %d sets\n", k);
            break;
        }
        used += bytes;
        sets.push_back(spec);
        // The next set starts 60 s after this one's records*sampling seconds: 100 records at 1 s
        // from 12:00:00 puts the next at 12:02:40.
        start += std::time_t(spec.records) * spec.sampling + 60;
    }
    meter.storeSets(sets);
}

// Opens the pseudo-terminal (non-blocking) and prints its path; returns its master
// side, or -1 after a message.
int openTerminal() {
    // O_NOCTTY keeps the pty from becoming the controlling terminal, and grantpt and unlockpt must
    // succeed before the slave can be opened.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("slmsim: pty");
        return -1;
    }
    // ptsname returns a static buffer, so the name is copied into path at once.
    const char *name = ptsname(master);
    if (!name) {
        std::perror("slmsim: ptsname");
        return -1;
    }
    const std::string path = name;
    // Our own slave descriptor keeps the line up between the program's opens, and in
    // raw mode nothing is echoed back before the program sets the line itself.
    const int slave = open(path.c_str(), O_RDWR | O_NOCTTY);
    // If the slave cannot be opened, the master is still returned and the line keeps its default
    // settings.
    if (slave >= 0) {
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        cfsetispeed(&t, B9600);
        cfsetospeed(&t, B9600);
        tcsetattr(slave, TCSANOW, &t);
    }
    // The non-blocking master makes reads and writes return at once instead of stalling the poll
    // loop, which is why a full line drops live bytes.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    // The path is flushed at once because stdout to a pipe is block-buffered and the reader waits
    // for this first line.
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    return master;
}

// The meter on its line: commands in, answers, live frames and the memory image out,
// control lines from stdin. Runs until killed.
class Line {
public:
    Line(SlmMeter &meter, int master) : meter_(meter), master_(master) {}

    // Each pass picks the poll events and timeout, then waits. It gathers answers to incoming
    // commands and any due live frame into out_ and writes them in one call, then pushes more of
    // the memory image. An interrupted poll just loops again; any other poll failure ends with
    // status 1.
    int run() {
        for (;;) {
            short masterEvents = POLLIN;
            const int timeout = pollTimeout(masterEvents);
            // A negative fd makes poll skip stdin once it has closed, so EOF is not reported on
            // every pass.
            pollfd fds[2] = {{master_, masterEvents, 0}, {stdinOpen_ ? 0 : -1, POLLIN, 0}};
            const int n = poll(fds, 2, timeout);
            if (n < 0 && errno != EINTR) {
                std::perror("slmsim: poll");
                return 1;
            }
            // Bytes that a short write did not take are not kept for the next pass.
            out_.clear();
            if (fds[0].revents & POLLIN) readCommands();
            if (fds[1].revents & (POLLIN | POLLHUP)) readControl();
            addLiveFrame();
            if (!out_.empty()) {
                // A full line (nobody reading) drops bytes, as a meter does not wait.
                const ssize_t w = write(master_, out_.data(), out_.size());
                (void)w;
            }
            // The image is written after this pass's answers and live frame, so those are never
            // queued behind it.
            sendImage();
        }
    }

private:
    // 9600 baud, 10 bits a byte: a six-byte frame takes 6.25 ms on the line, and
    // 0.96 bytes go in a millisecond.
    static constexpr double kFrameMs = 6.25;
    static constexpr double kBytesPerMs = 0.96;

    // Until the next live frame is due; with the image going out, the line is watched
    // for room, or (paced) it goes in bursts of about ten bytes, as a USB-serial
    // adapter hands them on.
    int pollTimeout(short &masterEvents) const {
        // With no streaming and no image pending, the timeout stays -1 and poll waits only for
        // input. Example: with the next frame due at 1003.2 ms and now at 1000, ceil(3.2) gives 4
        // ms; an overdue frame gives 0.
        int timeout = -1;
        if (meter_.streaming()) timeout = std::max(0, int(std::ceil(nextFrame_ - double(nowMs(start_)))));
        if (meter_.downloadLeft() > 0) {
            // Unpaced, POLLOUT wakes the loop as soon as the master can take more. Paced, waking
            // at most every 10 ms lets sendImage release the bytes now due, about 9 or 10 at 0.96
            // per ms.
            if (!paced)
                masterEvents |= POLLOUT;
            else
                timeout = timeout < 0 ? 10 : std::min(timeout, 10);
        }
        return timeout;
    }

    // Each byte string is one stderr line: seconds since start to the millisecond, then the hex,
    // for example "12.345 41 00 00 00". It is flushed so a reader sees it live.
    void logBytes(const Bytes &b) const {
        std::fprintf(stderr, "%.3f %s\n", double(nowMs(start_)) / 1000.0, hex(b).c_str());
        std::fflush(stderr);
    }

    // Up to 256 bytes per pass go to receive as read, with no framing done here, and any answers
    // are appended to out_. A read of 0 or -1 (EAGAIN) is ignored.
    void readCommands() {
        std::uint8_t buf[256];
        const ssize_t got = read(master_, buf, sizeof buf);
        if (got > 0) meter_.receive(Bytes(buf, buf + got), out_, [this](const Bytes &b) { logBytes(b); });
    }

    // End of input or a read error closes stdin for good, and any unfinished text left in
    // stdinLine_ is never run.
    void readControl() {
        char buf[256];
        const ssize_t got = read(0, buf, sizeof buf);
        if (got <= 0) {
            stdinOpen_ = false;
            return;
        }
        stdinLine_.append(buf, size_t(got));
        // Runs every complete line in the buffer; text after the last newline waits for the next
        // read.
        for (size_t nl; (nl = stdinLine_.find('\n')) != std::string::npos;) {
            const std::string line = stdinLine_.substr(0, nl);
            stdinLine_.erase(0, nl + 1);
            // Answered once it has taken effect, so that a test waits for that.
            const bool ok = control(meter_, line);
            if (!ok) std::fprintf(stderr, "slmsim: unknown control line: %s\n", line.c_str());
            // The reply echoes the line and says only whether its word was known.
            std::printf("%s %s\n", ok ? "ok" : "error", line.c_str());
            std::fflush(stdout);
        }
    }

    // At most one frame goes out per pass, on a fixed 6.25 ms grid kept in nextFrame_ rather than
    // taken from now, so the rate holds when polls wake late. While not streaming, nextFrame_
    // follows now, so the first frame goes out as soon as streaming starts.
    void addLiveFrame() {
        const std::int64_t t = nowMs(start_);
        if (!meter_.streaming()) {
            nextFrame_ = double(t);
            return;
        }
        // nextFrame_ at 900 with t at 1000 is reset to 1000 and one frame goes, instead of 16 back
        // to back.
        if (nextFrame_ < double(t) - 50) nextFrame_ = double(t); // no burst after a pause
        if (double(t) >= nextFrame_) {
            const Bytes f = meter_.liveFrame(t);
            out_.insert(out_.end(), f.begin(), f.end());
            nextFrame_ += kFrameMs;
        }
    }

    // The memory image is not dropped: it goes out as the line takes it.
    void sendImage() {
        // A changed download count marks a new image, which resets the pace clock and the byte
        // count for it.
        if (meter_.downloads() != downloadSeen_) {
            downloadSeen_ = meter_.downloads();
            downloadStart_ = nowMs(start_);
            downloadPaced_ = 0;
        }
        if (meter_.downloadLeft() == 0) return;
        size_t want = meter_.downloadLeft();
        if (paced) {
            // The bytes due are elapsed ms * 0.96 minus those sent: 500 ms in with 400 sent allows
            // 480 - 400 = 80 more.
            const double due = double(nowMs(start_) - downloadStart_) * kBytesPerMs;
            want = std::min(want, due > double(downloadPaced_) ? size_t(due) - downloadPaced_ : size_t(0));
        }
        if (want > 0) {
            // A short write or EAGAIN just sends less; downloadSent learns only of the bytes
            // written, so the rest goes on a later pass.
            const ssize_t w = write(master_, meter_.downloadData(), want);
            if (w > 0) {
                meter_.downloadSent(size_t(w));
                downloadPaced_ += size_t(w);
            }
        }
    }

    SlmMeter &meter_;
    const int master_;
    // The origin for every millisecond value: the frame schedule, log stamps and download pacing.
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    // When the next live frame is due, in ms since start_. It is fractional because frames are
    // 6.25 ms apart.
    double nextFrame_ = 0;
    bool stdinOpen_ = true;
    std::string stdinLine_;
    Bytes out_;
    // The last meter_.downloads() value seen, so that a new image can be noticed.
    int downloadSeen_ = 0;
    std::int64_t downloadStart_ = 0;
    size_t downloadPaced_ = 0; // bytes of the current image sent so far
};

} // namespace

// Sets are stored only after parsing, so --memory and --range count wherever they appear on the
// command line.
int main(int argc, char **argv) {
    SlmMeter meter;
    Options options;
    if (const int status = parseOptions(argc, argv, meter, options); status >= 0) return status;
    storeSets(meter, options.sets);
    // With SIGPIPE ignored, a write to a closed stdout or stderr pipe fails with an error instead
    // of killing the process.
    signal(SIGPIPE, SIG_IGN);
    const int master = openTerminal();
    if (master < 0) return 1;
    Line line(meter, master);
    // --streaming feeds the meter an "A" command itself. Its answer is discarded and it is not
    // logged, so the line carries only live frames from the start.
    if (options.streamAtStart) {
        Bytes ignored;
        meter.receive({'A', 0, 0, 0}, ignored, [](const Bytes &) {});
    }
    return line.run();
}
