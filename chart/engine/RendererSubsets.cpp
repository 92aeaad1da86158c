// The subsets as drawn: their pens, symbols, curves, areas, bars and sticks, and where
// the curves of one frame differ from those of the last.

#include "chart/engine/Clip.h"
#include "chart/engine/Renderer.h"
#include "chart/engine/RendererParts.h"
#include "chart/engine/Style.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace chart::engine {

using namespace detail;

namespace {

const std::int32_t kPalette[] = {0xFF0000, 0x0000FF, 0x008000, 0xFF00FF, 0x008080,
                                 0x800000, 0x000080, 0x808000, 0x800080, 0x00C0C0};

// The line type a subset is drawn with: its own, or in monochrome a dash of its own, as
// there is no colour to tell the subsets apart.
int shownLineType(const PropertyStore &p, const Style &s, int subset) {
    return s.mono ? subset % 5 : subsetLineType(p, subset);
}

// The outline of a symbol, with the pen and brush as set.
void drawSymbolShape(QPainter &g, const QPointF &c, int type, double r) {
    switch ((type / 2) % 5) {
        case 0:
            g.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
            g.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
            break;
        case 1: g.drawEllipse(c, r, r); break;
        case 2: g.drawRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r)); break;
        case 3: {
            QPointF d[4] = {{c.x(), c.y() - r}, {c.x() + r, c.y()}, {c.x(), c.y() + r}, {c.x() - r, c.y()}};
            g.drawPolygon(d, 4);
            break;
        }
        default: {
            QPointF t[3] = {{c.x(), c.y() - r}, {c.x() + r, c.y() + r}, {c.x() - r, c.y() + r}};
            g.drawPolygon(t, 3);
            break;
        }
    }
}

// Draws a polyline: a thin pen in one call, a wide one in runs of 64 points (a wide
// polyline costs far more than the same points in short pieces). A clipped painter is
// given only what can paint inside the clip, and paints there what the whole curve
// would: of a thin solid line the segments from the first to the last that reach the
// clip, of a wide one the runs that do (each run is a stroke of its own). A thin dashed
// line is drawn whole: its dashes run on from its start.
void drawCurve(QPainter &g, std::span<const QPointF> pts) {
    if (pts.size() < 2) return;
    const ClipReach reaches(g, reachOf(g.pen()));
    if (g.pen().width() <= 1) {
        if (!reaches.all && g.pen().style() == Qt::SolidLine) {
            std::size_t first = pts.size(), last = 0;
            for (std::size_t i = 0; i + 1 < pts.size(); ++i)
                if (reaches(pts.subspan(i, 2))) {
                    if (first == pts.size()) first = i;
                    last = i;
                }
            if (first == pts.size()) return;
            pts = pts.subspan(first, last - first + 2);
        }
        g.drawPolyline(pts.data(), static_cast<int>(pts.size()));
        return;
    }
    for (auto [start, n] : splitRuns(static_cast<int>(pts.size()), 64))
        if (reaches(pts.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(n))))
            g.drawPolyline(pts.data() + start, n);
}

std::vector<QPointF> splinePoints(std::span<const QPointF> pts) {
    if (pts.size() < 3) return std::vector<QPointF>(pts.begin(), pts.end());
    std::vector<QPointF> out;
    out.reserve(pts.size() * 8);
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        QPointF p0 = pts[i == 0 ? 0 : i - 1], p1 = pts[i], p2 = pts[i + 1], p3 = pts[std::min(i + 2, pts.size() - 1)];
        for (int k = 0; k < 8; ++k) {
            double t = k / 8.0, t2 = t * t, t3 = t2 * t;
            out.push_back(0.5 * ((2 * p1) + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 +
                                 (-p0 + 3 * p1 - 3 * p2 + p3) * t3));
        }
    }
    out.push_back(pts.back());
    return out;
}

// Drawing keeps to the band it is clipped to and this much around it: whatever lies
// further out is cut off in floating point before it reaches the painter.
constexpr double kGuard = 4096;

} // namespace

