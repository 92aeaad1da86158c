// PC-side recording against the simulated meter: the sampling tick (driven by the
// test, not in real time), the record file and its split parts, the stop on a settings
// change, failed writes, the live list with its auto-save, the Open key and FileList,
// the data list's save, and the list printouts.

#include "PalixRecordSupport.h"
#include "support/SmallDisk.h"

#include <QDateTime>
#include <QDirIterator>
#include <QScrollBar>

using namespace slm;
using namespace std::chrono_literals;

namespace {

// Matches a stamp as the tests expect it: a four-digit year, then month and day split by slashes,
// a space, then hours, minutes and seconds of two digits each. The anchors at both ends make any
// extra text fail the match.
const QRegularExpression stampPattern("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$");

// One record line of a file: number, stamp, level.
struct Rec {
    QString number, stamp, level;
};
// Splits one record line on TABs. A record line ends with a TAB, so "1\tstamp\t85.3\t" gives four
// fields with an empty last one, and both EXPECTs report a line that breaks this shape.
Rec rec(const QByteArray &line) {
    const QList<QByteArray> f = line.split('\t');
    EXPECT_EQ(f.size(), 4) << line.toStdString();
    EXPECT_TRUE(line.endsWith('\t')) << line.toStdString();
    // A line with fewer than three fields would index past the list. It yields an empty Rec
    // instead, so the caller's comparisons fail rather than crash.
    if (f.size() < 3) return {};
    return {QString::fromLatin1(f[0]), QString::fromLatin1(f[1]), QString::fromLatin1(f[2])};
}

// The live list gains a row only on a sampling tick. With SamplingTime 1 the first tick after
// start-up adds nothing and each later tick adds one, so 1, then 1, then 2 ticks give 0, 1 and 3
// rows.
TEST_F(PalixRecord, ASampleEveryNTicksTheFirstAtTheSecond) {
    SlmSim sim({"--level", "61.5"});
    Panel *p = start(sim);
    press(p, "List");
    EXPECT_EQ(SamplingTime, 1);
    ticks(p, 1);
    EXPECT_EQ(ListRows, 0);
    ticks(p, 1);
    EXPECT_EQ(ListRows, 1);
    ticks(p, 2);
    EXPECT_EQ(ListRows, 3);
    SamplingTime = 3; // the Sampling key also sets the counter to 0
    SampleCounter = 0;
    // After the counter is reset with SamplingTime 3, three ticks add no row and the fourth adds
    // one (3 to 4 rows). After that a row comes every third tick, so two ticks keep 4 and one more
    // gives 5.
    ticks(p, 3);
    EXPECT_EQ(ListRows, 3);
    ticks(p, 1);
    EXPECT_EQ(ListRows, 4);
    ticks(p, 2);
    EXPECT_EQ(ListRows, 4);
    ticks(p, 1);
    EXPECT_EQ(ListRows, 5);
    // Grid row 5 is the fifth sample, and column 2 holds its level, the simulator's fixed 61.5.
    EXPECT_EQ(ListForm()->Grid->TextMatrix(5, 2), "61.5");
}

TEST_F(PalixRecord, ARecordingFromSaveToSave) {
    SlmSim sim({"--level", "85.3", "--range", "1"});
    Panel *p = start(sim);
    // Button 1 is the Save As key until a recording starts; its tooltip and icon swap back and
    // forth with the recording state.
    EXPECT_EQ(p->Buttons(1).Action->toolTip(), "Save As");
    const QString path = dir + "/rec.slm";
    forms::DialogScript().pushFile(path);
    p->Toolbar1_ButtonClick(p->Buttons(1));
    const auto &save = forms::DialogScript().log().back();
    EXPECT_EQ(save.kind, forms::DialogKind::Save);
    EXPECT_EQ(save.text, "All Files (*.slm)|*.slm|All Files (*.*)|*.*|");
    EXPECT_EQ(FileRecording, vb::True);
    EXPECT_EQ(p->LblFileName->text(), "rec.slm");
    EXPECT_TRUE(p->LblRec->isVisible());
    EXPECT_EQ(p->Buttons(1).ToolTipText, "Stop Recording");
    EXPECT_EQ(p->Buttons(1).Action->toolTip(), "Stop Recording");
    // The icons are compared as rendered 24-pixel images: while recording, button 1 looks like
    // button 16, and after the stop it looks like button 17.
    EXPECT_EQ(p->Buttons(1).Action->icon().pixmap(24).toImage(), p->Buttons(16).Action->icon().pixmap(24).toImage());
    EXPECT_EQ(read(path), "No.s\tDate Time\tSPL\r\n"); // the header is there at once

    ticks(p, 3); // the first tick after start-up takes no sample
    // Three ticks, less the one that takes no sample, give two records, so the count label reads
    // 2.
    EXPECT_EQ(p->LblCount->text(), "2");
    EXPECT_EQ(p->LblRec->text(), "Rec");
    hold(p, ""); // no level shown: an empty field, extremes untouched
    ticks(p, 1);
    // Setting the value label by hand sets the level of the next sample: record 4 carries 90.1,
    // and record 5 carries 85.3 again.
    p->LblValue->setText("90.1");
    ticks(p, 1);
    p->LblValue->setText("85.3");
    ticks(p, 1);

    // While it records, the Open key is refused.
    p->Toolbar1_ButtonClick(p->Buttons(2));
    // The prompt keeps its "\n\r" pair exactly as the panel writes it, and the message box must
    // use the stop icon.
    EXPECT_EQ(lastPrompt(), "Recording Mode!\n\rPlease stop recording!");
    EXPECT_EQ(forms::DialogScript().log().back().flags & forms::MB_ICONMASK, forms::MB_ICONSTOP);
    EXPECT_FALSE(FileListLoaded());

    // Pressing button 1 again stops the recording. The footer is written, the labels clear,
    // RecordNo goes back to 0 and FileChosen goes back to False.
    p->Toolbar1_ButtonClick(p->Buttons(1));
    EXPECT_EQ(FileRecording, vb::False);
    EXPECT_FALSE(p->LblRec->isVisible());
    EXPECT_EQ(p->LblCount->text(), "");
    EXPECT_EQ(p->LblFileName->text(), "");
    EXPECT_EQ(p->Buttons(1).Action->toolTip(), "Save As");
    EXPECT_EQ(p->Buttons(1).Action->icon().pixmap(24).toImage(), p->Buttons(17).Action->icon().pixmap(24).toImage());
    EXPECT_EQ(RecordNo, 0);
    EXPECT_EQ(FileChosen, vb::False);

    const QList<QByteArray> l = lines(path);
    // Header, records 1 to 5, then three footer lines for the settings, the maximum and the
    // minimum.
    ASSERT_EQ(l.size(), 1 + 5 + 3);
    EXPECT_EQ(l[0], "No.s\tDate Time\tSPL");
    const Rec first = rec(l[1]);
    EXPECT_EQ(first.number, "1");
    EXPECT_TRUE(stampPattern.match(first.stamp).hasMatch()) << first.stamp.toStdString();
    EXPECT_EQ(first.level, "85.3");
    // Record 3 was taken while no level was shown. Its level field is empty, yet rec() still finds
    // four fields.
    EXPECT_EQ(rec(l[3]).level, "");
    EXPECT_EQ(rec(l[4]).level, "90.1");
    EXPECT_EQ(rec(l[5]).number, "5");
    // A recording stopped with the key writes its settings line with semicolons. Range 1 on the
    // simulator appears here as 30-90.
    EXPECT_EQ(l[6], "*Time: FAST;   Frequency: A;   Range: 30-90");
    // The maximum is record 4's 90.1, and it carries record 4's own stamp.
    EXPECT_EQ(l[7], "**Max : 90.1 dB ----" + rec(l[4]).stamp.toLatin1());
    EXPECT_EQ(l[8], "***Min : 85.3 dB ----" + first.stamp.toLatin1()); // the earliest of the equal minima

    // Not recording: the labels stay clear and the numbering starts again at 1.
    ticks(p, 1);
    EXPECT_EQ(p->LblCount->text(), "");
    forms::DialogScript().pushFile(dir + "/again.slm");
    p->Toolbar1_ButtonClick(p->Buttons(1));
    ticks(p, 1);
    EXPECT_EQ(rec(lines(dir + "/again.slm").value(1)).number, "1");
}

// A cancelled save dialog sets neither flag. With LeqArmed set, Save returns before any dialog
// opens, which the unchanged log size proves.
TEST_F(PalixRecord, SaveIsIgnoredWhileAPeriodIsArmedAndCancelStartsNothing) {
    SlmSim sim({"--level", "70"});
    Panel *p = start(sim);
    forms::DialogScript().pushCancel();
    press(p, "Save");
    EXPECT_EQ(FileRecording, vb::False);
    EXPECT_EQ(FileChosen, vb::False);
    LeqArmed = true;
    const size_t dialogs = forms::DialogScript().log().size();
    press(p, "Save");
    EXPECT_EQ(forms::DialogScript().log().size(), dialogs); // not even the dialog
    EXPECT_EQ(FileRecording, vb::False);
}

// The dialog returns a path whose folders do not exist. The prompt starts with "Path not found",
// and button 1 keeps its Save As tooltip.
TEST_F(PalixRecord, AFileThatCannotBeCreatedIsSaidAndNothingStarts) {
    SlmSim sim({"--level", "70"});
    Panel *p = start(sim);
    forms::DialogScript().pushFile(dir + "/no/such/folder/rec.slm");
    press(p, "Save");
    EXPECT_EQ(FileRecording, vb::False);
    EXPECT_TRUE(lastPrompt().startsWith("Path not found")) << lastPrompt().toStdString();
    EXPECT_EQ(p->Buttons(1).Action->toolTip(), "Save As");
}

// Each case runs once with a .slm name and once without. The part file gets "-1" before the
// extension, or at the end when there is none. RecordNo starts at 349948, so two ticks write
// 349949 and 349950 to the whole file. The third tick's record, 349951, goes to the new part, and
// FilePartNo becomes 1.
TEST_F(PalixRecord, PartsSplitEvery349950Records) {
    SlmSim sim({"--level", "77.7", "--range", "2", "--weighting", "SLOW", "--c"});
    Panel *p = start(sim);
    // This tick uses up the start-up tick that takes no sample, so every tick inside the loop
    // writes one record.
    ticks(p, 1);
    struct Case {
        const char *name, *part;
    };
    for (const Case &c : {Case{"rec.slm", "rec-1.slm"}, Case{"rec", "rec-1"}}) {
        // The level is held back at 77.7, because the previous case left 80.0 in the value label.
        hold(p, "77.7");
        const QString path = dir + "/" + c.name;
        forms::DialogScript().pushFile(path);
        press(p, "Save");
        // Moves the count forward without writing, so the split is reached after only three ticks.
        RecordNo = 349948; // as if that many were written
        ticks(p, 2);
        EXPECT_EQ(RecordNo, 349950);
        p->LblValue->setText("80.0");
        ticks(p, 1);
        EXPECT_EQ(RecordNo, 349951);
        EXPECT_EQ(FilePartNo, 1);

        const QList<QByteArray> whole = lines(path);
        // The whole file holds the header, only the two records really written, and its footer.
        ASSERT_EQ(whole.size(), 1 + 2 + 3) << c.name;
        EXPECT_EQ(rec(whole[1]).number, "349949");
        EXPECT_EQ(rec(whole[2]).number, "349950");
        // The footer written at a split has no semicolons, unlike the one written when Save stops
        // the recording below.
        EXPECT_EQ(whole[3], "*Time: SLOW   Frequency: C   Range: 40-100"); // three spaces
        EXPECT_TRUE(whole[4].startsWith("**Max : 77.7 dB ----"));
        const QList<QByteArray> part = lines(dir + "/" + c.part);
        ASSERT_EQ(part.size(), 2) << c.part;
        EXPECT_EQ(part[0], "No.s\tDate Time\tSPL");
        EXPECT_EQ(rec(part[1]).number, "349951");
        EXPECT_EQ(rec(part[1]).level, "80.0");
        // Save stops the recording, and the part file gets its own footer with semicolons. Its Max
        // is 80.0 from its single record, not the whole file's 77.7.
        press(p, "Save");
        const QList<QByteArray> closed = lines(dir + "/" + c.part);
        ASSERT_EQ(closed.size(), 5);
        EXPECT_EQ(closed[2], "*Time: SLOW;   Frequency: C;   Range: 40-100");
        EXPECT_EQ(closed[3], "**Max : 80.0 dB ----" + rec(part[1]).stamp.toLatin1()); // its own extremes
    }
}

// Three ticks write 2 records. The range change reaches the panel through the simulator. The next
// tick writes record 3 and then ends the recording, so the file holds 1 + 3 + 3 lines, and later
// ticks add nothing.
TEST_F(PalixRecord, ASettingsChangeWritesOneMoreRecordAndEnds) {
    SlmSim sim({"--level", "66.6", "--range", "1"});
    Panel *p = start(sim);
    const QString path = dir + "/range.slm";
    forms::DialogScript().pushFile(path);
    press(p, "Save");
    ticks(p, 3);
    sim.control("range 3");
    // The new range arrives from the simulator over time, so the test polls for up to five seconds
    // and fails if RangeTop never reads 110.
    ASSERT_TRUE(testsupport::waitUntil([] { return RangeTop == 110; }, 5s));
    ticks(p, 1);
    EXPECT_EQ(FileRecording, vb::False);
    EXPECT_EQ(p->Buttons(1).Action->toolTip(), "Save As");
    EXPECT_EQ(p->LblCount->text(), "");
    const QList<QByteArray> l = lines(path);
    ASSERT_EQ(l.size(), 1 + 3 + 3);
    EXPECT_EQ(rec(l[3]).number, "3");                             // the record that showed the change
    // The footer gives the range the recording started with, without semicolons.
    EXPECT_EQ(l[4], "*Time: FAST   Frequency: A   Range: 30-90"); // the range of the start
    ticks(p, 2);
    EXPECT_EQ(lines(path).size(), 7);
}

// Two ticks after Save write record 1, the first tick being the start-up tick that takes no
// sample.
TEST_F(PalixRecord, AFailedWriteIsShownAndTheSampleTakenAgain) {
    SlmSim sim({"--level", "70.0"});
    Panel *p = start(sim);
    hold(p, "70.0");
    const QString path = dir + "/failing.slm";
    forms::DialogScript().pushFile(path);
    press(p, "Save");
    ticks(p, 2);
    ASSERT_EQ(RecordNo, 1);

    // The disk is full: nothing of the line stays, the panel says so, the counter waits.
    {
        // The cap is sized to the file's present length, so the next record cannot fit. It holds
        // only until the end of this block.
        testsupport::SmallDisk full{rlim_t(QFileInfo(path).size())};
        ASSERT_TRUE(full.ok());
        ticks(p, 2);
    }
    // The failed record is not counted, so the same number is tried again.
    EXPECT_EQ(RecordNo, 1);
    EXPECT_TRUE(p->LblRec->text().contains("NOT SAVED")) << p->LblRec->text().toStdString();
    EXPECT_TRUE(p->LblRec->text().contains("Disk full"));
    EXPECT_EQ(SampleCounter, SamplingTime); // the next tick samples
    // Once the cap is gone, a single tick writes record 2, and the label goes back to "Rec".
    ticks(p, 1);
    EXPECT_EQ(p->LblRec->text(), "Rec");
    EXPECT_EQ(RecordNo, 2);

    // The file goes away: said, then made afresh at the next tick, however long the
    // sampling time.
    SamplingTime = 5;
    SampleCounter = 5;
    ASSERT_TRUE(QFile::remove(path));
    // The counter is already at SamplingTime, so this tick samples, finds the file gone and
    // reports it, and RecordNo stays 2.
    ticks(p, 1);
    EXPECT_TRUE(p->LblRec->text().contains("File not found")) << p->LblRec->text().toStdString();
    EXPECT_EQ(RecordNo, 2);
    // The very next tick makes the file again and writes record 3, although with SamplingTime 5 it
    // would otherwise wait several ticks.
    ticks(p, 1);
    EXPECT_EQ(p->LblRec->text(), "Rec");
    EXPECT_EQ(RecordNo, 3);
    press(p, "Save");
    const QList<QByteArray> l = lines(path);
    // The new file holds only record 3 between its header and footer; records 1 and 2 went with
    // the removed file.
    ASSERT_EQ(l.size(), 1 + 1 + 3);
    EXPECT_EQ(rec(l[1]).number, "3");
}

TEST_F(PalixRecord, TheListFollowsTheNewestRowAndClosesOnAChange) {
    SlmSim sim({"--level", "55.5", "--range", "0"});
    Panel *p = start(sim);
    // Button 4 opens the live list. A fresh list shows only the header row.
    p->Toolbar1_ButtonClick(p->Buttons(4));
    List *list = ListForm();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->windowTitle(), "List");
    EXPECT_EQ(ListShown, vb::True);
    EXPECT_EQ(list->Grid->Rows(), 1);
    EXPECT_EQ(list->Grid->TextMatrix(0, 0), "No.s");
    EXPECT_EQ(list->Grid->TextMatrix(0, 1), "Date Time");
    EXPECT_EQ(list->Grid->TextMatrix(0, 2), "SPL");
    // Beside the main window, at its top.
    EXPECT_EQ(list->frameGeometry().topLeft(), QPoint(p->frameGeometry().right() + 1, p->frameGeometry().top()));

