// The engine's dialogs, exports and printing.

#include "chart/engine/Engine.h"
#include "chart/engine/EngineIds.h"
#include "chart/engine/Export.h"
#include "chart/engine/Renderer.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Printer.h"
#include "platform/forms/RegularFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace chart::engine {

namespace {

// A single function-local slot shared by setDialogScript, runDialog and runMenu; while it holds no
// callable, dialogs and menus run normally.
std::function<void(QWidget &)> &script() {
    static std::function<void(QWidget &)> s;
    return s;
}

// Qt's "offscreen" and "minimal" platforms have no user to answer a modal loop, so without a
// script runDialog rejects at once and runMenu shows nothing.
bool headless() {
    const QString p = QGuiApplication::platformName();
    return p == "offscreen" || p == "minimal";
}

// The colour value lives in the button's "colorRef" property, which customize reads back on OK;
// the style sheet only shows it.
void setButtonColor(QPushButton *b, std::int32_t ref) {
    b->setProperty("colorRef", ref);
    QColor c = fromColorRef(ref);
    b->setStyleSheet(QString("background-color: %1;").arg(c.name()));
}

// A click opens a colour dialog seeded from the stored value, and only an accepted choice replaces
// it, so Cancel leaves the button's value as it was.
QPushButton *colorButton(QWidget *parent, const char *name, std::int32_t ref) {
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setMinimumWidth(60);
    setButtonColor(b, ref);
    QObject::connect(b, &QPushButton::clicked, b, [b] {
        forms::TColorDialog dlg;
        dlg.Color = static_cast<forms::TColor>(b->property("colorRef").toInt());
        if (dlg.Execute()) setButtonColor(b, dlg.Color);
    });
    return b;
}

// An out-of-range stored value still selects an entry: with three items, current 5 selects index 2
// and -1 selects index 0.
QComboBox *combo(QWidget *parent, const char *name, const QStringList &items, int current) {
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    c->setCurrentIndex(std::clamp(current, 0, static_cast<int>(items.size()) - 1));
    return c;
}

// A choice among the rows of a table, each item holding its row's value: the current
// item is the one of `current`, brought into the table's range as a list position was.
template <class Row, class LabelAndValue>
QComboBox *valueCombo(QWidget *parent, const char *name, std::span<const Row> rows, int current, LabelAndValue of) {
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    for (const Row &r : rows) {
        auto [label, value] = of(r);
        c->addItem(label, value);
    }
    // The first and last items' values bound `current`; a value inside that range that no item
    // holds makes findData return -1, which max turns into the first item. With item values 0..3,
    // current 7 is clamped to 3 and selects the last item.
    const int first = c->itemData(0).toInt(), last = c->itemData(c->count() - 1).toInt();
    c->setCurrentIndex(std::max(c->findData(std::clamp(current, first, last)), 0));
    return c;
}

// A line type is stored as its position in this list (0 to 8), read and written through the
// combo's current index.
const QStringList kLineTypes = {"Thin Solid",   "Dash",        "Dot",         "Dash Dot",  "Dash Dot Dot",
                                "Medium Solid", "Thick Solid", "Medium Dash", "Medium Dot"};

// Paints the chart at the widget's size (the maximised view).
class ChartView : public QWidget {
public:
    // Holds a reference to the engine, so the view must not outlive it; it lives inside the local
    // dialog of maximizeDialog.
    explicit ChartView(const Engine &e, QWidget *parent) : QWidget(parent), engine_(e) {}

protected:
    // Each paint uses a throwaway Layout, so drawing at the dialog's size leaves the engine's own
    // layout_ untouched.
    void paintEvent(QPaintEvent *) override {
        QPainter g(this);
        Layout L;
        renderChart(engine_.props(), g, width(), height(), L);
    }

private:
    const Engine &engine_;
};

} // namespace

// Installing an empty function restores normal modal behaviour.
void Engine::setDialogScript(std::function<void(QWidget &)> s) { script() = std::move(s); }

// With a script, the dialog is shown modelessly and driven synchronously by the script. Its result
// is preset to Rejected, and a dialog still open afterwards is rejected, so the call never waits
// on a user.
int Engine::runDialog(QDialog &dialog) {
    if (script()) {
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        script()(dialog);
        if (dialog.isVisible()) dialog.reject();
        return dialog.result();
    }
    if (headless()) return QDialog::Rejected;
    return dialog.exec();
}

