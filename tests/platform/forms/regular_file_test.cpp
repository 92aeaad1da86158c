// Opening a user's file for reading or writing: only regular files, and never an open of
// anything else, which could block or wake the program at a pipe's other end.

#include "platform/forms/NamedPipe.h"
#include "platform/forms/Printer.h"
#include "platform/forms/RegularFile.h"
#include "support/DeniedOpen.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using forms::FileOpen;

namespace {

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every way in: read, write through a descriptor, write through a save file, and the
// check of a writer that opens the path itself. Each gives the result and the text.
struct Outcome {
    FileOpen result;
    QString says;
};

Outcome readIt(const QString &path) {
    QFile file;
    QString error;
    const FileOpen r = forms::OpenRegularFile(file, path, &error);
    EXPECT_EQ(file.isOpen(), r == FileOpen::Opened);
    return {r, error};
}

Outcome writeFd(const QString &path) {
    FileOpen r = FileOpen::Failed;
    QString error;
    const int fd = forms::OpenRegularFd(path, O_WRONLY | O_CREAT | O_APPEND, &r, nullptr, &error);
    EXPECT_EQ(fd >= 0, r == FileOpen::Opened);
    if (fd >= 0) ::close(fd);
    return {r, error};
}

Outcome saveIt(const QString &path) {
    forms::RegularSaveFile file;
    QString error;
    const FileOpen r = file.Create(path, &error);
    if (r == FileOpen::Opened) file.cancelWriting();
    return {r, error};
}

Outcome checkIt(const QString &path) {
    QString error;
    const FileOpen r = forms::CheckWritablePath(path, &error);
    return {r, error};
}

struct Way {
    Outcome (*open)(const QString &);
    const char *verb;
};
const Way ways[] = {{readIt, "read"}, {writeFd, "written"}, {saveIt, "written"}, {checkIt, "written"}};

} // namespace

