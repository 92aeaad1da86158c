/*
 * The meter's side of the line, fed one received byte at a time through answer(). "A" drifts the
 * readings and sends a frame, "K" sends the model code and ident byte, "P" on a logging model
 * sends the memory image, and any other byte acts as a key. All state is in globals shared with
 * the line code: the meter, its behaviour, the memory options, the built image and the block
 * transfer under way. buildImage() has to run before a "P" is answered, and again whenever memory
 * options change. Every answer leaves through send(), and a 'Q' in block mode drops whatever is
 * still queued.
 */
#include "tools/hygrosim/HygroMeter.h"

#include "hygro/core/ModelTraits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace hygrosim {

Meter meter;
Behaviour behaviour;
Memory memory;
std::vector<uint8_t> image;
BlockTransfer transfer;
// A fixed seed makes the drift and the garbage repeat from run to run; --seed reseeds it.
std::mt19937 rng(12345);

// Dereferences without a check, so meter.model must be a known model; the command line refuses any
// other.
const hygro::ModelTraits &traits() { return *hygro::FindModel(meter.model); }

// A random walk: humidity steps with a deviation of 0.15, each temperature with 0.075, each
// clamped to its range.
void drift() {
    if (behaviour.fixed) return;
    std::normal_distribution<double> step(0.0, 0.15);
    meter.rh = std::clamp(meter.rh + step(rng), 20.0, 95.0);
    meter.t1 = std::clamp(meter.t1 + step(rng) * 0.5, -10.0, 45.0);
    meter.t2 = std::clamp(meter.t2 + step(rng) * 0.5, -10.0, 45.0);
}

// Byte a holds the flags. With the defaults, recordMode 2 plus hold and logging gives
// 0x02|0x04|0x10, plus clockHm (if the model's mode key is the clock format) 0x20 and autoOff
// 0x40.
std::vector<uint8_t> frame() {
    uint8_t a = uint8_t(meter.recordMode & 3);
    if (meter.hold) a |= 0x04;
    if (meter.fahrenheit) a |= 0x08;
    if (meter.logging) a |= 0x10;
    switch (traits().modeKey) {
        case hygro::ModeKey::ClockFormat:
            if (meter.clockHm) a |= 0x20;
            break;
        case hygro::ModeKey::Rel:
            if (meter.rel) a |= 0x20;
            break;
        case hygro::ModeKey::TimeMode:
            if (meter.timeMode) a |= 0x20;
            break;
    }
    if (meter.autoOff) a |= 0x40;
    if (meter.lowBattery) a |= 0x80;

    auto unit = [](double c) { return meter.fahrenheit ? c * 9.0 / 5.0 + 32.0 : c; };
    // Models without a second temperature send zero in the third slot.
    double values[3] = {meter.rh, unit(meter.t1), traits().hasT2() ? unit(meter.t2) : 0.0};
    uint8_t b = 0;
    if (meter.logging && traits().logger) b |= 0x01;
    // For each channel, b gets a negative bit and an over-range bit. For example, t1 = -3.4 sets
    // 0x20 and sends a count of 34 (00 22).
    const uint8_t overBits[3] = {0x40, 0x10, 0x04}, negBits[3] = {0x80, 0x20, 0x08};
    uint16_t counts[3];
    for (int k = 0; k < 3; ++k) {
        double v = values[k];
        if (v < 0) b |= negBits[k];
        if ((k == 0 && (v < 0 || v > 100)) || (k > 0 && (v < -200 || v > 2000))) b |= overBits[k];
        counts[k] = uint16_t(std::min(65535.0, std::round(std::fabs(v) * 10.0)));
    }
    // On clock models the third count is the local time, either hour<<8|minute or
    // minute<<8|second. For example, 14:05 in hour-minute form gives 0x0E05.
    if (traits().thirdRow == hygro::ThirdRow::Clock) {
        time_t now = time(nullptr);
        tm t{};
        localtime_r(&now, &t);
        counts[2] = meter.clockHm ? uint16_t(t.tm_hour << 8 | t.tm_min) : uint16_t(t.tm_min << 8 | t.tm_sec);
    }
    // The frame is ten bytes: 02, a, b, the three big-endian counts, then 03.
    std::vector<uint8_t> f{0x02, a, b};
    for (uint16_t c : counts) {
        f.push_back(uint8_t(c >> 8));
        f.push_back(uint8_t(c & 0xFF));
    }
    f.push_back(0x03);
    return f;
}