    // One start-up tick that takes no sample, plus 14 sampling ticks, gives 14 rows under the
    // header, 15 in all.
    ticks(p, 1 + 14);
    EXPECT_EQ(list->Grid->Rows(), 15);
    EXPECT_EQ(list->Grid->TextMatrix(14, 0), "14");
    EXPECT_TRUE(stampPattern.match(list->Grid->TextMatrix(14, 1)).hasMatch());
    EXPECT_EQ(list->Grid->TextMatrix(14, 2), "55.5");
    EXPECT_EQ(list->Grid->Row(), 14);
    // Row 14 is three rows beyond the eleventh, so TopRow moves from 1 to 4.
    EXPECT_EQ(list->Grid->TopRow(), 4); // one row down for each row beyond the eleventh
    EXPECT_EQ(list->TxtLn->text(), "Time: FAST   Frequency: A   Range: 20-80");
    EXPECT_TRUE(list->TxtMax->text().startsWith("Max : 55.5 dB ----"));
    // "Max : 55.5 dB ----" is 18 characters, so mid(18) leaves the stamp. Every level is 55.5, and
    // the maximum keeps row 1's stamp.
    EXPECT_EQ(list->TxtMax->text().mid(18), list->Grid->TextMatrix(1, 1)); // the first of equal levels

