// The Open key on files that a user can produce but that are no record files, or that
// change while they are read.

#include "FailingSource.h"
#include "PalixRecordSupport.h"

#include "platform/forms/NamedPipe.h"
#include "slm/core/SlmFormat.h"

#include <QPointer>

#include <unistd.h>

using namespace slm;

namespace {

QByteArray recordLine(int i) {
    return QByteArray::number(i).rightJustified(6, '0') + "\t2026/12/09 08:58:07\t85.3\t\r\n";
}

} // namespace

// Cut short while events run between its lines: the reading ends at the cut record,
// as at any broken line, and the rows before it stay.
TEST_F(PalixRecord, AFileCutWhileItIsReadEndsAtTheCut) {
    SlmSim sim({"--level", "50"});
    Panel *p = start(sim);
    const QString path = dir + "/cut.slm";
    const QByteArray header = "No.s\tDate Time\tSPL\r\n";
    QByteArray data = header;
    for (int i = 1; i <= 12000; ++i) data += recordLine(i);
    data += "*Time: FAST   Frequency: A   Range: 30-90\r\n**Max : 85.3 dB ----x\r\n***Min : 85.3 dB ----x\r\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // Well past what the first read takes in, in the middle of record 6001.
    const qint64 cut = header.size() + 6000 * recordLine(1).size() + 10;
    FileList *list = FileListForm();
    bool truncated = false;
    QObject::connect(list, &QWidget::windowTitleChanged, list, [&](const QString &title) {
        if (truncated || !title.endsWith(" Records Completed")) return;
        truncated = ::truncate(QFile::encodeName(path).constData(), off_t(cut)) == 0;
    });
    forms::DialogScript().pushFile(path);
    press(p, "Open");
    ASSERT_TRUE(truncated);
    ASSERT_TRUE(FileListLoaded());
    EXPECT_EQ(list->RecordCount(), 6000);
    EXPECT_EQ(list->GridN(0)->TextMatrix(6000, 0), "006000");
    EXPECT_EQ(list->TxtMin->text(), "");
    EXPECT_TRUE(list->windowTitle().endsWith(" Records Completed")) << list->windowTitle().toStdString();
}

// Refused with a message, at once: a named pipe (whose open would wait for a writer),
// a folder; a line or a count of records past the reader's bounds ends the reading
// with a message.
TEST_F(PalixRecord, OpenRefusesWhatIsNoRecordFile) {
    SlmSim sim({"--level", "50"});
    Panel *p = start(sim);
    NamedPipe pipe(dir + "/pipe.slm");
    ASSERT_TRUE(pipe.made());
    QFile::remove(dir + "/folder.slm");
    ASSERT_TRUE(QDir(dir).mkdir("folder.slm"));
    {
        QFile f(dir + "/long.slm");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("No.s\tDate Time\tSPL\r\n" + recordLine(1) + "*" + QByteArray(SlmItemReader::MaxItemLength, 's') +
                "\r\n" + recordLine(2));
    }
    for (const char *name : {"pipe.slm", "folder.slm"}) {
        forms::DialogScript().pushFile(dir + "/" + name);
        press(p, "Open");
        const QString kind = QString(name) == "pipe.slm" ? "a named pipe" : "a folder";
        EXPECT_EQ(lastPrompt(), dir + "/" + name + " cannot be read as a file: it is " + kind + ".");
        EXPECT_FALSE(FileListLoaded()) << name;
    }
    EXPECT_FALSE(pipe.blockedAReader());

    forms::DialogScript().pushFile(dir + "/long.slm");
    press(p, "Open");
    ASSERT_TRUE(FileListLoaded());
    EXPECT_EQ(FileListForm()->RecordCount(), 1);
    EXPECT_TRUE(FileListForm()->TxtLn->text().isEmpty());
    EXPECT_EQ(lastPrompt(),
              "Line 3 of " + dir + "/long.slm is longer than 4096 characters; the reading ends before it.");
    EXPECT_EQ(FileListForm()->windowTitle(), "2 Records Completed");

    // The first line too: a file of one long line is said, not shown as an empty list.
    {
        QFile f(dir + "/oneline.slm");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3 * SlmItemReader::MaxItemLength, 'x'));
    }
    forms::DialogScript().pushFile(dir + "/oneline.slm");
    press(p, "Open");
    EXPECT_EQ(lastPrompt(),
              "Line 1 of " + dir + "/oneline.slm is longer than 4096 characters; the reading ends before it.");
    EXPECT_EQ(FileListForm()->RecordCount(), 0);

    // A record may hold no more than its fields' formats: a level of 4 000 characters
    // ends the reading, so that the bound on records bounds what the list holds.
    {
        QFile f(dir + "/wide.slm");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("No.s\tDate Time\tSPL\r\n" + recordLine(1) + "2\t2026/12/09 08:58:08\t" + QByteArray(4000, '8') +
                "\t\r\n" + recordLine(3));
    }
    forms::DialogScript().pushFile(dir + "/wide.slm");
    press(p, "Open");
    EXPECT_EQ(FileListForm()->RecordCount(), 1);
    EXPECT_EQ(lastPrompt(),
              "Line 3 of " + dir +
                  "/wide.slm holds a \"SPL\" field longer than 16 characters; the reading ends before it.");
}

