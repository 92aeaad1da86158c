#include "slm/SlmFile.h"

#include "platform/forms/RegularFile.h"
#include "platform/vb/Runtime.h"
#include "slm/core/SlmFormat.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace slm {

// ---- SlmRecordFile --------------------------------------------------------------------

namespace {

[[noreturn]] void fail(int err) { throw vb::FileErrorFromErrno(err); }

// A file of the user's to write: only a regular file, or a new one; a pipe or a device is
// refused before it is opened (its open would block, or wake a program at its other end).
int openForWriting(const QString &path, int flags) {
    forms::FileOpen result = forms::FileOpen::Failed;
    int err = 0;
    QString error;
    const int fd = forms::OpenRegularFd(path, O_WRONLY | O_CREAT | flags, &result, &err, &error);
    if (result == forms::FileOpen::NotAFile) throw vb::RuntimeError(75, error);
    if (fd < 0) fail(err);
    return fd;
}

} // namespace

SlmRecordFile::~SlmRecordFile() { Close(); }

void SlmRecordFile::Create(const QString &path) {
    Close();
    path_ = path;
    replace_ = true;
    open(true);
}

void SlmRecordFile::open(bool replace) {
    const int fd = openForWriting(path_, replace ? O_TRUNC : O_APPEND);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        fail(err);
    }
    fd_ = fd;
    size_ = std::int64_t(st.st_size);
    replace_ = false;
    if (size_ == 0) {
        try {
            append(SlmFileLine(SlmHeaderLine()));
        } catch (...) {
            ::close(fd_);
            fd_ = -1;
            throw;
        }
    }
}

bool SlmRecordFile::stillAtPath() const {
    struct stat mine {
    }, there{};
    if (fstat(fd_, &mine) != 0) return false;
    if (stat(QFile::encodeName(path_).constData(), &there) != 0) return false;
    return mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
}

void SlmRecordFile::append(const QByteArray &bytes) {
    qsizetype done = 0;
    int err = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += n;
    }
    // The line is kept only once the disk holds it.
    if (!err && fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) err = errno;
    if (err) {
        if (done > 0 && ftruncate(fd_, off_t(size_)) == 0) lseek(fd_, off_t(size_), SEEK_SET);
        fail(err);
    }
    size_ += done;
}

void SlmRecordFile::WriteLine(const QString &line) {
    if (!Active()) throw vb::RuntimeError(52, "Bad file name or number");
    if (fd_ >= 0 && !stillAtPath()) {
        // Removed or moved away: what it held is no longer where the user looks for it.
        // Say so; the next line goes into a file at the path again.
        ::close(fd_);
        fd_ = -1;
        throw vb::RuntimeError(53, "File not found");
    }
    if (fd_ < 0) open(replace_);
    append(SlmFileLine(line));
}

void SlmRecordFile::Finish(const QByteArray &trailer) {
    if (!Active()) return;
    try {
        if (fd_ >= 0 && !stillAtPath()) {
            ::close(fd_);
            fd_ = -1;
        }
        if (fd_ < 0) open(replace_);
        append(trailer);
    } catch (const vb::RuntimeError &) {
        Close();
        throw;
    }
    Close();
}

void SlmRecordFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
    size_ = 0;
}

// ---- SlmSaveFile ----------------------------------------------------------------------

SlmSaveFile::~SlmSaveFile() {
    if (fd_ >= 0) ::close(fd_);
}

void SlmSaveFile::Open(const QString &path) {
    if (fd_ >= 0) ::close(fd_);
    buffer_.clear();
    fd_ = -1;
    fd_ = openForWriting(path, O_TRUNC);
}

void SlmSaveFile::WriteLine(const QString &line) {
    if (fd_ < 0) throw vb::RuntimeError(52, "Bad file name or number");
    buffer_ += SlmFileLine(line);
    if (buffer_.size() >= 1 << 16) drain();
}

void SlmSaveFile::drain() {
    qsizetype done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.constData() + done, size_t(buffer_.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd_);
            fd_ = -1;
            buffer_.clear();
            fail(err);
        }
        done += n;
    }
    buffer_.clear();
}

void SlmSaveFile::Close() {
    if (fd_ < 0) return;
    drain();
    // A write the disk refuses late (space taken on the way out) is met here, not lost.
    int err = fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS ? errno : 0;
    if (::close(fd_) != 0 && !err && errno != EINTR) err = errno;
    fd_ = -1;
    if (err) fail(err);
}

void SaveGridFile(const QString &path, const std::function<std::optional<QStringList>(int)> &row,
                  const QStringList &after) {
    SlmSaveFile file;
    file.Open(path);
    for (int r = 0;; ++r) {
        const std::optional<QStringList> cells = row(r);
        if (!cells) break;
        file.WriteLine(SlmRowLine(*cells));
    }
    for (const QString &line : after) file.WriteLine(line);
    file.Close();
}

} // namespace slm
