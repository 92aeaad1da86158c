// The chart drawn back to front: desk, titles, grid, axes, annotations and legend here,
// the subsets in RendererSubsets.cpp.

#include "chart/engine/Renderer.h"
#include "chart/engine/Clip.h"
#include "chart/engine/RendererParts.h"
#include "chart/engine/Style.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace chart::engine {

using namespace detail;

// Unpacks a packed colour in which red is the low byte, green the next and blue the third; the top
// byte is ignored. For example, 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
QColor fromColorRef(std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    return QColor(u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF);
}

// The inverse of fromColorRef, with alpha dropped. A value that goes through fromColorRef and back
// comes out with its top byte cleared.
std::int32_t toColorRef(const QColor &c) {
    return static_cast<std::int32_t>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

namespace {

// Starts from the solid pen of width linePenWidth(s, 0). GridStyle 1 widens it to 2, 2 makes it
// dotted, 3 dashed, and 4 gives a custom pattern of one unit on and three off in pen-width units.
// Any other value keeps the solid pen.
QPen gridPen(const PropertyStore &p, const Style &s, const QColor &c) {
    QPen pen(c, linePenWidth(s, 0));
    switch (p.integer(id::GridStyle)) {
        case 1: pen.setWidth(2); break;
        case 2: pen.setStyle(Qt::DotLine); break;
        case 3: pen.setStyle(Qt::DashLine); break;
        case 4: pen.setDashPattern({1, 3}); break;
        default: break;
    }
    return pen;
}

// Tick values and texts of the x axis.
void xTicks(const PropertyStore &p, const Layout &L, const QFontMetrics &fm, std::vector<double> &vals,
            std::vector<QString> &texts, std::vector<QString> &dates) {
    // Ordering the ends lets a reversed axis (v0 above v1) still hand the tick generators an
    // ascending range.
    double x0 = std::min(L.x.v0, L.x.v1), x1 = std::max(L.x.v0, L.x.v1);
    if (L.dateTime) {
        bool secs = p.integer(id::DateTimeShowSeconds);
        // Each date-time tick asks for room for a full "00:00:00" text plus a 16 px gap.
        DateTimeTicks t = dateTimeTicks(x0, x1, L.graph.width(), fm.horizontalAdvance("00:00:00") + 16, secs);
        QString lastDate;
        for (std::size_t i = 0; i < t.values.size(); ++i) {
            vals.push_back(t.values[i]);
            texts.push_back(t.labels[i]);
            // A date is made only when the step is below 1. It is stored only when it differs from
            // the previous tick's date, so a run of ticks on one date shows it once, under the
            // first of them. Every tick still gets an entry, because drawAxes indexes xDates with
            // the same index as xVals.
            QString d = t.step < 1 ? dateTimeDate(t.values[i]) : QString();
            dates.push_back(d != lastDate ? d : QString());
            lastDate = d;
        }
        return;
    }
    // The manual step is used only when the flag is set and the step is positive. Otherwise
    // niceStep aims at the graph width divided by a "00000.0" text plus 12 px, with at least 2
    // ticks. For example, a 600 px graph with 48 px texts aims at 600 / 60 = 10 ticks.
    double step = p.integer(id::ManualXAxisTicknLine) && p.number(id::ManualXAxisLine) > 0
                      ? p.number(id::ManualXAxisLine)
                      : niceStep(x0, x1, std::max(2, L.graph.width() / (fm.horizontalAdvance("00000.0") + 12)));
    for (double v : ticks(x0, x1, step)) {
        vals.push_back(v);
        texts.push_back(formatNumber(v, step, 0));
        // An empty date keeps the three vectors the same length.
        dates.push_back({});
    }
}

// Fills the region one rectangle at a time, so a region with the graph cut out of it leaves the
// hole unpainted.
void fillRegion(QPainter &g, const QRegion &r, const QColor &c) {
    for (const QRect &rc : r) g.fillRect(rc, c);
}

// Whether a text set in r can show. A picture drawn again in part is clipped to that
// part, and a text wholly outside it is not set at all: setting is what a text costs.
// The margin holds what glyphs may paint beyond their box.
bool mayShow(const QPainter &g, const QRectF &r) {
    // Only the clip's bounding rectangle is tested. A text inside that box but outside an
    // irregular clip is still set and is then clipped by the painter.
    return !g.hasClipping() || g.clipBoundingRect().intersects(r.adjusted(-4, -4, 4, 4));
}

// The desk; the graph area is left to its own fill, which comes next.
void drawDesk(const PropertyStore &p, QPainter &g, const Layout &L, const Style &s) {
    // BorderTypes 0 draws a drop shadow, 1 a plain frame and 3 a bevel. Any other value only fills
    // the desk.
    int border = p.integer(id::BorderTypes);
    // Shrinking by one on the right and bottom keeps an outline drawn with drawRect inside the
    // desk, since a one-pixel drawRect covers width plus one pixels.
    QRect r = L.desk.adjusted(0, 0, -1, -1);
    QRegion graph(L.graph);
    if (border == 0) {
        // drop shadow: the desk stands on a shadow offset down and right, on white
        QRect desk = r.adjusted(0, 0, -3, -3), shadow = r.adjusted(3, 3, 0, 0);
        // The two three-pixel corner notches left uncovered by both the shadow and the offset desk
        // are painted white. The fills go white, then shadow, then desk, and each one subtracts
        // the graph so the graph keeps its own fill.
        fillRegion(g, QRegion(L.desk) - QRegion(shadow) - QRegion(desk) - graph, QColor(0xFF, 0xFF, 0xFF));
        fillRegion(g, QRegion(shadow) - QRegion(desk) - graph, s.shadow);
        fillRegion(g, QRegion(desk) - graph, s.desk);
        g.setPen(QPen(s.text, 0));
        g.drawRect(desk);
        return;
    }
    // The graph is cut out here because drawFrame fills it right afterwards with graphBack.
    fillRegion(g, QRegion(L.desk) - graph, s.desk);
    switch (border) {
        case 1:
            g.setPen(QPen(s.text, 0));
            g.drawRect(r);
            break;
        case 3:
            // The top and left edges are darkened and the bottom and right edges lightened.
            g.setPen(QPen(s.desk.darker(160), 0));
            g.drawLine(r.topLeft(), r.topRight());
            g.drawLine(r.topLeft(), r.bottomLeft());
            g.setPen(QPen(s.desk.lighter(160), 0));
            g.drawLine(r.bottomLeft(), r.bottomRight());
            g.drawLine(r.topRight(), r.bottomRight());
            break;
        default: break;
    }
}

void drawTitles(const PropertyStore &p, QPainter &g, const Layout &L, const Metrics &m) {
    g.setPen(m.style.text);
    // A title is skipped when the layout gave it an empty rectangle or when it lies outside the
    // current clip.
    if (!L.mainTitle.isEmpty() && mayShow(g, L.mainTitle)) {
        g.setFont(m.title);
        g.drawText(L.mainTitle, Qt::AlignHCenter | Qt::AlignVCenter, fromAnsi(p.string(id::MainTitle)));
    }
    if (!L.subTitle.isEmpty() && mayShow(g, L.subTitle)) {
        g.setFont(m.sub);
        g.drawText(L.subTitle, Qt::AlignHCenter | Qt::AlignVCenter, fromAnsi(p.string(id::SubTitle)));
    }
}

// The chosen step comes back through step, and formatNumber uses it to decide the number of
// decimals. drawGrid and drawAxes call this with the same arguments, so grid lines line up with
// the tick marks and numbers.
std::vector<double> yTickValues(const PropertyStore &p, const AxisLayout &A, int ax, int numbersH, double &step) {
    double y0 = std::min(A.y.v0, A.y.v1), y1 = std::max(A.y.v0, A.y.v1);
    if (p.axisNumber(id::ManualYAxisTicknLine, ax) && p.axisNumber(id::ManualYAxisLine, ax) > 0)
        step = p.axisNumber(id::ManualYAxisLine, ax);
    else
        // Numbers at least 1.7 text heights apart.
        step = niceStepAtLeast((y1 - y0) * 1.7 * std::max(numbersH, 1) / std::max(A.band.height(), 1));
    return ticks(y0, y1, step);
}

void drawGrid(const PropertyStore &p, QPainter &g, const Layout &L, const Metrics &m,
              const std::vector<double> &xVals) {
    // GridLineControl 0 draws both directions, 1 only horizontal lines and 2 only vertical ones.
    // Any other value draws no grid.
    int control = p.integer(id::GridLineControl);
    g.setPen(gridPen(p, m.style, m.style.graphFore));
    // Each line is a stroke of its own: one that cannot reach the clip is left out.
    const ClipReach reaches(g, reachOf(g.pen()));
    // Each line is tested by its two end points against the clip reach worked out for the current
    // pen.
    auto line = [&](const QPointF &a, const QPointF &b) {
        const QPointF ends[2] = {a, b};
        if (reaches(ends)) g.drawLine(a, b);
    };
    if (control == 0 || control == 1) {
        for (std::size_t k = 0; k < L.axes.size(); ++k) {
            const AxisLayout &A = L.axes[k];
            double step;
            for (double v : yTickValues(p, A, static_cast<int>(k), m.numbersH, step)) {
                double py = A.y.toPixel(v);
                // Lines within half a pixel of a band edge are skipped, because the frame and the
                // separators are drawn there.
                if (py > A.band.top() + 0.5 && py < A.band.bottom() - 0.5)
                    line(QPointF(L.graph.left(), py), QPointF(L.graph.right(), py));
            }
        }
    }
    if (control == 0 || control == 2) {
        for (double v : xVals) {
            double px = L.x.toPixel(v);
            // The same half-pixel rule keeps vertical lines off the left and right frame.
            if (px > L.graph.left() + 0.5 && px < L.graph.right() - 0.5)
                line(QPointF(px, L.graph.top()), QPointF(px, L.graph.bottom()));
        }
    }
}

// xTexts is taken by value so the hook can rewrite it without touching the caller's vector. L is
// written to: hit rectangles for the grid numbers are appended to it.
void drawAxes(const PropertyStore &p, QPainter &g, Layout &L, const Metrics &m, const std::vector<double> &xVals,
              std::vector<QString> xTexts, const std::vector<QString> &xDates, const GridNumberHook &hook) {
    const Style &s = m.style;
    // Frame of the graph area.
    g.setPen(QPen(s.graphFore, 0));
    g.setBrush(Qt::NoBrush);
    g.drawRect(L.graph);

    // Separators between stacked axes.
    int sep = p.integer(id::MultiAxesSeparators);
    if (sep > 0 && L.axes.size() > 1) {
        // A separator setting of 1 gives a 1 px line, 2 gives 2 px, and anything higher gives 3
        // px.
        int wdt = sep == 1 ? 1 : sep == 2 ? 2 : 3;
        g.setPen(QPen(s.graphFore, wdt));
        for (std::size_t k = 1; k < L.axes.size(); ++k) {
            // A separator runs along the top of every band after the first.
            int y = L.axes[k].band.top();
            g.drawLine(L.graph.left(), y, L.graph.right(), y);
        }
    }

    // Tick length is a third of the base size, and never less than 3 px.
    int tick = std::max(3, s.basePx / 3);
    g.setFont(m.numbers);
    for (std::size_t k = 0; k < L.axes.size(); ++k) {
        const AxisLayout &A = L.axes[k];
        int ax = static_cast<int>(k);
        // ShowYAxis 5 hides the axis entirely. Further down, 3 keeps the line and ticks but drops
        // the numbers.
        if (p.axisNumber(id::ShowYAxis, ax) == 5) continue;
        // An axis colour is used only when one is set, and monochrome forces the text colour
        // anyway.
        QColor c = p.axisHas(id::YAxisColor, ax)
                       ? fromColorRef(static_cast<std::int32_t>(p.axisNumber(id::YAxisColor, ax)))
                       : s.text;
        if (s.mono) c = s.text;
        g.setPen(QPen(c, 0));
        g.drawLine(L.graph.left(), A.band.top(), L.graph.left(), A.band.bottom());
        double step;
        std::vector<double> vals = yTickValues(p, A, ax, m.numbersH, step);
        int tickMode = static_cast<int>(p.axisNumber(id::ShowTickMarkY, ax));
        for (double v : vals) {
            double py = A.y.toPixel(v);
            if (tickMode != 2) {
                // ShowTickMarkY 1 points ticks left, out of the graph; 2 draws none; other values
                // point them into the graph.
                int dir = tickMode == 1 ? -1 : 1;
                g.drawLine(QPointF(L.graph.left(), py), QPointF(L.graph.left() + dir * tick, py));
            }
            if (p.axisNumber(id::ShowYAxis, ax) != 3) {
                QRectF r(A.numbersRect.left(), py - m.numbersH / 2.0, A.numbersRect.width(), m.numbersH);
                // Stacked axes: a number at the edge of its band stays on its own side of
                // the separator.
                double lo = A.band.top() - (k == 0 ? m.numbersH / 2.0 : 0.0);
                double hi = A.band.bottom() + 1 - (k + 1 == L.axes.size() ? m.numbersH / 2.0 : m.numbersH);
                // When the band is shorter than a number, hi falls below lo and no clamp is
                // applied.
                if (hi >= lo) r.moveTop(std::clamp(r.top(), lo, hi));
                QString text = formatNumber(v, step, 0);
                // The hook receives 0 for the y axes (and 2 for the x axis below), the axis index,
                // the value and the default text.
                if (hook && p.axisNumber(id::CustomGridNumbersY, ax)) text = hook(0, ax, v, text);
                if (mayShow(g, r)) g.drawText(r, Qt::AlignRight | Qt::AlignVCenter, text);
                int tw = QFontMetrics(m.numbers).horizontalAdvance(text);
                // The hit rectangle covers only the right-aligned text, not the whole numbers
                // column. It is recorded even when the text was not set, so hit-testing does not
                // depend on partial redraws.
                L.yGridNumbers.push_back({QRectF(r.right() - tw, r.top(), tw, r.height()).toAlignedRect(), ax, v});
            }
        }
        QString label = fromAnsi(p.axisString(id::YAxisLabel, ax));
        if (!label.isEmpty() && !A.labelRect.isEmpty() && mayShow(g, A.labelRect)) {
            g.save();
            QFont lf = m.label;
            // A label longer than its axis is set smaller until it fits.
            int room = A.band.height() - 4;
            // The pixel size drops one step at a time until the label fits within the band height
            // less 4, or until the size reaches 6.
            for (int px = lf.pixelSize(); px > 6 && QFontMetrics(lf).horizontalAdvance(label) > room; --px)
                lf.setPixelSize(px - 1);
            g.setFont(lf);
            QRect lr = A.labelRect;
            g.translate(lr.center());
            g.rotate(-90);
            // After rotating by -90 degrees about the label's centre, width and height swap, so
            // the text runs bottom to top and is centred in labelRect.
            QRect rot(-lr.height() / 2, -lr.width() / 2, lr.height(), lr.width());
            g.drawText(rot, Qt::AlignCenter, label);
            g.restore();
        }
    }

    // X axis.
    g.setPen(QPen(s.text, 0));
    g.setFont(m.numbers);
    // The hook rewrites the x texts before the numbers are measured, so the rectangles fit the
    // rewritten text.
    if (hook && p.integer(id::CustomGridNumbersX))
        for (std::size_t i = 0; i < xVals.size(); ++i) xTexts[i] = hook(2, 0, xVals[i], xTexts[i]);
    // Ticks and numbers are drawn only when the layout gave the x numbers a rectangle. Ticks point
    // up into the graph unless ShowTickMarkX is 2.
    if (!L.xNumbers.isEmpty()) {
        QFontMetrics fm(m.numbers);
        for (std::size_t i = 0; i < xVals.size(); ++i) {
            double px = L.x.toPixel(xVals[i]);
            if (p.integer(id::ShowTickMarkX) != 2)
                g.drawLine(QPointF(px, L.graph.bottom()), QPointF(px, L.graph.bottom() - tick));
            int tw = fm.horizontalAdvance(xTexts[i]);
            // The rectangle is padded 2 px on each side of the text and starts 2 px below the top
            // of the numbers strip.
            QRectF r(px - tw / 2.0 - 2, L.xNumbers.top() + 2, tw + 4, m.numbersH);
            if (mayShow(g, r)) g.drawText(r, Qt::AlignCenter, xTexts[i]);
            L.xGridNumbers.push_back({r.toAlignedRect(), 0, xVals[i]});
            // The date line sits under the number, and only on ticks where xTicks supplied a date.
            if (!xDates[i].isEmpty()) {
                int dw = fm.horizontalAdvance(xDates[i]);
                QRectF dr(px - dw / 2.0 - 2, r.bottom(), dw + 4, m.numbersH);
                if (mayShow(g, dr)) g.drawText(dr, Qt::AlignCenter, xDates[i]);
            }
        }
    }
    if (!L.xLabel.isEmpty() && mayShow(g, L.xLabel)) {
        g.setFont(m.label);
        g.drawText(L.xLabel, Qt::AlignCenter, fromAnsi(p.string(id::XAxisLabel)));
    }
}

// The pen of an annotation line of a line type.
QPen annotationPen(const Style &s, const QColor &c, int type) {
    return QPen(c, linePenWidth(s, lineTypeWidth(type)), lineTypeStyle(type));
}

struct AnnotText {
    QString text;
    QColor color;
};

void drawAnnotations(const PropertyStore &p, QPainter &g, Layout &L, const Metrics &m) {
    if (!p.integer(id::ShowAnnotations)) return;
    const Style &s = m.style;
    // The size is a percentage. A value that is not positive (NaN included) becomes 100, then it
    // is clamped to 10 to 400 and scaled by 0.9. For example, 50 gives 0.45 and 1000 gives 3.6.
    auto lineFont = [&](int sizeId) {
        double pct = p.number(sizeId);
        if (!(pct > 0)) pct = 100;
        return labelFont(p, s, 0.9 * std::clamp(pct, 10.0, 400.0) / 100.0);
    };
    g.save();
    // The clip reaches one pixel past the graph so lines on its right and bottom edges still show.
    // Intersecting keeps any outer clip, and the restore at the end undoes it.
    g.setClipRect(L.graph.adjusted(0, 0, 1, 1), Qt::IntersectClip);
    if (p.integer(id::ShowVertLineAnnotations)) {
        QFont f = lineFont(id::LineAnnotationTextSize);
        QFontMetrics fm(f);
        g.setFont(f);
        for (int i = 0; i < p.elemCount(id::VertLineAnnotation); ++i) {
            double x = 0, type = 0, colour = 0;
            // Entries without a position are skipped. A missing type stays 0, and a missing colour
            // falls back to the text colour.
            if (!p.elem(id::VertLineAnnotation, i, x)) continue;
            p.elem(id::VertLineAnnotationType, i, type);
            bool hasColour = p.elem(id::VertLineAnnotationColor, i, colour);
            QColor c = s.mono || !hasColour ? s.text : fromColorRef(static_cast<std::int32_t>(colour));
            double px = L.x.toPixel(x);
            // Vertical lines off the graph, or at a NaN position, are dropped. Horizontal lines
            // and points below are bounded instead.
            if (!(px >= L.graph.left() && px <= L.graph.right())) continue;
            g.setPen(annotationPen(s, c, static_cast<int>(type)));
            g.drawLine(QPointF(px, L.graph.top()), QPointF(px, L.graph.bottom()));
            std::string text;
            if (p.elemString(id::VertLineAnnotationText, i, text) && !text.empty()) {
                QString t = fromAnsi(text);
                int tw = fm.horizontalAdvance(t) + 6;
                // Text beside the line at the top, on the side with room.
                double tx = px + tw + 2 < L.graph.right() ? px + 3 : px - tw - 1;
                tx = std::max<double>(tx, L.graph.left() + 1); // a long text keeps inside the graph
                QRectF r(tx, L.graph.top() + 2, tw, fm.height());
                // The background fill keeps the line from running through the text.
                g.fillRect(r, s.graphBack);
                g.setPen(c);
                g.drawText(r, Qt::AlignCenter, t);
                L.vertLineTexts.push_back({r.toRect(), i});
            }
        }
    }
    if (p.integer(id::ShowHorzLineAnnotations)) {
        QFont f = lineFont(id::LineAnnotationTextSize);
        QFontMetrics fm(f);
        g.setFont(f);
        for (int i = 0; i < p.elemCount(id::HorzLineAnnotation); ++i) {
            double y = 0, type = 0, colour = 0, axis = 0;
            if (!p.elem(id::HorzLineAnnotation, i, y)) continue;
            p.elem(id::HorzLineAnnotationType, i, type);
            p.elem(id::HorzLineAnnotationAxis, i, axis);
            bool hasColour = p.elem(id::HorzLineAnnotationColor, i, colour);
            // An axis out of range goes to the nearest one. For example, axis 7 with two axes
            // becomes axis 1.
            int a = std::clamp(static_cast<int>(axis), 0, static_cast<int>(L.axes.size()) - 1);
            QColor c = s.mono || !hasColour ? s.text : fromColorRef(static_cast<std::int32_t>(colour));
            // A value far off the scale puts the line and its text far outside, not
            // beyond what a coordinate can hold.
            double py = boundedPixel(L.axes[a].y.toPixel(y));
            g.setPen(annotationPen(s, c, static_cast<int>(type)));
            g.drawLine(QPointF(L.graph.left(), py), QPointF(L.graph.right(), py));
            std::string text;
            if (p.elemString(id::HorzLineAnnotationText, i, text) && !text.empty()) {
                QString t = fromAnsi(text);
                // The text sits at the left of the graph, just above the line.
                QRectF r(L.graph.left() + 3, py - fm.height() - 1, fm.horizontalAdvance(t) + 4, fm.height());
                g.setPen(c);
                g.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, t);
                L.horzLineTexts.push_back({r.toRect(), i});
            }
        }
    }
    if (p.integer(id::ShowGraphAnnotations)) {
        QFont f = lineFont(id::GraphAnnotationTextSize);
        QFontMetrics fm(f);
        g.setFont(f);
        // Iterates to the longer of the two coordinate arrays; an entry missing either coordinate
        // is skipped.
        int count = std::max(p.elemCount(id::GraphAnnotationX), p.elemCount(id::GraphAnnotationY));
        for (int i = 0; i < count; ++i) {
            double x = 0, y = 0, type = 0, colour = 0, axis = 0;
            if (!p.elem(id::GraphAnnotationX, i, x) || !p.elem(id::GraphAnnotationY, i, y)) continue;
            p.elem(id::GraphAnnotationType, i, type);
            p.elem(id::GraphAnnotationAxis, i, axis);
            bool hasColour = p.elem(id::GraphAnnotationColor, i, colour);
            int a = std::clamp(static_cast<int>(axis), 0, static_cast<int>(L.axes.size()) - 1);
            QColor c = s.mono || !hasColour ? s.text : fromColorRef(static_cast<std::int32_t>(colour));
            QPointF at(boundedPixel(L.x.toPixel(x)), boundedPixel(L.axes[a].y.toPixel(y)));
            g.setPen(QPen(c, 0));
            // A negative type draws no symbol, leaving only the text.
            if (type >= 0) drawSymbol(g, at, static_cast<int>(type), 3, c);
            std::string text;
            // The hit rectangle is 8 px square around the point, widened by the text's rectangle
            // when there is text.
            QRect r(at.toPoint() - QPoint(4, 4), QSize(8, 8));
            if (p.elemString(id::GraphAnnotationText, i, text) && !text.empty()) {
                QString t = fromAnsi(text);
                QRectF tr(at.x() + 5, at.y() - fm.height() / 2.0, fm.horizontalAdvance(t) + 4, fm.height());
                g.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter, t);
                r = r.united(tr.toRect());
            }
            L.graphAnnots.push_back({r, i});
        }
    }
    g.restore();
}