// The menu pops up without blocking, the script triggers an entry, and the menu is then closed.
// Without a script on a real display, exec blocks until an entry is chosen or the menu is
// dismissed.
void Engine::runMenu(QMenu &menu) {
    if (script()) {
        menu.popup(QCursor::pos());
        script()(menu);
        menu.close();
        return;
    }
    if (!headless()) menu.exec(QCursor::pos());
}

// ---- customise --------------------------------------------------------------------

namespace {
// Declared ahead so the three public entry points can precede its definition.
int customize(Engine &e, int page, bool notifyParent);
}

// The full dialog opens on the Style tab and notifies the parent. The colour and font variants
// open on tabs 1 and 2 and send no notification.
int Engine::customizeDialog() { return customize(*this, 0, true); }
int Engine::colorDialog() { return customize(*this, 1, false); }
int Engine::fontDialog() { return customize(*this, 2, false); }

namespace {

// Pairs a font button with the four property ids its chosen font is written back to on OK.
struct FontChoice {
    QPushButton *button;
    int family, bold, italic, underline;
};

// The button's "font" property starts from the family string and the three flag properties, and is
// replaced only by an accepted font dialog.
QPushButton *fontButton(QWidget *parent, const char *name, const PropertyStore &p, int family, int bold, int italic,
                        int underline) {
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    QFont f(fromAnsi(p.string(family)));
    f.setBold(p.integer(bold));
    f.setItalic(p.integer(italic));
    f.setUnderline(p.integer(underline));
    b->setProperty("font", f);
    b->setText(f.family());
    QObject::connect(b, &QPushButton::clicked, b, [b] {
        forms::TFontDialog dlg;
        dlg.Font = b->property("font").value<QFont>();
        if (dlg.Execute()) {
            b->setProperty("font", dlg.Font);
            b->setText(dlg.Font.family());
        }
    });
    return b;
}

} // namespace