TEST(FormsRegularFile, OnlyARegularFileIsOpened) {
    const QString dir = QString::fromStdString(testsupport::makeTempDir());
    {
        QFile f(dir + "/data.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a\tb\r\n");
    }
    QFile file;
    QString error;
    ASSERT_EQ(forms::OpenRegularFile(file, dir + "/data.txt", &error), FileOpen::Opened) << error.toStdString();
    EXPECT_EQ(file.readAll(), "a\tb\r\n");

    NamedPipe pipe(dir + "/pipe.slm");
    ASSERT_TRUE(pipe.made());
    // A terminal of our own as the device: a save that wrongly took it for a file could
    // not rename over it (its file system refuses), as it could over /dev/null as root.
    testsupport::PtyPair pty;
    const QString device = QString::fromStdString(pty.slavePath());
    struct Case {
        QString path;
        FileOpen result;
        QString what; // the path and what it is, or the failed open's text
    };
    const Case cases[] = {
        {dir + "/pipe.slm", FileOpen::NotAFile, dir + "/pipe.slm cannot be %1 as a file: it is a named pipe."},
        {device, FileOpen::NotAFile, device + " cannot be %1 as a file: it is a device."},
        {dir, FileOpen::NotAFile, dir + " cannot be %1 as a file: it is a folder."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        for (const Way &way : ways) {
            const Outcome o = way.open(c.path);
            EXPECT_EQ(o.result, c.result);
            EXPECT_EQ(o.says.toStdString(), c.what.arg(way.verb).toStdString());
        }
    }
    EXPECT_FALSE(pipe.blockedAReader());

    // What is not there: read, it is missing; written, it is made.
    const QString missing = dir + "/missing.txt";
    EXPECT_EQ(readIt(missing).says.toStdString(),
              ("Cannot open file \"" + missing + "\". No such file or directory").toStdString());
    EXPECT_EQ(checkIt(missing).result, FileOpen::Opened);
    EXPECT_EQ(writeFd(missing).result, FileOpen::Opened);
    EXPECT_TRUE(QFile::exists(missing));
    const QString noFolder = dir + "/no/such.txt";
    EXPECT_EQ(writeFd(noFolder).says.toStdString(),
              ("Cannot create file \"" + noFolder + "\". No such file or directory").toStdString());
    EXPECT_EQ(saveIt(noFolder).result, FileOpen::Failed);
}

// The kind of a path is looked at before anything opens it: a device the user may not
// open is named as a device, not refused as "Permission denied", and a pipe with a
// program waiting at its other end leaves that program waiting (an open, however short,
// would let it go).
TEST(FormsRegularFile, WhatIsNoFileIsNeverOpened) {
    {
        testsupport::PtyPair pty;
        const QString device = QString::fromStdString(pty.slavePath());
        testsupport::DeniedOpen denied(device);
        // The refusal this test must never see: the device's own.
        errno = 0;
        const int fd = ::open(pty.slavePath().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
        ASSERT_LT(fd, 0) << "this process may open " << pty.slavePath();
        ASSERT_EQ(errno, EACCES);
        for (const Way &way : ways) {
            const Outcome o = way.open(device);
            EXPECT_EQ(o.result, FileOpen::NotAFile);
            EXPECT_EQ(o.says.toStdString(),
                      (device + " cannot be " + way.verb + " as a file: it is a device.").toStdString());
        }
    }

    const QString dir = QString::fromStdString(testsupport::makeTempDir());
    struct Case {
        const char *name;
        PipePartner::End waiting;
        Outcome (*way)(const QString &);
        const char *verb;
    };
    const Case cases[] = {
        {"read, a writer waiting", PipePartner::Writer, readIt, "read"},
        {"written, a reader waiting", PipePartner::Reader, writeFd, "written"},
        {"saved, a reader waiting", PipePartner::Reader, saveIt, "written"},
        {"checked, a reader waiting", PipePartner::Reader, checkIt, "written"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/pipe";
        NamedPipe pipe(path);
        ASSERT_TRUE(pipe.made());
        PipePartner partner(path, c.waiting);
        ASSERT_TRUE(partner.waiting());
        const Outcome o = c.way(path);
        EXPECT_TRUE(partner.waiting()) << "the pipe was opened";
        EXPECT_EQ(o.result, FileOpen::NotAFile);
        EXPECT_EQ(o.says.toStdString(),
                  (path + " cannot be " + c.verb + " as a file: it is a named pipe.").toStdString());
    }
}

// A save goes aside and takes the file's place whole: one whose writes fail leaves the
// file that was there and says why.
TEST(FormsRegularFile, ASaveThatFailsLeavesTheFileThatWasThere) {
    const QString dir = QString::fromStdString(testsupport::makeTempDir());
    const QString path = dir + "/table.csv";
    forms::RegularSaveFile first;
    ASSERT_EQ(first.Create(path), FileOpen::Opened);
    first.write("old\r\n");
    ASSERT_TRUE(first.Commit());
    EXPECT_EQ(readAll(path), "old\r\n");

    // The disk takes no more than 100 bytes of a file.
    forms::RegularSaveFile second;
    FileOpen opened = FileOpen::Failed;
    QString error;
    bool committed = true;
    {
        testsupport::SmallDisk disk(100);
        ASSERT_TRUE(disk.ok());
        opened = second.Create(path);
        second.write(QByteArray(4096, 'x'));
        committed = second.Commit(&error);
    }
    ASSERT_EQ(opened, FileOpen::Opened);
    EXPECT_FALSE(committed);
    EXPECT_EQ(error.toStdString(), ("Cannot write file \"" + path + "\". File too large").toStdString());
    EXPECT_EQ(readAll(path), "old\r\n");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"table.csv"}); // nothing left aside
}

// Printing to a file that is a pipe or a device is refused when the job begins, before
// the printer opens it.
TEST(FormsRegularFile, APrintoutIsNeverWrittenIntoWhatIsNoFile) {
    const QString dir = QString::fromStdString(testsupport::makeTempDir());
    const QString path = dir + "/print.pdf";
    NamedPipe pipe(path);
    ASSERT_TRUE(pipe.made());
    PipePartner reader(path, PipePartner::Reader);
    testsupport::PtyPair pty; // a device that nothing can be renamed over
    const QString device = QString::fromStdString(pty.slavePath());
    for (const QString &target : {path, device}) {
        SCOPED_TRACE(target.toStdString());
        forms::SetPrintToPdf(target);
        QString says;
        try {
            forms::Printer()->BeginDoc();
            forms::Printer()->EndDoc();
        } catch (const forms::EPrinter &e) {
            says = e.Message();
        }
        EXPECT_FALSE(forms::Printer()->Printing());
        EXPECT_EQ(says.toStdString(),
                  (target + " cannot be written as a file: it is " + (target == path ? "a named pipe." : "a device."))
                      .toStdString());
    }
    forms::SetPrintToPdf(QString());
    EXPECT_TRUE(reader.waiting()) << "the pipe was opened";
    EXPECT_FALSE(pipe.blockedAReader());
}