void drawLegend(const PropertyStore &p, QPainter &g, const Layout &L, const Metrics &m) {
    // Legend rows and their rectangles come from the layout; when there are none, nothing is
    // drawn.
    if (L.legend.empty()) return;
    g.setFont(m.legend);
    // The sample is twice the base size wide.
    int sample = m.style.basePx * 2;
    for (auto &[r, subset] : L.legend) {
        // The sample looks like the subset: its line, bar or area colour, its symbol.
        QPen pen = subsetPen(p, m.style, subset);
        int method = methodOf(p, subset);
        int cy = r.center().y();
        // Bar, area and ribbon subsets show a box half the row high (at least 2 px) in the subset
        // colour, outlined in graphFore. Line methods and Stick show a stroke drawn with the
        // subset pen.
        if (method == Bar || method == Area || method == Ribbon) {
            QRect box(r.left() + 2, cy - r.height() / 4, sample - 2, std::max(2, r.height() / 2));
            g.fillRect(box, pen.color());
            g.setPen(QPen(m.style.graphFore, 0));
            g.drawRect(box);
        } else if (drawsLine(method) || method == Stick) {
            g.setPen(pen);
            g.drawLine(r.left() + 2, cy, r.left() + sample, cy);
        }
        // The symbol is centred on the sample, and the brush is cleared afterwards so later shapes
        // draw unfilled.
        if (drawsSymbols(p, m.style, method)) {
            g.setPen(QPen(pen.color(), 0));
            drawSymbol(g, QPointF(r.left() + 2 + sample / 2.0, cy), symbolType(p, subset), symbolRadius(p),
                       pen.color());
            g.setBrush(Qt::NoBrush);
        }
        g.setPen(m.style.text);
        // The label starts 6 px past the sample and takes the rest of the row.
        g.drawText(QRect(r.left() + sample + 6, r.top(), r.width() - sample - 6, r.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, subsetLabel(p, subset));
    }
}

} // namespace