namespace {

// Builds all three pages from the current properties and runs them through runDialog. Only on OK
// is every control written back through applyCustom*, so each value is recorded as a user change
// that #34 can undo. DialogResult is set in both cases, and the parent is notified when asked.
int customize(Engine &e, int page, bool notifyParent) {
    PropertyStore &p = e.props();
    QDialog dlg;
    dlg.setObjectName("customize");
    dlg.setWindowTitle("Customize");
    auto *tabs = new QTabWidget(&dlg);
    tabs->setObjectName("pages");

    // Style page.
    auto *style = new QWidget;
    auto *sf = new QFormLayout(style);
    auto *mainTitle = new QLineEdit(fromAnsi(p.string(id::MainTitle)), style);
    mainTitle->setObjectName("mainTitle");
    mainTitle->setMaxLength(255);
    auto *subTitle = new QLineEdit(fromAnsi(p.string(id::SubTitle)), style);
    subTitle->setObjectName("subTitle");
    subTitle->setMaxLength(255);
    // The list positions are the stored values (FontSize 0 Large, 1 Medium, 2 Small), and they are
    // written back as currentIndex; the grid and viewing-style combos work the same way.
    auto *fontSize = combo(style, "fontSize", {"Large", "Medium", "Small"}, p.integer(id::FontSize));
    auto *grid =
        combo(style, "gridLines", {"Y + X Axis", "Y Axis", "X Axis", "No Grid"}, p.integer(id::GridLineControl));
    auto *view =
        combo(style, "viewingStyle", {"Color", "Monochrome", "Monochrome + Symbols"}, p.integer(id::ViewingStyle));
    auto *legend = new QCheckBox("Show legend", style);
    legend->setObjectName("showLegend");
    legend->setChecked(p.integer(id::ShowLegend));
    sf->addRow("Main title", mainTitle);
    sf->addRow("Subtitle", subTitle);
    sf->addRow("Font size", fontSize);
    sf->addRow("Grid lines", grid);
    sf->addRow("Viewing style", view);
    sf->addRow(legend);
    tabs->addTab(style, "Style");

    // Colour page: the chart's colours, then each subset's colour and line type.
    auto *colours = new QWidget;
    auto *cg = new QGridLayout(colours);
    struct Slot {
        const char *name;
        const char *text;
        int id;
    };
    const Slot colourSlots[] = {{"deskColor", "Desk", id::DeskColor},
                                {"graphBackColor", "Graph background", id::GraphBackColor},
                                {"graphForeColor", "Graph foreground", id::GraphForeColor},
                                {"textColor", "Text", id::TextColor}};
    std::vector<std::pair<QPushButton *, int>> colourButtons;
    int row = 0;
    for (const Slot &s : colourSlots) {
        cg->addWidget(new QLabel(s.text, colours), row, 0);
        QPushButton *b = colorButton(colours, s.name, p.integer(s.id));
        cg->addWidget(b, row++, 1);
        colourButtons.emplace_back(b, s.id);
    }
    // At most 32 subsets get a row. The write-back loop uses the same count, so subsets beyond 32
    // keep their colours and line types.
    int subsets = std::min(p.subsets(), 32);
    std::vector<QPushButton *> subsetButtons;
    std::vector<QComboBox *> lineTypes;
    for (int s = 0; s < subsets; ++s) {
        std::string label;
        p.elemString(id::SubsetLabels, s, label);
        // An unlabelled subset is shown one-based: subset 0 reads "Subset 1".
        cg->addWidget(new QLabel(label.empty() ? QString("Subset %1").arg(s + 1) : fromAnsi(label), colours), row, 0);
        // The index in the object name (subsetColor0, subsetColor1, …) gives each control a
        // distinct name that a dialog script can look up.
        QByteArray name = "subsetColor" + QByteArray::number(s);
        QPushButton *b = colorButton(colours, name.constData(), toColorRef(subsetColor(p, s)));
        cg->addWidget(b, row, 1);
        QByteArray lt = "subsetLineType" + QByteArray::number(s);
        QComboBox *c = combo(colours, lt.constData(), kLineTypes, subsetLineType(p, s));
        cg->addWidget(c, row++, 2);
        subsetButtons.push_back(b);
        lineTypes.push_back(c);
    }
    tabs->addTab(colours, "Colors");

    // Font page.
    auto *fonts = new QWidget;
    auto *ff = new QFormLayout(fonts);
    // Each entry names its four ids twice: once for fontButton to read the starting font, and once
    // kept for the write-back.
    FontChoice fontChoices[] = {
        {fontButton(fonts, "mainTitleFont", p, id::MainTitleFont, id::MainTitleBold, id::MainTitleItalic,
                    id::MainTitleUnderline),
         id::MainTitleFont, id::MainTitleBold, id::MainTitleItalic, id::MainTitleUnderline},
        {fontButton(fonts, "subTitleFont", p, id::SubTitleFont, id::SubTitleBold, id::SubTitleItalic,
                    id::SubTitleUnderline),
         id::SubTitleFont, id::SubTitleBold, id::SubTitleItalic, id::SubTitleUnderline},
        {fontButton(fonts, "labelFont", p, id::LabelFont, id::LabelBold, id::LabelItalic, id::LabelUnderline),
         id::LabelFont, id::LabelBold, id::LabelItalic, id::LabelUnderline}};
    ff->addRow("Main title", fontChoices[0].button);
    ff->addRow("Subtitle", fontChoices[1].button);
    ff->addRow("Labels", fontChoices[2].button);
    tabs->addTab(fonts, "Fonts");
    // `page` picks the opening tab: 0 Style, 1 Colors, 2 Fonts.
    tabs->setCurrentIndex(page);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->setObjectName("buttons");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto *v = new QVBoxLayout(&dlg);
    v->addWidget(tabs);
    v->addWidget(buttons);

    // True only for Accepted; on a headless platform with no script this is always false.
    bool ok = Engine::runDialog(dlg) == QDialog::Accepted;
    if (ok) {
        e.applyCustom(id::ViewingStyle, view->currentIndex());
        e.applyCustom(id::FontSize, fontSize->currentIndex());
        e.applyCustom(id::GridLineControl, grid->currentIndex());
        e.applyCustom(id::ShowLegend, legend->isChecked() ? 1 : 0);
        e.applyCustomString(id::MainTitle, toAnsi(mainTitle->text()));
        e.applyCustomString(id::SubTitle, toAnsi(subTitle->text()));
        // An untouched button writes back the value it was seeded with, yet it is still recorded
        // as a user change.
        for (auto &[b, pid] : colourButtons) e.applyCustom(pid, b->property("colorRef").toInt());
        for (int s = 0; s < subsets; ++s) {
            e.applyCustomElem(id::SubsetColors, s, subsetButtons[s]->property("colorRef").toInt());
            e.applyCustomElem(id::SubsetLineTypes, s, lineTypes[s]->currentIndex());
        }
        for (const FontChoice &c : fontChoices) {
            QFont f = c.button->property("font").value<QFont>();
            e.applyCustomString(c.family, toAnsi(f.family()));
            e.applyCustom(c.bold, f.bold() ? 1 : 0);
            e.applyCustom(c.italic, f.italic() ? 1 : 0);
            e.applyCustom(c.underline, f.underline() ? 1 : 0);
        }
    }
    // Written with setNumber rather than applyCustom, so it is not a user change. It is set before
    // refresh and the notification, so a parent reading it when notified sees this run's outcome.
    p.setNumber(id::DialogResult, ok ? 1 : 0);
    // A cancelled dialog leaves the picture as it was.
    if (ok) e.refresh();
    if (notifyParent) e.notifyParent(kNotifyCustomizeDlg);
    return ok ? 1 : 0;
}

} // namespace

