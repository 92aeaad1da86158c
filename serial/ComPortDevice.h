#pragma once
// What the source files of the port component share and its header does not show: the
// device record, the event threads' wait records and the link between a port and its
// threads.

#include "serial/ComPort.h"

#include "platform/comm/Comm.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace serial {

// One direction's overlapped transfer: its event, its record and the length asked for.
struct TComTransfer {
    win::HANDLE event = nullptr;
    win::OVERLAPPED overlapped{};
    int length = 0;
};

struct TComDevice {
    win::HANDLE handle = win::INVALID_HANDLE_VALUE;
    TComTransfer read;
    TComTransfer write;
    bool prioritySaved = false;
    int savedNice = 0;
};

// The wait record of one event thread. Each thread has its own, so a thread that is
// still finishing cannot take a wake-up meant for its successor.
struct TComThread::Wait {
    win::HANDLE event = nullptr;
    win::OVERLAPPED overlapped{};
    win::DWORD mask = 0;
    ~Wait() {
        if (event) win::CloseHandle(event);
    }
};

// Shared by a port, its event threads and the calls they queue for the GUI thread.
struct TComLink {
    // Null once the port is destroyed; read on the GUI thread, or on the event thread
    // under dispatchLock when events are not synchronised.
    std::atomic<TCustomComPort *> port{nullptr};
    // A thread starts a device wait only under this lock and only when not told to
    // terminate; StopThread sets the flag and ends the wait under it, so a stopped
    // thread never touches the device again.
    std::mutex waitLock;
    // Held while handlers run on the event thread.
    std::mutex dispatchLock;
    // Wait records a thread left behind while the driver might still complete them;
    // freed with the link, after the device has been closed.
    std::mutex retiredLock;
    std::vector<std::unique_ptr<TComThread::Wait>> retired;
};

// Calls a copy of the handler: the handler may replace or detach itself.
template <typename E, typename... A> void fire(const E &event, A &&...args) {
    const E handler = event;
    handler(std::forward<A>(args)...);
}

} // namespace serial
