// TfrmMain's tables: the real-time table's rows and window, the table files (save and
// open) and printing a table.

#include "hygro/UMain.h"

#include "hygro/UDataLogger.h"
#include "hygro/UGraph.h"
#include "hygro/UList.h"
#include "hygro/UScope.h"
#include "hygro/core/ChartMaths.h"
#include "hygro/core/TableFile.h"

#include "platform/forms/Dialogs.h"
#include "platform/forms/Printer.h"
#include "platform/forms/RegularFile.h"
#include "platform/forms/StringGrid.h"
#include "platform/forms/WindowGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace hygro {

namespace {

const QString RealTimeTabularCaption = QStringLiteral("Real Time Tabular");

} // namespace

// ---- real-time table ----------------------------------------------------------------

void TfrmMain::AppendGridRow(const QDateTime &time) {
    forms::TStringGrid *g = RealTimeList->Grid1;
    if (!g->Cells(colNo, 1).isEmpty()) g->SetRowCount(g->RowCount() + 1);
    if (g->VisibleRowCount() < g->RowCount()) g->SetTopRow(g->RowCount() - g->VisibleRowCount());
    const int r = g->RowCount() - 1;
    const bool hasT2 = ModelHasT2(MeterModel);
    // The system's short date format, looked up once; rows share their date for a day.
    static TableDateTimeWriter texts;
    g->SetCells(colNo, r, QString::number(r));
    g->SetCells(colDate, r, texts.date(time.date()));
    g->SetCells(colTime, r, TableDateTimeWriter::clock(time.time()));
    g->SetCells(colHumidity, r, Display.ReadingText[0]);
    g->SetCells(colHumidityUnit, r, QString::fromLatin1(HumidityUnit));
    g->SetCells(colT1Unit, r, Display.UnitLetter);
    if (hasT2) g->SetCells(colT2Unit, r, Display.UnitLetter);
    g->SetCells(colT1, r, Display.ReadingText[1]);
    if (hasT2) g->SetCells(colT2, r, Display.ReadingText[2]);
}

TfrmList *TfrmMain::createRealTimeList() {
    auto *list = new TfrmList(RealTimeTabularCaption);
    list->ShowIn(MdiArea);
    list->Grid1->SetOptions(list->Grid1->Options() & ~forms::goRowSelect);
    return list;
}

void TfrmMain::setModelHeaders(TfrmList *list) {
    const ModelTraits *model = FindModel(MeterModel);
    const bool one = model && model->temperatures == 1;
    const auto headers = TemperatureHeaders(one ? 1 : 2);
    for (int c = 0; c < 4; ++c) list->Grid1->SetCells(colT1 + c, 0, QString::fromLatin1(headers[size_t(c)]));
}

// ---- table files and printing ---------------------------------------------------------

bool TfrmMain::mnuSaveClick() {
    forms::TStringGrid *grid = nullptr;
    // The Stop command and the real-time table's close question ask for the real-time
    // table by name; another active table must not be saved in its place.
    if (SaveRealTimeList && RealTimeList)
        grid = RealTimeList->Grid1;
    else if (auto *list = dynamic_cast<TfrmList *>(ActiveMDIChild()))
        grid = list->Grid1;
    else if (auto *logger = dynamic_cast<TfrmDataLogger *>(ActiveMDIChild()))
        grid = logger->Grid1;
    else if (LoggerDataUnsaved && frmDataLogger)
        grid = frmDataLogger->Grid1;
    SaveRealTimeList = false;
    if (!grid) return false;
    // The downloaded data count as saved once their table is on disk whole, and only then:
    // a save of another table, or one that wrote nothing, leaves the question at close.
    const bool loggerTable = frmDataLogger && grid == frmDataLogger->Grid1;
    // The window may be closed while the dialogs and the loop let events through.
    forms::TWindowGuard window{grid};
    const int lastRow = grid->RowCount() - 1;
    const int lastCol = grid->ColCount() - 1;

    SaveDialog1->InitialDir = ProgramFolder();
    if (!SaveDialog1->Execute()) return false;
    const QString name = SaveDialog1->FileName;

    RowRange range;
    {
        TfrmScope scope;
        scope.setWindowTitle(QStringLiteral("Save File"));
        scope.GroupBox1->show();
        scope.BitBtn1->show();
        scope.BitBtn2->show();
        scope.edtSelFrom->setText(QStringLiteral("1"));
        scope.edtSelTo->setText(QString::number(lastRow));
        if (scope.ShowModal() != forms::mrOk) return false;
        auto resolved =
            ResolveSaveRange(scope.radAll->isChecked(), scope.edtSelFrom->text(), scope.edtSelTo->text(), lastRow);
        if (!resolved) {
            forms::ShowMessage(QStringLiteral("invalid integer"));
            return false;
        }
        range = *resolved;
    }
    if (range.from > range.to) {
        // A range past the last row would leave an empty file in place of the rows.
        forms::ShowMessage(QStringLiteral("The table has no row %1 (its last row is %2): nothing was saved.")
                               .arg(range.from)
                               .arg(lastRow));
        return false;
    }

    TfrmScope progress;
    progress.ShowProgress(QStringLiteral("Saving Progress"), QStringLiteral("saving....."),
                          std::max(0, range.to - range.from + 1), true);

    // Written aside and put in place at the end: a save that fails leaves the file that
    // was there, and says so.
    forms::RegularSaveFile file;
    QString error;
    if (file.Create(name, &error) != forms::FileOpen::Opened) {
        progress.close();
        forms::ShowMessage(error);
        return false;
    }
    const char sep = SeparatorForFileName(name);
    bool complete = true;
    for (int r = range.from; r <= range.to; ++r) {
        if (!window.Alive()) {
            complete = false;
            break;
        }
        progress.Progress1->setValue(progress.Progress1->value() + 1);
        QStringList cells;
        for (int c = colDate; c <= lastCol; ++c) cells << grid->Cells(c, r); // the number is not saved
        const QByteArray line = FormatTableLine(cells, sep) + "\r\n";
        if (file.write(line) != line.size()) break;
        if (!window.ProcessMessages() || progress.ModalResult == forms::mrCancel) {
            complete = false;
            break;
        }
    }
    progress.close();
    // What a cancelled save wrote is kept, as the rows it holds are; a failed write is
    // met again by the commit, which then replaces nothing.
    if (!file.Commit(&error)) {
        forms::ShowMessage(error + QStringLiteral("\nThe table was not saved; its rows are kept."));
        return false;
    }
    if (complete && loggerTable) LoggerDataUnsaved = false;
    return complete;
}

