#include "Printer.h"
#include "RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace forms {

namespace {

struct PdfTarget {
    bool set = false; // SetPrintToPdf was called (an empty path included)
    QString path;
};
PdfTarget &pdfTarget() {
    static PdfTarget t;
    return t;
}

} // namespace

void SetPrintToPdf(const QString &path) {
    pdfTarget().set = !path.isEmpty();
    pdfTarget().path = path;
}

QString PrintToPdf() {
    if (pdfTarget().set) return pdfTarget().path;
    if (const char *env = std::getenv("METER_PRINT_PDF"); env && *env) return QString::fromLocal8Bit(env);
    return {};
}

void SetPrinterResolution(int dpi) { Printer()->SetResolution(dpi); }

namespace {
TPrinter *thePrinter = nullptr;

// Runs as the application object goes: a QPrinter must not outlive it.
void releasePrinter() {
    delete thePrinter;
    thePrinter = nullptr;
}
} // namespace

TPrinter *Printer() {
    if (!thePrinter) {
        thePrinter = new TPrinter;
        if (QCoreApplication::instance()) qAddPostRoutine(releasePrinter);
    }
    return thePrinter;
}

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() {
    // A job still open is ended, as the class library does: its pages are not lost.
    if (printing_) {
        painter_->end();
        painter_.reset();
    }
}

void TPrinter::ensurePrinter() const {
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setPageOrientation(orientation_ == poPortrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    }
}

QPrinter *TPrinter::QtPrinter() {
    ensurePrinter();
    return printer_.get();
}

void TPrinter::TakeDialogChoice(bool accepted) {
    ensurePrinter();
    fileChosen_ = accepted && printer_->outputFormat() == QPrinter::PdfFormat && !printer_->outputFileName().isEmpty();
}

void TPrinter::SetResolution(int dpi) {
    if (dpi >= 72 && dpi <= 2400) dpi_ = dpi;
}

void TPrinter::SetOrientation(TPrinterOrientation o) {
    if (printing_) throw EPrinter("Printing in progress");
    orientation_ = o;
    // The print and set-up dialogs show the page of the printer they are given.
    if (printer_) printer_->setPageOrientation(o == poPortrait ? QPageLayout::Portrait : QPageLayout::Landscape);
}

QSizeF TPrinter::pageInches() const {
    ensurePrinter();
    // Millimetres are exact for A4 and Letter alike; Qt's inches are rounded.
    const QSizeF in = printer_->pageLayout().pageSize().size(QPageSize::Millimeter) / 25.4;
    return orientation_ == poPortrait ? in : in.transposed();
}

int TPrinter::PageWidth() const { return int(pageInches().width() * dpi_ + 0.5); }

int TPrinter::PageHeight() const { return int(pageInches().height() * dpi_ + 0.5); }

QRect TPrinter::PrintableRect() const {
    ensurePrinter();
    const QPageLayout layout = printer_->pageLayout();
    double pointsPerUnit = 1;
    switch (layout.units()) {
        case QPageLayout::Millimeter: pointsPerUnit = 72 / 25.4; break;
        case QPageLayout::Inch: pointsPerUnit = 72; break;
        case QPageLayout::Pica: pointsPerUnit = 12; break;
        case QPageLayout::Didot: pointsPerUnit = 1.07; break;
        case QPageLayout::Cicero: pointsPerUnit = 12.84; break;
        case QPageLayout::Point: break;
    }
    QMarginsF in = layout.minimumMargins() * (pointsPerUnit / 72);
    // The margins are given for the layout's own orientation.
    if ((layout.orientation() == QPageLayout::Landscape) != (orientation_ == poLandscape))
        in = QMarginsF(in.top(), in.right(), in.bottom(), in.left());
    const auto px = [this](double inches) { return int(std::ceil(std::max(inches, 0.25) * dpi_)); };
    const int left = px(in.left()), top = px(in.top()), right = px(in.right()), bottom = px(in.bottom());
    return QRect(left, top, std::max(1, PageWidth() - left - right), std::max(1, PageHeight() - top - bottom));
}

