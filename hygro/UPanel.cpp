/*
 * Builds the virtual front panel: a background picture, twelve digit labels in three rows of four,
 * one label per annunciator mark, a hidden "No Connection" warning and six hot areas over the
 * pictured keys. RefreshPanel compares Display with the globals ShownAnnunciatorMask and
 * ShownDigits, updates only the marks and digits that DiffPanel lists as changed, then records
 * what it drew. FormShow runs once, on the first show; it blanks the display and resets the shown
 * state before its refresh. Key handlers check LinkUp, then sendKey stores the command and writes
 * one byte to the main form's serial port when that port is active.
 */
#include "hygro/UPanel.h"

#include "hygro/UMain.h"
#include "hygro/core/PanelLayout.h"

#include "platform/forms/Dialogs.h"
#include "serial/ComPort.h"

#include <QBitmap>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>

namespace hygro {

// What the labels currently display: RefreshPanel diffs Display against these and stores what it
// drew. FormShow resets them (mask -1, digits 0) before its first refresh.
int32_t ShownAnnunciatorMask = -1;
LcdRows ShownDigits{};
// Being a QPointer, this becomes null by itself when the panel is destroyed; FormClose also clears
// it.
QPointer<TfrmPanel> frmPanel;

namespace {

// The single dark colour used by all three mark helpers.
const QColor Ink(0x10, 0x14, 0x10);

// A text mark with a translucent background. adjustSize fits the label to its text before it is
// moved, so (x, y) is its top-left corner.
QLabel *textMark(QWidget *parent, const QString &text, int x, int y, int pixelSize = 7, bool bold = false) {
    auto *l = new QLabel(text, parent);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Ink);
    l->setPalette(pal);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->adjustSize();
    l->move(x, y);
    return l;
}

// A solid Ink rectangle, used for the minus signs, decimal points and the date dash.
QLabel *barMark(QWidget *parent, int x, int y, int w, int h) {
    auto *l = new QLabel(parent);
    QPixmap pm(w, h);
    pm.fill(Ink);
    l->setPixmap(pm);
    l->setGeometry(x, y, w, h);
    return l;
}

// Pen and brush are both Ink before draw runs, so closed shapes come out filled unless draw clears
// the brush, as the battery outline does. p.end() finishes painting before the pixmap goes to the
// label.
QLabel *pictureMark(QWidget *parent, int x, int y, int w, int h, const std::function<void(QPainter &)> &draw) {
    auto *l = new QLabel(parent);
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Ink);
    p.setBrush(Ink);
    draw(p);
    p.end();
    l->setPixmap(pm);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setGeometry(x, y, w, h);
    return l;
}

// The glyph with its background colour (bottom-left pixel) made transparent.
QPixmap transparentGlyph(const QImage &glyph) {
    // A null glyph gives a null pixmap, which clears the label, and pixel() is never called on an
    // empty image.
    if (glyph.isNull()) return QPixmap();
    QPixmap out = QPixmap::fromImage(glyph);
    out.setMask(QBitmap::fromImage(glyph.createMaskFromColor(glyph.pixel(0, glyph.height() - 1), Qt::MaskInColor)));
    return out;
}

} // namespace

// The translucent background keeps the pictured key under the area visible.
THotArea::THotArea(QWidget *parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

// Only the left button counts; pressed_ lets the release tell a real click.
void THotArea::mousePressEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton) return;
    pressed_ = true;
    if (OnMouseDown) RunHandler(OnMouseDown);
}

void THotArea::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton) return;
    // A click needs the press to have started here and the release to land inside the area.
    // Dragging off before release still fires OnMouseUp but not OnClick, and OnMouseUp always runs
    // before OnClick.
    const bool click = pressed_ && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (OnMouseUp) RunHandler(OnMouseUp);
    if (click && OnClick) RunHandler(OnClick);
}