void TfrmMain::Open1Click() {
    OpenDialog1->InitialDir = ProgramFolder();
    if (!OpenDialog1->Execute()) return;
    const QString name = OpenDialog1->FileName;

    TfrmScope progress;
    progress.setWindowTitle(QStringLiteral("Open Progress"));
    progress.SText1->setText(QStringLiteral("0"));
    progress.SText1->show();
    progress.BitBtn2->show();
    progress.Show();
    progress.ModalResult = forms::mrOk;

    QFile file;
    QString error;
    // A pipe or a device would block the open for ever, or never end: refused, and said.
    const forms::FileOpen opened = forms::OpenRegularFile(file, name, &error);
    if (opened != forms::FileOpen::Opened) {
        progress.close();
        if (opened == forms::FileOpen::NotAFile) forms::ShowMessage(error);
        return;
    }
    auto *list = new TfrmList(name);
    frmList = list;
    list->ShowIn(MdiArea);
    forms::TStringGrid *g = list->Grid1;
    const char sep = SeparatorForFileName(name);
    g->SetRedraw(false);

    TableFileReader reader(file, sep, g->ColCount());
    QStringList cells;
    int n = 0;
    // The user may close the new window while it fills, and a closed window is freed.
    forms::TWindowGuard window{list};
    // The count is drawn a few times a second: drawing it for every line was most of
    // the time a large file took.
    QElapsedTimer countShown;
    countShown.start();
    while (reader.nextRow(cells)) {
        if (progress.ModalResult == forms::mrCancel) break;
        n += 1;
        if (n == 1 || countShown.elapsed() >= 100) {
            progress.SText1->setText(QString::number(n));
            countShown.restart();
        }
        if (!window.ProcessMessages() || progress.ModalResult == forms::mrCancel) break;
        if (g->RowCount() - 1 < n) g->SetRowCount(g->RowCount() + 1);
        for (int i = 0; i < cells.size(); ++i) g->SetCells(colDate + i, n, cells[i]);
        g->SetCells(colNo, n, QString::number(n));
    }
    progress.SText1->setText(QString::number(n));
    const bool cancelled = progress.ModalResult == forms::mrCancel;
    file.close();
    progress.close();
    if (!window.Alive()) return;
    const bool one = g->Cells(colT2, 1).isEmpty();
    const auto headers = TemperatureHeaders(one ? 1 : 2);
    for (int c = 0; c < 4; ++c) g->SetCells(colT1 + c, 0, QString::fromLatin1(headers[size_t(c)]));
    g->SetRedraw(true);
    // Said last: the window may be closed while the message is up. The texts go in at
    // once, so that a "%" in the file's name is not taken for a place-holder.
    const QString shownName = QDir::toNativeSeparators(name);
    const QString limit = QString::number(TableFileReader::LineLimit);
    if (reader.cutAtMaxRows())
        forms::ShowMessage(QStringLiteral("%1 holds more than %2 rows; the first %2 are shown.")
                               .arg(shownName, QString::number(TableFileReader::MaxRows)));
    else if (reader.longLine() > 0 && !cancelled)
        // A table that ends early says why: a file with CR alone between its lines reads
        // as one long line, and would show a single row without a word.
        forms::ShowMessage(
            QStringLiteral("Line %1 of %2 is longer than %3 characters; the reading ends %4.")
                .arg(QString::number(reader.longLine()), shownName, limit,
                     reader.longLineTaken() ? QStringLiteral("with its first ") + limit : QStringLiteral("before it")));
}

