// The data-logger window on a download state made by the test: decoding one set into
// table, chart and extreme panels, and the jumps between them.

#include "hygro/VadroFixture.h"

#include "hygro/UDataLogger.h"

#include "chart/ChartEngineApi.h"
#include "chart/SciGraphCtl.h"
#include "platform/forms/Printer.h"
#include "support/ChartSupport.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>

#include <cmath>

using namespace hygrotest;
using namespace hygro;
using testsupport::pixelOf;

namespace {

struct Record {
    uint16_t rh, t1, t2;
};

// Publishes one set as a download would.
void storeSet(const std::vector<Record> &records, bool fahrenheit, int stride = 6) {
    // The header bytes are fixed except two: the byte after the 60 is set to 0x08 for a Fahrenheit
    // set, and the record count follows as two bytes, high byte first. For example, 300 records
    // give 0x01 and 0x2C.
    std::vector<uint8_t> b{0xA5,
                           0x5A,
                           0,
                           26,
                           3,
                           7,
                           9,
                           0,
                           0,
                           0,
                           60,
                           uint8_t(fahrenheit ? 0x08 : 0),
                           uint8_t(records.size() >> 8),
                           uint8_t(records.size())};
    for (const Record &r : records) {
        const uint16_t values[3] = {r.rh, r.t1, r.t2};
        // Writes stride/2 big-endian words per record. Stride 6 writes rh, t1 and t2. Stride 4
        // writes only rh and t1, so t2 is dropped for a 585-style layout.
        for (int j = 0; j < stride / 2; ++j) {
            b.push_back(uint8_t(values[j] >> 8));
            b.push_back(uint8_t(values[j]));
        }
    }
    b.push_back(0x5A);
    b.push_back(0xA5);
    LoggerSetTable t;
    // The set is published only if SplitLoggerSets returns 0. Because this is a void helper, a
    // failing ASSERT returns from the helper alone and leaves Downloaded unchanged.
    ASSERT_EQ(SplitLoggerSets(b.data(), b.size(), 1, stride, QDateTime::currentDateTime(), t), 0);
    Downloaded = LoggerImage{b, 1, t};
}

struct LoggerWindow {
    // Members are initialized in declaration order, so main exists before the constructor shows
    // the window in its MdiArea.
    std::unique_ptr<TfrmMain> main = startVadro({});
    TfrmDataLogger *window = nullptr;

    explicit LoggerWindow(int model = 586) {
        // MeterModel and RecordStride are set before the window is built. LayoutByModel expects
        // the constructed window's labels and columns to follow model 585.
        MeterModel = model;
        RecordStride = model == 586 ? 6 : 4;
        window = new TfrmDataLogger();
        window->ShowIn(main->MdiArea);
        window->SetBounds(0, 0, 1000, 640);
    }
};

void click(QWidget &w, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    // The release reports Qt::NoButton as the held buttons because the left button is no longer
    // down. sendEvent delivers both events at once, without the event loop.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
}

// Compares the converted images rather than the pixmaps, so two separately loaded copies of the
// same glyph count as equal.
bool samePicture(const QLabel *label, const QPixmap &p) { return label->pixmap().toImage() == p.toImage(); }

} // namespace