TfrmPanel::TfrmPanel() {
    using namespace panel;
    SetCaption(QStringLiteral("Panel"));
    setFixedSize(Width, Height);

    // Image1 is created before every other child, so the digits, marks and hot areas stack above
    // the picture.
    Image1 = new QLabel(this);
    Image1->setGeometry(0, 0, Width, Height);
    // Main digits sit at MainX on MainY; the second and third rows share the SmallX columns and
    // differ only in Y.
    for (int i = 0; i < 4; ++i) {
        MainD[size_t(i)] = new QLabel(this);
        MainD[size_t(i)]->setGeometry(MainX[size_t(i)], MainY, MainGlyphW, MainGlyphH);
        SubD[size_t(i)] = new QLabel(this);
        SubD[size_t(i)]->setGeometry(SmallX[size_t(i)], SubY, SubGlyphW, SubGlyphH);
        ThirdD[size_t(i)] = new QLabel(this);
        ThirdD[size_t(i)]->setGeometry(SmallX[size_t(i)], ThirdY, SubGlyphW, SubGlyphH);
    }

    // Marks is indexed by annunciator number. Some marks are also kept in named pointers, because
    // FormShow sets T1/T2 and RefreshPanel sets MAX/MIN directly.
    auto &m = Marks;
    m[annLowBattery] = pictureMark(this, 12, 16, 14, 7, [](QPainter &p) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(0, 0, 11, 6);
        p.fillRect(12, 2, 2, 3, Ink);
        p.fillRect(2, 2, 3, 3, Ink);
    });
    m[annAutoOff] = textMark(this, QStringLiteral("APO"), 29, 15);
    m[annHOLD] = imgHOLD = textMark(this, QStringLiteral("H"), 50, 13, 10, true);
    m[annREL] = textMark(this, QStringLiteral("REL"), 62, 15);
    m[annMAX] = imgMAX = textMark(this, QStringLiteral("MAX"), 81, 15);
    m[annMIN] = imgMIN = textMark(this, QStringLiteral("MIN"), 99, 15);
    m[annREC] = imgREC = textMark(this, QStringLiteral("REC"), 12, 29, 7, true);
    m[annMainMinus] = barMark(this, 18, 53, 9, 3);
    m[annPoint] = barMark(this, 81, 63, 3, 3);
    m[annYear] = textMark(this, QStringLiteral("Y"), 102, 44, 8);
    m[annRH] = textMark(this, QStringLiteral("%RH"), 100, 58);
    m[annMonthDay] = textMark(this, QStringLiteral("M-D"), 96, 80);
    m[annT1] = imgT1 = textMark(this, QStringLiteral("T1"), 14, 80);
    m[annSubMinus] = barMark(this, 28, 84, 7, 2);
    m[annDateDash] = barMark(this, 56, 85, 3, 1);
    m[annSubPoint] = barMark(this, 69, 90, 2, 2);
    // °C and °F share a spot, as do the second-row pair below; which one shows depends only on its
    // mask bit.
    m[annSubC] = textMark(this, QStringLiteral("\u00b0C"), 82, 79, 8);
    m[annSubF] = textMark(this, QStringLiteral("\u00b0F"), 82, 79, 8);
    m[annHoursMinutes] = textMark(this, QStringLiteral("h:m"), 96, 106);
    m[annMinutesSeconds] = textMark(this, QStringLiteral("m:s"), 96, 106);
    m[annT2] = imgT2 = textMark(this, QStringLiteral("T2"), 14, 106);
    m[annThirdMinus] = barMark(this, 28, 110, 7, 2);
    m[annColon] = pictureMark(this, 56, 106, 3, 10, [](QPainter &p) {
        p.fillRect(0, 2, 2, 2, Ink);
        p.fillRect(0, 7, 2, 2, Ink);
    });
    m[annThirdPoint] = barMark(this, 69, 116, 2, 2);
    m[annThirdC] = textMark(this, QStringLiteral("\u00b0C"), 82, 105, 8);
    m[annThirdF] = textMark(this, QStringLiteral("\u00b0F"), 82, 105, 8);
    // Every mark starts hidden; RefreshPanel shows them from the mask.
    for (int i = 1; i <= AnnunciatorCount; ++i) m[size_t(i)]->hide();

    lblnolink = new QLabel(QStringLiteral("No Connection"), this);
    QFont warn(QStringLiteral("DejaVu Sans"));
    warn.setPixelSize(10);
    warn.setBold(true);
    lblnolink->setFont(warn);
    QPalette pal = lblnolink->palette();
    pal.setColor(QPalette::WindowText, QColor(0xc0, 0x10, 0x10));
    lblnolink->setPalette(pal);
    lblnolink->setAlignment(Qt::AlignCenter);
    lblnolink->setGeometry(Lcd.x, 122, Lcd.w, 13);
    lblnolink->hide();

    // Holds the addresses of the member pointers, so the loop fills lblbtn0..lblbtn4 and Label1 in
    // the order of Keys.
    THotArea **keys[6] = {&lblbtn0, &lblbtn1, &lblbtn2, &lblbtn3, &lblbtn4, &Label1};
    for (int i = 0; i < 6; ++i) {
        *keys[i] = new THotArea(this);
        const Rect &k = Keys[size_t(i)];
        (*keys[i])->setGeometry(k.x, k.y, k.w, k.h);
    }
    // Keys 0 and 4 act on press and release so a held key can be tracked; keys 1 to 3 act on a
    // full click; Label1 closes the panel.
    lblbtn0->OnMouseDown = [this] { lblbtn0MouseDown(); };
    lblbtn0->OnMouseUp = [this] { lblbtn0MouseUp(); };
    lblbtn1->OnClick = [this] { lblbtn1Click(); };
    lblbtn2->OnClick = [this] { lblbtn2Click(); };
    lblbtn3->OnClick = [this] { lblbtn3Click(); };
    lblbtn4->OnMouseDown = [this] { lblbtn4MouseDown(); };
    lblbtn4->OnMouseUp = [this] { lblbtn4MouseUp(); };
    Label1->OnClick = [this] { Label1Click(); };
}