// ---- export -----------------------------------------------------------------------

int Engine::exportDialog() {
    // Collects type, destination, size, units and file name, then dispatches to the clipboard, a
    // file or the printer. Cancel returns 0 with nothing written, and the choices are not stored
    // back into the Export*Def properties.
    QDialog dlg;
    dlg.setObjectName("export");
    dlg.setWindowTitle("Export");
    auto *form = new QFormLayout(&dlg);
    // Each item carries its enum value as data, so the dispatch below reads currentData rather
    // than list positions.
    auto *type = valueCombo(&dlg, "type", exportTypes(), props_.integer(id::ExportTypeDef),
                            [](const ExportType &t) { return std::pair(t.label, int(t.format)); });
    auto *dest = valueCombo(&dlg, "destination", exportDestinations(), props_.integer(id::ExportDestDef),
                            [](const ExportDestination &d) { return std::pair(d.label, int(d.dest)); });
    auto *units = valueCombo(&dlg, "units", exportUnits(), props_.integer(id::ExportSizeDef),
                             [](const ExportUnit &u) { return std::pair(u.label, int(u.unit)); });
    auto *w = new QSpinBox(&dlg);
    w->setObjectName("width");
    // The range 0..8000 is in the chosen units, but the starting value is the window's size in
    // pixels, whatever the unit.
    w->setRange(0, 8000);
    w->setValue(width());
    auto *h = new QSpinBox(&dlg);
    h->setObjectName("height");
    h->setRange(0, 8000);
    h->setValue(height());
    auto *file = new QLineEdit(fromAnsi(props_.string(id::ExportFileDef)), &dlg);
    file->setObjectName("file");
    form->addRow("Picture type", type);
    form->addRow("Destination", dest);
    form->addRow("Size units", units);
    form->addRow("Width", w);
    form->addRow("Height", h);
    form->addRow("File name", file);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->setObjectName("buttons");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    if (runDialog(dlg) != QDialog::Accepted) return 0;

    // f converts the entered size to pixels and stays 1.0 if no unit matches. For example, 50
    // millimetres × 96/25.4 ≈ 188.98 rounds to 189. A width of 0 gives a pair that exportSize
    // replaces with the window size.
    double f = 1.0;
    for (const ExportUnit &u : exportUnits())
        if (int(u.unit) == units->currentData().toInt()) f = u.pixels;
    std::int32_t pair[2] = {static_cast<std::int32_t>(std::lround(w->value() * f)),
                            static_cast<std::int32_t>(std::lround(h->value() * f))};
    // An unknown format value falls back to the first table entry.
    const ExportType &t = exportType(ExportFormat(type->currentData().toInt()));
    QByteArray name = file->text().toLatin1();
    switch (ExportDest(dest->currentData().toInt())) {
        case ExportDest::Clipboard: return exportToClipboard(t.format, pair);
        case ExportDest::File:
            // With no file name, a picture type asks for a file through exportToFile's save
            // dialog. Text instead shows the data dialog, and 0 is returned even if the user saves
            // from there.
            if (name.isEmpty()) {
                if (t.picture) return exportToFile(t.format, pair, "");
                textExportDialog(0, ""); // the text shown, to copy or save from there
                return 0;
            }
            {
                // The user named the file here: a failure is told.
                QString error;
                // The error is requested here so that a failed write can be shown to the user.
                if (writeExport(t.format, pair, QString::fromLatin1(name), &error)) return 1;
                forms::ShowMessage(error);
                return 0;
            }
        // Printing ignores the chosen size and uses DefOrientation; a destination value outside
        // the three cases also ends up printing.
        case ExportDest::Printer: break;
    }
    return printGraph(props_.integer(id::DefOrientation));
}

// ---- maximise ---------------------------------------------------------------------