TEST(HygroVadroLoggerWindow, DecodesTableChartAndExtremes) {
    LoggerWindow w;
    // RH 70.0 twice (rows 2, 3), an RH of 100.0 ("OL"), T1 -40.0 ("-OL"), T2 250.7.
    storeSet({{500, 234, 1000}, {700, 0x8000 | 50, 2507}, {700, 250, 1000}, {1000, 0x8000 | 400, 120}, {300, 234, 90}},
             false);
    TfrmDataLogger &d = *w.window;
    d.DecodeDataSet(0);

    forms::TStringGrid *g = d.Grid1;
    // Six rows: one header row plus five records.
    ASSERT_EQ(g->RowCount(), 6);
    EXPECT_EQ(gridRow(g, 0), (QStringList{"NO", "DATE", "TIME", "Humidity", "UNIT", "T1", "UNIT", "T2", "UNIT"}));
    // Rows are cut past DATE because the date comes from QDateTime::currentDateTime() in storeSet.
    EXPECT_EQ(gridRow(g, 2).mid(2), (QStringList{"09:01:00", "70.0", "%RH", "-5.0", "C", "250", "C"}));
    EXPECT_EQ(gridRow(g, 4).mid(3), (QStringList{"OL", "%RH", "-OL", "C", "12.0", "C"}));
    EXPECT_TRUE(g->isVisible());

    // Equal maxima point to the first; out-of-range readings are left out.
    EXPECT_EQ(d.ExtremeRows, (std::array<int, 6>{2, 5, 3, 2, 2, 5}));
    EXPECT_EQ(d.lblRHMAX->text(), "09:01:00\t70.0");
    EXPECT_EQ(d.lblRHMIN->text(), "09:04:00\t30.0");
    EXPECT_EQ(d.lblT1MIN->text(), "09:01:00\t-5.0");
    EXPECT_EQ(d.lblT2MAX->text(), "09:01:00\t250.0");
    // Without the 0x08 flag, the temperature extreme panels take the Celsius glyphs.
    EXPECT_TRUE(samePicture(d.imgT1Max, d.imgT1C));
    EXPECT_TRUE(samePicture(d.imgT2Min, d.imgT2C));

    // Chart: the values as decoded, "OL" ones included; the temperature axis widened
    // by the T2 maximum of 250: 250 * 1.1 + 20.
    SciGraph *c = d.SciGraph1;
    EXPECT_EQ(c->Points(), 5);
    // One subset each for RH, T1 and T2.
    EXPECT_EQ(c->Subsets(), 3);
    EXPECT_FLOAT_EQ(c->YData(0, 3), 100.0f);
    EXPECT_FLOAT_EQ(c->YData(2, 1), 250.0f);
    // X is measured in days, so consecutive records one minute apart differ by 60/86400.
    EXPECT_NEAR(c->XDataII(1, 1) - c->XDataII(1, 0), 60.0 / 86400, 1e-9);
    c->SetWorkingAxis(1);
    EXPECT_NEAR(c->ManualMaxY(), 295.0, 1e-3);
    EXPECT_NEAR(c->ManualMinY(), -40.0, 1e-3);
    EXPECT_EQ(c->VertLineAnnotationText(0), "09:00:00 RH:50.0 T1:23.4 T2:100.0");
    EXPECT_DOUBLE_EQ(c->VertLineAnnotation(0), c->XDataII(0, 0));
}

TEST(HygroVadroLoggerWindow, FahrenheitSetShowsTheFahrenheitGlyphs) {
    LoggerWindow w;
    storeSet({{500, 734, 800}}, true);
    w.window->DecodeDataSet(0);
    for (QLabel *l : {w.window->imgT1Max, w.window->imgT1Min}) EXPECT_TRUE(samePicture(l, w.window->imgT1F));
    for (QLabel *l : {w.window->imgT2Max, w.window->imgT2Min}) EXPECT_TRUE(samePicture(l, w.window->imgT2F));
    EXPECT_EQ(w.window->Grid1->Cells(6, 1), "F");
    EXPECT_EQ(w.window->Grid1->Cells(8, 1), "F");
}

