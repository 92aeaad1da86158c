#pragma once
// Opening a file that the user named, without trusting the name: a named pipe, a
// device, a socket or a folder is refused at once, before anything opens it, instead of
// blocking in open() until the other end appears, or being read or written as if it
// were a file. Every file either program reads or writes goes through here.

#include <QFile>
#include <QSaveFile>
#include <QString>

namespace forms {

enum class FileOpen { Opened, NotAFile, Failed };

// The descriptor of `path` opened with `flags` (O_RDONLY; or O_WRONLY with O_CREAT and
// O_TRUNC or O_APPEND, for a file that may not be there yet), only when the path is a
// regular file or, for writing, is not there at all; -1 otherwise. `result` says which:
// NotAFile for a folder, pipe, device or socket (what it is in `error`), Failed when the
// system refused (its errno in `err`, the reason in `error`). Never blocks; the
// descriptor blocks as usual and closes on exec.
int OpenRegularFd(const QString &path, int flags, FileOpen *result, int *err = nullptr, QString *error = nullptr);

// Opens `path` read-only into `file` (buffered reads, the descriptor owned by `file`).
// `error` holds a text for the user that names the path and the reason (for a failed
// open as the class library words it: Cannot open file "path". reason).
FileOpen OpenRegularFile(QFile &file, const QString &path, QString *error = nullptr);

// A file written aside that takes the place of `path` whole at Commit, so a save that
// fails leaves what was there; in a folder that takes no new file, an existing file is
// written in place. A write the disk takes only in part is a failed write, not a short
// one (QSaveFile alone would keep the part and commit).
class RegularSaveFile : public QSaveFile {
public:
    // `error` as above (Cannot create file "path". reason).
    FileOpen Create(const QString &path, QString *error = nullptr);
    // Puts what was written in place. False when any write, the flush or the close
    // failed (nothing then replaces the file), with `error`: Cannot write file "path". reason
    bool Commit(QString *error = nullptr);

protected:
    qint64 writeData(const char *data, qint64 len) override;

private:
    bool drain();
    QByteArray pending_;
    bool failed_ = false;
    QString failure_; // why, as the failed write said it
};

// Whether a file may be written at `path` (a regular file or nothing there), for a
// writer that opens it itself; NotAFile with `error` as above otherwise.
FileOpen CheckWritablePath(const QString &path, QString *error = nullptr);

} // namespace forms