QString TPrinter::nextTarget() {
    const QString target = PrintToPdf();
    if (target.isEmpty()) return {};
    if (target.endsWith(QLatin1Char('/')) || QFileInfo(target).isDir()) {
        QDir().mkpath(target);
        return QDir(target).filePath(QStringLiteral("job-%1.pdf").arg(jobCount_ + 1));
    }
    return target;
}

void TPrinter::BeginDoc() {
    if (printing_) throw EPrinter("Printing in progress");
    ensurePrinter();
    // The printer as the print dialog left it: a queue, or "Print to File (PDF)" with its
    // file. A PDF target set for the process takes the job without changing that choice.
    chosen_ = {printer_->outputFormat(), printer_->outputFileName(), printer_->printerName()};
    QString file = nextTarget();
    bool takesChosenFile = false;
    if (!file.isEmpty()) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(file);
    } else if (fileChosen_ && printer_->outputFormat() == QPrinter::PdfFormat &&
               !printer_->outputFileName().isEmpty()) {
        // Only the job of the dialog that chose the file: an earlier printout there is
        // never replaced unasked.
        file = printer_->outputFileName();
        takesChosenFile = true;
    } else if (printer_->outputFormat() == QPrinter::NativeFormat && !printer_->printerName().isEmpty() &&
               !QPrinterInfo::printerInfo(printer_->printerName()).isNull()) {
        // the chosen queue
    } else if (!QPrinterInfo::defaultPrinter().isNull()) {
        printer_->setOutputFormat(QPrinter::NativeFormat);
        printer_->setPrinterName(QPrinterInfo::defaultPrinter().printerName());
    } else {
        throw EPrinter("There is no default printer currently selected");
    }
    QString notAFile;
    if (!file.isEmpty() && CheckWritablePath(file, &notAFile) != FileOpen::Opened) {
        // A pipe or a device would block the job's open, or take its bytes.
        restoreChoice();
        throw EPrinter(notAFile);
    }
    printer_->setResolution(dpi_);
    printer_->setFullPage(true);
    printer_->setPageOrientation(orientation_ == poPortrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    printer_->setPageMargins(QMarginsF(0, 0, 0, 0));
    printer_->setCopyCount(copies_);
    printer_->setDocName(title_);
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
        painter_.reset();
        restoreChoice();
        throw EPrinter(file.isEmpty() ? QStringLiteral("Printer selected is not valid")
                                      : QStringLiteral("Cannot create file \"%1\"").arg(file));
    }
    canvas_.SetPainter(painter_.get());
    currentFile_ = file;
    if (takesChosenFile) fileChosen_ = false; // the dialog's file serves this job alone
    printing_ = true;
    aborted_ = false;
    pageNumber_ = 1;
}

void TPrinter::restoreChoice() {
    if (printer_->outputFormat() == chosen_.format && printer_->outputFileName() == chosen_.fileName &&
        printer_->printerName() == chosen_.printerName)
        return;
    if (chosen_.format == QPrinter::NativeFormat && !chosen_.printerName.isEmpty()) {
        printer_->setOutputFormat(QPrinter::NativeFormat);
        printer_->setPrinterName(chosen_.printerName);
    } else if (chosen_.format == QPrinter::PdfFormat) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(chosen_.fileName);
    }
}

void TPrinter::NewPage() {
    if (!printing_) throw EPrinter("Printer is not currently printing");
    printer_->newPage();
    ++pageNumber_;
}

void TPrinter::EndDoc() {
    if (!printing_) throw EPrinter("Printer is not currently printing");
    painter_->end();
    painter_.reset();
    canvas_.SetPainter(nullptr);
    restoreChoice();
    printing_ = false;
    ++jobCount_;
    lastPages_ = pageNumber_;
    lastFile_ = currentFile_;
    pageNumber_ = 0;
}

void TPrinter::Abort() {
    if (!printing_) throw EPrinter("Printer is not currently printing");
    printer_->abort();
    painter_->end();
    painter_.reset();
    canvas_.SetPainter(nullptr);
    restoreChoice();
    if (!currentFile_.isEmpty()) QFile::remove(currentFile_);
    printing_ = false;
    aborted_ = true;
    pageNumber_ = 0;
}

} // namespace forms
