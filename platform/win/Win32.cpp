/*
 * Implements the Win32 base layer over POSIX: a thread-local last-error code, errno-to-Win32 code
 * translation and message texts, a process-wide handle table, event objects backed by nonblocking
 * eventfd descriptors, waits through poll, and a monotonic tick count and sleep. AddHandle enters
 * an object, ReferenceHandle hands out a shared_ptr to it, and CloseHandle removes it and calls
 * its close() once. Each event keeps a signalled_ flag under its own mutex and keeps the eventfd
 * counter in step with it, so poll sees the descriptor readable exactly while the flag is set.
 * Waiters poll every descriptor, then claim one through acquire.
 */
#include "platform/win/Win32.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace win {

namespace {

// Each thread starts with ERROR_SUCCESS; a thread sees only the codes that it set itself.
thread_local DWORD lastError = ERROR_SUCCESS;

// The lock guards both objects and next; next grows by 4 on each AddHandle.
struct HandleTable {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Handles are multiples of 4 as on Windows, start away from 0 and are never
    // reused, so a stale handle fails instead of reaching a newer object.
    std::uintptr_t next = 0x100;
};

HandleTable &table() {
    static HandleTable *t = new HandleTable; // outlives static destructors of callers
    return *t;
}

// The eventfd counter is written only when the flag is false and read only when it is true, so it
// holds at most 1 and a single read empties it.
class Event final : public KernelObject {
public:
    Event(int fd, bool manual) : fd_(fd), manual_(manual) {}
    ~Event() override { ::close(fd_); }

    int fd() const { return fd_; }

    // Writing only on the change to signalled keeps the counter at 1 however often SetEvent is
    // called.
    void set() {
        std::lock_guard g(lock_);
        if (!signalled_) {
            std::uint64_t one = 1;
            (void)!::write(fd_, &one, sizeof one);
            signalled_ = true;
        }
    }

    // The read is gated by the flag, so resetting an event that is not signalled touches no
    // descriptor.
    void reset() {
        std::lock_guard g(lock_);
        if (signalled_) {
            std::uint64_t value;
            (void)!::read(fd_, &value, sizeof value);
            signalled_ = false;
        }
    }

    // Called after poll saw the descriptor readable: a manual-reset event stays
    // signalled, an auto-reset one is taken by this waiter if still there.
    bool acquire() {
        // A manual-reset event is not consumed, so every waiter woken by poll takes it and the
        // descriptor stays readable.
        if (manual_) return true;
        std::lock_guard g(lock_);
        // Another waiter took the event between poll and here; the caller then goes on waiting.
        if (!signalled_) return false;
        std::uint64_t value;
        (void)!::read(fd_, &value, sizeof value);
        signalled_ = false;
        return true;
    }

private:
    std::mutex lock_;
    int fd_;
    bool manual_;
    bool signalled_ = false;
};

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline for poll; -1 without a limit.
int pollTimeout(DWORD milliseconds, Clock::time_point deadline) {
    // Example: 100 ms asked, 40.3 ms left: duration_cast truncates to 40 and 41 is returned; the
    // cap keeps a huge remainder within int.
    if (milliseconds == INFINITE) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    // Round up so a short remainder does not turn into a busy zero-timeout poll.
    return int(std::min<long long>(left + 1, 1 << 30));
}

} // namespace

KernelObject::~KernelObject() = default;

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD code) { lastError = code; }

// ERROR_DEVICE_GONE equals ERROR_ACCESS_DENIED, so a device that went away reads "Access is
// denied."; an unlisted code such as 7 gives "Unknown error 7.".
std::string SysErrorMessage(DWORD code) {
    switch (code) {
        case ERROR_SUCCESS: return "The operation completed successfully.";
        case ERROR_INVALID_FUNCTION: return "Incorrect function.";
        case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
        case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
        case ERROR_TOO_MANY_OPEN_FILES: return "The system cannot open the file.";
        case ERROR_ACCESS_DENIED: return "Access is denied.";
        case ERROR_INVALID_HANDLE: return "The handle is invalid.";
        case ERROR_NOT_ENOUGH_MEMORY: return "Not enough memory resources are available to process this command.";
        case ERROR_NOT_READY: return "The device is not ready.";
        case ERROR_GEN_FAILURE: return "A device attached to the system is not functioning.";
        case ERROR_SHARING_VIOLATION:
            return "The process cannot access the file because it is being used by another process.";
        case ERROR_NOT_SUPPORTED: return "The request is not supported.";
        case ERROR_FILE_EXISTS: return "The file exists.";
        case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
        case ERROR_DISK_FULL: return "There is not enough space on the disk.";
        case ERROR_INSUFFICIENT_BUFFER: return "The data area passed to a system call is too small.";
        case ERROR_BUSY: return "The requested resource is in use.";
        case ERROR_FILENAME_EXCED_RANGE: return "The filename or extension is too long.";
        case WAIT_TIMEOUT: return "The wait operation timed out.";
        case ERROR_OPERATION_ABORTED:
            return "The I/O operation has been aborted because of either a thread exit or an application request.";
        case ERROR_IO_INCOMPLETE: return "Overlapped I/O event is not in a signaled state.";
        case ERROR_IO_PENDING: return "Overlapped I/O operation is in progress.";
        case ERROR_IO_DEVICE: return "The request could not be performed because of an I/O device error.";
        case ERROR_DEVICE_NOT_CONNECTED: return "The device is not connected.";
        case ERROR_TIMEOUT: return "This operation returned because the timeout period expired.";
        default: return "Unknown error " + std::to_string(code) + ".";
    }
}

