#pragma once
// A named pipe for the tests of readers and writers that must refuse one. Should the code
// under test block opening it, the other end is opened after a few seconds and lets that
// open return, so the fault fails the test instead of hanging it.
//
// With a program waiting at its other end (PipePartner) a pipe shows whether it was
// opened at all: opening it, even for a moment, lets the waiting program's open return.

#include "support/Wait.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

class NamedPipe {
public:
    explicit NamedPipe(const QString &path) : name_(QFile::encodeName(path)) {
        made_ = ::mkfifo(name_.constData(), 0600) == 0;
        watchdog_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (cv_.wait_for(lock, std::chrono::seconds(5), [this] { return done_; })) return;
            blocked_ = true;
            // A reader first, which lets a blocked writer go, then a writer for a blocked reader.
            const int r = ::open(name_.constData(), O_RDONLY | O_NONBLOCK);
            const int w = ::open(name_.constData(), O_WRONLY | O_NONBLOCK);
            if (w >= 0) ::close(w);
            if (r >= 0) ::close(r);
        });
    }
    ~NamedPipe() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        watchdog_.join();
        ::unlink(name_.constData());
    }
    NamedPipe(const NamedPipe &) = delete;
    NamedPipe &operator=(const NamedPipe &) = delete;

    bool made() const { return made_; }
    // An open of it (for reading or writing) was still blocked when the watchdog gave up
    // waiting.
    bool blockedAReader() {
        std::lock_guard<std::mutex> lock(mutex_);
        return blocked_;
    }

private:
    QByteArray name_;
    bool made_ = false;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false, blocked_ = false;
    std::thread watchdog_;
};

// A thread of this process waiting in open() at one end of a named pipe, as a program
// would that writes into it (Writer) or reads from it (Reader): its open returns as soon
// as anything opens the other end.
class PipePartner {
public:
    enum End { Writer, Reader };
    PipePartner(const QString &path, End end) : name_(QFile::encodeName(path)), end_(end) {
        // The pipe itself, held without opening either end: it is let go through this even
        // when something has put another file in its place.
        pipe_ = ::open(name_.constData(), O_PATH | O_CLOEXEC);
        thread_ = std::thread([this] {
            tid_ = int(::syscall(SYS_gettid));
            const int fd = ::open(name_.constData(), end_ == Writer ? O_WRONLY : O_RDONLY);
            opened_ = true;
            if (fd >= 0) ::close(fd);
        });
        testsupport::pollUntil([this] { return tid_ != 0 && waiting(); });
    }
    ~PipePartner() {
        // Let it go: open the other end without waiting.
        const std::string self = "/proc/self/fd/" + std::to_string(pipe_);
        const int fd = ::open(self.c_str(), (end_ == Writer ? O_RDONLY : O_WRONLY) | O_NONBLOCK);
        thread_.join();
        if (fd >= 0) ::close(fd);
        if (pipe_ >= 0) ::close(pipe_);
    }
    PipePartner(const PipePartner &) = delete;
    PipePartner &operator=(const PipePartner &) = delete;

    // Still asleep in its open. Nothing opened the other end meanwhile: an open there
    // wakes it at once, before that open returns.
    bool waiting() const {
        long nr = -1;
        std::istringstream(testsupport::syscallOf(tid_)) >> nr;
        return !opened_ && testsupport::threadState(tid_) == 'S' && nr == SYS_openat;
    }

private:
    QByteArray name_;
    End end_;
    int pipe_ = -1;
    std::atomic<int> tid_{0};
    std::atomic<bool> opened_{false};
    std::thread thread_;
};