void drawFrame(const PropertyStore &p, const Frame &f, QPainter &g, Layout &L, const GridNumberHook &gridNumbers) {
    Metrics m = metricsOf(p, f.width, f.height);
    // The square root of the transform's absolute determinant is its linear scale. For example, a
    // uniform scale of 2 has determinant 4, which gives 2.
    m.style.devicePixels = std::sqrt(std::abs(g.deviceTransform().determinant()));
    // L starts from the frame's layout each time, and the drawing steps below append their hit
    // rectangles to it.
    L = f.layout;
    const Style &s = m.style;
    g.save();
    g.setRenderHint(QPainter::Antialiasing, false);
    g.setRenderHint(QPainter::TextAntialiasing, true);
    drawDesk(p, g, L, s);
    drawTitles(p, g, L, m);
    // The graph is filled after the desk and titles and before the grid and subsets.
    g.fillRect(L.graph, s.graphBack);

    std::vector<double> xVals;
    std::vector<QString> xTexts, xDates;
    xTicks(p, L, QFontMetrics(m.numbers), xVals, xTexts, xDates);
    // GridInFront decides whether the grid is drawn before the subsets (behind them) or after
    // them.
    bool gridFront = p.integer(id::GridInFront);
    if (!gridFront) drawGrid(p, g, L, m, xVals);
    std::vector<BarSlot> places = barSlots(p, L);
    // Drawing stops at the lower of the subset count and one less than the size of firstRun; an
    // empty firstRun gives -1, and nothing is drawn.
    const int drawn = std::min(p.subsets(), static_cast<int>(f.firstRun.size()) - 1);
    for (const AxisLayout &A : L.axes) {
        g.save();
        // Each axis draws its own subsets clipped to its band plus one pixel.
        g.setClipRect(A.band.adjusted(0, 0, 1, 1), Qt::IntersectClip);
        for (int sIdx = A.firstSubset; sIdx < std::min(A.firstSubset + A.subsetCount, drawn); ++sIdx)
            drawSubset(p, g, A, L, s, sIdx, f, places[sIdx]);
        g.restore();
    }
    // Subsets past those the axes were given are drawn against the first axis.
    if (!L.axes.empty()) {
        const AxisLayout &A = L.axes.front();
        g.save();
        g.setClipRect(A.band.adjusted(0, 0, 1, 1), Qt::IntersectClip);
        // For example, if the axes take subsets 0 to 3 and 4 to 5 and eight are drawn, subsets 6
        // and 7 go on the first axis, clipped to its band.
        for (int sIdx = L.axes.back().firstSubset + L.axes.back().subsetCount; sIdx < drawn; ++sIdx)
            drawSubset(p, g, A, L, s, sIdx, f, places[sIdx]);
        g.restore();
    }
    if (gridFront) drawGrid(p, g, L, m, xVals);
    // The axes come after the subsets so the frame, ticks and numbers lie on top; annotations and
    // then the legend come last.
    drawAxes(p, g, L, m, xVals, xTexts, xDates, gridNumbers);
    drawAnnotations(p, g, L, m);
    drawLegend(p, g, L, m);
    g.restore();
}

void renderChart(const PropertyStore &p, QPainter &g, int width, int height, Layout &L,
                 const GridNumberHook &gridNumbers) {
    // Each call builds a fresh frame from the properties and the size before drawing it.
    drawFrame(p, buildFrame(p, width, height), g, L, gridNumbers);
}

} // namespace chart::engine
