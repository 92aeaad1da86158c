#pragma once
// What the renderer's two sources share: pen widths, the reach of a painter clipped to
// part of the picture, and the drawing of the subsets (RendererSubsets.cpp) that the
// frame and its legend call (Renderer.cpp).

#include "chart/engine/Frame.h"
#include "chart/engine/Layout.h"
#include "chart/engine/PropertyStore.h"
#include "chart/engine/Style.h"

#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <span>
#include <vector>

namespace chart::engine::detail {

// Width of a pen for a line of `width` chart pixels (0 and 1: the thinnest). The
// thinnest is one device pixel on the screen; where a chart pixel covers several device
// pixels (a printed page) it is one chart pixel wide, so that its dots and dashes, which
// the pen's width measures, are as long as on the screen and do not run together into
// what looks like a solid line.
inline int linePenWidth(const Style &s, int width) {
    if (width > 1) return width;
    return s.devicePixels > 1.5 ? 1 : 0;
}

// Where a painter clipped to part of the picture (one drawn again in part) can paint:
// the clip and `reach` pixels around it, so that whatever lies wholly outside this
// needs no drawing. Everything, when the painter is not clipped.
struct ClipReach {
    bool all = true;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ClipReach(const QPainter &g, double reach) {
        if (!g.hasClipping()) return;
        const QRectF c = g.clipBoundingRect();
        all = false;
        x0 = c.left() - reach;
        y0 = c.top() - reach;
        x1 = c.right() + reach;
        y1 = c.bottom() + reach;
    }
    // Of the box of the points (a line may have no height or width).
    bool operator()(std::span<const QPointF> pts) const {
        if (all) return true;
        double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
        for (const QPointF &q : pts) {
            l = std::min(l, q.x());
            r = std::max(r, q.x());
            t = std::min(t, q.y());
            b = std::max(b, q.y());
        }
        return r >= x0 && l <= x1 && b >= y0 && t <= y1;
    }
    bool operator()(const QPointF &q, double radius) const {
        return all || (q.x() + radius >= x0 && q.x() - radius <= x1 && q.y() + radius >= y0 && q.y() - radius <= y1);
    }
};

// How far a pen paints beyond the line it draws: half its width, a miter join, a pixel
// of rounding.
inline double reachOf(const QPen &pen) { return 2.0 * std::max(1, pen.width()) + 2; }

// The pen of a subset's lines: its colour and line type, or in monochrome the text
// colour and a dash of its own.
QPen subsetPen(const PropertyStore &p, const Style &s, int subset);
// A symbol of `type` (its outline; filled when odd) at c.
void drawSymbol(QPainter &g, const QPointF &c, int type, double r, const QColor &col);
bool drawsLine(int method);
bool drawsSymbols(const PropertyStore &p, const Style &s, int method);
int symbolType(const PropertyStore &p, int subset);
double symbolRadius(const PropertyStore &p);

// Where the bars (or sticks) of a subset stand in each point's slot: its place among
// the subsets of its axis drawn the same way, and how many they are.
struct BarSlot {
    int index = 0, count = 0;
};
std::vector<BarSlot> barSlots(const PropertyStore &p, const Layout &L);

// One subset of a frame, into the band of its axis, which the caller has set as the clip.
void drawSubset(const PropertyStore &p, QPainter &g, const AxisLayout &A, const Layout &L, const Style &s, int subset,
                const Frame &f, BarSlot slot);

} // namespace chart::engine::detail
