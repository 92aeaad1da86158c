/*
 * Helpers the list windows share: pausing the Panel's timers, a caption progress that pumps events
 * and notices a closed window, the save dialog, saving a grid row by row and printing. PrintList
 * owns the printer dialog, the document's end or discard, and putting the cursor, caption and live
 * poll back. Its body only prints lines and returns false when its window has gone. Runtime errors
 * raised inside either save or print end in a critical message, except a cancelled printer dialog.
 */
#include "FileTransferForms.h"

#include "slm/FileTransfer.h"
#include "slm/core/RecordColumns.h"
#include "Panel.h"
#include "slm/SlmFile.h"
#include "slm/core/SlmFormat.h"
#include "platform/vb/Controls.h"
#include "platform/vb/Interaction.h"
#include "platform/vb/Printer.h"

namespace slm {

namespace {
// Description and pattern pairs for the save dialog; index 0 selects the first.
const char *const slmFilter = "All Files (*.slm)|*.slm|All Files (*.*)|*.*|";

// A cell padded with blanks to its print width; a longer one cannot be printed.
QString padded(const QString &cell, int width) {
    // Error 5 reaches PrintList's catch, which discards the whole document and says it was not
    // printed.
    if (cell.size() > width) throw vb::RuntimeError(5, "Invalid procedure call or argument");
    return cell.leftJustified(width, QLatin1Char(' '));
}
} // namespace

void SetLivePoll(bool on) {
    // Without a Panel form this does nothing.
    if (PanelForm) PanelForm->Timer1.SetEnabled(on);
}

void SetSampling(bool on) {
    if (PanelForm) PanelForm->Timer2.SetEnabled(on);
}

CaptionProgress::CaptionProgress(QWidget *form, QString suffix)
    : form_(form), window_{form}, suffix_(std::move(suffix)) {
    clock_.start();
}

bool CaptionProgress::Step(std::int64_t n) {
    // A closed window gives false without touching the form.
    if (!window_.Alive()) return false;
    // The caption and event pump run at most once each 30 ms, the first call always: steps at 0,
    // 10 and 35 ms update at 0 and 35 only.
    if (!first_ && clock_.elapsed() < 30) return true;
    first_ = false;
    clock_.restart();
    form_->setWindowTitle(QString::number(n) + suffix_);
    vb::DoEvents();
    // Checked again because the window may have closed while events ran.
    return window_.Alive();
}

void ShowSaveDialog(vb::CommonDialog &Cmd) {
    Cmd.FilterIndex = 0;
    Cmd.Filter = slmFilter;
    Cmd.Flags = vb::cdlOFNOverwritePrompt;
    // With CancelError a cancel raises a runtime error; any such error counts as no file chosen.
    Cmd.CancelError = true;
    try {
        Cmd.ShowSave();
    } catch (const vb::RuntimeError &) {
        FileChosen = vb::False;
        return;
    }
    FileName = Cmd.FileName;
    // An empty file title means nothing was chosen.
    FileChosen = Cmd.FileTitle.isEmpty() ? vb::False : vb::True;
}

std::optional<QStringList> GridRow(const vb::MSFlexGrid &grid, int r) {
    // A row past the last ends the file; otherwise every column of row r is returned.
    if (r >= grid.Rows()) return std::nullopt;
    QStringList cells;
    for (int c = 0; c < grid.Cols(); ++c) cells << grid.TextMatrix(r, c);
    return cells;
}

void SaveGridToFile(QWidget &form, vb::MSFlexGrid &grid, const ListTexts &texts) {
    vb::SetMousePointer(vb::vbHourglass);
    const QString caption = form.windowTitle();
    try {
        SaveGridFile(
            FileName,
            [&](int r) {
                // Only an existing row is selected and counted in the caption; the call past the
                // end just ends the file.
                if (r < grid.Rows()) {
                    grid.SetRow(r);
                    form.setWindowTitle(QString::number(r) + "Records Completed");
                }
                return GridRow(grid, r);
            },
            SlmTrailerLines(texts.Ln, texts.Max, texts.Min));
        form.setWindowTitle(caption);
        // Cleared only on success; a failed save leaves the choice as it was.
        FileChosen = vb::False;
    } catch (const vb::RuntimeError &e) {
        form.setWindowTitle(caption);
        vb::SetMousePointer(vb::vbDefault);
        vb::MsgBox(e.Description() + "\r\n" + FileName + "\r\nThe list was not saved.", vb::vbCritical);
        return;
    }
    vb::SetMousePointer(vb::vbDefault);
}

void PrintList(QWidget &form, vb::CommonDialog &Cmd, const QString &what, const std::function<bool()> &body) {
    vb::SetMousePointer(vb::vbHourglass);
    SetLivePoll(false);
    // The window may close inside the dialog or the events of the loop.
    QPointer<QWidget> window(&form);
    const QString caption = form.windowTitle();
    vb::PrinterObject &printer = vb::Printer();
    const auto restore = [&] {
        vb::SetMousePointer(vb::vbDefault);
        if (window) window->setWindowTitle(caption);
        SetLivePoll(true);
    };
    try {
        // A cancelled printer dialog raises an error numbered cdlCancel, which the catch drops
        // without a message.
        Cmd.CancelError = true;
        Cmd.ShowPrinter();
        // The body's true ends and sends the document; false discards what was printed.
        if (body())
            printer.EndDoc();
        else
            printer.KillDoc();
    } catch (const vb::RuntimeError &e) {
        // Any runtime error, including an over-wide cell from padded, discards the document.
        printer.KillDoc();
        restore();
        if (e.Number() != vb::cdlCancel)
            vb::MsgBox(e.Description() + "\r\n" + what + " was not printed.", vb::vbCritical);
        return;
    }
    restore();
}

void PrintGrid(QWidget &form, vb::MSFlexGrid &grid, vb::CommonDialog &Cmd, const ListTexts &texts) {
    QPointer<QWidget> window(&form);
    QPointer<vb::MSFlexGrid> rows(&grid);
    // The printout stops when either the window or the grid has been deleted during the event
    // pump.
    const auto gone = [&] { return !window || !rows; };
    PrintList(form, Cmd, QStringLiteral("The list"), [&] {
        vb::PrinterObject &printer = vb::Printer();
        for (int i = 0; i < 5; ++i) printer.Print();
        for (int r = 0; !gone() && r < rows->Rows(); ++r) {
            QString line;
            // Columns are limited to both the record columns, which give the print widths, and the
            // grid's own columns.
            for (int c = 0; c < RecordColumnCount && c < rows->Cols(); ++c)
                line += padded(rows->TextMatrix(r, c), RecordColumns[size_t(c)].PrintWidth);
            window->setWindowTitle(QString::number(r) + " record(s) completed");
            vb::DoEvents();
            printer.Print("     " + line);
        }
        if (gone()) return false;
        printer.Print("     " + texts.Ln);
        printer.Print("     " + texts.Max);
        printer.Print("     " + texts.Min);
        return true;
    });
}

} // namespace slm
