#pragma once
// The Memory key's download, on bytes: the size query; the pointer query, made again
// until its reply is framed; and the image, asked for again until it starts with a set
// and holds one. Each command goes out after the handshake; none has a time-out.
//
// Every wait lets window events run, and another handler may speak to the meter
// inside one. Where an answer could be another's, the download asks (AskLine) whether
// the line was used meanwhile; a request during which it was is made anew, so that no
// foreign byte is taken for the meter's answer.
//
// Besides the line's steps it says: Size (memorySize() is known), Found (the pointer
// is known and there is data to fetch), Progress (shown() of dataLength() bytes have
// come) and Done (noData(), or the sets()).

#include "slm/core/MeterLink.h"
#include "slm/core/MeterMemory.h"

#include <QByteArray>

#include <vector>

namespace slm {

class MemoryDownload {
public:
    // `waiting`: the bytes the port holds now.
    MeterStep next(int waiting);
    // After Read: what the port held.
    void receive(const QByteArray &bytes);
    // After AskLine: whether another handler spoke to the meter since the last ask.
    void lineUsed(bool used) { used_ = used; }

    double memorySize() const { return memorySize_; } // K
    double pointer() const { return pointer_; }
    double dataLength() const { return length_; } // the image bytes to collect
    double shown() const { return shown_; }       // of them, those that came
    bool noData() const { return noData_; }
    const std::vector<StoredSet> &sets() const { return sets_; }

private:
    // What the next call does.
    enum class State {
        SizeCommand,
        SizeDelay,
        SizeAsk,
        SizeAsked,
        SizeRead,
        PointerStart,
        PointerCommand,
        PointerDelay,
        PointerWait,
        PointerWaited,
        PointerWaitAsked,
        PointerAsked,
        PointerRead,
        FoundDelay,
        ImageStart,
        ImageCommand,
        ImageDelay,
        ImageAsk,
        ImageAsked,
        ImageRead,
        ImageWaited,
        ImageWaitAsked,
        ImageShown,
        Finish,
        Done,
    };
    // A new handshake, before the step `command`.
    void shakeBefore(State command);
    // The handshake, then `command`; then `after`.
    MeterStep command(int waiting, const QByteArray &command, State after);
    MeterStep ask(State after);
    // The end of one image request: the sets, or the request again after 0.5 s.
    MeterStep imageEnd(bool again);

    State state_ = State::SizeCommand;
    Handshake handshake_;
    bool shaking_ = true; // Read steps are the handshake's
    bool used_ = false;
    QByteArray read_;
    double memorySize_ = 0, pointer_ = 0, length_ = 0, shown_ = 0;
    bool noData_ = false;
    QByteArray image_;
    std::vector<StoredSet> sets_;
};

} // namespace slm