TEST(HygroVadroLoggerWindow, ChartPointsAndExtremePanelsJumpToTheirRows) {
    LoggerWindow w;
    std::vector<Record> records;
    // RH rises by one tenth per record, so its max and min are the last and first rows. T1 cycles
    // with period 7.
    for (int k = 0; k < 300; ++k) records.push_back({uint16_t(400 + k), uint16_t(200 + k % 7), uint16_t(100)});
    storeSet(records, false);
    TfrmDataLogger &d = *w.window;
    d.DecodeDataSet(0);
    forms::TStringGrid *g = d.Grid1;
    const int visible = g->VisibleRowCount();
    ASSERT_GT(visible, 2);
    // The visible row count must be small enough that row 201 forces scrolling and large enough
    // for centring to show.
    ASSERT_LT(visible, 200);

    d.SciGraph1DataHotSpot(d.SciGraph1, 0, 1, 200); // a point of the T1 curve
    // Point 200 is record 201, because grid row 0 is the header. The selection spans columns 1 to
    // 8 and leaves the NO column out.
    EXPECT_EQ(g->Selection(), (forms::TGridRect{1, 201, 8, 201}));
    EXPECT_EQ(g->TopRow(), 201 - visible / 2);
    EXPECT_TRUE(d.SciGraph1->VertLineAnnotationText(0).startsWith(g->Cells(2, 201)));

    d.SciGraph1DataHotSpot(d.SciGraph1, 0, 0, 0);
    EXPECT_EQ(g->Selection(), (forms::TGridRect{1, 1, 8, 1}));
    // Row 1 cannot be centred, so the top row stays at 1.
    EXPECT_EQ(g->TopRow(), 1);

    // RH rises throughout: its maximum is the last record.
    d.lblRHMAXClick(d.lblRHMAX);
    EXPECT_EQ(g->Selection().Top, 300);
    // The same handler serves both panels and picks the row by its sender argument. Given
    // lblRHMIN, it jumps to the RH minimum, row 1.
    d.lblRHMAXClick(d.lblRHMIN);
    EXPECT_EQ(g->Selection().Top, 1);

    // A point beyond the records (the empty chart has four) changes nothing.
    d.SciGraph1DataHotSpot(d.SciGraph1, 0, 0, 5000);
    EXPECT_EQ(g->Selection().Top, 1);

    // Caption bars: the clicked one is white on blue, the others plain.
    d.StaticText4Click();
    EXPECT_EQ(d.StaticText4->palette().color(QPalette::Window), QColor(0, 0, 255));
    EXPECT_NE(d.StaticText1->palette().color(QPalette::Window), QColor(0, 0, 255));
    // Highlighting another bar clears the blue from StaticText4.
    d.HighlightCaptionBar(7);
    EXPECT_NE(d.StaticText4->palette().color(QPalette::Window), QColor(0, 0, 255));
}

TEST(HygroVadroLoggerWindow, LayoutByModel) {
    LoggerWindow w(585);
    TfrmDataLogger &d = *w.window;
    EXPECT_EQ(d.T1MAX->text(), "T MAX");
    EXPECT_EQ(d.T1MIN->text(), "T MIN");
    EXPECT_TRUE(d.lblT2MIN->isHidden());
    EXPECT_TRUE(d.imgT2Max->isHidden());
    EXPECT_EQ(d.Grid2->Cells(3, 0), "Rate");
    EXPECT_EQ(d.Grid2->RowCount(), 2);
    EXPECT_EQ(d.Grid1->FixedColor(), 0xFFFFFF);
    // Not a 480 or 728 pixel screen: the set list 230 high.
    EXPECT_EQ(d.Grid2->height(), 230);

    // A set row without a set does nothing.
    d.Grid2->SetRow(1);
    EXPECT_EQ(d.Grid1->RowCount(), 2);
}

// The set list and the record table show their headers and usual texts whole.
TEST(HygroVadroLoggerWindow, SetListAndTableTextsFitTheirColumns) {
    LoggerWindow w;
    // 0x8000 | 2010 gives -201.0 for T1 in row 1 and for T2 in row 2.
    storeSet({{500, 0x8000 | 2010, 2507}, {1000, 234, 0x8000 | 2010}}, false);
    TfrmDataLogger &d = *w.window;
    d.DecodeDataSet(0);
    const QString date = QLocale::system().toString(QDate(2026, 12, 28), QLocale::ShortFormat);
    const QStringList set{"9", date, "23:59:59", LoggerRateText(5), "4080"};
    // Grid2's set row is overwritten by hand with a two-digit day and month, a late time and a
    // four-digit count. cutTexts must then report no cell text that is cut off.
    for (int c = 0; c < set.size(); ++c) d.Grid2->SetCells(c, 1, set[c]);
    d.Grid1->SetCells(1, 1, date);
    EXPECT_EQ(cutTexts(d.Grid2).join(", "), "");
    EXPECT_EQ(cutTexts(d.Grid1).join(", "), "");
}