    // The List key while the window is open changes nothing.
    press(p, "List");
    EXPECT_EQ(ListRows, 14);
    EXPECT_EQ(list->Grid->Rows(), 15);

    // Once the meter reports SLOW, the next tick closes the list and sets ListRows back to 0.
    p->BtnFastSlow->click(); // a weighting change closes the list
    ASSERT_TRUE(testsupport::waitUntil([] { return TimeWeighting == "SLOW"; }, 5s));
    ticks(p, 1);
    EXPECT_EQ(ListShown, vb::False);
    EXPECT_EQ(ListRows, 0);
    EXPECT_TRUE(testsupport::waitUntil([] { return !ListVisible(); }));

    // Closing it by hand stops the feed too.
    press(p, "List");
    ASSERT_TRUE(ListVisible());
    // Closing the window by hand clears ListShown at once, with no tick needed.
    ListForm()->close();
    EXPECT_EQ(ListShown, vb::False);
}

TEST_F(PalixRecord, TheListSavesItselfEvery116600RowsAndTheFileOpensWithoutTexts) {
    SlmSim sim({"--level", "58.0"});
    Panel *p = start(sim);
    press(p, "List");
    // Uses up the start-up tick, so the next two ticks add rows 116599 and 116600. The second of
    // these brings on the auto-save.
    ticks(p, 1);
    ListRows = 116598;
    const QDateTime before = QDateTime::currentDateTime();
    ticks(p, 2);
    const QStringList saved = QDir(dir).entryList({"*.slm"});
    ASSERT_EQ(saved.size(), 1);
    const QString name = saved.first();
    bool found = false;
    // The name comes from the time of the save. Any of the four seconds from before onward is
    // accepted, since the ticks may cross a second boundary.
    for (int s = 0; s <= 3 && !found; ++s) found = name == slm::AutoSaveName(before.addSecs(s));
    EXPECT_TRUE(found) << name.toStdString();

    const QList<QByteArray> l = lines(dir + "/" + name);
    // Only the two rows added after the jump were in the list, so the file holds the header, 2
    // rows and 3 footer lines.
    ASSERT_EQ(l.size(), 1 + 2 + 3);
    // The list's own saves put a TAB after SPL, unlike the header of a Save As recording.
    EXPECT_EQ(l[0], "No.s\tDate Time\tSPL\t");
    EXPECT_TRUE(l[1].startsWith("116599\t"));
    EXPECT_TRUE(l[2].startsWith("116600\t"));
    EXPECT_EQ(l[3], "Time: FAST   Frequency: A   Range: 40-100"); // no stars
    EXPECT_TRUE(l[4].startsWith("Max : 58.0 dB ----"));
    EXPECT_TRUE(l[5].startsWith("Min : 58.0 dB ----"));

    // The list came back empty and goes on; the next auto-save is 116600 rows later.
    EXPECT_EQ(ListShown, vb::True);
    ASSERT_TRUE(ListVisible());
    EXPECT_EQ(ListForm()->Grid->Rows(), 1);
    EXPECT_EQ(ListForm()->windowTitle(), "List");
    // Numbering goes on after the save: the next row is 116601, not 1.
    ticks(p, 1);
    EXPECT_EQ(ListForm()->Grid->TextMatrix(1, 0), "116601");

    // When the file is opened again, both records load. Its footer lines have no stars and are not
    // taken as texts, so all three boxes stay empty.
    forms::DialogScript().pushFile(dir + "/" + name);
    press(p, "Open");
    FileList *f = FileListForm();
    EXPECT_EQ(f->RecordCount(), 2);
    EXPECT_EQ(f->GridN(0)->TextMatrix(2, 0), "116600");
    EXPECT_EQ(f->TxtLn->text(), "");
    EXPECT_EQ(f->TxtMax->text(), "");
    EXPECT_EQ(f->TxtMin->text(), "");
}