int Engine::maximizeDialog() {
    // Shows the chart at 1000×700 in a resizable dialog titled with the main title. The result is
    // always 1, however the dialog is closed.
    QDialog dlg;
    dlg.setObjectName("maximize");
    dlg.setWindowTitle(fromAnsi(props_.string(id::MainTitle)));
    auto *v = new QVBoxLayout(&dlg);
    auto *view = new ChartView(*this, &dlg);
    view->setObjectName("chart");
    v->addWidget(view, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    v->addWidget(buttons);
    dlg.resize(1000, 700);
    runDialog(dlg);
    return 1;
}

// ---- text export ------------------------------------------------------------------

QString Engine::dataText() const {
    // The header is "Point" followed by "<label> X" and "<label>" for each subset, then one line
    // per point numbered from 1. Subsets labelled "A" and "" give "Point\tA X\tA\tSubset 2
    // X\tSubset 2".
    QString out;
    bool dt = props_.integer(id::DateTimeMode) != 0;
    // Precision 9 is limited to 6 decimals and -1 to 0.
    int decimals = std::clamp(props_.integer(id::DataPrecision), 0, 6);
    out += "Point";
    for (int s = 0; s < props_.subsets(); ++s) {
        std::string l;
        props_.elemString(id::SubsetLabels, s, l);
        QString label = l.empty() ? QString("Subset %1").arg(s + 1) : fromAnsi(l);
        out += "\t" + label + " X\t" + label;
    }
    out += "\n";
    for (int i = 0; i < props_.points(); ++i) {
        out += QString::number(i + 1);
        for (int s = 0; s < props_.subsets(); ++s) {
            double x = xValue(props_, s, i), y = yValue(props_, s, i);
            // A null point still emits both tabs, so the columns of later subsets stay aligned.
            if (isNullPoint(props_, x, y)) {
                out += "\t\t";
                continue;
            }
            out += "\t";
            // In date-time mode x is a day count shown as a date; otherwise it is written to 10
            // significant digits. y uses fixed decimals, so 3.14159 at precision 2 becomes "3.14".
            out += dt ? dateTimeOfDays(x).toString("dd/MM/yyyy hh:mm:ss") : QString::number(x, 'g', 10);
            out += "\t" + QString::number(y, 'f', decimals);
        }
        out += "\n";
    }
    return out;
}

// The mode is ignored. A non-empty text is a path written directly, with failure reported only by
// the result. Otherwise the dialog is shown, and 1 is returned only if the last save made from it
// succeeded.
int Engine::textExportDialog(int, const char *text) {
    QString name = QString::fromLatin1(text ? text : "");
    if (!name.isEmpty()) return writeExport(ExportFormat::Text, nullptr, name, nullptr) ? 1 : 0;
    QString data = dataText();
    QDialog dlg;
    dlg.setObjectName("textExport");
    dlg.setWindowTitle("Text Export");
    auto *v = new QVBoxLayout(&dlg);
    auto *edit = new QPlainTextEdit(data, &dlg);
    edit->setObjectName("text");
    edit->setReadOnly(true);
    v->addWidget(edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    QPushButton *copy = buttons->addButton("Copy", QDialogButtonBox::ActionRole);
    copy->setObjectName("copy");
    QPushButton *save = buttons->addButton("Save...", QDialogButtonBox::ActionRole);
    save->setObjectName("save");
    // Captures `data` by reference, which works because the dialog runs and ends within this call.
    QObject::connect(copy, &QPushButton::clicked, &dlg, [&] {
        if (QClipboard *c = QGuiApplication::clipboard()) c->setText(data);
    });
    bool saved = false;
    // Each save overwrites `saved`, so a failed save after a successful one makes the result 0.
    QObject::connect(save, &QPushButton::clicked, &dlg, [&] {
        forms::TSaveDialog sd;
        sd.Filter = "Text files (*.txt)|*.txt|All files|*";
        sd.DefaultExt = "txt";
        if (!sd.Execute()) return;
        QString error;
        saved = writeExport(ExportFormat::Text, nullptr, sd.FileName, &error);
        if (!saved) forms::ShowMessage(error);
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    v->addWidget(buttons);
    dlg.resize(600, 400);
    runDialog(dlg);
    return saved ? 1 : 0;
}

// ---- print ------------------------------------------------------------------------

bool Engine::printOn(QPainter &g, const QRect &page) {
    // The chart keeps the window's proportions, as large as the page allows.
    int w = width(), h = height();
    // A uniform scale keeps the proportions: a 400×300 window on a 1000×600 page gives s =
    // min(2.5, 2) = 2, so the target is 800×600, offset 100 to centre it horizontally, and
    // top-aligned.
    double s = std::min(page.width() / double(w), page.height() / double(h));
    QRect target(page.left() + static_cast<int>((page.width() - w * s) / 2), page.top(), static_cast<int>(w * s),
                 static_cast<int>(h * s));
    // Saving and restoring keeps the viewport and window mapping from carrying into the caller's
    // painter.
    g.save();
    g.setViewport(target);
    g.setWindow(0, 0, w, h);
    Layout L;
    // Style 2 prints in monochrome from a copy with ViewingStyle 1, leaving the engine's own
    // properties unchanged.
    if (props_.integer(id::PrintStyleControl) == 2) {
        PropertyStore mono = props_;
        mono.setNumber(id::ViewingStyle, 1);
        renderChart(mono, g, w, h, L);
    } else {
        renderChart(props_, g, w, h, L);
    }
    g.restore();
    return true;
}

namespace {

// The shared printer's page as it was, put back however the job ends: a chart's own page
// does not carry into the program's next print.
class KeptOrientation {
public:
    // Captures the shared printer's orientation when built and restores it when destroyed, unless
    // a job is still printing.
    KeptOrientation() : printer_(forms::Printer()), kept_(printer_->Orientation()) {}
    ~KeptOrientation() {
        if (!printer_->Printing()) printer_->SetOrientation(kept_);
    }
    KeptOrientation(const KeptOrientation &) = delete;
    KeptOrientation &operator=(const KeptOrientation &) = delete;

private:
    forms::TPrinter *printer_;
    forms::TPrinterOrientation kept_;
};

// 1 selects landscape and 2 portrait; any other value keeps the printer's current orientation.
void applyOrientation(forms::TPrinter *pr, int orientation) {
    if (orientation == 1)
        pr->SetOrientation(forms::poLandscape);
    else if (orientation == 2)
        pr->SetOrientation(forms::poPortrait);
}

} // namespace

// Prints one page and returns 1 after EndDoc. It returns 0 if there is no painter (the job is
// aborted) or if an exception is caught and shown. `kept` is destroyed on leaving the try block,
// so the orientation is restored before any message appears.
int Engine::printGraph(int orientation) {
    try {
        const KeptOrientation kept;
        forms::TPrinter *pr = forms::Printer();
        applyOrientation(pr, orientation);
        pr->SetTitle(fromAnsi(props_.string(id::MainTitle)));
        pr->BeginDoc();
        QPainter *g = pr->Canvas()->Painter();
        if (!g) {
            pr->Abort();
            return 0;
        }
        // The margins are 1/20 of the page on each side: a page 4800 wide gives mw 240 and a
        // printable width of 4320.
        int mw = pr->PageWidth() / 20, mh = pr->PageHeight() / 20;
        printOn(*g, QRect(mw, mh, pr->PageWidth() - 2 * mw, pr->PageHeight() - 2 * mh));
        pr->EndDoc();
        return 1;
    } catch (const std::exception &e) {
        forms::ShowMessage(QString::fromLocal8Bit(e.what()));
        return 0;
    }
}

// The point pair is ignored, and flag 0 prints at once in DefOrientation. Otherwise the nested
// guards work together: printGraph's own guard restores the orientation the user chose, and this
// outer one then restores the program's.
int Engine::printDialog(int flag, const std::int32_t *) {
    if (!flag) return printGraph(props_.integer(id::DefOrientation));
    // The dialog opens on the chart's own page; what the user leaves there is printed.
    const KeptOrientation kept;
    forms::TPrinter *pr = forms::Printer();
    // With a job already open no dialog is shown, and printGraph(0) runs without changing the
    // orientation.
    if (pr->Printing()) return printGraph(0); // a job still open: the print says so
    // The dialog opens on DefOrientation, and printGraph(0) keeps whatever orientation the user
    // left.
    applyOrientation(pr, props_.integer(id::DefOrientation));
    forms::TPrintDialog dlg;
    if (!dlg.Execute()) return 0;
    return printGraph(0);
}

int Engine::popupMenu(const std::int32_t *pair) {
    // A null pair gives QPoint(), i.e. (0, 0); the result is always 1.
    runPopup(pair ? QPoint(pair[0], pair[1]) : QPoint());
    return 1;
}

} // namespace chart::engine