TfrmPanel::~TfrmPanel() = default;

void TfrmPanel::Show(QMdiArea *area) {
    // Fixed single border with the system menu and a minimise box.
    ShowIn(area, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                     Qt::WindowCloseButtonHint);
}

// The label takes the picture's size, even though the window keeps its fixed size.
void TfrmPanel::SetPicture(const QPixmap &picture) {
    Image1->setPixmap(picture);
    Image1->resize(picture.size());
}

// shown_ makes FormShow run only on the first show, not on later ones such as a restore from
// minimised.
void TfrmPanel::showEvent(QShowEvent *e) {
    TMdiChild::showEvent(e);
    if (shown_) return;
    shown_ = true;
    RunHandler([this] { FormShow(); });
}

// T1 and T2 labels appear only for models with a second sensor. The display is then blanked and
// the shown state reset before the refresh.
void TfrmPanel::FormShow() {
    if (Frame()) Frame()->move(0, 0);
    const bool hasT2 = ModelHasT2(MeterModel);
    imgT1->setVisible(hasT2);
    imgT2->setVisible(hasT2);
    for (auto &row : Display.LcdDigits) row.fill(dcBlank);
    for (auto &row : ShownDigits) row.fill(0);
    ShownAnnunciatorMask = -1;
    Display.AnnunciatorMask = 0;
    RefreshPanel();
}

// Clears the global only if it still points at this panel.
void TfrmPanel::FormClose() {
    if (frmPanel == this) frmPanel = nullptr;
}

void TfrmPanel::setGlyph(QLabel *image, const QImage &glyph) { image->setPixmap(transparentGlyph(glyph)); }