TEST_F(PalixRecord, TheListSavesAndPrintsWhatItShows) {
    SlmSim sim({"--level", "64.0", "--range", "2"});
    Panel *p = start(sim);
    press(p, "List");
    // Four ticks, less the start-up tick, give three rows, so the saved file holds 1 + 3 + 3 lines
    // with starred footer lines.
    ticks(p, 4);
    List *list = ListForm();
    forms::DialogScript().pushFile(dir + "/list.slm");
    list->Toolbar1_ButtonClick("Save");
    const QList<QByteArray> l = lines(dir + "/list.slm");
    ASSERT_EQ(l.size(), 1 + 3 + 3);
    EXPECT_EQ(l[0], "No.s\tDate Time\tSPL\t");
    EXPECT_EQ(rec(l[3]).number, "3");
    EXPECT_EQ(l[4], "*Time: FAST   Frequency: A   Range: 40-100");
    EXPECT_TRUE(l[5].startsWith("**Max : 64.0 dB ----"));
    EXPECT_TRUE(l[6].startsWith("***Min : 64.0 dB ----"));
    EXPECT_EQ(list->windowTitle(), "List");
    EXPECT_EQ(FileChosen, vb::False);
    // The save restores the title and FileChosen, and leaves no override cursor behind.
    EXPECT_FALSE(QApplication::overrideCursor());

    forms::DialogScript().pushAccept(); // the printer dialog
    list->Toolbar1_ButtonClick("Print");
    // Printing hands the poll back to the panel: Timer1 runs again afterwards.
    EXPECT_TRUE(p->Timer1.Enabled());
    EXPECT_EQ(list->windowTitle(), "List");
    const QStringList printed = printedLines();
    ASSERT_GE(printed.size(), 7);
    EXPECT_EQ(printed[0].simplified(), "No.s Date Time SPL");
    EXPECT_TRUE(printed[3].simplified().startsWith("3 ")) << printed[3].toStdString();
    // simplified() collapses the printout's TABs and spacing, so only the words and their order
    // are compared.
    EXPECT_EQ(printed[4].simplified(), "Time: FAST Frequency: A Range: 40-100");

    // A cancelled printer dialog prints nothing and gives the poll back.
    const QString pdf = forms::Printer()->LastOutputFile();
    forms::DialogScript().pushCancel();
    list->Toolbar1_ButtonClick("Print");
    // An unchanged output file shows that nothing was printed.
    EXPECT_EQ(forms::Printer()->LastOutputFile(), pdf);
    EXPECT_TRUE(p->Timer1.Enabled());
}