void pressKey(char key) {
    const hygro::ModelTraits &m = traits();
    switch (key) {
        // From 0 or 3 the mode goes to 1, otherwise it steps on, so it cycles 1, 2, 3.
        case 'M': meter.recordMode = meter.recordMode == 3 ? 1 : meter.recordMode + 1; break;
        case 'N': meter.recordMode = 0; break;
        case 'H': meter.hold = !meter.hold; break;
        default:
            // The keys that differ by model do what the model's key of that letter does.
            if (key == m.unitKey.command) {
                meter.fahrenheit = !meter.fahrenheit;
            } else if (key == m.thirdKey.command) {
                if (m.logger)
                    meter.logging = !meter.logging;
                else
                    meter.recordMode = 0, meter.hold = false;
            } else if (key == m.fourthKey.command) {
                switch (m.modeKey) {
                    case hygro::ModeKey::ClockFormat: meter.clockHm = !meter.clockHm; break;
                    case hygro::ModeKey::Rel: meter.rel = !meter.rel; break;
                    case hygro::ModeKey::TimeMode: meter.timeMode = !meter.timeMode; break;
                }
            } else if (m.fourthKeyHoldCommand && key == m.fourthKeyHoldCommand) {
                meter.autoOff = !meter.autoOff;
            }
            break;
    }
}

// A stride of 0 (the default) takes the model's record length.
int recordStride() { return memory.stride ? memory.stride : traits().recordStride; }

void put16(std::vector<uint8_t> &b, int v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v & 0xFF));
}

// A logged reading: tenths, the sign in the top bit.
int logged(double v) {
    // Rounds half away from zero and caps at 0x7FFF. For example, -3.25 gives 33 with the sign
    // bit, 0x8021.
    const int tenths = std::min(0x7FFF, int(std::lround(std::fabs(v) * 10.0)));
    return v < 0 ? 0x8000 | tenths : tenths;
}

// The image is a 256-byte header, then each set. A set is A5 5A 00, the year from 2000, month,
// day, hour, minute and second, then the 16-bit rate, a unit byte, the 16-bit record count, the
// records and 5A A5. One set of 2 records at stride 4 takes 24 bytes, so the last index is 279.
void buildImage() {
    image.assign(256, 0);
    const int stride = recordStride();
    std::vector<uint8_t> data;
    const int sets = memory.empty ? 0 : memory.sets;
    for (int s = 0; s < sets; ++s) {
        // Set s starts on 2 March 2026 + s days at 08:00.
        tm t{};
        t.tm_year = 126;
        t.tm_mon = 2;
        t.tm_mday = 2 + s;
        t.tm_hour = 8;
        t.tm_isdst = -1;
        // mktime normalises a day past the month's end; set 30 lands on 1 April.
        mktime(&t);
        const size_t at = data.size();
        data.insert(data.end(), {0xA5, 0x5A, 0, uint8_t(t.tm_year - 100), uint8_t(t.tm_mon + 1), uint8_t(t.tm_mday),
                                 uint8_t(t.tm_hour), uint8_t(t.tm_min), uint8_t(t.tm_sec)});
        // Overwrites the month byte after normalising, so only the stored byte is wrong.
        if (memory.badDate == s + 1) data[at + 4] = 13;
        put16(data, memory.rate);
        data.push_back(memory.fahrenheit ? 0x08 : 0x00);
        // The stored count claims 1000 more records than were written.
        put16(data, memory.countBeyond == s + 1 ? memory.records + 1000 : memory.records);
        auto unit = [](double c) { return memory.fahrenheit ? c * 9.0 / 5.0 + 32.0 : c; };
        for (int k = 0; k < memory.records; ++k) {
            const double rh = 55 + 20 * std::sin(k / 23.0 + s);
            const double t1 = 22 + 5 * std::sin(k / 31.0 + 2 * s);
            const double t2 = 8 + 14 * std::sin(k / 19.0 + s); // goes below zero
            put16(data, logged(rh));
            put16(data, logged(unit(t1)));
            if (stride >= 6) put16(data, logged(unit(t2)));
            for (int extra = 6; extra < stride; ++extra) data.push_back(0);
        }
        data.push_back(0x5A);
        data.push_back(0xA5);
    }
    image.insert(image.end(), data.begin(), data.end());
    // Padding with FF comes before the header is filled in, so a computed last position covers the
    // padding.
    if (memory.padTo > int(image.size())) image.resize(size_t(memory.padTo), 0xFF);
    // A value of -1 means the header takes the computed value.
    const int setCount = memory.headerSets >= 0 ? memory.headerSets : sets;
    const int last = memory.headerLast >= 0 ? memory.headerLast : int(image.size()) - 1;
    image[1] = uint8_t(setCount >> 8);
    image[2] = uint8_t(setCount);
    image[3] = uint8_t(last >> 16);
    image[4] = uint8_t(last >> 8);
    image[5] = uint8_t(last);
}

// Rounds up: a 280-byte image makes 5 blocks, the last one partly FF.
size_t blockCount() { return (image.size() + 63) / 64; }