namespace detail {

QPen subsetPen(const PropertyStore &p, const Style &s, int subset) {
    const int type = shownLineType(p, s, subset);
    QColor c = s.mono ? s.text : subsetColor(p, subset);
    return QPen(c, linePenWidth(s, lineTypeWidth(type)), lineTypeStyle(type), Qt::FlatCap, Qt::MiterJoin);
}

void drawSymbol(QPainter &g, const QPointF &c, int type, double r, const QColor &col) {
    g.setBrush(type % 2 == 1 ? QBrush(col) : Qt::NoBrush);
    drawSymbolShape(g, c, type, r);
    g.setBrush(Qt::NoBrush);
}

bool drawsLine(int method) {
    return method == Line || method == PointsLine || method == Spline || method == PointsSpline || method == Step ||
           method == Area || method == Ribbon || method == PointsBFL;
}

bool drawsSymbols(const PropertyStore &p, const Style &s, int method) {
    return method == Point || method == PointsLine || method == PointsSpline || method == PointsBFL ||
           method == PointsBFC || method == Bubble || p.integer(id::MarkDataPoints) || s.symbols;
}

int symbolType(const PropertyStore &p, int subset) {
    double ptype = 0;
    return p.elem(id::SubsetPointTypes, subset, ptype) ? static_cast<int>(ptype) : subset * 2 + 1;
}

double symbolRadius(const PropertyStore &p) {
    int size = p.integer(id::PointSize);
    return size == 2 ? 5 : size == 1 ? 3.5 : size == 3 ? 1.5 : 2.5;
}

std::vector<BarSlot> barSlots(const PropertyStore &p, const Layout &L) {
    std::vector<BarSlot> places(static_cast<std::size_t>(std::max(p.subsets(), 0)));
    std::vector<int> counts(L.axes.size() * 2, 0);
    for (int k = 0; k < p.subsets(); ++k) {
        int m = methodOf(p, k), a = L.axisOfSubset(k);
        if ((m == Bar || m == Stick) && a < static_cast<int>(L.axes.size()))
            places[k].index = counts[a * 2 + (m == Bar)]++;
    }
    for (int k = 0; k < p.subsets(); ++k) {
        int m = methodOf(p, k), a = L.axisOfSubset(k);
        if ((m == Bar || m == Stick) && a < static_cast<int>(L.axes.size()))
            places[k].count = counts[a * 2 + (m == Bar)];
    }
    return places;
}

void drawSubset(const PropertyStore &p, QPainter &g, const AxisLayout &A, const Layout &L, const Style &s, int subset,
                const Frame &f, BarSlot slot) {
    if (f.firstRun[subset] == f.firstRun[subset + 1]) return; // nothing of it is drawn
    int method = methodOf(p, subset);
    bool lines = drawsLine(method);
    bool symbols = drawsSymbols(p, s, method);
    QPen pen = subsetPen(p, s, subset);
    QColor col = pen.color();
    double base = boundedPixel(A.y.toPixel(std::clamp(0.0, std::min(A.y.v0, A.y.v1), std::max(A.y.v0, A.y.v1))));
    QRectF guard = QRectF(A.band).adjusted(-kGuard, -kGuard, kGuard, kGuard);
    auto curve = [&](std::span<const QPointF> pts) {
        clipPolyline(pts, guard, [&](std::span<const QPointF> piece) { drawCurve(g, piece); });
    };

    const int type = symbolType(p, subset);
    const double radius = symbolRadius(p), dotRadius = std::max(2.5, pen.widthF());
    // Dots and symbols are drawn one by one: one wholly outside a clip is left out.
    const ClipReach near(g, 2);
    // A run of one point of a curve without symbols is a dot and nothing else; a run
    // that is not dense of a subset of symbols without lines, or of one point, is its
    // symbols and nothing else. Curves cut by nulls into runs of a point or a few are
    // that many of them: those of runs one after another are drawn with the pen and
    // brush set once. The others find the pen and brush as each run leaves them.
    const bool filled = method != Area && method != Ribbon && method != Bar && method != Stick;
    enum class Tools { Run, Dot, Symbol } tools = Tools::Run;
    auto use = [&](Tools t) {
        if (tools == t) return;
        if (t == Tools::Run) {
            g.setBrush(Qt::NoBrush);
            g.setPen(pen);
        } else {
            g.setPen(QPen(col, 0));
            g.setBrush(t == Tools::Dot || type % 2 == 1 ? QBrush(col) : QBrush(Qt::NoBrush));
        }
        tools = t;
    };
    std::vector<QPointF> widened;
    for (std::uint32_t r = f.firstRun[subset]; r < f.firstRun[subset + 1]; ++r) {
        const Frame::Run run = f.runs[r];
        std::span<const QPointF> pts = f.pointsOf(run, widened, subset);
        if (filled && pts.size() == 1 && lines && !symbols) {
            if (inside(guard, pts.front()) && near(pts.front(), dotRadius)) {
                use(Tools::Dot);
                g.drawEllipse(pts.front(), dotRadius, dotRadius);
            }
            continue;
        }
        if (filled && (!lines || pts.size() == 1) && symbols) {
            if (!run.dense) {
                use(Tools::Symbol);
                for (auto &q : pts)
                    if (inside(guard, q) && near(q, radius)) drawSymbolShape(g, q, type, radius);
            }
            continue;
        }
        use(Tools::Run);
        bool dense = run.dense;
        if (method == Area || method == Ribbon) {
            QPolygonF poly;
            poly << QPointF(pts.front().x(), base);
            for (auto &q : pts) poly << q;
            poly << QPointF(pts.back().x(), base);
            QColor fill = col;
            fill.setAlpha(s.mono ? 60 : 110);
            g.setPen(Qt::NoPen);
            g.setBrush(fill);
            g.drawPolygon(clipPolygon(poly, guard));
            g.setBrush(Qt::NoBrush);
        }
        g.setPen(pen);
        if (lines) {
            if (method == Step) {
                std::vector<QPointF> st;
                st.reserve(pts.size() * 2);
                for (std::size_t i = 0; i < pts.size(); ++i) {
                    if (i > 0) st.emplace_back(pts[i].x(), pts[i - 1].y());
                    st.push_back(pts[i]);
                }
                curve(st);
            } else if ((method == Spline || method == PointsSpline) && !dense) {
                curve(splinePoints(pts));
            } else {
                curve(pts);
            }
            // A point between two gaps (or the first sample) has no line: show it.
            if (pts.size() == 1 && !symbols && inside(guard, pts.front())) { // of an area
                g.setPen(QPen(col, 0));
                g.setBrush(col);
                g.drawEllipse(pts.front(), dotRadius, dotRadius);
                g.setBrush(Qt::NoBrush);
                g.setPen(pen);
            }
        }
        if (method == Stick || method == Bar) {
            // The slot of a point is the spacing of the points, also in a short run
            // between gaps.
            double spacing = pts.size() > 1 ? std::abs(pts.back().x() - pts.front().x()) / (pts.size() - 1)
                                            : L.graph.width() / std::max(1.0, double(p.points()));
            double bw = p.number(id::BarWidth);
            double wdt = std::max(1.0, spacing * (bw > 0 && bw <= 1 ? bw : 0.6));
            double each = wdt / std::max(slot.count, 1), offset = -wdt / 2 + slot.index * each;
            // A bar's outline in the graph's colour; a stick, or the fill, needs no other.
            if (method == Bar) g.setPen(QPen(s.graphFore, 0));
            for (auto &q : pts) {
                if (method == Stick) {
                    double sx = slot.count > 1 ? q.x() + offset + each / 2 : q.x();
                    if (sx < guard.left() || sx > guard.right()) continue;
                    QPointF from(sx, std::clamp(base, guard.top(), guard.bottom()));
                    QPointF to(sx, std::clamp(q.y(), guard.top(), guard.bottom()));
                    g.drawLine(from, to);
                } else {
                    QRectF r(QPointF(q.x() + offset, std::min(q.y(), base)),
                             QPointF(q.x() + offset + each, std::max(q.y(), base)));
                    if (!clampRect(r, guard)) continue;
                    g.fillRect(r, col);
                    g.drawRect(r);
                }
            }
            g.setPen(pen);
        }
        if (symbols && !dense) {
            g.setPen(QPen(col, 0));
            // The brush is set once for all of them: setting it costs more than a symbol.
            g.setBrush(type % 2 == 1 ? QBrush(col) : Qt::NoBrush);
            for (auto &q : pts)
                if (inside(guard, q) && near(q, radius)) drawSymbolShape(g, q, type, radius);
            g.setBrush(Qt::NoBrush);
        }
    }
    use(Tools::Run);
}

} // namespace detail