// Each case writes a file and opens it. A header alone gives no rows. In the full file the starred
// settings line goes into TxtLn without its star. The number field "1,7" shows as 7. In the broken
// file, reading stops at the line with two TABs, and the caption replaces the path as the title.
TEST_F(PalixRecord, OpenReadsRecordFilesByTheirLineRules) {
    SlmSim sim({"--level", "50"});
    Panel *p = start(sim);
    struct Case {
        const char *name;
        QByteArray data;
        QStringList numbers, levels;
        const char *ln, *caption;
    };
    const Case cases[] = {
        {"header.slm", "No.s\tDate Time\tSPL\r\n", {}, {}, "", nullptr},
        {"full.slm",
         "No.s\tDate Time\tSPL\r\n1\ta\t60.0\t\r\n2\tb\t61.0\t\r\n*Time: FAST;   Frequency: A;   Range: "
         "30-90\r\n**M\r\n***m\r\n",
         {"1", "2"},
         {"60.0", "61.0"},
         "Time: FAST;   Frequency: A;   Range: 30-90",
         nullptr},
        {"comma.slm", "h\r\n1,7\tb\t62.0\t\r\n", {"7"}, {"62.0"}, "", nullptr},
        // A line with two TABs ends the reading; the caption keeps the count.
        {"broken.slm",
         "h\r\n1\ta\t60.0\t\r\n2\tb\t61.0\r\n3\tc\t62.0\t\r\n",
         {"1"},
         {"60.0"},
         "",
         "2 Records Completed"},
    };
    for (const Case &c : cases) {
        const QString path = dir + "/" + c.name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.data);
        f.close();
        forms::DialogScript().pushFile(path);
        p->Toolbar1_ButtonClick(p->Buttons(2));
        EXPECT_EQ(forms::DialogScript().log().back().text, "All Files (*.slm)|*.slm|All Files (*.*)|*.*|");
        ASSERT_TRUE(FileListVisible()) << c.name;
        FileList *list = FileListForm();
        QStringList numbers, levels;
        // Row 0 of each grid is the header. Grid 0 holds the numbers and grid 2 the levels, and
        // grid 1 must have the same row count.
        for (int r = 1; r < list->GridN(0)->Rows(); ++r) {
            numbers << list->GridN(0)->TextMatrix(r, 0);
            levels << list->GridN(2)->TextMatrix(r, 0);
        }
        EXPECT_EQ(numbers, c.numbers) << c.name;
        EXPECT_EQ(levels, c.levels) << c.name;
        EXPECT_EQ(list->GridN(1)->Rows(), list->GridN(0)->Rows());
        EXPECT_EQ(list->TxtLn->text(), c.ln) << c.name;
        EXPECT_EQ(list->windowTitle(), c.caption ? QString(c.caption) : path) << c.name;
        EXPECT_EQ(list->GridN(2)->TextMatrix(0, 0), "SPL");
    }
    // A second Open makes a fresh window.
    QPointer<FileList> old = FileListForm();
    forms::DialogScript().pushFile(dir + "/full.slm");
    press(p, "Open");
    EXPECT_TRUE(testsupport::waitUntil([&] { return old.isNull(); }));
    // A cancelled dialog and a file that is not there open nothing new.
    forms::DialogScript().pushCancel();
    press(p, "Open");
    forms::DialogScript().pushFile(dir + "/missing.slm");
    press(p, "Open");
    EXPECT_TRUE(lastPrompt().contains("missing.slm")) << lastPrompt().toStdString();
    // A cancelled dialog adds no list, and the missing file is named in the prompt. After both, no
    // file list is loaded.
    EXPECT_FALSE(FileListLoaded());
}