void sendBlock() {
    const size_t from = size_t(transfer.block) * 64;
    // With stallAt 100, block 0 (bytes 0 to 63) still goes out, but block 1 would reach 128, so
    // nothing more is sent.
    if (memory.stallAt >= 0 && from + 64 > size_t(memory.stallAt)) return; // silence from here on
    // Past the image (a meter sending for ever) the blocks hold FF.
    std::vector<uint8_t> b(64, 0xFF);
    for (size_t i = 0; i < 64 && from + i < image.size(); ++i) b[i] = image[from + i];
    unsigned sum = 0;
    for (uint8_t x : b) sum += x;
    uint8_t checksum = uint8_t(sum);
    transfer.sends += 1;
    // sends restarts at 0 when the transfer moves to a new block, so badChecksum spoils only that
    // block's first send.
    if (transfer.block == memory.alwaysBadChecksum || (transfer.block == memory.badChecksum && transfer.sends == 1))
        checksum ^= 0x5A;
    b.push_back(checksum);
    // Cutting to 30 bytes also drops the checksum.
    if (transfer.block == memory.partialBlock && transfer.sends == 1) b.resize(30);
    send(b);
}

void startMemoryTransfer() {
    // Ident 13 streams the whole image in one piece, up to stallAt, and needs no answers.
    if (meter.ident == 13) {
        transfer.active = false;
        size_t n = image.size();
        if (memory.stallAt >= 0) n = std::min(n, size_t(memory.stallAt));
        send({image.begin(), image.begin() + long(n)});
        return;
    }
    transfer = BlockTransfer{true, 0, 0};
    sendBlock();
}

// Block mode: the PC's answer to the block last sent.
bool blockAnswer(uint8_t byte) {
    // Returning false lets a byte outside a transfer, or one other than y, n or Q, be handled as a
    // command.
    if (!transfer.active) return false;
    if (byte == 'y') {
        // With forEver, a 'y' after the last block keeps bringing FF blocks.
        if (size_t(transfer.block) + 1 >= blockCount() && !memory.forEver) {
            transfer.active = false; // that was the last: the meter falls silent
        } else {
            transfer.block += 1;
            transfer.sends = 0;
            sendBlock();
        }
    } else if (byte == 'n') {
        sendBlock();
    } else if (byte == 'Q') {
        transfer.active = false;
        dropQueued();
    } else {
        return false;
    }
    return true;
}

void answer(uint8_t byte) {
    // Silence also swallows keys, so no state changes while it lasts.
    if (behaviour.silent) return;
    if (blockAnswer(byte)) return;
    // A 'P' to a model without a logger goes on to pressKey.
    if (byte == 'P' && traits().logger) {
        startMemoryTransfer();
    } else if (byte == 'K') {
        std::string code = std::to_string(meter.model);
        send({uint8_t(code[0]), uint8_t(code[1]), uint8_t(code[2]), uint8_t(meter.ident)});
    } else if (byte == 'A') {
        drift();
        send(frame());
    } else {
        pressKey(char(byte));
    }
}

// Flag options take one word and numeric ones take two. Unless narrowed, a value may range from -1
// to 2^24, and strtol with base 0 also accepts hex such as 0x100.
int memoryOption(const std::string &name, const char *next) {
    if (name == "--logger-fahrenheit") return memory.fahrenheit = true, 1;
    if (name == "--empty-memory") return memory.empty = true, 1;
    if (name == "--blocks-for-ever") return memory.forEver = true, 1;
    int *field = nullptr;
    int low = -1, high = 1 << 24, mask = 0;
    if (name == "--sets")
        field = &memory.sets, low = 0, high = 65535;
    else if (name == "--records")
        field = &memory.records, low = 0, high = 65535;
    else if (name == "--rate")
        field = &memory.rate, low = 0, high = 65535;
    else if (name == "--stride")
        field = &memory.stride, low = 4, high = 6;
    else if (name == "--bad-date")
        field = &memory.badDate;
    else if (name == "--pad-to")
        field = &memory.padTo, low = 0;
    else if (name == "--bad-checksum")
        field = &memory.badChecksum;
    else if (name == "--always-bad-checksum")
        field = &memory.alwaysBadChecksum;
    else if (name == "--partial-block")
        field = &memory.partialBlock;
    else if (name == "--stall-at")
        field = &memory.stallAt;
    else if (name == "--header-sets")
        field = &memory.headerSets, mask = 0xFFFF;
    else if (name == "--header-last")
        field = &memory.headerLast, mask = 0xFFFFFF;
    else if (name == "--count-beyond")
        field = &memory.countBeyond;
    else
        return 0;
    char *end = nullptr;
    const long v = next ? std::strtol(next, &end, 0) : 0;
    // A missing or empty value, trailing characters, a value out of range, or a stride of 5 are
    // all refused.
    if (!next || !*next || *end || v < low || v > high || (name == "--stride" && v == 5)) {
        fprintf(stderr, "hygrosim: %s needs a number%s\n", name.c_str(), name == "--stride" ? " (4 or 6)" : "");
        return -1;
    }
    *field = mask ? int(v) & mask : int(v);
    return 2;
}

} // namespace hygrosim
