// The plot window's drawing (PlotRecords) on the largest file a recording writes,
// 349 950 records in the levels grid, in the window at its opening size: as the program
// draws it (a pixel column's first, lowest, highest and last level), and, as the
// reference, with a line to every record. Both keep the caption's progress and the
// window's events; the frame is drawn again before each run and is not timed.

#include "platform/vb/Drawing.h"
#include "platform/vb/FlexGrid.h"
#include "platform/vb/Runtime.h"
#include "slm/FileTransfer.h"
#include "slm/FileTransferForms.h"
#include "slm/ListPlot.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// The plotted span also uses this count, so the reference loop draws one line segment per level in
// the grid.
constexpr int records = 349950;

// Built on first call and kept for the whole run, so both benchmarks read the same grid. Row 0 is
// left empty and levels fill column 1. The product is widened to 64 bits because 349950 × 7919 is
// about 2.77e9, which is past the int32 range. The level runs from 40.0 to 99.9, and every 997th
// row gets 30 more (for example 95.0 becomes 125.0), so the above-range branch is also drawn.
vb::MSFlexGrid &levels() {
    static vb::MSFlexGrid *grid = [] {
        auto *g = new vb::MSFlexGrid;
        g->SetCols(2);
        g->SetRows(records + 1);
        g->SetCol(1);
        for (int r = 1; r <= records; ++r)
            g->SetTextMatrix(
                r, 1, QString::number(40 + (std::int64_t(r) * 7919 % 600) / 10.0 + (r % 997 == 0 ? 30 : 0), 'f', 1));
        return g;
    }();
    return *grid;
}

// The plot globals are set before the form is fetched and shown. processEvents then lets the
// showing take effect before any timing starts.
slm::ListPlot *window() {
    static slm::ListPlot *plot = [] {
        slm::PlotTop = slm::PlotHigh = 100;
        slm::PlotBottom = slm::PlotLow = 40;
        slm::PlotCount = slm::PlotLast = slm::PlotSpan = records;
        slm::PlotFirst = 1;
        slm::ListPlot *p = slm::ListPlotForm();
        p->show();
        QApplication::processEvents();
        return p;
    }();
    return plot;
}

// A line to every record, as the curve was drawn before.
void plotEveryRecord(slm::ListPlot *frm, vb::MSFlexGrid *rows) {
    vb::FormCanvas &c = frm->Canvas();
    const slm::PlotGeometry g = slm::PlotGeometry::Of(c.ScaleWidth(), c.ScaleHeight(), slm::PlotSpan);
    const double left = g.ChartLeft, base = g.ChartBase, height = g.ChartHeight, width = g.ChartWidth;
    const std::int32_t gray = vb::QBColor(frm->GridColour);
    const QString caption = frm->windowTitle();
    // The middle line is solid and reaches 2 units past each side. The dotted loop draws the other
    // eighths and leaves out k = 4, which is this middle line.
    c.Line(left - 2, base - height / 2, left + width + 2, base - height / 2, gray);
    c.DrawStyle = vb::vbDot;
    for (int k : {1, 7, 6, 5, 8, 3, 2}) c.Line(left, base - k * height / 8, left + width, base - k * height / 8, gray);
    c.DrawStyle = vb::vbSolid;
    const auto span = std::int64_t(slm::PlotSpan);
    slm::CaptionProgress progress(frm, " Records Completed");
    // Starting one step back gives the first record a sweep of 0. Together with the lastX test,
    // this means no segment leads into the first point.
    double sweep = -g.SweepStep, lastX = 0, lastY = 0;
    for (double r = slm::PlotFirst; r <= slm::PlotLast; r += 1) {
        rows->SetRow(int(r));
        // Drawing stops as soon as Step returns false.
        if (!progress.Step(std::int64_t(r))) return;
        sweep += g.SweepStep;
        const double v = vb::Val(rows->Text());
        // Out-of-range levels are pinned just outside the chart: 5 above its top or 3 below its
        // base. Example: v = 70 with a range of 40–100 gives 30/60 of the height, which is half.
        const double h = v > slm::PlotHigh  ? height + 5
                         : v < slm::PlotLow ? -3
                                            : (v - slm::PlotLow) / (slm::PlotHigh - slm::PlotLow) * height;
        const double x = left + sweep;
        if (lastX != 0 && sweep != 0) c.Line(lastX, lastY, x, base - h, 0);
        lastX = x;
        lastY = base - h;
        // n is the 1-based position within the plotted range. A mark falls at n = 1 and at each
        // fifth of the span. With a span of 349950 the fifths fall at 69990, 139980 and so on. The
        // even tenths equal these fifths, so only the odd tenths (34995, 104985, …) become short
        // ticks.
        const auto n = std::int64_t(r - slm::PlotFirst + 1);
        bool mark = n == 1, tick = false;
        for (int k = 1; k <= 5 && !mark; ++k) mark = n == k * span / 5;
        for (int k = 1; k <= 10 && !mark && !tick; ++k) tick = n == k * span / 10;
        if (mark) {
            c.DrawStyle = vb::vbDot;
            c.Line(x, base, x, base - height - 10, gray);
            c.DrawStyle = vb::vbSolid;
            // The record number ends at the mark's x, so the label sits to the left of the mark.
            c.CurrentX = x - c.TextWidth(QString::number(rows->Row()));
            c.CurrentY = base + 10;
            c.Print(QString::number(rows->Row()));
        } else if (tick) {
            c.Line(x, base - 4.2 * height / 8, x, base - 3.8 * height / 8, gray);
        }
    }
    frm->setWindowTitle(caption);
}

// Index 0 holds the by-columns mean and index 1 the line-per-record mean, indexed by the
// template's bool. main reads both.
double meanMs[2];

template <bool everyRecord> void BM_PlotLargestFile(benchmark::State &state) {
    vb::MSFlexGrid &grid = levels();
    slm::ListPlot *plot = window();
    double total = 0;
    for (auto _ : state) {
        // Form_Resize draws the frame again, and that work stays outside both the benchmark's time
        // and the separate clock below.
        state.PauseTiming();
        plot->Form_Resize();
        plot->Timer1.SetEnabled(false);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        if (everyRecord)
            plotEveryRecord(plot, &grid);
        else
            slm::PlotRecords(plot, &grid);
        total += clock.nsecsElapsed() / 1e6;
    }
    meanMs[everyRecord] = total / double(state.iterations());
    state.counters["records"] = records;
    state.counters["chart_width_px"] = plot->Geometry.ChartWidth;
}
BENCHMARK(BM_PlotLargestFile<false>)->Name("PlotRecords/columns")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlotLargestFile<true>)->Name("PlotRecords/line_per_record")->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The summary needs both means, so it is printed only when both benchmarks ran. Example: 30 ms
    // and 600 ms give 20.0x.
    if (meanMs[0] > 0 && meanMs[1] > 0)
        std::printf("PlotRecords on %d records: %.1f ms by columns, %.1f ms a line a record (%.1fx faster)\n", records,
                    meanMs[0], meanMs[1], meanMs[1] / meanMs[0]);
    return 0;
}