TEST_F(PalixRecord, FileListGridsScrollTogether) {
    SlmSim sim({"--level", "50"});
    Panel *p = start(sim);
    QByteArray data = "h\r\n";
    for (int i = 1; i <= 200; ++i)
        data += QByteArray::number(i) + "\t2026/12/09 08:58:07\t" + QByteArray::number(40 + i % 50) + ".0\t\r\n";
    // 200 records, enough that the level grid needs to scroll.
    FileList *list = openFile(p, "long.slm", data);
    // Laid out: the scroll bar reaches the row the user drags to.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return list->isVisible() && list->GridN(2)->verticalScrollBar()->maximum() >= 57; }));
    EXPECT_EQ(list->GridN(0)->ScrollBars(), vb::flexScrollBarNone);
    EXPECT_EQ(list->GridN(1)->ScrollBars(), vb::flexScrollBarNone);
    list->GridN(2)->verticalScrollBar()->setValue(57); // the user drags the scroll bar
    // A scroll value of 57 puts row 58 at the top, and the other two grids follow to the same row.
    EXPECT_EQ(list->GridN(2)->TopRow(), 58);
    EXPECT_EQ(list->GridN(0)->TopRow(), 58);
    EXPECT_EQ(list->GridN(1)->TopRow(), 58);
    // The first grid has no scroll bar of its own, so moving its hidden bar changes nothing: the
    // level grid leads.
    list->GridN(0)->verticalScrollBar()->setValue(3); // the wheel over the first grid
    EXPECT_EQ(list->GridN(0)->TopRow(), 58);
    EXPECT_EQ(list->GridN(2)->TopRow(), 58);
    EXPECT_EQ(list->GridN(0)->ScrollBars(), vb::flexScrollBarNone);
}