bool DeviceGoneErrno(int err) { return err == EIO || err == ENXIO || err == ENODEV; }

// The device-gone check runs before the switch, so EIO, ENXIO and ENODEV give ERROR_DEVICE_GONE;
// any errno not listed gives ERROR_GEN_FAILURE.
DWORD ErrorFromErrno(int err) {
    if (DeviceGoneErrno(err)) return ERROR_DEVICE_GONE;
    switch (err) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS: return ERROR_ACCESS_DENIED;
        case EBADF: return ERROR_INVALID_HANDLE;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EBUSY:
        case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
        case EEXIST: return ERROR_FILE_EXISTS;
        case EINVAL:
        case EFAULT:
        case ERANGE: return ERROR_INVALID_PARAMETER;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case ENOSPC: return ERROR_DISK_FULL;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case ENOTTY: return ERROR_INVALID_FUNCTION;
        case ENOSYS:
        case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
        case ECANCELED:
        case EINTR: return ERROR_OPERATION_ABORTED;
        case ETIMEDOUT: return ERROR_TIMEOUT;
        default: return ERROR_GEN_FAILURE;
    }
}

// The first handles are 0x100, 0x104, 0x108.
HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
    auto &t = table();
    std::lock_guard g(t.lock);
    std::uintptr_t value = t.next;
    t.next += 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

// The returned copy of the shared_ptr keeps the object alive after the lock is released, even if
// CloseHandle removes it meanwhile.
std::shared_ptr<KernelObject> ReferenceHandle(HANDLE h) {
    auto &t = table();
    std::lock_guard g(t.lock);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(h));
    return it == t.objects.end() ? nullptr : it->second;
}

// Moving the entry out and erasing it under the lock makes a second CloseHandle of the same handle
// fail with ERROR_INVALID_HANDLE, so close() runs once.
BOOL CloseHandle(HANDLE h) {
    std::shared_ptr<KernelObject> object;
    {
        auto &t = table();
        std::lock_guard g(t.lock);
        auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(h));
        if (it == t.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second);
        t.objects.erase(it);
    }
    // Outside the table lock: closing a device joins its service thread, which
    // signals events through the table.
    object->close();
    return TRUE;
}

// The attributes and the name are ignored. The event starts non-signalled and goes through set()
// when initialState is true, so the flag and the counter agree from the start.
HANDLE CreateEventA(SECURITY_ATTRIBUTES *, BOOL manualReset, BOOL initialState, const char *) {
    int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return nullptr;
    }
    auto event = std::make_shared<Event>(fd, manualReset != FALSE);
    if (initialState) event->set();
    return AddHandle(std::move(event));
}

BOOL SetEvent(HANDLE h) {
    // Null both for an unknown handle and for a handle to another kind of object, since the cast
    // is dynamic; both give ERROR_INVALID_HANDLE.
    auto event = ReferenceHandleAs<Event>(h);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->set();
    return TRUE;
}

BOOL ResetEvent(HANDLE h) {
    auto event = ReferenceHandleAs<Event>(h);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->reset();
    return TRUE;
}

// Only events can be waited on; a count over 64 or a null array fails before any handle is looked
// up.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE *handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    if (waitAll) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return WAIT_FAILED;
    }
    // Holding the events keeps their descriptors open during poll even if CloseHandle runs on
    // another thread.
    std::vector<std::shared_ptr<Event>> events;
    std::vector<pollfd> fds;
    for (DWORD i = 0; i < count; ++i) {
        auto event = ReferenceHandleAs<Event>(handles[i]);
        if (!event) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        fds.push_back({event->fd(), POLLIN, 0});
        events.push_back(std::move(event));
    }
    // The deadline is fixed once, so retries after EINTR or a lost auto-reset race do not lengthen
    // the total wait; with INFINITE it is never used.
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds == INFINITE ? 0 : milliseconds);
    for (;;) {
        for (auto &p : fds) p.revents = 0;
        int r = ::poll(fds.data(), fds.size(), pollTimeout(milliseconds, deadline));
        if (r < 0) {
            // After a signal, poll is retried with a timeout recomputed from the same deadline.
            if (errno == EINTR) continue;
            SetLastError(ErrorFromErrno(errno));
            return WAIT_FAILED;
        }
        // The lowest index wins when several events are ready: the third handle gives
        // WAIT_OBJECT_0 + 2.
        for (DWORD i = 0; i < count; ++i)
            if ((fds[i].revents & POLLIN) && events[i]->acquire()) return WAIT_OBJECT_0 + i;
        // Another waiter took an auto-reset event first; keep waiting unless time is up.
        if (r == 0 || (milliseconds != INFINITE && Clock::now() >= deadline)) return WAIT_TIMEOUT;
    }
}

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds) { return WaitForMultipleObjects(1, &h, FALSE, milliseconds); }

// The sum is computed in 64 bits and then truncated, so the count wraps to 0 after 2^32 ms, about
// 49.7 days.
DWORD GetTickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return DWORD(std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u);
}

void Sleep(DWORD milliseconds) {
    // Example: 2500 ms gives 2 s and 500000000 ns.
    timespec ts{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    // nanosleep writes the remaining time back into ts, so a sleep cut short by a signal resumes
    // with only what is left.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

} // namespace win