TEST(HygroVadroLoggerWindow, ClickOnAChartPointSelectsItsRow) {
    LoggerWindow w;
    std::vector<Record> records;
    // RH rises by 15 per record, so each point has its own height on the curve and a click hits
    // only one.
    for (int k = 0; k < 40; ++k) records.push_back({uint16_t(200 + 15 * k), 234, 100});
    storeSet(records, false);
    TfrmDataLogger &d = *w.window;
    d.DecodeDataSet(0);
    SciGraph &c = *d.SciGraph1;
    // The pixel mapping needs the chart shown and its native object created, or pixelOf returns
    // (-1, -1).
    ASSERT_TRUE(testsupport::waitUntil([&] { return c.isVisible() && c.GethObject(); }));
    // Preselecting row 20 makes each click show up as a change of selection.
    d.Grid1->SetSelection({1, 20, 8, 20});
    const double span = c.XDataII(0, 39) - c.XDataII(0, 0);
    for (int point : {0, 30}) {
        const QPoint at = pixelOf(c, c.XDataII(0, point), c.YData(0, point), span / 40, 2.0);
        ASSERT_NE(at, QPoint(-1, -1));
        click(c, at);
        EXPECT_EQ(d.Grid1->Selection(), (forms::TGridRect{1, point + 1, 8, point + 1})) << point;
        EXPECT_TRUE(c.VertLineAnnotationText(0).startsWith(d.Grid1->Cells(2, point + 1))) << point;
    }
    // After the last click on point 30, row 31 is selected. It stays at top row 1 if 31 rows fit,
    // and is otherwise centred.
    EXPECT_EQ(d.Grid1->TopRow(), d.Grid1->VisibleRowCount() >= 31 ? 1 : 31 - d.Grid1->VisibleRowCount() / 2);
}

TEST(HygroVadroLoggerWindow, PrintAndSaveTakeTheRecordTable) {
    LoggerWindow w;
    storeSet({{500, 234, 1000}, {700, 0x8000 | 50, 2507}}, false);
    w.window->DecodeDataSet(0);
    // The print and save actions of the main window act on the active MDI child, so the logger
    // window is made active first.
    w.main->MdiArea->setActiveSubWindow(w.window->Frame());
    const QString dir = QString::fromStdString(testsupport::makeTempDir());

    forms::SetPrintToPdf(dir + "/logger.pdf");
    // The resolution is fixed so that the text layout pdfText extracts does not depend on the
    // printer.
    forms::SetPrinterResolution(300);
    forms::DialogScript().pushAccept();
    w.main->btnPrintClick();
    forms::SetPrintToPdf(QString());
    const QString out = testsupport::pdfText(dir + "/logger.pdf", testsupport::KeepLayout);
    // The columns as far as the paper is wide.
    EXPECT_TRUE(out.contains(QRegularExpression("NO +DATE +TIME +Humidity +UNIT +T1"))) << out.toStdString();
    // The locale date may contain characters such as '.' that a regular expression would treat
    // specially, so it is escaped.
    const QString date = QRegularExpression::escape(w.window->Grid1->Cells(1, 2));
    EXPECT_TRUE(out.contains(QRegularExpression("2 +" + date + " +09:01:00 +70.0 +%RH +-5.0 +C +250")))
        << out.toStdString();

    // Save with this window active writes its records, whether or not a download is unsaved.
    forms::DialogScript().pushFile(dir + "/logger.txt");
    answerScope([](TfrmScope &s) { s.BitBtn1->click(); });
    EXPECT_TRUE(w.main->mnuSaveClick());
    QFile f(dir + "/logger.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // lines[0] is the header, so lines[1] is record 1 with its fields separated by tabs.
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(
        lines[1].startsWith(w.window->Grid1->Cells(1, 2).toLocal8Bit() + "\t09:01:00\t70.0\t%RH\t-5.0\tC\t250\tC\t"));
}

// The window freed inside the round of events the decoding lets through to show its
// progress: the decoding stops there and touches nothing of it.
TEST(HygroVadroLoggerWindow, AWindowFreedWhileASetIsDecodedEndsTheDecoding) {
    LoggerWindow w;
    storeSet({{500, 234, 1000}, {700, 250, 1000}}, false);
    // The QPointer turns null once the window is deleted, which lets the test tell that the
    // deletion happened.
    QPointer<TfrmDataLogger> window(w.window);
    bool freed = false;
    // A zero timer fires at the first point where DecodeDataSet processes events. freed records
    // that the window still existed at that moment.
    QTimer::singleShot(0, [&] {
        freed = window != nullptr;
        // Deleting the frame also takes the window it holds.
        delete window->Frame();
    });
    w.window->DecodeDataSet(0);
    EXPECT_TRUE(freed);
    EXPECT_FALSE(window);
    // No override cursor may be left behind after the decoding ends early.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