// Past the record bound a file still reads like a whole one: the first records, then
// its settings, maximum and minimum lines, its name as the caption, and the message.
TEST_F(PalixRecord, AFileCutAtTheRecordBoundKeepsItsTrailerAndName) {
    SlmSim sim({"--level", "50"});
    start(sim);
    const QString path = dir + "/many.slm";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("No.s\tDate Time\tSPL\r\n" + recordLine(1) + recordLine(2) + recordLine(3) + recordLine(4) +
                "*Time: FAST   Frequency: A   Range: 30-90\r\n**Max : 85.3 dB ----x\r\n***Min : 85.3 dB ----y\r\n");
    }
    FileList *list = FileListForm();
    EXPECT_TRUE(list->ReadFile(path, 3));
    EXPECT_EQ(list->RecordCount(), 3);
    EXPECT_EQ(list->GridN(0)->TextMatrix(3, 0), "000003");
    EXPECT_EQ(list->TxtLn->text(), "Time: FAST   Frequency: A   Range: 30-90");
    EXPECT_EQ(list->TxtMax->text(), "Max : 85.3 dB ----x");
    EXPECT_EQ(list->TxtMin->text(), "Min : 85.3 dB ----y");
    EXPECT_EQ(list->windowTitle(), path);
    EXPECT_EQ(lastPrompt(), path + " holds more than 3 records; the first 3 are shown.");
    // The plot takes its scale from the settings line, not 0 / -60.
    list->Toolbar1_ButtonClick("Plot");
    EXPECT_EQ(PlotTop, 90);
    EXPECT_EQ(PlotBottom, 30);
    EXPECT_EQ(PlotCount, 3);
}

// Closing the window while it is filled ends the reading: nothing is read into a
// window that has gone.
TEST_F(PalixRecord, ClosingTheFileListEndsItsReading) {
    SlmSim sim({"--level", "50"});
    Panel *p = start(sim);
    const QString path = dir + "/long.slm";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray data = "No.s\tDate Time\tSPL\r\n";
        for (int i = 1; i <= 200000; ++i) data += recordLine(i);
        f.write(data + "***Min\r\n");
    }
    QPointer<FileList> list = FileListForm();
    QObject::connect(list, &QWidget::windowTitleChanged, list, [&](const QString &title) {
        if (title.endsWith(" Records Completed")) list->close();
    });
    forms::DialogScript().pushFile(path);
    press(p, "Open");
    EXPECT_TRUE(testsupport::waitUntil([&] { return list.isNull(); }));
    EXPECT_FALSE(FileListLoaded());
    // Nothing is said of a reading the user ended.
    EXPECT_EQ(forms::DialogScript().log().back().kind, forms::DialogKind::Open);
}

// A read that fails in the middle of the file is a failure: the caption keeps the
// progress, never the name of a whole file, and the failure is said.
TEST_F(PalixRecord, AFailedReadIsSaidAndNotTakenForTheEnd) {
    SlmSim sim({"--level", "50"});
    start(sim);
    QByteArray data = "No.s\tDate Time\tSPL\r\n";
    for (int i = 1; i <= 5000; ++i) data += recordLine(i);
    data += "*Time: FAST   Frequency: A   Range: 30-90\r\n";
    // In the middle of record 3001.
    FailingSource source(data, data.indexOf(recordLine(3001)) + 10);
    FileList *list = FileListForm();
    list->ReadFrom(source, dir + "/failing.slm");
    EXPECT_EQ(list->RecordCount(), 3000);
    EXPECT_EQ(list->TxtLn->text(), "");
    EXPECT_EQ(list->windowTitle(), "3001 Records Completed");
    EXPECT_EQ(lastPrompt(), "Line 3002 of " + dir +
                                "/failing.slm could not be read (Input/output error); the reading ends before it.");
}
