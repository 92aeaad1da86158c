/*
 * Drives the Memory download as a state machine that returns one MeterStep per call. The caller
 * carries out the step and feeds back the port's waiting count, read bytes (receive) and, after
 * AskLine, whether the line was used (lineUsed). A Handshake object precedes every command; while
 * shaking_ is set, reads go to it instead of read_. The size, pointer and image phases run in that
 * order, and each phase restarts itself rather than failing.
 */
#include "slm/core/MemoryDownload.h"

#include "slm/core/Meter.h"

#include <algorithm>

namespace slm {

namespace {

// The lengths are given explicitly because each command contains NUL bytes, at which a plain C
// string would end.
const QByteArray SizeQuery("G\0\0\0", 4), PointerQuery("R\0\0\x21", 4), ImageRequest("U\0\0\0", 4);

} // namespace

// Passes on the handshake's steps until it reports Done, then routes further reads to read_ and
// sends the command. It relies on shakeBefore having reset the handshake.
MeterStep MemoryDownload::command(int waiting, const QByteArray &command, State after) {
    const MeterStep step = handshake_.next(waiting);
    if (step.kind != MeterStep::Done) return step;
    shaking_ = false;
    state_ = after;
    return MeterStep::send(command);
}

// used_ is cleared before asking, so a caller that never answers with lineUsed counts as no use.
MeterStep MemoryDownload::ask(State after) {
    state_ = after;
    used_ = false;
    return MeterStep::report(MeterStep::AskLine);
}

void MemoryDownload::receive(const QByteArray &bytes) {
    if (shaking_)
        handshake_.receive(bytes);
    else
        read_ = bytes;
}

MeterStep MemoryDownload::imageEnd(bool again) {
    // An image shorter than 52 bytes is requested again even when no restart was asked for.
    if (!again && image_.size() >= 52) {
        sets_ = SplitMemoryImage(image_);
        state_ = State::Finish;
        return MeterStep::discard();
    }
    state_ = State::ImageStart;
    return MeterStep::delay(0.5);
}

void MemoryDownload::shakeBefore(State command) {
    handshake_ = Handshake();
    shaking_ = true;
    state_ = command;
}

MeterStep MemoryDownload::next(int waiting) {
    switch (state_) {
        // The size: made again while the line was used in its wait.
        case State::SizeCommand: return command(waiting, SizeQuery, State::SizeDelay);
        case State::SizeDelay: state_ = State::SizeAsk; return MeterStep::delay(0.02);
        case State::SizeAsk: return ask(State::SizeAsked);
        case State::SizeAsked:
            if (used_) {
                // The recursive call returns the fresh handshake's first step at once, so a used
                // line costs no extra round.
                shakeBefore(State::SizeCommand);
                return next(waiting);
            }
            state_ = State::SizeRead;
            return MeterStep::read();
        case State::SizeRead:
            memorySize_ = MemorySizeFromReply(read_);
            state_ = State::PointerStart;
            return MeterStep::report(MeterStep::Size);

        // The pointer: the input dropped, the query, then events until six bytes are
        // there; made again while the line was used, and after 0.5 s while unframed.
        case State::PointerStart: shakeBefore(State::PointerCommand); return MeterStep::discard();
        case State::PointerCommand: return command(waiting, PointerQuery, State::PointerDelay);
        case State::PointerDelay: state_ = State::PointerWait; return MeterStep::delay(0.02);
        case State::PointerWait:
            // With six bytes already waiting, the events wait is skipped and the line is checked
            // straight away.
            if (waiting >= 6) return ask(State::PointerAsked);
            state_ = State::PointerWaited;
            return MeterStep::events(10);
        case State::PointerWaited: return ask(State::PointerWaitAsked);
        // A used line restarts the pointer query from the input drop; otherwise the six-byte check
        // repeats.
        case State::PointerWaitAsked: state_ = used_ ? State::PointerStart : State::PointerWait; return next(waiting);
        case State::PointerAsked:
            if (used_) {
                state_ = State::PointerStart;
                return next(waiting);
            }
            state_ = State::PointerRead;
            return MeterStep::read();
        case State::PointerRead:
            if (!IsPointerReply(read_)) {
                state_ = State::PointerStart;
                // An unframed reply restarts the pointer query after 0.5 s; PointerStart then
                // drops whatever is left.
                return MeterStep::delay(0.5);
            }
            pointer_ = PointerFromReply(read_);
            length_ = DataLength(pointer_);
            // A zero data length ends the download without requesting an image.
            if (length_ == 0) {
                noData_ = true;
                state_ = State::Done;
                return MeterStep::report(MeterStep::Done);
            }
            state_ = State::FoundDelay;
            return MeterStep::report(MeterStep::Found);
        case State::FoundDelay: state_ = State::ImageStart; return MeterStep::delay(0.5);

        // The image: the input dropped, the request, then whatever comes after each
        // round of events until the data length is in.
        case State::ImageStart:
            image_.clear();
            shakeBefore(State::ImageCommand);
            return MeterStep::discard();
        case State::ImageCommand: return command(waiting, ImageRequest, State::ImageDelay);
        case State::ImageDelay: state_ = State::ImageAsk; return MeterStep::delay(0.2);
        case State::ImageAsk: return ask(State::ImageAsked);
        case State::ImageAsked:
            // A used line discards the collected image, because ImageStart clears image_ before
            // the request is made again.
            if (used_) return imageEnd(true);
            state_ = State::ImageRead;
            return MeterStep::read();
        case State::ImageRead: {
            image_ += read_;
            const ImageStart head = JudgeImageStart(image_);
            // The start is judged on each round, so a wrong or empty start restarts the request
            // before the full length arrives.
            if (head == ImageStart::Empty || head == ImageStart::Wrong) return imageEnd(true);
            state_ = State::ImageWaited;
            // About 50 bytes come in 50 ms at 9600 baud; input ends the sleep at once.
            return MeterStep::events(image_.size() >= length_ ? 0 : 50);
        }
        case State::ImageWaited: return ask(State::ImageWaitAsked);
        case State::ImageWaitAsked:
            if (used_) return imageEnd(true);
            // Capped at the data length: with a length of 100 and 120 bytes collected, shown_ is
            // 100 and the image ends; the extra bytes stay in image_ for splitting.
            shown_ = std::min<double>(image_.size(), length_);
            state_ = State::ImageShown;
            return MeterStep::report(MeterStep::Progress);
        case State::ImageShown:
            // Otherwise the next read appends another round of input to image_.
            if (shown_ == length_) return imageEnd(false);
            state_ = State::ImageRead;
            return MeterStep::read();

        case State::Finish: state_ = State::Done; return MeterStep::report(MeterStep::Done);
        case State::Done: break;
    }
    // After Done, every call reports Done again.
    return MeterStep::report(MeterStep::Done);
}

} // namespace slm