void TfrmPanel::RefreshPanel() {
    const uint32_t mask = Display.AnnunciatorMask;
    const PanelChanges changes = DiffPanel(ShownAnnunciatorMask, mask, ShownDigits, Display.LcdDigits);
    // Each changed mark is shown exactly when its bit is set.
    for (int i : changes.marks) Marks[size_t(i)]->setVisible(mask & bit(i));
    // While blinking, MAX and MIN are left as they are. Otherwise they are set from the mask even
    // if the diff did not list them, so they settle once blinking stops.
    if (!Display.MaxMinBlink) {
        imgMAX->setVisible(mask & bit(annMAX));
        imgMIN->setVisible(mask & bit(annMIN));
    }
    ShownAnnunciatorMask = int32_t(mask);
    for (auto [r, c] : changes.digits) {
        const int code = Display.LcdDigits[size_t(r)][size_t(c)];
        ShownDigits[size_t(r)][size_t(c)] = code;
        // Codes outside 0..15 draw as blank. Code 20, for example, shows the dcBlank glyph but is
        // still stored as 20, so it is not redrawn until it changes.
        const size_t glyph = size_t(code >= 0 && code <= 15 ? code : dcBlank);
        // Row 0 uses the large bitmaps; rows 1 and 2 use the small ones.
        if (r == 0)
            setGlyph(MainD[size_t(c)], LcdMainBitmaps[glyph]);
        else
            setGlyph((r == 1 ? SubD : ThirdD)[size_t(c)], LcdSubBitmaps[glyph]);
    }
}

// KeySent and KeyCommand are set even when the port is closed. The byte written is the member
// KeyCommand, one byte long.
void TfrmPanel::sendKey(unsigned char command) {
    KeySent = true;
    KeyCommand = command;
    if (frmMain && frmMain->Comm1->Active()) frmMain->Comm1->Write(&KeyCommand, 1, false);
}

void TfrmPanel::Label1Click() { Close(); }

// Without a link, Key0Down stays unset. Key0HoldTicks restarts from 0 on each press.
void TfrmPanel::lblbtn0MouseDown() {
    if (!LinkUp) {
        forms::ShowMessage(QStringLiteral("No Connection"));
        return;
    }
    Key0Down = true;
    Key0HoldTicks = 0;
    sendKey('M');
}

void TfrmPanel::lblbtn0MouseUp() { Key0Down = false; }

void TfrmPanel::lblbtn1Click() {
    if (!LinkUp) {
        forms::ShowMessage(QStringLiteral("No Connection"));
        return;
    }
    sendKey('H');
}

void TfrmPanel::lblbtn2Click() {
    if (!LinkUp) {
        forms::ShowMessage(QStringLiteral("No Connection"));
        return;
    }
    // A meter that never named its model gets the keys of the thermometers.
    const ModelTraits *model = FindModel(MeterModel);
    // With an unknown model, 'F' is sent.
    sendKey(model ? model->unitKey.command : 'F');
}

void TfrmPanel::lblbtn3Click() {
    if (!LinkUp) {
        forms::ShowMessage(QStringLiteral("No Connection"));
        return;
    }
    const ModelTraits *model = FindModel(MeterModel);
    // With an unknown model, 'C' is sent.
    sendKey(model ? model->thirdKey.command : 'C');
}

// Unlike the other keys, this one does nothing silently without a link. With an unknown model, it
// sets KeySent without writing anything. Hold tracking starts only for models whose fourth key is
// held.
void TfrmPanel::lblbtn4MouseDown() {
    if (!LinkUp) return;
    const ModelTraits *model = FindModel(MeterModel);
    if (!model) {
        KeySent = true;
        forms::ShowMessage(QStringLiteral("No Connection"));
        return;
    }
    if (model->fourthKeyHeld) {
        Key4Down = true;
        Key4HoldTicks = 0;
    }
    sendKey(model->fourthKey.command);
}

void TfrmPanel::lblbtn4MouseUp() { Key4Down = false; }

} // namespace hygro
