/*
 * Drives one logger download as a state machine that is fed received bytes and polled for its next
 * step. receive() buffers bytes, and next() returns a wait, a one-letter command to send, or the
 * finish with a result code; both take the same millisecond clock. Stream mode reads the header
 * and then counts bytes up to the announced length. Block mode checks each 64-byte block against
 * its checksum byte and answers 'y' or 'n'. Afterwards takeImage() validates the image and splits
 * it into sets, and DecodeImageSet decodes one of them.
 */
#include "hygro/core/LoggerTransfer.h"

#include <algorithm>
#include <cmath>

namespace hygro {

long long LoggerLineMs(int baud, int bytes) {
    // Ten bit times per byte: at 9600 baud 256 bytes take about 267 ms; a non-positive baud is
    // treated as 9600, and the result is at least 1 ms.
    const double perByte = 10000.0 / (baud > 0 ? baud : 9600);
    return std::max<long long>(1, std::llround(perByte * bytes));
}

DecodedSet DecodeImageSet(const LoggerImage &image, int set, int stride, bool hasT2) {
    const LoggerSetTable &t = image.sets;
    const size_t s = size_t(set);
    // A set index outside the set count or outside any of the table's vectors gives an empty set.
    if (set < 0 || set >= image.setCount || s >= t.recordCounts.size() || s >= t.startOffsets.size() ||
        s >= t.endOffsets.size() || s >= t.startTimes.size() || s >= t.rates.size())
        return {};
    return DecodeLoggerSet(image.bytes.data(), image.bytes.size(), t.startOffsets[s], t.endOffsets[s],
                           t.recordCounts[s], stride, hasT2, t.startTimes[s], t.rates[s]);
}

LoggerTransfer::LoggerTransfer(bool streamMode, int baud, long long nowMs)
    : stream_(streamMode), baud_(baud), last_(nowMs) {}

void LoggerTransfer::receive(const uint8_t *data, size_t size, long long nowMs) {
    // Bytes after the finish, including after a stream cancel, are ignored.
    if (!data || size == 0 || finished_) return;
    if (!stream_) {
        // A meter that waits for each answer has one block on its way; what piles up
        // beyond a few is a meter that no longer listens, dropped (checksums ask again).
        const size_t room = size_t(LoggerStreamChunk) - std::min(pending_.size(), size_t(LoggerStreamChunk));
        pending_.insert(pending_.end(), data, data + std::min(size, room));
        return;
    }
    if (!totalKnown_) {
        pending_.insert(pending_.end(), data, data + size);
        // The header is parsed only once 256 bytes are in.
        if (pending_.size() < size_t(LoggerHeaderSize)) return;
        header_ = *ParseLoggerHeader(pending_.data(), pending_.size());
        if (const int bad = CheckStreamLength(header_.lastPos)) {
            finished_ = true;
            result_ = bad;
            return;
        }
        totalKnown_ = true;
        // Stream mode receives only the bytes after the header: C = 1000 gives 745.
        total_ = header_.lastPos - (LoggerHeaderSize - 1);
        barMaximum_ = int(total_);
        image_.reserve(size_t(total_));
        // What came with the header is the first data.
        std::vector<uint8_t> rest(pending_.begin() + LoggerHeaderSize, pending_.end());
        pending_.clear();
        last_ = nowMs;
        // Re-entering with totalKnown_ set sends the surplus down the counting path.
        if (!rest.empty()) receive(rest.data(), rest.size(), nowMs);
        return;
    }
    // Bytes beyond the announced length are dropped.
    const long long keep = std::min<long long>((long long)size, std::max<long long>(0, total_ - count_));
    image_.insert(image_.end(), data, data + keep);
    // count_ includes dropped bytes, so the end test in nextStream sees them.
    count_ += (long long)size;
    last_ = nowMs;
}

LoggerStep LoggerTransfer::finish(int result) {
    finished_ = true;
    result_ = result;
    LoggerStep s;
    s.kind = LoggerStep::Finish;
    s.result = result;
    return s;
}

LoggerStep LoggerTransfer::quit() {
    finished_ = true;
    LoggerStep s;
    s.kind = LoggerStep::Send;
    s.command = 'Q';
    return s;
}

LoggerStep LoggerTransfer::next(long long nowMs) {
    // Once finished, every later call repeats the same finish step.
    if (finished_) return finish(result_);
    // quit() marks the transfer finished, so the call after the 'Q' returns the finish with
    // result_.
    if (quit_) return quit();
    return stream_ ? nextStream(nowMs) : nextBlock(nowMs);
}

void LoggerTransfer::cancel() {
    if (finished_) return;
    result_ = lrCancelled;
    if (stream_)
        finished_ = true; // a stream cannot be stopped; its bytes are no longer read
    else
        quit_ = true;
}

LoggerStep LoggerTransfer::nextStream(long long nowMs) {
    const long long quiet = nowMs - last_;
    LoggerStep s;
    if (!totalKnown_) {
        // Silence longer than LoggerSilenceMs ends the wait for the header with lrNoHeader.
        if (quiet > LoggerSilenceMs) return finish(lrNoHeader);
        // Waits for the shorter of the silence time still left and the line time of the missing
        // header bytes.
        s.waitMs = std::min(LoggerSilenceMs + 1 - quiet, LoggerLineMs(baud_, LoggerHeaderSize - int(pending_.size())));
        return s;
    }
    // Completion is checked before silence, so a full stream succeeds however late next() is
    // polled.
    if (count_ >= total_) return finish(0);
    if (quiet > LoggerSilenceMs) return finish(lrIncomplete);
    // Until a chunk's worth can be there, or until the silence ends it.
    s.waitMs = std::min(LoggerSilenceMs + 1 - quiet,
                        LoggerLineMs(baud_, int(std::min<long long>(total_ - count_, LoggerStreamChunk))));
    return s;
}

LoggerStep LoggerTransfer::nextBlock(long long nowMs) {
    LoggerStep s;
    // In block mode silence ends the transfer with 0; takeImage then judges whether the image is
    // complete.
    if (nowMs - last_ >= LoggerSilenceMs) return finish(0);
    // Too many checksum errors, or an announced image above the maximum, stop the meter with 'Q'.
    if (total_ > LoggerMaxImage || errors_ > LoggerMaxBlockErrors) return quit();
    // The announced length is in (the header at least): whatever else comes is not asked for.
    if (totalKnown_ && (long long)image_.size() >= std::max<long long>(total_, LoggerHeaderSize)) return quit();
    if (pending_.size() >= size_t(LoggerBlockSize)) {
        const uint8_t *block = pending_.data();
        s.kind = LoggerStep::Send;
        // The 65th byte is the checksum; only a matching block joins the image, and the block
        // leaves pending_ either way.
        if (BlockChecksum(block) == block[LoggerBlockData]) {
            image_.insert(image_.end(), block, block + LoggerBlockData);
            s.command = 'y';
        } else {
            errors_ += 1;
            s.command = 'n';
        }
        pending_.erase(pending_.begin(), pending_.begin() + LoggerBlockSize);
        // The first good block holds the header's first 64 bytes, which is enough for S and C.
        if (!totalKnown_ && image_.size() >= size_t(LoggerBlockData)) {
            const LoggerHeader h = *ParseLoggerHeader(image_.data(), image_.size());
            total_ = BlockExpectedLength(h.lastPos);
            // The bar counts C + 1 bytes, while total_ is rounded up to whole blocks.
            barMaximum_ = int(std::min<long long>(h.lastPos + 1LL, INT32_MAX));
            totalKnown_ = true;
        }
        last_ = nowMs;
        answered_ = true;
        return s;
    }
    const long long quiet = nowMs - last_;
    // A partial block that stays quiet longer than LoggerPartialBlockMs is dropped and answered
    // 'n', counting as an error.
    if (!pending_.empty() && quiet > LoggerPartialBlockMs) {
        pending_.clear();
        errors_ += 1;
        last_ = nowMs;
        answered_ = true;
        s.kind = LoggerStep::Send;
        s.command = 'n';
        return s;
    }
    // Until the rest of a block can be there (right after an answer, its byte on the
    // way to the meter counts too), or until a deadline.
    const int missing = LoggerBlockSize - int(pending_.size()) + (answered_ ? 1 : 0);
    // For example, an empty buffer right after an answer waits for the line time of 66 bytes.
    s.waitMs = std::min(LoggerSilenceMs - quiet, LoggerLineMs(baud_, missing));
    // The answer byte counts only in the first wait after it.
    answered_ = false;
    if (!pending_.empty()) s.waitMs = std::min(s.waitMs, LoggerPartialBlockMs + 1 - quiet);
    return s;
}

// Stream progress stops at total_ even when extra bytes came; block progress counts accepted data
// bytes.
long long LoggerTransfer::progress() const { return stream_ ? std::min(count_, total_) : (long long)image_.size(); }

int LoggerTransfer::takeImage(int stride, const QDateTime &now, LoggerImage &out) {
    LoggerImage taken;
    if (stream_) {
        // Stream images hold only the bytes after the header, so they are split from offset 0.
        if (const int bad = CheckStreamSetCount(header_.setCount)) return bad;
        taken.setCount = header_.setCount;
        if (const int bad = SplitLoggerSets(image_.data(), image_.size(), taken.setCount, stride, now, taken.sets))
            return bad;
        taken.bytes = std::move(image_);
    } else {
        // CheckBlockImage ensures at least the header, so the header parse and the offset below
        // stay in range.
        if (const int bad = CheckBlockImage(image_.data(), image_.size())) return bad;
        taken.setCount = ParseLoggerHeader(image_.data(), image_.size())->setCount;
        if (const int bad = SplitLoggerSets(image_.data() + LoggerHeaderSize, image_.size() - LoggerHeaderSize,
                                            taken.setCount, stride, now, taken.sets))
            return bad;
        // Block bytes keep the padding up to the next 64 but drop the header, giving the same
        // layout as a stream image.
        taken.bytes.assign(image_.begin() + LoggerHeaderSize, image_.end());
        image_.clear();
    }
    out = std::move(taken);
    return lrSuccess;
}

} // namespace hygro
