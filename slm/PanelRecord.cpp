// Panel: the sampling tick, PC-side recording to ".slm" files, the live list's feed, and
// the toolbar keys Save, Open, Sampling and List.

#include "Panel.h"

#include "FileList.h"
#include "slm/FileTransfer.h"
#include "FileTransferForms.h"
#include "List.h"
#include "slm/Meter.h"
#include "slm/MeterExchange.h"
#include "slm/Rs232.h"
#include "SamplingChoice.h"
#include "slm/SlmFile.h"
#include "slm/core/SlmFormat.h"
#include "platform/vb/Controls.h"
#include "platform/vb/Interaction.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLocale>
#include <QTimer>

#include <cmath>
#include <optional>

namespace slm {

namespace {

// Descriptions and patterns alternate, separated by bars, as the common dialog's Filter takes
// them; the .slm pair is listed first.
const char *const slmFilter = "All Files (*.slm)|*.slm|All Files (*.*)|*.*|";

// A message that must not hold up the tick that found it.
void sayLater(QObject *context, const QString &text) {
    // The box is queued on the event loop, so the caller returns at once; if `context` is
    // destroyed before the queue runs, the message is dropped.
    QTimer::singleShot(0, context, [text] { vb::MsgBox(text, vb::vbCritical); });
}

// An answer to a sampling prompt as a number; nullopt when it is none.
std::optional<double> numberOf(const QString &answer) {
    bool ok = false;
    // The C locale is tried first so that "2.5" reads the same everywhere; the system locale then
    // also accepts a form like "2,5" where the comma is the decimal mark.
    double v = QLocale::c().toDouble(answer.trimmed(), &ok);
    if (!ok) v = QLocale::system().toDouble(answer.trimmed(), &ok);
    // A conversion can yield infinity or NaN, and neither can be rounded or clamped into a time,
    // so both count as no number.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Asks for a sampling time of 1 to `maxSeconds` seconds, `shown` in the box. Gives the
// answer rounded and held to that range; nullopt when cancelled, when the program
// ends, or for the service word, which shows or hides `secret` instead.
std::optional<double> askSamplingTime(QWidget *secret, double maxSeconds, const QString &shown) {
    const QString answer =
        vb::InputBox("Enter the SAMPLING TIME in seconds\r\n(1 <= t <= " + QString::number(maxSeconds) + " ) ",
                     "Input Sampling Time", shown);
    // The program may have been closed while the box was open; nothing is applied then.
    if (vb::Ended()) return std::nullopt;
    // The service word is never taken as a time.
    if (answer == "8047Q" || answer == "8047q") {
        secret->setVisible(!secret->isVisible());
        return std::nullopt;
    }
    // An empty answer, whether from Cancel or a cleared box, changes nothing.
    if (answer.isEmpty()) return std::nullopt;
    const auto v = numberOf(answer);
    if (!v) {
        vb::MsgBox("Invalid, enter the sampling time as a number of seconds", vb::vbCritical);
        return std::nullopt;
    }
    // Rounding comes before clamping: 0.4 rounds to 0 and is held to 1, 2.5 rounds half-even to 2,
    // and 90000 with a maximum of 86400 gives 86400.
    return std::clamp(vb::RoundHalfEven(*v), 1.0, maxSeconds);
}

} // namespace

// "Rec" and the 8593 picture start hidden; the file name takes the spare width of the row.
QWidget *Panel::buildRecordRow() {
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(4, 4, 4, 0);
    LblRec = new QLabel("Rec", row);
    LblRec->setObjectName("LblRec");
    LblRec->setStyleSheet("#LblRec { color: #ff6b5e; font: bold 10pt 'Liberation Sans'; }");
    LblRec->hide();
    LblCount = new QLabel("", row);
    LblFileName = new QLabel("", row);
    for (QLabel *l : {LblCount, LblFileName}) l->setStyleSheet("color: #e8ecef; font: 9pt 'Liberation Sans';");
    LblCount->setMinimumWidth(60);
    P8593 = new QLabel("8593", row);
    P8593->setStyleSheet("color: #1d2416; background: #f2d479; border-radius: 3px; padding: 0 6px;"
                         "font: bold italic 10pt 'Liberation Sans';");
    P8593->hide();
    h->addWidget(LblRec);
    h->addWidget(LblCount);
    h->addWidget(LblFileName, 1);
    h->addWidget(P8593);
    return row;
}

// Slot 0 is tbSave; it borrows the icon of a picture holder (16 tbStopRec or 17 tbSave1). The
// tooltip is set in both the struct and the action, so the dispatcher and the widget agree.
void Panel::setSaveButton(int pictureOf, const QString &tip) {
    ToolbarButton &save = buttons_.at(0);
    save.Action->setIcon(Buttons(pictureOf).Action->icon());
    save.ToolTipText = tip;
    save.Action->setToolTip(tip);
}

// ---- the sampling tick -------------------------------------------------------------------

void Panel::Timer2_Timer() {
    // After a sample the counter is 1, so with SamplingTime 3 the ticks run 1→2, 2→3, and the
    // third tick samples: one record every SamplingTime ticks.
    if (SampleCounter < SamplingTime) {
        SampleCounter += 1;
        return;
    }
    // In this format "mm" after the year is the month and "nn" is the minutes.
    StampText = vb::Format(QDateTime::currentDateTime(), "yyyy/mm/dd hh:nn:ss");
    // The sample is the readout's text as shown, so the file and the list hold exactly what the
    // panel displays.
    const QString level = LblValue->text();
    try {
        if (FileRecording) {
            recordSample(level);
        } else {
            LblFileName->setText("");
            LblCount->setText("");
            LblRec->setText("");
            RecordNo = 0;
        }
        // A throw from recordSample also skips this feed, so the list gets the sample when the
        // retry succeeds.
        if (ListShown) feedList(level);
    } catch (const vb::RuntimeError &) {
        // The counter stays where it is: the next tick takes the sample again.
        return;
    }
    SampleCounter = 1;
}

void Panel::recordFailed(const vb::RuntimeError &e) {
    recordFailing_ = true;
    // The label keeps this text until a later write succeeds and recordSample sets it back to
    // "Rec".
    LblRec->setText("Rec: NOT SAVED (" + e.Description() + ")");
    LblRec->setToolTip("The last sample could not be written to " + RecordFile.Path() +
                       ".\nIt is tried again every second.");
}

void Panel::recordWritten() {
    if (!recordFailing_) return;
    recordFailing_ = false;
    LblRec->setToolTip(QString());
}

void Panel::recordSample(const QString &level) {
    // The number is taken only once its line is in the file, so a failed write leaves
    // no gap in the numbering.
    const auto number = std::int64_t(RecordNo) + 1;
    try {
        // The number is taken only after the write, so a failed write leaves RecordNo unchanged
        // and the next tick writes the same number again.
        RecordFile.WriteLine(SlmRecordLine(number, StampText, level));
    } catch (const vb::RuntimeError &e) {
        recordFailed(e);
        // The rethrow reaches Timer2_Timer, which leaves SampleCounter as it is so the next tick
        // retries.
        throw;
    }
    recordWritten();
    RecordNo = double(number);
    LblCount->setText(QString::number(number));
    LblRec->setText("Rec");
    TakeExtremes(level, StampText, RecMax, MaxLine, RecMin, MinLine);

    // A change of range or weighting ends the recording. The trailer describes the settings the
    // recording began with (the Rec values), not the new ones. RecordNo is cleared, which also
    // skips the split check below.
    if (!SameRange(RangeTop, RecRangeTop) || TimeWeighting != RecTimeWeighting || FreqWeighting != RecFreqWeighting) {
        FileRecording = vb::False;
        setSaveButton(17, "Save As");
        LblRec->setText("");
        LblCount->setText("");
        RecordNo = 0;
        finishRecording(SettingsText(RecTimeWeighting, RecFreqWeighting, RecRangeTop, SettingsSeparator));
    }

    // With RecordsPerPart 1000, record 1000 closes the current part with its trailer and the next
    // part is created from recordPath_. RecordNo is not reset here, so record 1001 is the first
    // line of part 2.
    if (RecordNo != 0 && std::fmod(RecordNo, double(RecordsPerPart)) == 0) {
        finishRecording(SettingsText(RecTimeWeighting, RecFreqWeighting, RecRangeTop, SettingsSeparator));
        FilePartNo += 1;
        // A part's extremes are its own.
        ClearRecordExtremes();
        try {
            RecordFile.Create(SplitPartPath(recordPath_, std::int64_t(FilePartNo)));
        } catch (const vb::RuntimeError &e) {
            // The next record tries to open the part again.
            recordFailed(e);
        }
    }
}

void Panel::finishRecording(const QString &settings) {
    const QString path = RecordFile.Path();
    try {
        RecordFile.Finish(SlmTrailer(settings, MaxLine, MinLine));
    } catch (const vb::RuntimeError &e) {
        // This runs inside the tick, so the error box is deferred with sayLater rather than shown
        // here.
        sayLater(this, e.Description() + "\r\n" + path +
                           "\r\nThe end of the record file (settings, maximum, minimum) could not be written.");
    }
}

void Panel::feedList(const QString &level) {
    List *list = ListForm();
    list->TxtLn->setText(SettingsText(ListTimeWeighting, ListFreqWeighting, ListRangeTop, SettingsSeparator));
    TakeExtremes(level, StampText, ListMax, ListMaxLine, ListMin, ListMinLine);
    list->TxtMax->setText(ListMaxLine);
    list->TxtMin->setText(ListMinLine);
    ListRows += 1;
    vb::MSFlexGrid *grid = list->Grid;
    grid->AddItem(SlmRecordLine(std::int64_t(ListRows), StampText, level));
    grid->SetRow(grid->Rows() - 1);
    // Past row 11 the grid scrolls one row per sample, which keeps the newest row in view.
    if (grid->Row() > 11) grid->SetTopRow(grid->TopRow() + 1);

    // The row has already been added, so the sample taken under the new settings is the list's
    // last row before the list closes.
    if (!SameRange(RangeTop, ListRangeTop) || TimeWeighting != ListTimeWeighting ||
        FreqWeighting != ListFreqWeighting) {
        ListRows = 0;
        ListShown = vb::False;
        if (ListVisible()) UnloadList();
    }
    if (ListRows != 0 && std::fmod(ListRows, double(RowsPerAutoSave)) == 0) autoSaveList();
}

void Panel::autoSaveList() {
    vb::SetMousePointer(vb::vbHourglass);
    // The file goes in the current directory.
    const QString name = QDir::current().filePath(AutoSaveName(QDateTime::currentDateTime()));
    List *list = ListForm();
    const QString caption = list->windowTitle();
    try {
        const vb::MSFlexGrid &grid = *list->Grid;
        // Its texts go without stars.
        SaveGridFile(name,
                     [&](int r) {
                         // The caption shows the rows done as progress; it is restored on every
                         // path.
                         if (r < grid.Rows()) list->setWindowTitle(QString::number(r) + " Records Completed");
                         return GridRow(grid, r);
                     },
                     {list->TxtLn->text(), list->TxtMax->text(), list->TxtMin->text()});
    } catch (const vb::RuntimeError &e) {
        // The rows stay in the list, which goes on growing until the next auto-save.
        list->setWindowTitle(caption);
        vb::SetMousePointer(vb::vbDefault);
        sayLater(this, e.Description() + "\r\n" + name + "\r\nThe list could not be saved; its rows are kept.");
        return;
    }
    list->setWindowTitle(caption);
    vb::SetMousePointer(vb::vbDefault);
    // After a good save the window is reloaded and its extremes are cleared, so the list starts
    // over; ListShown keeps the feed running.
    UnloadList();
    ListForm()->show();
    ClearListExtremes();
    ListShown = vb::True;
}

// ---- toolbar keys ---------------------------------------------------------------------

void Panel::SaveKey() {
    // While a Leq period is armed, recording can be neither started nor stopped.
    if (LeqArmed) return;
    if (!FileRecording) {
        ShowSaveDialog(Cmd);
        if (!FileChosen) return;
        try {
            RecordFile.Create(FileName);
        } catch (const vb::RuntimeError &e) {
            // The file is closed after a failed Create so nothing is left open.
            RecordFile.Close();
            vb::MsgBox(e.Description() + "\r\n" + FileName + "\r\nThe recording was not started.", vb::vbCritical);
            return;
        }
        // The recording state is reset before FileRecording turns on, so the first tick starts
        // from clean extremes.
        StartRecordingState();
        // The first name is kept for naming the split parts.
        recordPath_ = FileName;
        LblFileName->setText(QFileInfo(FileName).fileName());
        setSaveButton(16, "Stop Recording");
        FileRecording = vb::True;
        LblRec->show();
        return;
    }
    FileRecording = vb::False;
    setSaveButton(17, "Save As");
    LblRec->hide();
    LblCount->setText("");
    LblFileName->setText("");
    RecordNo = 0;
    recordWritten();
    const QString path = RecordFile.Path();
    try {
        // A manual stop writes the current weightings with RecRangeTop and SaveKeySeparator,
        // unlike the automatic end in recordSample.
        RecordFile.Finish(
            SlmTrailer(SettingsText(TimeWeighting, FreqWeighting, RecRangeTop, SaveKeySeparator), MaxLine, MinLine));
    } catch (const vb::RuntimeError &e) {
        vb::MsgBox(e.Description() + "\r\n" + path +
                       "\r\nThe end of the record file (settings, maximum, minimum) could not be written.",
                   vb::vbCritical);
    }
    FileChosen = vb::False;
}

void Panel::OpenKey() {
    if (FileRecording) {
        vb::MsgBox("Recording Mode!\n\rPlease stop recording!", vb::vbCritical);
        return;
    }
    Cmd.Filter = slmFilter;
    QString path;
    try {
        // An exception from the dialog is treated like a cancel.
        if (!Cmd.ShowOpen()) return;
        path = Cmd.FileName;
    } catch (const vb::RuntimeError &) {
        return;
    }
    if (path.isEmpty()) return;
    // Any earlier FileList is unloaded so a fresh window reads the file; a failed read unloads
    // that window as well.
    if (FileListVisible()) UnloadFileList();
    FileList *list = FileListForm();
    if (!list->ReadFile(path)) UnloadFileList();
}

void Panel::SamplingKey() {
    {
        // The scope closes the choice dialog before any prompt is shown.
        SamplingChoice choice(this);
        choice.exec();
    }
    if (vb::Ended()) return;
    if (UsePcSampling) {
        const auto seconds = askSamplingTime(P8593, 86400, vb::CStr(SamplingTime));
        if (!seconds) return;
        SamplingTime = *seconds;
        // Only the PC tick count changes; the meter is not contacted.
        SampleCounter = 0;
        return;
    }

    // The hold keeps the live poll off on every return path until this function ends.
    const PollHold hold(*this);
    // With InputLen 0, Input() reads the whole buffer; this drains stale bytes so the later read
    // holds only this query's reply.
    COM.SetInputLen(0);
    COM.Input();
    if (!ResyncMeter(COM)) return;
    COM.SetOutput(vb::Bytes({'R', 0, 0, 0x23}));
    Delay(0.02);
    if (vb::Ended()) return;
    const QByteArray reply = COM.Input();
    // A reply too short to hold the time leaves the last one known.
    if (reply.size() >= 5) MeterSamplingTime = quint8(reply[3]) * 256 + quint8(reply[4]);
    // 65535 is the most that two bytes can carry; an unknown time leaves the box blank.
    const auto answer = askSamplingTime(P8593, 65535, MeterSamplingTime > 0 ? vb::CStr(MeterSamplingTime) : QString());
    if (!answer) return;
    const int seconds = int(*answer);
    // The time is sent high byte first (300 → 1, 44); MeterSamplingTime changes only if the meter
    // accepts the command.
    if (!SendMeterCommand(COM, vb::Bytes({0x5A, 0, seconds / 256, seconds % 256}))) return;
    MeterSamplingTime = seconds;
}

void Panel::ListKey() {
    // A second press while the list is open does nothing.
    if (ListVisible()) return;
    StartListFeed();
    List *list = ListForm();
    list->show();
    // Only the grid's first row is left, so the new feed starts on an empty list.
    list->Grid->SetRows(1);
    ListShown = vb::True;
}

} // namespace slm