void TfrmMain::btnPrintClick() {
    if (auto *list = dynamic_cast<TfrmList *>(ActiveMDIChild()))
        PrintGrid(list->Grid1, list->Caption());
    else if (auto *logger = dynamic_cast<TfrmDataLogger *>(ActiveMDIChild()))
        PrintGrid(logger->Grid1, logger->Caption());
    else if (auto *graph = dynamic_cast<TfrmGraph *>(ActiveMDIChild()))
        PrintChart(graph->SciGraph1);
}

namespace {

// Makes the canvas font small enough for `text` to fit `width` pixels; a text that fits
// keeps the font as it is.
void fitFont(forms::TCanvas *canvas, const QString &text, int width, int dpi) {
    int w = canvas->TextWidth(text);
    if (w <= width || w <= 0) return;
    const int px = canvas->Font.Height < 0 ? -canvas->Font.Height : canvas->Font.Size * dpi / 72;
    int fit = std::max(1, px * width / w);
    canvas->Font.SetHeight(-fit);
    while (fit > 1 && canvas->TextWidth(text) > width) canvas->Font.SetHeight(-(--fit));
}

// Ends a job that did not come to its end (cancelled, its window closed, an error)
// and throws its pages away.
struct AbortUnfinishedJob {
    forms::TPrinter *printer;
    ~AbortUnfinishedJob() {
        if (printer->Printing()) printer->Abort();
    }
};

} // namespace

void TfrmMain::PrintGrid(forms::TStringGrid *grid, const QString &) {
    if (!PrintDialog1->Execute()) return;
    // The user may close the table while the loop lets events run, and a closed window
    // is freed.
    forms::TWindowGuard window{grid};
    forms::TPrinter *printer = forms::Printer();
    printer->BeginDoc();
    const AbortUnfinishedJob unfinished{printer};
    forms::TCanvas *canvas = printer->Canvas();
    canvas->Font.Name = QStringLiteral("FixedSys");
    canvas->Font.SetSize(8);
    canvas->Font.Pitch = forms::fpDefault;
    const int h = 100;
    // Every column stays on the paper: the lines lie inside the printer's margins, in a
    // smaller font when a line of full-width cells does not fit the printable width at 8
    // points (nine columns of 16 characters do not fit an A4 page).
    const QRect area = printer->PrintableRect();
    const int x = area.left() + 1, width = area.right() - x;
    // A page too short for ten lines prints one line per page rather than none.
    const int lines = LinesPerPage(area.height());
    const int rows = grid->RowCount();
    const QString fullWidth(grid->ColCount() * 16, QLatin1Char('0'));
    fitFont(canvas, fullWidth, width, printer->Resolution());
    const forms::TFont font = canvas->Font;

    // A long table prints for minutes: the user sees how far it got and can stop it.
    TfrmScope progress;
    progress.ShowProgress(QStringLiteral("Printing Progress"), QStringLiteral("printing....."), rows, true);

    // Window messages are let through every few milliseconds, not at every line.
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    for (int i = 0; i < rows; ++i) {
        if (i == 0 || sinceEvents.elapsed() >= 5) {
            progress.Progress1->setValue(i);
            if (!window.ProcessMessages() || progress.ModalResult == forms::mrCancel) return;
            sinceEvents.start();
        }
        if (i >= grid->RowCount()) break; // rows cleared meanwhile
        if (i > 0 && i % lines == 0) printer->NewPage();
        QStringList cells;
        for (int c = 0; c < grid->ColCount(); ++c) cells << grid->Cells(c, i);
        const QString line = PrintLine(cells);
        if (line.contains(QStringLiteral("empty"))) break;
        canvas->Font = font;
        // A cell longer than its 16 characters makes its line longer still.
        if (line.size() > fullWidth.size()) fitFont(canvas, line, width, printer->Resolution());
        canvas->TextOut(x, area.top() + (i % lines) * h + h, line);
    }
    progress.close();
    printer->EndDoc();
}

void TfrmMain::mnuPrinterSetupClick() { PrinterSetupDialog1->Execute(); }

} // namespace hygro