TEST_F(PalixRecord, FileListPrintsKRecordsToALine) {
    SlmSim sim({"--level", "50"});
    Panel *p = start(sim);
    FileList *list = openTenRecords(p);

    auto &script = forms::DialogScript();
    // 0, 6 and "x" are refused and asked for again; 3 is accepted. That makes four text prompts
    // plus the printer dialog, five entries in all.
    for (const char *answer : {"0", "6", "x", "3"}) script.pushText(answer);
    script.pushAccept(); // the printer dialog
    const size_t before = script.log().size();
    list->Toolbar1_ButtonClick("Print");
    ASSERT_EQ(script.log().size(), before + 5); // asked again after 0, 6 and x
    // The fourth prompt is the one answered with 3, and it offers 1 as its default.
    EXPECT_EQ(script.log()[before + 3].text, "Input record(s) to print in one row (1-5)");
    EXPECT_EQ(script.log()[before + 3].defaultText, "1");
    EXPECT_EQ(script.log().back().kind, forms::DialogKind::Print);
    EXPECT_TRUE(p->Timer1.Enabled());
    EXPECT_EQ(list->windowTitle(), dir + "/ten.slm");
    QStringList out = printedLines();
    // At three levels to a line, the ten records take 4 lines (starting at records 1, 4, 7 and
    // 10), between 2 heading lines and 3 footer lines.
    ASSERT_EQ(out.size(), 2 + 4 + 3) << out.join("\n").toStdString();
    EXPECT_EQ(out[0].simplified(), "- Date Time (dB)");
    EXPECT_EQ(out[1].simplified(), "- ----------------------------");
    EXPECT_EQ(out[2].simplified(), "1 2026/12/09 08:58:11 61.5 62.5 63.5");
    EXPECT_EQ(out[3].simplified(), "4 2026/12/09 08:58:14 64.5 65.5 66.5");
    EXPECT_EQ(out[5].simplified(), "10 2026/12/09 08:58:20 70.5");
    EXPECT_EQ(out[6].simplified(), "Time: FAST Frequency: A Range: 30-90");
    EXPECT_EQ(out[8].simplified(), "Min : 61.5 dB ----y");

    script.pushText("2.9");
    script.pushAccept();
    list->Toolbar1_ButtonClick("Print");
    out = printedLines();
    // "2.9" is taken as two levels to a line, so the ten records take 5 lines.
    ASSERT_EQ(out.size(), 2 + 5 + 3);
    EXPECT_EQ(out[2].simplified(), "1 2026/12/09 08:58:11 61.5 62.5");

    script.pushText(""); // an empty answer prints nothing
    const QString last = forms::Printer()->LastOutputFile();
    list->Toolbar1_ButtonClick("Print");
    // An empty answer ends at the prompt: no printer dialog opens and the output file is
    // unchanged.
    EXPECT_EQ(forms::Printer()->LastOutputFile(), last);
}

// Where the file list prints is the user's choice (with no default printer it is the
// only way to print it), and a file printed to before is never written over unasked:
// not after the plot went to a file, not when the printer dialog is cancelled.
TEST_F(PalixRecord, FileListPrintsWhereTheUserChoosesNeverOverAnEarlierPrintout) {
    SlmSim sim({"--level", "50"});
    Panel *p = start(sim);
    FileList *list = openTenRecords(p);
    // Clears the process-wide PDF target, so each print goes where its printer dialog sends it.
    forms::SetPrintToPdf(QString()); // no target for the process: the dialogs choose
    auto &script = forms::DialogScript();

    list->Toolbar1_ButtonClick("Plot");
    ASSERT_TRUE(ListPlotVisible());
    const QString plot = dir + "/plot.pdf";
    script.push(forms::DialogAnswer::printToFile(plot));
    ListPlotForm()->Toolbar1_ButtonClick("Print");
    // The plot's PDF must exist and have content, so the later checks can show that it stays
    // untouched.
    const QByteArray plotted = read(plot);
    ASSERT_FALSE(plotted.isEmpty());

    script.pushText("1");
    script.pushCancel(); // the printer dialog
    const size_t before = script.log().size();
    list->Toolbar1_ButtonClick("Print");
    // Only the count prompt and the cancelled printer dialog appear; the plot's file keeps its
    // bytes.
    ASSERT_EQ(script.log().size(), before + 2);
    EXPECT_EQ(script.log().back().kind, forms::DialogKind::Print);
    EXPECT_EQ(read(plot), plotted);
    EXPECT_TRUE(p->Timer1.Enabled());
    EXPECT_EQ(list->windowTitle(), dir + "/ten.slm");

    const QString records = dir + "/records.pdf";
    script.pushText("1");
    script.push(forms::DialogAnswer::printToFile(records));
    list->Toolbar1_ButtonClick("Print");
    EXPECT_EQ(read(plot), plotted);
    EXPECT_EQ(forms::Printer()->LastOutputFile(), records);
    // The records go to their own file, and its text holds the last record's stamp.
    EXPECT_TRUE(testsupport::pdfText(records, testsupport::KeepLayout).contains("2026/12/09 08:58:20"));
    EXPECT_EQ(script.unansweredCount(), 0);
}

