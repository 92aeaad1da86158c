/*
 * Draws the pictures of the non-visual components and gives each component a widget that shows
 * those pictures only while designing. ComponentPixmap paints one of three vector pictures scaled
 * to any requested size. TComponentIcon uses it for a raised button with the objectName below
 * while designing_ is set. Otherwise the widget is hidden and 0×0. It refits its size when its
 * name or font changes, and its setVisible and sizeHint overrides keep it hidden and without size
 * outside design state.
 */
#include "designer/ComponentIcon.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace components {

namespace {

constexpr int kIconSize = 28; // the component's button on the form
constexpr int kMargin = 2;

// Coordinates are fractions of the side s, so the picture scales, and pen widths have a floor so
// lines stay visible when small. At s = 24 the axis pen is max(1.0, 1.0) = 1.0 and the curve pen
// is max(1.5, 1.71) = 1.71.
void drawChart(QPainter &p, double s) {
    p.fillRect(QRectF(0.12 * s, 0.12 * s, 0.76 * s, 0.76 * s), QColor(0xFF, 0xFF, 0xF0));
    p.setPen(QPen(Qt::black, std::max(1.0, s / 24)));
    p.drawLine(QPointF(0.2 * s, 0.18 * s), QPointF(0.2 * s, 0.8 * s));
    p.drawLine(QPointF(0.2 * s, 0.8 * s), QPointF(0.84 * s, 0.8 * s));
    p.setPen(QPen(QColor(0xC0, 0x20, 0x20), std::max(1.5, s / 14)));
    const QPointF curve[] = {{0.24 * s, 0.7 * s}, {0.4 * s, 0.42 * s}, {0.55 * s, 0.58 * s}, {0.8 * s, 0.24 * s}};
    p.drawPolyline(curve, 4);
}

void drawComm(QPainter &p, double s) {
    // A nine-pin serial connector.
    QPainterPath shell;
    shell.moveTo(0.1 * s, 0.3 * s);
    shell.lineTo(0.9 * s, 0.3 * s);
    shell.lineTo(0.78 * s, 0.72 * s);
    shell.lineTo(0.22 * s, 0.72 * s);
    shell.closeSubpath();
    p.setPen(QPen(Qt::black, std::max(1.0, s / 24)));
    p.setBrush(QColor(0x90, 0xA8, 0xC8));
    p.drawPath(shell);
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    // The pin radius grows with size but never drops below one pixel: at s = 24 it is 1.0, and at
    // s = 56 it is 2.0.
    const double r = std::max(1.0, s / 28);
    // Five pins sit on the upper row and four on the lower, with the lower row shifted by half a
    // pitch (0.07 s) so its pins fall between the upper ones.
    for (int i = 0; i < 5; ++i) p.drawEllipse(QPointF((0.22 + 0.14 * i) * s, 0.43 * s), r, r);
    for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF((0.29 + 0.14 * i) * s, 0.59 * s), r, r);
}

void drawVersionInfo(QPainter &p, double s) {
    p.setPen(QPen(Qt::black, std::max(1.0, s / 24)));
    p.setBrush(QColor(0xF0, 0xF0, 0xFF));
    p.drawRect(QRectF(0.2 * s, 0.1 * s, 0.6 * s, 0.8 * s));
    QFont f;
    // The pixel size has a floor of 6 so the text stays drawable. At s = 24 it is max(6,
    // int(7.68)) = 7.
    f.setPixelSize(std::max(6, int(0.32 * s)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x20, 0x40, 0xA0));
    p.drawText(QRectF(0.2 * s, 0.1 * s, 0.6 * s, 0.8 * s), Qt::AlignCenter, QStringLiteral("1.0"));
}

} // namespace

QPixmap ComponentPixmap(Picture picture, int size) {
    // The pixmap starts transparent so only the drawn shapes cover what lies beneath it.
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The switch has no default, so a Picture outside these three leaves the pixmap transparent.
    switch (picture) {
        case Picture::Chart: drawChart(p, size); break;
        case Picture::Comm: drawComm(p, size); break;
        case Picture::VersionInfo: drawVersionInfo(p, size); break;
    }
    return pm;
}

TComponentIcon::TComponentIcon(Picture picture, QWidget *parent) : QWidget(parent), picture_(picture) {
    // The name is the icon's caption.
    connect(this, &QObject::objectNameChanged, this, [this] {
        if (designing_) fitToName();
        update();
    });
    // Starts in the run-time state, hidden and 0×0, until a caller switches it to designing.
    SetDesigning(false);
}

void TComponentIcon::SetDesigning(bool designing) {
    designing_ = designing;
    if (designing) {
        fitToName();
        QWidget::setVisible(true);
    } else {
        // A fixed size of zero keeps a layout from giving it any room.
        setFixedSize(0, 0);
        QWidget::setVisible(false);
    }
}

// When no root function is set, names are looked up under this widget's top-level window.
QWidget *TComponentIcon::FormRoot() const { return formRoot_ ? formRoot_() : window(); }

void TComponentIcon::setVisible(bool visible) {
    // A stored "visible", a layout or a caller never shows it at run time.
    QWidget::setVisible(visible && designing_);
}

// While designing, the minimum size is the fixed size fitToName set.
QSize TComponentIcon::sizeHint() const { return designing_ ? minimumSize() : QSize(0, 0); }

void TComponentIcon::fitToName() {
    const QFontMetrics fm = fontMetrics();
    // The width is the wider of the button and the caption, each plus two margins. With kIconSize
    // 28 and kMargin 2, the minimum is 32, and a caption 50 px wide gives 54. The height is the
    // button, one margin and one text line.
    const int w = std::max(kIconSize + 2 * kMargin, fm.horizontalAdvance(objectName()) + 2 * kMargin);
    setFixedSize(w, kIconSize + kMargin + fm.height());
}

bool TComponentIcon::event(QEvent *e) {
    // A font change alters the caption's metrics, so the size is refitted while designing.
    if (designing_ && e->type() == QEvent::FontChange) fitToName();
    return QWidget::event(e);
}

void TComponentIcon::paintEvent(QPaintEvent *) {
    if (!designing_) return;
    QPainter p(this);
    // The button is centred horizontally at the top, and the caption takes the space below it.
    const QRect button((width() - kIconSize) / 2, 0, kIconSize, kIconSize);
    p.fillRect(button, palette().button());
    // Light top and left edges with dark bottom and right edges give the button a raised look.
    p.setPen(palette().light().color());
    p.drawLine(button.topLeft(), button.topRight());
    p.drawLine(button.topLeft(), button.bottomLeft());
    p.setPen(palette().dark().color());
    p.drawLine(button.bottomLeft(), button.bottomRight());
    p.drawLine(button.topRight(), button.bottomRight());
    // The rect inset by 2 px is 24×24, matching the 24 px pixmap, so the picture sits inside the
    // bevel without scaling.
    p.drawPixmap(button.adjusted(2, 2, -2, -2), ComponentPixmap(picture_, kIconSize - 4));
    p.setPen(palette().windowText().color());
    p.drawText(QRect(0, kIconSize + kMargin, width(), height() - kIconSize - kMargin), Qt::AlignHCenter | Qt::AlignTop,
               objectName());
}

} // namespace components
