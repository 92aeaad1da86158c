#include "RegularFile.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace forms {

namespace {

QString kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    if (S_ISFIFO(mode)) return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device");
    return QStringLiteral("not a regular file");
}

QString notAFileText(const QString &path, bool writing, mode_t mode) {
    return QStringLiteral("%1 cannot be %2 as a file: it is %3.")
        .arg(QDir::toNativeSeparators(path), writing ? QStringLiteral("written") : QStringLiteral("read"),
             kindOf(mode));
}

QString failedText(const QString &path, bool writing, const QString &reason) {
    return QStringLiteral("Cannot %1 file \"%2\". %3")
        .arg(writing ? QStringLiteral("create") : QStringLiteral("open"), QDir::toNativeSeparators(path), reason);
}

} // namespace

int OpenRegularFd(const QString &path, int flags, FileOpen *result, int *err, QString *error) {
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    const QByteArray name = QFile::encodeName(path);
    auto notAFile = [&](mode_t mode) {
        *result = FileOpen::NotAFile;
        if (err) *err = 0;
        if (error) *error = notAFileText(path, writing, mode);
        return -1;
    };
    auto failed = [&](int e) {
        *result = FileOpen::Failed;
        if (err) *err = e;
        if (error) *error = failedText(path, writing, qt_error_string(e));
        return -1;
    };
    // Looked at before it is opened, so that a pipe or a device is never opened at all
    // (opening a pipe would block until its other end appears, or release a program
    // waiting at that end; opening a terminal may change its lines). Opened without
    // blocking and looked at again, in case the name was changed in between.
    struct stat st {};
    if (::stat(name.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return notAFile(st.st_mode);
    } else if (errno != ENOENT || !(flags & O_CREAT)) {
        return failed(errno);
    }
    const int fd = ::open(name.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return failed(errno);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = errno;
        ::close(fd);
        return S_ISREG(st.st_mode) ? failed(e) : notAFile(st.st_mode);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *result = FileOpen::Opened;
    return fd;
}

FileOpen OpenRegularFile(QFile &file, const QString &path, QString *error) {
    FileOpen result = FileOpen::Failed;
    const int fd = OpenRegularFd(path, O_RDONLY, &result, nullptr, error);
    if (fd < 0) return result;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error) *error = failedText(path, false, file.errorString());
        return FileOpen::Failed;
    }
    return FileOpen::Opened;
}

FileOpen CheckWritablePath(const QString &path, QString *error) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (error) *error = notAFileText(path, true, st.st_mode);
        return FileOpen::NotAFile;
    }
    return FileOpen::Opened;
}

FileOpen RegularSaveFile::Create(const QString &path, QString *error) {
    // The save file never opens the path itself (it renames over it), but what stands
    // there is the user's and is not replaced by a file.
    const FileOpen check = CheckWritablePath(path, error);
    if (check != FileOpen::Opened) return check;
    setFileName(path);
    setDirectWriteFallback(true);
    pending_.clear();
    failed_ = false;
    failure_.clear();
    // Buffered here rather than by the device, whose flush would take a short write of
    // the disk for a whole one.
    if (!open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error) *error = failedText(path, true, errorString());
        return FileOpen::Failed;
    }
    return FileOpen::Opened;
}

qint64 RegularSaveFile::writeData(const char *data, qint64 len) {
    if (failed_) return -1;
    pending_.append(data, len);
    if (pending_.size() >= (1 << 16) && !drain()) return -1;
    return len;
}

bool RegularSaveFile::drain() {
    // The rest of a part written goes again, and meets the error that cut it.
    for (qint64 done = 0; done < pending_.size();) {
        const qint64 n = QSaveFile::writeData(pending_.constData() + done, pending_.size() - done);
        if (n <= 0) {
            failed_ = true;
            failure_ = errorString();
            pending_.clear();
            return false;
        }
        done += n;
    }
    pending_.clear();
    return true;
}

bool RegularSaveFile::Commit(QString *error) {
    const bool drained = !failed_ && drain();
    if (!drained) cancelWriting(); // nothing of it replaces the file
    if (commit() && drained) return true;
    if (error)
        *error = QStringLiteral("Cannot write file \"%1\". %2")
                     .arg(QDir::toNativeSeparators(fileName()), failed_ ? failure_ : errorString());
    return false;
}

} // namespace forms
