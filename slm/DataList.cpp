/*
 * A single DataList window shows the record grids under a message panel, with Save and Print
 * buttons; it is created by the first DataListForm call and forgotten when it closes or is
 * destroyed. Save asks for a file name, then writes every grid row and the three trailer texts.
 * Meanwhile the Panel's live poll and sampling timers are paused, and the progress shows in the
 * caption.
 */
#include "DataList.h"

#include "slm/FileTransfer.h"
#include "slm/core/RecordColumns.h"
#include "slm/SlmFile.h"
#include "slm/core/SlmFormat.h"
#include "platform/vb/Interaction.h"

#include <QCloseEvent>
#include <QPointer>

namespace slm {

namespace {
DataList *instance = nullptr;
}

// The instance is cleared on close and in the destructor, so the next call after a close builds a
// fresh window.
DataList *DataListForm() {
    if (!instance) instance = new DataList;
    return instance;
}
bool DataListLoaded() { return instance != nullptr; }
bool DataListVisible() { return instance && instance->isVisible(); }
void UnloadDataList() {
    if (instance) instance->close();
}

DataList::DataList() : RecordGrids("Data List") {
    addButton("Save", "Save As");
    addButton("Print", "Print");
    LblMessage = new vb::SSPanel(" Data List", this);
    // Index 1 puts the panel below the toolbar (index 0) and above the row of grids.
    layout_->insertWidget(1, LblMessage);
    Form_Load();
    // Form_Load sized the window without the panel, so the height grows by the panel's hint.
    resize(width(), height() + LblMessage->sizeHint().height());
}

DataList::~DataList() {
    if (instance == this) instance = nullptr;
}

void DataList::Form_Unload() {
    if (instance == this) instance = nullptr;
}

void DataList::closeEvent(QCloseEvent *event) {
    // Clearing the instance before the close is accepted makes DataListLoaded false at once,
    // before the window is deleted.
    Form_Unload();
    event->accept();
}

void DataList::Toolbar1_ButtonClick(const QString &key) {
    if (key != "Save") return; // Print does nothing
    vb::SetMousePointer(vb::vbHourglass);
    // The save dialog runs its own event loop, in which this window may be closed and deleted;
    // self tells whether it still exists.
    QPointer<DataList> self(this);
    ShowSaveDialog(Cmd);
    if (!self || !FileChosen) {
        vb::SetMousePointer(vb::vbDefault);
        return;
    }
    SaveToFile();
}

void DataList::SaveToFile() {
    vb::SetMousePointer(vb::vbHourglass);
    SetLivePoll(false);
    SetSampling(false);
    QPointer<DataList> self(this);
    const QString caption = windowTitle();
    // Runs on both outcomes; the caption is put back only on a live window, while the timers and
    // cursor are restored regardless.
    const auto restore = [&] {
        if (self) setWindowTitle(caption);
        SetLivePoll(true);
        SetSampling(true);
        vb::SetMousePointer(vb::vbDefault);
    };
    try {
        CaptionProgress progress(this, "Records Completed");
        SaveGridFile(
            FileName,
            [&](int r) -> std::optional<QStringList> {
                // Grid 0's row count ends the file; a shorter grid gives an empty cell for the
                // rows it lacks.
                if (r >= GridN(0)->Rows()) return std::nullopt;
                QStringList cells;
                for (int i = 0; i < RecordColumnCount; ++i)
                    cells << (r < GridN(i)->Rows() ? GridN(i)->TextMatrix(r, 0) : QString());
                // A window closed during the progress step's event pump is raised as a runtime
                // error, so the catch below reports the set as not saved.
                if (!progress.Step(r)) throw vb::RuntimeError(91, "Object variable or With block variable not set");
                return cells;
            },
            SlmTrailerLines(TxtLn->text(), TxtMax->text(), TxtMin->text()));
        setWindowTitle(caption);
    } catch (const vb::RuntimeError &e) {
        restore();
        vb::MsgBox(e.Description() + "\r\n" + FileName + "\r\nThe data set was not saved.", vb::vbCritical);
        return;
    }
    restore();
    // Cleared only after a successful save.
    FileChosen = vb::False;
}

} // namespace slm
