/*
 * A single function-local PrinterObject drives the shared forms printer. Each output call runs
 * begin first, which starts a document only when none is printing and puts the pen at the top of
 * the printable area. Print sets the font on every call, measures the line and breaks to a new
 * page when the line would cross the bottom. EndDoc and KillDoc act only on a running job, and
 * printer failures on starting or ending become RuntimeError 482.
 */
#include "Printer.h"

#include "Runtime.h"
#include "platform/forms/Printer.h"

namespace vb {

namespace {

// Printer errors as the runtime raises them.
[[noreturn]] void raise(const forms::EPrinter &e) { throw RuntimeError(482, "Printer error: " + e.Message()); }

} // namespace

PrinterObject &Printer() {
    static PrinterObject printer;
    return printer;
}

bool PrinterObject::Printing() const { return forms::Printer()->Printing(); }

void PrinterObject::begin() {
    forms::TPrinter *p = forms::Printer();
    if (p->Printing()) return;
    try {
        p->BeginDoc();
    } catch (const forms::EPrinter &e) {
        raise(e);
    }
    y_ = p->PrintableRect().top();
}

void PrinterObject::Print(const QString &line) {
    begin();
    forms::TPrinter *p = forms::Printer();
    forms::TCanvas *c = p->Canvas();
    c->Font.Name = FontName;
    c->Font.Size = int(FontSize + 0.5);
    c->Font.Height = 0;
    c->Brush.Style = forms::bsClear;
    const int h = c->TextHeight(line);
    const QRect area = p->PrintableRect();
    // The y_ > top test prints a line taller than the page on a fresh page instead of asking for
    // new pages without end.
    if (y_ + h > area.bottom() + 1 && y_ > area.top()) NewPage();
    if (!line.isEmpty()) c->TextOut(area.left(), y_, line);
    y_ += h;
}

void PrinterObject::NewPage() {
    begin();
    forms::Printer()->NewPage();
    y_ = forms::Printer()->PrintableRect().top();
}

void PrinterObject::EndDoc() {
    if (!Printing()) return;
    try {
        forms::Printer()->EndDoc();
    } catch (const forms::EPrinter &e) {
        raise(e);
    }
}

void PrinterObject::KillDoc() {
    if (Printing()) forms::Printer()->Abort();
}

} // namespace vb