QColor subsetColor(const PropertyStore &p, int subset) {
    double v = 0;
    if (p.elem(id::SubsetColors, subset, v)) return fromColorRef(static_cast<std::int32_t>(v));
    return fromColorRef(kPalette[static_cast<std::size_t>(std::max(subset, 0)) % std::size(kPalette)]);
}

int subsetLineType(const PropertyStore &p, int subset) {
    double v = 0;
    return p.elem(id::SubsetLineTypes, subset, v) ? static_cast<int>(v) : 0;
}

Qt::PenStyle lineTypeStyle(int type) {
    switch (type) {
        case 1:
        case 7: return Qt::DashLine;
        case 2:
        case 8: return Qt::DotLine;
        case 3: return Qt::DashDotLine;
        case 4: return Qt::DashDotDotLine;
        default: return Qt::SolidLine;
    }
}

int lineTypeWidth(int type) {
    switch (type) {
        case 5:
        case 7:
        case 8: return 2;
        case 6: return 3;
        default: return 1;
    }
}

std::optional<QRect> changedCurves(const PropertyStore &p, const Frame &last, const Frame &next) {
    if (last.isCompact || next.isCompact || last.width != next.width || last.height != next.height ||
        last.firstRun.size() != next.firstRun.size() || !(last.layout == next.layout))
        return std::nullopt;
    // Grid numbers the program writes itself may read otherwise in any picture.
    if (p.integer(id::CustomGridNumbersX)) return std::nullopt;
    for (std::size_t k = 0; k < next.layout.axes.size(); ++k)
        if (p.axisNumber(id::CustomGridNumbersY, static_cast<int>(k))) return std::nullopt;
    const Style s = styleOf(p, next.width, next.height);
    const QRectF picture(0, 0, next.width, next.height);
    QRect part;
    for (std::size_t subset = 0; subset + 1 < next.firstRun.size(); ++subset) {
        const int k = static_cast<int>(subset);
        // Lines and symbols change only around the points that moved; a bar, an area or a
        // spline reaches further.
        const int method = methodOf(p, k);
        if (method != Line && method != Point && method != PointsLine && method != Step) return std::nullopt;
        // The runs alike from the first on, then the first run that differs: from the
        // point before its first differing one (the line into it moved too) to the end of
        // the subset, in both frames.
        std::uint32_t a = last.firstRun[subset], b = next.firstRun[subset];
        const std::uint32_t aEnd = last.firstRun[subset + 1], bEnd = next.firstRun[subset + 1];
        while (a < aEnd && b < bEnd) {
            const Frame::Run ra = last.runs[a], rb = next.runs[b];
            if (ra.size != rb.size || ra.dense != rb.dense) break;
            const auto pa = last.pointsOf(ra), pb = next.pointsOf(rb);
            if (!std::equal(pa.begin(), pa.end(), pb.begin())) break;
            ++a;
            ++b;
        }
        if (a == aEnd && b == bEnd) continue;
        std::size_t fromA = a < aEnd ? last.runs[a].begin : 0, fromB = b < bEnd ? next.runs[b].begin : 0;
        if (a < aEnd && b < bEnd && last.runs[a].dense == next.runs[b].dense) {
            const auto pa = last.pointsOf(last.runs[a]), pb = next.pointsOf(next.runs[b]);
            const std::size_t n = std::min(pa.size(), pb.size());
            const std::size_t same =
                static_cast<std::size_t>(std::mismatch(pa.begin(), pa.begin() + n, pb.begin()).first - pa.begin());
            fromA += same > 0 ? same - 1 : 0;
            fromB += same > 0 ? same - 1 : 0;
        }
        const std::size_t toA = aEnd > last.firstRun[subset] ? last.runs[aEnd - 1].begin + last.runs[aEnd - 1].size : 0;
        const std::size_t toB = bEnd > next.firstRun[subset] ? next.runs[bEnd - 1].begin + next.runs[bEnd - 1].size : 0;
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        auto extend = [&](const std::vector<QPointF> &pts, std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                x0 = std::min(x0, pts[i].x());
                x1 = std::max(x1, pts[i].x());
                y0 = std::min(y0, pts[i].y());
                y1 = std::max(y1, pts[i].y());
            }
        };
        extend(last.points, fromA, toA);
        extend(next.points, fromB, toB);
        if (x0 > x1) continue;
        // Around them: the pen, a dot or a symbol.
        const int pen = lineTypeWidth(shownLineType(p, s, k));
        const double margin = std::max({symbolRadius(p), 2.5, double(pen)}) + pen + 2;
        const QRectF around = QRectF(QPointF(x0, y0), QPointF(x1, y1)).adjusted(-margin, -margin, margin, margin);
        part |= around.intersected(picture).toAlignedRect();
    }
    return part;
}

} // namespace chart::engine
