// The port's comm events: the event mask, the event thread that waits for them and the
// dispatch of its events to the handlers.

#include "serial/ComPortDevice.h"

#include "platform/forms/Application.h"
#include "platform/forms/Sync.h"
#include "platform/win/Win32.h"

#include <memory>
#include <mutex>

namespace serial {

using namespace win;

// ---- comm events -------------------------------------------------------------------

void TCustomComPort::ApplyEventMask() {
    if (!isOpen() || Designing()) return;
    const DWORD mask = EventMask();
    if (mask == 0) StopThread();
    CheckResult(SetCommMask(device_->handle, mask));
    if (mask != 0) StartThread();
}

void TCustomComPort::StartThread() {
    if (thread_) return;
    TComThread *thread = nullptr;
    try {
        thread = new TComThread(this);
    } catch (...) {
        thread = nullptr;
    }
    if (!thread) RaiseError(0, QStringLiteral("Can't create thread"));
}

void TCustomComPort::StopThread() {
    if (!thread_) return;
    {
        std::lock_guard<std::mutex> g(link_->waitLock);
        thread_->Terminate();
        // Ends the pending wait; the thread then sees its flag and leaves.
        if (isOpen()) SetCommMask(device_->handle, 0);
    }
    // A hand-over it has queued is dropped, so it cannot stay blocked on a GUI thread
    // that stops draining the queue.
    if (threadSync_) threadSync_->Cancel();
    threadSync_.reset();
    thread_ = nullptr;
}

void TCustomComPort::DispatchEvents() {
    const DWORD mask = eventMask_;
    // Handlers are copied before the call: a handler may detach itself.
    auto notify = [this, mask](DWORD bit, const TNotifyEvent &event) {
        if ((mask & bit) && event) fire(event, this);
    };
    try {
        notify(EV_BREAK, onBreak_);
        notify(EV_CTS, onCTSChange_);
        notify(EV_DSR, onDSRChange_);
        if ((mask & EV_ERR) && onLineError_) CheckLineErrors();
        notify(EV_EVENT1, onEvent1_);
        notify(EV_EVENT2, onEvent2_);
        notify(EV_PERR, onPrinterError_);
        notify(EV_RING, onRing_);
        notify(EV_RLSD, onRLSDChange_);
        notify(EV_RX80FULL, onRx80PercFull_);
        notify(EV_RXCHAR, onRxChar_);
        notify(EV_RXFLAG, onRxFlag_);
        notify(EV_TXEMPTY, onTxEmpty_);
    } catch (const forms::Exception &) {
        forms::Application->HandleException(this);
    }
}

void TCustomComPort::RaiseThreadError() {
    const DWORD code = lastWaitError_;
    RaiseError(int(code), QString::fromStdString(SysErrorMessage(code)));
}

// ---- the event thread --------------------------------------------------------------

TComThread::TComThread(TCustomComPort *AComPort)
    : forms::TThread(true), link_(AComPort->link_), wait_(std::make_unique<Wait>()) {
    wait_->event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!wait_->event) throw forms::Exception("Can't create thread");
    handle_ = AComPort->device_->handle;
    sync_ = std::make_shared<forms::SyncToken>();
    AComPort->threadSync_ = sync_;
    synchronize_ = AComPort->synchronizeEvents_;
    SetFreeOnTerminate(true);
    SetPriority(AComPort->threadPriority_);
    AComPort->thread_ = this;
    try {
        Start();
    } catch (...) {
        // No thread after all: the port must not keep a pointer to this object.
        AComPort->thread_ = nullptr;
        AComPort->threadSync_.reset();
        throw;
    }
}

TComThread::~TComThread() {
    // A wait the driver has not completed may still be written into; keep its record
    // until the device is gone.
    if (wait_ && !HasOverlappedIoCompleted(&wait_->overlapped)) {
        std::lock_guard<std::mutex> g(link_->retiredLock);
        link_->retired.push_back(std::move(wait_));
    }
}

void TComThread::Execute() {
    while (!Terminated()) WaitForEvent();
}

void TComThread::WaitForEvent() {
    BOOL done;
    {
        std::lock_guard<std::mutex> g(link_->waitLock);
        if (Terminated()) return;
        wait_->mask = 0;
        wait_->overlapped = OVERLAPPED{};
        wait_->overlapped.hEvent = wait_->event;
        done = WaitCommEvent(handle_, &wait_->mask, &wait_->overlapped);
    }
    if (done) {
        if (!Terminated()) dispatch(wait_->mask);
        return;
    }
    const DWORD code = GetLastError();
    if (Terminated()) return;
    if (code == ERROR_IO_PENDING) {
        // Sleeps in the comm layer rather than on the event, which lets this thread
        // read the line itself: a byte then wakes this thread alone.
        DWORD transferred = 0;
        if (GetOverlappedResult(handle_, &wait_->overlapped, &transferred, TRUE) && !Terminated())
            dispatch(wait_->mask);
        return;
    }
    SetLastError(ERROR_SUCCESS);
    std::shared_ptr<TComLink> link = link_;
    try {
        forms::Synchronize(
            [this, link, code] {
                TCustomComPort *port = link->port;
                if (!port || Terminated()) return;
                // The thread ends after this cycle: the port must not keep it.
                if (port->thread_ == this) port->thread_ = nullptr;
                port->lastWaitError_ = code;
                port->RaiseThreadError();
            },
            sync_);
    } catch (...) {
        // Raised only to end this thread; OnError has seen it.
    }
    if (DeviceGone(code)) {
        // The device has gone: close the port, unless it was closed meanwhile.
        try {
            forms::Synchronize(
                [this, link] {
                    TCustomComPort *port = link->port;
                    if (port && !Terminated()) port->Close();
                },
                sync_);
        } catch (...) {
            // BeforeClose or AfterClose raised; the port is closed all the same.
        }
    }
    Terminate();
}

void TComThread::dispatch(DWORD mask) {
    // A wait completed by a mask change reports nothing.
    if (mask == 0) return;
    if (synchronize_) {
        // Captures only what fits the call's own storage (no allocation on the way to
        // the handler); the thread and its link outlive the call, which runs while the
        // thread waits for it or not at all.
        forms::Synchronize(
            [this, mask] {
                TCustomComPort *port = link_->port;
                if (!port || Terminated()) return;
                try {
                    port->eventMask_ = mask;
                    port->DispatchEvents();
                } catch (...) {
                    // Not of the Exception family: it ends this thread.
                    if (port->thread_ == this) port->thread_ = nullptr;
                    throw;
                }
            },
            sync_);
        return;
    }
    std::shared_ptr<TComLink> link = link_;
    std::unique_lock<std::mutex> g(link->dispatchLock);
    TCustomComPort *port = link->port;
    if (!port || Terminated()) return;
    try {
        port->eventMask_ = mask;
        port->DispatchEvents();
    } catch (...) {
        g.unlock();
        forms::Synchronize(
            [this, link] {
                TCustomComPort *p = link->port;
                if (p && p->thread_ == this) p->thread_ = nullptr;
            },
            sync_);
        throw;
    }
}

} // namespace serial
