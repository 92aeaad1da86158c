#pragma once
// Writing ".slm" record files: the file of a recording, kept on the disk line by line,
// and the one-shot saves of the list windows. Their lines: slm/core/SlmFormat.h.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace slm {

// ---- writing a recording ------------------------------------------------------------
// The file of a recording. Each line is on the disk (written, flushed and synced)
// before WriteLine returns, so a killed program or a lost machine loses at most the
// line being written; a line that cannot be written whole is taken back out, so the
// file never holds a piece of one. Failures raise vb::RuntimeError with the runtime's
// numbers and texts: 61 "Disk full", 70 "Permission denied", 76 "Path not found",
// 53 "File not found" (the file was removed or moved away while it was written),
// 75 "Path/File access error", 57 "Device I/O error".
//
// After a failure the next WriteLine tries again: a file that could not be created, or
// that has gone from its path, is opened again (created with its header when it is not
// there or empty), so the recording goes on once the cause is mended.
class SlmRecordFile {
public:
    SlmRecordFile() = default;
    ~SlmRecordFile();
    SlmRecordFile(const SlmRecordFile &) = delete;
    SlmRecordFile &operator=(const SlmRecordFile &) = delete;

    // Replaces any file at `path` with one holding the header line. On failure the
    // path stays chosen and WriteLine tries again.
    void Create(const QString &path);
    void WriteLine(const QString &line);
    // Writes the trailer and closes the file; the file is closed even when the trailer
    // cannot be written (the failure is raised after closing).
    void Finish(const QByteArray &trailer);
    // Closes without a trailer.
    void Close();

    bool Active() const { return !path_.isEmpty(); }
    const QString &Path() const { return path_; }

private:
    void open(bool replace);
    void append(const QByteArray &bytes);
    bool stillAtPath() const;

    QString path_;
    int fd_ = -1;
    bool replace_ = false; // the first open replaces an existing file
    std::int64_t size_ = 0;
};

// A one-shot save (a list, a data set): its own handle, never the recording's. Lines go
// through a buffer; every failure, the last write's included, is raised by the call
// that meets it (vb::RuntimeError as above).
class SlmSaveFile {
public:
    SlmSaveFile() = default;
    ~SlmSaveFile();
    SlmSaveFile(const SlmSaveFile &) = delete;
    SlmSaveFile &operator=(const SlmSaveFile &) = delete;

    // Replaces any file at `path`.
    void Open(const QString &path);
    // The line and CR LF.
    void WriteLine(const QString &line);
    void Close();

private:
    void drain();
    int fd_ = -1;
    QByteArray buffer_;
};

// Saves a grid to `path` on a handle of its own (an existing file is replaced): row(0),
// row(1) ... as SlmRowLine until row gives nothing, then the `after` lines as they
// stand. Every list window's save goes through here; row() is where a caller shows its
// progress, and what it throws ends the save.
void SaveGridFile(const QString &path, const std::function<std::optional<QStringList>(int)> &row,
                  const QStringList &after);

} // namespace slm
