// Every save of Palix on a disk that takes no more: each says so, and what was recorded
// stays where it was (the window's rows, the recording's lines).

#include "PalixRecordSupport.h"

#include "platform/forms/NamedPipe.h"
#include "slm/Ln.h"
#include "support/FormsSupport.h"
#include "support/SmallDisk.h"

#include <QFileInfo>

#include <memory>
#include <vector>

using namespace slm;
using testsupport::SmallDisk;

namespace {

class PalixSaves : public PalixRecord {
protected:
    // Rows 1 to `rows` in the data list, a minute apart from 10:01:05, each at 61.0.
    static void fillDataList(DataList *data, int rows) {
        for (int i = 1; i <= rows; ++i) {
            data->GridN(0)->AddItem(QString::number(i));
            data->GridN(1)->AddItem("2026/12/09 10:0" + QString::number(i) + ":05");
            data->GridN(2)->AddItem("61.0");
        }
    }
};

TEST_F(PalixSaves, EachSaySoAndKeepsItsRows) {
    SlmSim sim({"--level", "61.0"});
    Panel *p = start(sim);
    press(p, "List");
    ticks(p, 4);
    List *list = ListForm();
    ASSERT_GE(list->Grid->Rows(), 3);
    DataList *data = DataListForm();
    fillDataList(data, 3);
    Ln *ln = LnForm();

    struct Case {
        const char *name;
        std::function<void()> save;
        QString says;
        std::function<int()> rows;
        int rowsBefore;
    } cases[] = {
        {"the list", [&] { list->Toolbar1_ButtonClick("Save"); }, "The list was not saved.",
         [&] { return list->Grid->Rows(); }, list->Grid->Rows()},
        {"the data list", [&] { data->Toolbar1_ButtonClick("Save"); }, "The data set was not saved.",
         [&] { return data->GridN(0)->Rows(); }, data->GridN(0)->Rows()},
        {"the percentile table", [&] { ln->Toolbar1_ButtonClick("Save"); }, "The table was not saved.",
         [&] { return ln->Grid->Rows(); }, ln->Grid->Rows()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        forms::DialogScript().reset();
        const QString path = dir + "/full.slm";
        forms::DialogScript().pushFile(path);
        {
            SmallDisk disk(10);
            ASSERT_TRUE(disk.ok());
            c.save();
        }
        EXPECT_EQ(testsupport::messagesSaying("Disk full\r\n" + path + "\r\n" + c.says), 1)
            << lastPrompt().toStdString();
        EXPECT_EQ(c.rows(), c.rowsBefore);
        EXPECT_TRUE(p->Timer1.Enabled());
        EXPECT_FALSE(QApplication::overrideCursor());
    }

    // The list's own save every 116 600 rows keeps its rows for the next one.
    forms::DialogScript().reset();
    ListRows = 116599;
    const int rows = list->Grid->Rows();
    {
        SmallDisk disk(10);
        ASSERT_TRUE(disk.ok());
        ticks(p, 1);
    }
    ASSERT_TRUE(testsupport::waitUntil([] { return !forms::DialogScript().log().empty(); }));
    EXPECT_TRUE(lastPrompt().startsWith("Disk full\r\n")) << lastPrompt().toStdString();
    EXPECT_TRUE(lastPrompt().endsWith("\r\nThe list could not be saved; its rows are kept."));
    ASSERT_EQ(list->Grid->Rows(), rows + 1);
    EXPECT_EQ(list->Grid->TextMatrix(rows, 0), "116600");
}

// A recording whose end cannot be written says so; its records stay in the file.
TEST_F(PalixSaves, ARecordingsEndThatCannotBeWrittenIsSaid) {
    SlmSim sim({"--level", "70.0"});
    Panel *p = start(sim);
    hold(p, "70.0");
    const QString path = dir + "/rec.slm";
    forms::DialogScript().pushFile(path);
    press(p, "Save");
    ticks(p, 3);
    const int records = int(RecordNo);
    ASSERT_GE(records, 1);
    const qint64 size = QFileInfo(path).size();
    {
        SmallDisk disk{rlim_t(size)};
        ASSERT_TRUE(disk.ok());
        press(p, "Save");
    }
    EXPECT_EQ(testsupport::messagesSaying(
                  "Disk full\r\n" + path +
                  "\r\nThe end of the record file (settings, maximum, minimum) could not be written."),
              1);
    EXPECT_EQ(FileRecording, vb::False);
    const SlmContents back = ReadSlm(read(path));
    ASSERT_EQ(back.Columns[colNumber].size(), records);
    EXPECT_EQ(back.Columns[colNumber].last(), QString::number(records));
}

} // namespace

namespace {

// A pipe, a device or a folder chosen for any file Palix writes is refused at once and
// said, never opened: a pipe's open would wait for a reader, or hand the records to one.
TEST_F(PalixSaves, WhatIsNoFileIsRefusedAndSaid) {
    SlmSim sim({"--level", "61.0"});
    Panel *p = start(sim);
    press(p, "List");
    ticks(p, 3);
    List *list = ListForm();
    DataList *data = DataListForm();
    fillDataList(data, 1);
    Ln *ln = LnForm();
    const QString pipePath = dir + "/pipe.slm";
    NamedPipe pipe(pipePath);
    ASSERT_TRUE(pipe.made());
    PipePartner reader(pipePath, PipePartner::Reader);
    ASSERT_TRUE(QDir(dir).mkdir("folder.slm"));
    const QString isPipe = pipePath + " cannot be written as a file: it is a named pipe.";
    // A terminal of our own as the device: a save that took it for a file could not
    // rename over it (its file system refuses), as it could over /dev/null as root.
    testsupport::PtyPair pty;
    const QString device = QString::fromStdString(pty.slavePath());

    struct Case {
        const char *name;
        std::function<void()> save;
        QString path, says;
    } cases[] = {
        {"a recording", [&] { press(p, "Save"); }, pipePath,
         isPipe + "\r\n" + pipePath + "\r\nThe recording was not started."},
        {"the list", [&] { list->Toolbar1_ButtonClick("Save"); }, pipePath,
         isPipe + "\r\n" + pipePath + "\r\nThe list was not saved."},
        {"the data list", [&] { data->Toolbar1_ButtonClick("Save"); }, device,
         device + " cannot be written as a file: it is a device.\r\n" + device + "\r\nThe data set was not saved."},
        {"the percentile table", [&] { ln->Toolbar1_ButtonClick("Save"); }, dir + "/folder.slm",
         dir + "/folder.slm cannot be written as a file: it is a folder.\r\n" + dir +
             "/folder.slm\r\nThe table was not saved."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        forms::DialogScript().reset();
        forms::DialogScript().pushFile(c.path);
        c.save();
        EXPECT_EQ(testsupport::messagesSaying(c.says), 1) << lastPrompt().toStdString();
    }
    EXPECT_EQ(FileRecording, vb::False);

    // The list's own save, into whichever name its moment gives, each a pipe.
    forms::DialogScript().reset();
    std::vector<std::unique_ptr<NamedPipe>> names;
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = 0; s <= 5; ++s) names.push_back(std::make_unique<NamedPipe>(dir + "/" + AutoSaveName(now.addSecs(s))));
    const int rows = list->Grid->Rows();
    ListRows = 116599;
    ticks(p, 1);
    ASSERT_TRUE(testsupport::waitUntil([] { return !forms::DialogScript().log().empty(); }));
    EXPECT_TRUE(lastPrompt().contains(" cannot be written as a file: it is a named pipe.\r\n"))
        << lastPrompt().toStdString();
    EXPECT_TRUE(lastPrompt().endsWith("\r\nThe list could not be saved; its rows are kept."));
    EXPECT_EQ(list->Grid->Rows(), rows + 1);
    EXPECT_TRUE(reader.waiting()) << "the pipe was opened";
    for (auto &n : names) EXPECT_FALSE(n->blockedAReader());
    EXPECT_FALSE(pipe.blockedAReader());
}

} // namespace
