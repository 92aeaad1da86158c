/*
 * RecordGrids builds the window that both lists share: a toolbar, a row of one-column grids and
 * three hidden texts for the settings, maximum and minimum lines. Only the leading grid scrolls;
 * its scroll handler moves the others to the same top row. FileList adds Plot and Print buttons
 * and keeps one instance, created on demand and forgotten on close. It reads record files through
 * SlmReader into the grids, plots them with limits taken from the settings text, and prints k
 * records a line through PrintList.
 */
#include "FileList.h"

#include "slm/FileTransfer.h"
#include "List.h"
#include "ListPlot.h"
#include "slm/core/SlmFormat.h"
#include "ToolbarIcons.h"
#include "platform/vb/Controls.h"
#include "platform/vb/Interaction.h"
#include "platform/vb/Printer.h"
#include "platform/forms/RegularFile.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>

namespace slm {

// ---- RecordGrids ----------------------------------------------------------------------

RecordGrids::RecordGrids(const QString &caption) {
    setWindowTitle(caption);
    // Closing deletes the window; the singleton accessors rely on closeEvent and the destructor to
    // clear their pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    Toolbar1 = new QToolBar(this);
    Toolbar1->setIconSize(QSize(24, 24));
    layout_->addWidget(Toolbar1);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    for (size_t i = 0; i < grids_.size(); ++i) {
        auto *g = new vb::MSFlexGrid(this);
        g->SetCols(1);
        g->SetFixedCols(0);
        g->SetRows(1);
        const bool leads = int(i) == LeadingGrid;
        g->SetScrollBars(leads ? vb::flexScrollBarVertical : vb::flexScrollBarNone);
        // Every grid reports its scrolls to GridN_Scroll, which follows the leading grid whatever
        // index it is given.
        g->OnScroll = [this, i] { GridN_Scroll(int(i)); };
        grids_[i] = g;
        // Only the leading grid stretches; Form_Load fixes the width of the others.
        row->addWidget(g, leads ? 1 : 0);
    }
    layout_->addLayout(row, 1);
    TxtLn = new QLineEdit(this);
    TxtMax = new QLineEdit(this);
    TxtMin = new QLineEdit(this);
    // The texts are never shown; they only hold the trailer lines that are saved and printed with
    // the grids.
    for (QLineEdit *t : {TxtLn, TxtMax, TxtMin}) t->hide();
}

RecordGrids::~RecordGrids() {
    // The grids outlive this part of the window while it is taken down.
    for (vb::MSFlexGrid *g : grids_) g->OnScroll = nullptr;
}

void RecordGrids::addButton(const QString &key, const QString &tip) {
    QAction *a = Toolbar1->addAction(ToolbarIcon(key), key);
    a->setToolTip(tip);
    // The key is captured by value and reaches the subclass's override.
    connect(a, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
}

void RecordGrids::Form_Load() {
    PlaceBesidePanel(this);
    int width = 0;
    for (int i = 0; i < RecordColumnCount; ++i) {
        vb::MSFlexGrid *g = GridN(i);
        // Each column is as wide as its sample text, a width in twips, converted to pixels below.
        g->SetColWidth(0, SampleWidth(this, RecordColumns[size_t(i)].GridSample));
        g->SetTextMatrix(0, 0, RecordColumns[size_t(i)].Caption);
        int w = vb::TwipsToPixelsX(g->ColWidth(0)) + 2 * g->frameWidth();
        // Widths add up: columns of 50 and 120 pixels plus a leading one of 60 with a 17-pixel
        // scroll bar give a window 247 wide, frames included in each w.
        if (i != LeadingGrid)
            g->setFixedWidth(w);
        else
            w += g->verticalScrollBar()->sizeHint().width();
        width += w;
    }
    // The height fits 16 rows of the leading grid plus the toolbar, its header and its frames.
    const int rows = 16;
    const vb::MSFlexGrid *leading = GridN(LeadingGrid);
    resize(width, Toolbar1->sizeHint().height() + leading->horizontalHeader()->height() +
                      rows * leading->verticalHeader()->defaultSectionSize() + 2 * leading->frameWidth());
}

void RecordGrids::GridN_Scroll(int) {
    const int top = GridN(LeadingGrid)->TopRow();
    for (int i = 0; i < RecordColumnCount; ++i) {
        if (i == LeadingGrid) continue;
        vb::MSFlexGrid *g = GridN(i);
        // The follower grids have no scroll bar of their own; one is switched on only around
        // SetTopRow and then removed again.
        g->SetScrollBars(vb::flexScrollBarVertical);
        // A shorter grid stops at its last row: with top 40 and a grid of 30 rows it shows row 29.
        g->SetTopRow(std::min(top, g->Rows() - 1));
        g->SetScrollBars(vb::flexScrollBarNone);
    }
}

void RecordGrids::ClearRows() {
    // One row keeps the caption row and drops every record.
    for (int i = 0; i < RecordColumnCount; ++i) GridN(i)->SetRows(1);
}

ListTexts RecordGrids::Texts() const { return {TxtLn->text(), TxtMax->text(), TxtMin->text()}; }

// ---- FileList -------------------------------------------------------------------------

namespace {
FileList *instance = nullptr;
}

FileList *FileListForm() {
    if (!instance) instance = new FileList;
    return instance;
}
bool FileListLoaded() { return instance != nullptr; }
bool FileListVisible() { return instance && instance->isVisible(); }
void UnloadFileList() {
    if (instance) instance->close();
}

FileList::FileList() : RecordGrids("File List") {
    addButton("Plot", "Plot");
    addButton("Print", "Print");
    Form_Load();
}

FileList::~FileList() {
    if (instance == this) instance = nullptr;
}

void FileList::Form_Unload() {
    // Closing the file list also closes an open plot.
    if (ListPlotVisible()) UnloadListPlot();
    if (instance == this) instance = nullptr;
}

void FileList::closeEvent(QCloseEvent *event) {
    Form_Unload();
    event->accept();
}

void FileList::Toolbar1_ButtonClick(const QString &key) {
    if (key == "Plot")
        plot();
    else if (key == "Print")
        print();
}

bool FileList::ReadFile(const QString &path, std::int64_t maxRecords) {
    // Read through a buffer, not mapped: the file may be cut short while events run
    // between its lines, and a mapping then faults.
    QFile file;
    QString error;
    // Any outcome other than Opened shows the error and returns before the window is shown or its
    // grids cleared.
    if (forms::OpenRegularFile(file, path, &error) != forms::FileOpen::Opened) {
        vb::MsgBox(error, vb::vbCritical);
        return false;
    }
    ReadFrom(file, path, maxRecords);
    return true;
}

void FileList::ReadFrom(QIODevice &source, const QString &name, std::int64_t maxRecords) {
    setWindowTitle(name);
    // Earlier records are dropped before the window is shown and the new file read.
    ClearRows();
    show();
    CaptionProgress progress(this, " Records Completed");
    SlmReader reader(source, maxRecords);
    while (const std::optional<SlmItem> item = reader.Next()) {
        switch (item->kind) {
            case SlmItem::Record:
                // Each record adds one row to every grid, its fields in column order.
                for (int c = 0; c < RecordColumnCount; ++c) GridN(c)->AddItem(item->Fields[size_t(c)]);
                break;
            case SlmItem::Settings: TxtLn->setText(item->Text); break;
            case SlmItem::Maximum: TxtMax->setText(item->Text); break;
            case SlmItem::Minimum: TxtMin->setText(item->Text); break;
            default: break;
        }
        // Closing the window ends the reading.
        if (!progress.Step(reader.ItemsRead())) return;
    }
    // A reading that ended early keeps its progress as the caption, so that it never
    // reads like the whole file; records past the bound leave the file whole otherwise.
    if (reader.Stop() == SlmStop::None)
        setWindowTitle(name);
    else
        setWindowTitle(QString::number(reader.ItemsRead()) + " Records Completed");
    const QString message = reader.Message(name);
    // A reading that reached its end warns with an exclamation; one that stopped early is shown as
    // critical.
    if (!message.isEmpty()) vb::MsgBox(message, reader.Stop() == SlmStop::None ? vb::vbExclamation : vb::vbCritical);
}

void FileList::plot() {
    const QString ln = TxtLn->text();
    // The top is the number after the first "-" of the settings text: "x-100" gives InStr 2, Mid
    // from 3 is "100", so PlotTop 100 and PlotBottom 40. Without a "-", InStr is 0 and the whole
    // text is read.
    PlotTop = vb::Val(vb::Mid(ln, vb::InStr(1, ln, "-") + 1));
    PlotHigh = PlotTop;
    PlotBottom = PlotTop - 60;
    PlotLow = PlotBottom;
    // The plot covers every record, from the first to the last.
    PlotCount = RecordCount();
    PlotSpan = PlotCount;
    PlotFirst = 1;
    PlotLast = PlotCount;
    // An open plot starts afresh with these limits, its fields and picture with them.
    if (ListPlotLoaded()) UnloadListPlot();
    ListPlotForm()->show();
}

void FileList::print() {
    QString answer = vb::InputBox("Input record(s) to print in one row (1-5)", QString(), "1");
    for (;;) {
        // An empty answer ends without printing; any value outside 1 to 5, such as "abc" read as
        // 0, asks again.
        if (answer.isEmpty()) return;
        const double v = vb::Val(answer);
        if (v >= 1 && v <= 5) break;
        answer = vb::InputBox("Input record(s) to print in one row (1-5)", QString(), "1");
    }
    // The count is truncated: "2.7" prints 2 records a line.
    PrintFileList(*this, int(vb::Val(answer)));
}

void PrintFileList(FileList &form, int k) {
    // The print loop pumps events, in which the form may be closed and deleted; window tells
    // whether it still exists.
    QPointer<FileList> window(&form);
    // The user chooses where it prints, as the other lists let them: without a default
    // printer there is no other way to print it, and a file printed to before is not
    // written over unasked.
    PrintList(form, form.Cmd, QStringLiteral("The file list"), [&] {
        vb::PrinterObject &printer = vb::Printer();
        printer.FontName = "Lucida Console";
        printer.FontSize = 8;
        for (int i = 0; i < 5; ++i) printer.Print();
        printer.Print("-" + QString(30, ' ') + "     Date      Time      (dB)");
        printer.Print("-" + QString(24, ' ') + QString(28, '-'));
        const int last = form.RecordCount();
        // Row 0 is the caption row, so records start at 1 and step by k: with k 3 and 7 records,
        // lines begin at 1, 4 and 7, the last one with a single level.
        for (int i = 1; window && i <= last; i += k) {
            const auto field = [&](int row, RecordColumn c) {
                return form.GridN(c)->TextMatrix(row, 0).rightJustified(RecordColumns[c].FileListPrint);
            };
            // A line carries the number and time stamp of its first record, then the levels of up
            // to k records.
            QString line = field(i, colNumber) + field(i, colStamp);
            for (int j = i; j < i + k && j <= last; ++j) line += field(j, colLevel);
            form.setWindowTitle(QString::number(i) + " Completed");
            printer.Print(line);
            vb::DoEvents();
        }
        // A window closed mid-print returns false, so PrintList discards the document.
        if (!window) return false;
        printer.Print();
        printer.Print();
        const ListTexts texts = form.Texts();
        printer.Print(QString(29, ' ') + texts.Ln);
        printer.Print(QString(29, ' ') + texts.Max);
        printer.Print(QString(29, ' ') + texts.Min);
        printer.FontName = "Lucida Console";
        printer.FontSize = 8;
        return true;
    });
}

} // namespace slm