// Closing a list while it prints ends the printout unfinished, quietly, and gives the
// live poll back.
TEST_F(PalixRecord, ClosingAListWhileItPrintsEndsThePrintout) {
    SlmSim sim({"--level", "50"});
    Panel *p = start(sim);
    // The list is opened with a second argument of 3000, so the printout is still running when the
    // timer closes the window.
    FileList *list = openTenRecords(p, 3000);
    auto &script = forms::DialogScript();
    QPointer<FileList> fileList(list);
    const int pagesBefore = forms::Printer()->LastPageCount();
    const QString lastBefore = forms::Printer()->LastOutputFile();
    // The window goes once the printout has reached its 200th record.
    QTimer closer;
    // A zero interval makes the check run each time the event loop turns during printing. It
    // closes the window as soon as the title shows the printout's progress.
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (fileList && fileList->windowTitle() == "201 Completed") {
            closer.stop();
            fileList->close();
        }
    });
    closer.start();
    script.pushText("1");
    script.pushAccept();
    list->Toolbar1_ButtonClick("Print");
    // The window was deleted mid-print. No pages and no new output file remain, the poll and
    // cursor are restored, and no message box was shown.
    EXPECT_FALSE(fileList);
    EXPECT_FALSE(forms::Printer()->Printing());
    EXPECT_EQ(forms::Printer()->LastPageCount(), pagesBefore);
    EXPECT_EQ(forms::Printer()->LastOutputFile(), lastBefore);
    EXPECT_TRUE(p->Timer1.Enabled());
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_EQ(script.unansweredCount(), 0);
    for (const forms::DialogRecord &r : script.log())
        EXPECT_NE(r.kind, forms::DialogKind::MessageBox) << r.text.toStdString();

    // The live list the same way.
    press(p, "List");
    // 300 ticks, less the start-up tick, give the live list 299 rows, enough for the printout to
    // reach its 200th record.
    ticks(p, 300);
    QPointer<List> live(ListForm());
    // Drops the first check so that only the live list's progress closes a window.
    closer.disconnect();
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (live && live->windowTitle() == "200 record(s) completed") {
            closer.stop();
            live->close();
        }
    });
    closer.start();
    script.pushAccept();
    live->Toolbar1_ButtonClick("Print");
    EXPECT_FALSE(live);
    EXPECT_FALSE(forms::Printer()->Printing());
    EXPECT_EQ(forms::Printer()->LastOutputFile(), lastBefore);
    EXPECT_TRUE(p->Timer1.Enabled());
    for (const forms::DialogRecord &r : script.log())
        EXPECT_NE(r.kind, forms::DialogKind::MessageBox) << r.text.toStdString();
}

TEST_F(PalixRecord, TheDataListSavesAsARecordFile) {
    SlmSim sim({"--level", "50"});
    Panel *p = start(sim);
    DataList *d = DataListForm();
    d->show();
    EXPECT_EQ(d->windowTitle(), "Data List");
    EXPECT_EQ(d->LblMessage->Caption(), " Data List");
    // The three grids are filled by hand with numbers, stamps and levels, and the three text boxes
    // with a settings line, a maximum and a minimum.
    for (int i = 1; i <= 3; ++i) {
        d->GridN(0)->AddItem(QString::number(i));
        d->GridN(1)->AddItem("2026/12/09 10:0" + QString::number(i) + ":05");
        d->GridN(2)->AddItem(QString::number(60 + i) + ".0");
    }
    d->TxtLn->setText("Time: SLOW   Frequency: C   Range: 40-100");
    d->TxtMax->setText("Max : 63.0 dB ----2026/12/09 10:03:05");
    d->TxtMin->setText("Min : 61.0 dB ----2026/12/09 10:01:05");
    forms::DialogScript().pushFile(dir + "/set.slm");
    d->Toolbar1_ButtonClick("Save");
    EXPECT_TRUE(p->Timer1.Enabled());
    EXPECT_TRUE(p->Timer2.Enabled()); // both timers run again after the save
    EXPECT_EQ(d->windowTitle(), "Data List");
    EXPECT_EQ(FileChosen, vb::False);
    // Each line ends with CR LF. The header and the records end with a TAB, and the footer lines
    // get one, two and three stars.
    EXPECT_EQ(read(dir + "/set.slm"),
              "No.s\tDate Time\tSPL\t\r\n1\t2026/12/09 10:01:05\t61.0\t\r\n2\t2026/12/09 10:02:05\t62.0\t\r\n"
              "3\t2026/12/09 10:03:05\t63.0\t\r\n*Time: SLOW   Frequency: C   Range: 40-100\r\n"
              "**Max : 63.0 dB ----2026/12/09 10:03:05\r\n***Min : 61.0 dB ----2026/12/09 10:01:05\r\n");

    // The Open key reads it back whole.
    forms::DialogScript().pushFile(dir + "/set.slm");
    press(p, "Open");
    // Reading the file back gives all three records, and the starred Min line becomes TxtMin
    // without its stars.
    EXPECT_EQ(FileListForm()->RecordCount(), 3);
    EXPECT_EQ(FileListForm()->TxtMin->text(), "Min : 61.0 dB ----2026/12/09 10:01:05");

    // A file that cannot be written is said, and the timers still come back.
    forms::DialogScript().pushFile(dir + "/no/folder/set.slm");
    d->Toolbar1_ButtonClick("Save");
    EXPECT_TRUE(lastPrompt().startsWith("Path not found")) << lastPrompt().toStdString();
    EXPECT_TRUE(p->Timer1.Enabled());
    EXPECT_TRUE(p->Timer2.Enabled());
    // Even when the write fails, both timers run again and no override cursor remains.
    EXPECT_FALSE(QApplication::overrideCursor());
}

} // namespace
