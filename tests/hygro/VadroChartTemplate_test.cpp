// The chart template: read from the user's settings folder, else from beside the
// program; written into the user's folder when missing and after the customise dialog's
// OK; a damaged one never takes a chart down. One test, as its steps share the template
// files (the program's folder is this test's own).

#include "hygro/VadroFixture.h"

#include "chart/engine/PropertyStore.h"

#include "hygro/UGraph.h"

#include "chart/ChartEngineApi.h"
#include "chart/SciGraphCtl.h"
#include "platform/forms/NamedPipe.h"
#include "support/FormsSupport.h"
#include "support/PeakMemory.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>

using namespace hygrotest;
using namespace hygro;
using testsupport::messagesSaying;

namespace {

// Returns an empty array when the file cannot be opened, so a missing template reads the same as
// an empty one; the caller at the first step checks the size separately.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate makes a short damaged block replace the whole of a longer good template, not just its
// first bytes.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Lowest byte first: 0x0102 gives the bytes 02 01 00 00. The check after start-up expects the
// template to begin with exactly this field, holding the byte count of the block after it.
QByteArray lengthField(quint32 n) {
    const char b[4] = {char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
    return QByteArray(b, 4);
}

// A fresh chart window prepared as a table chart would be.
TfrmGraph *preparedChart(TfrmMain &main, int points = 10) {
    auto *graph = new TfrmGraph(QStringLiteral("prepared"));
    graph->ShowIn(main.MdiArea);
    // expectPrepared later checks the 46100.0 passed here as ManualMinX, to show a template
    // changes only looks and not the sizes or axis ranges set up here.
    main.SetupChart(graph->SciGraph1, points, 46100.5, 46100.0, 586);
    return graph;
}

// What the template holds, read into a chart of its own.
TfrmGraph *templateChart(TfrmMain &main, bool *accepted) {
    // No SetupChart here, so the colours this chart shows are only what the template file holds.
    auto *graph = new TfrmGraph(QStringLiteral("template"));
    graph->ShowIn(main.MdiArea);
    *accepted = main.LoadChartTemplate(graph->SciGraph1, TfrmMain::ChartTemplatePath());
    return graph;
}

void expectDefaultColours(SciGraph *c) {
    EXPECT_EQ(c->GraphBackColor(), forms::clBlack);
    EXPECT_EQ(c->GraphForeColor(), forms::clGreen);
    EXPECT_EQ(c->DeskColor(), forms::clSilver);
    EXPECT_EQ(c->SubsetColors(0), forms::clYellow);
    EXPECT_EQ(c->SubsetColors(1), forms::clFuchsia);
    EXPECT_EQ(c->SubsetColors(2), forms::clAqua);
}

// The manual Y range belongs to the working axis, so axis 1 is chosen before its top of 140 is
// read.
void expectPrepared(SciGraph *c, int points = 10) {
    EXPECT_EQ(c->Subsets(), 3);
    EXPECT_EQ(c->Points(), points);
    c->SetWorkingAxis(1);
    EXPECT_EQ(c->ManualMaxY(), 140.0);
    EXPECT_EQ(c->ManualMinX(), 46100.0);
}

} // namespace

TEST(HygroVadroChartTemplate, WrittenWhenMissingRewrittenAfterOkAndNeverFatal) {
    const QString folder = TfrmMain::ChartTemplateFolder();
    const QString path = TfrmMain::ChartTemplatePath();
    // The user's folder lies under XDG_CONFIG_HOME, so the recursive removal below stays inside
    // the test's own environment.
    ASSERT_EQ(folder, qEnvironmentVariable("XDG_CONFIG_HOME") + "/Vadro/template/");
    const QString programPath = TfrmMain::ProgramChartTemplatePath();
    ASSERT_TRUE(programPath.contains("/vadro-template/")) << programPath.toStdString();
    // Both templates go, so the start-up below finds none and has to write the default one.
    QDir(folder).removeRecursively();
    QFile::remove(programPath);

    auto main = startVadro({QStringLiteral("/dev/does-not-exist")});
    {
        SCOPED_TRACE("missing: the first chart writes it with the default colours");
        const QByteArray written = readFile(path);
        ASSERT_GT(written.size(), 4);
        // The written file is a four-byte length followed by exactly that many bytes.
        EXPECT_EQ(written.left(4), lengthField(quint32(written.size() - 4)));
        bool accepted = false;
        TfrmGraph *t = templateChart(*main, &accepted);
        EXPECT_TRUE(accepted);
        expectDefaultColours(t->SciGraph1);
        t->Close();
    }

    SciGraph *rt = RealTimeGraph->SciGraph1;
    bool cancel = false;
    // The script answers the customise dialog in place of a user; cancel is captured by reference,
    // so later steps switch between OK and Cancel by setting it.
    chart::ceSetDialogScript([&](QWidget &dialog) {
        auto *d = qobject_cast<QDialog *>(&dialog);
        ASSERT_NE(d, nullptr);
        if (cancel)
            d->reject();
        else
            d->accept();
    });
    {
        SCOPED_TRACE("customised with OK: every chart prepared afterwards looks so");
        rt->SetGraphBackColor(forms::clNavy);
        rt->SetSubsetColors(1, forms::clLime);
        // Opening the customise dialog with OK saves the colours set just before into the
        // template.
        rt->SetSGactions(sgCustomize);
        TfrmGraph *next = preparedChart(*main);
        EXPECT_EQ(next->SciGraph1->GraphBackColor(), forms::clNavy);
        EXPECT_EQ(next->SciGraph1->SubsetColors(1), forms::clLime);
        expectPrepared(next->SciGraph1);
        next->Close();
    }
    {
        SCOPED_TRACE("cancelled: nothing written");
        const QByteArray before = readFile(path);
        cancel = true;
        rt->SetGraphBackColor(forms::clMaroon);
        rt->SetSGactions(sgCustomize);
        // After Cancel the file holds the same bytes as before, although the chart's colour
        // changed.
        EXPECT_EQ(readFile(path), before);
    }
    {
        SCOPED_TRACE("the user's template first, the one beside the program second; written to the user's only");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(programPath).path()));
        // After the move only the program's template exists, so the next chart must read that one.
        ASSERT_TRUE(QFile::rename(path, programPath));
        const QByteArray programs = readFile(programPath);
        TfrmGraph *fromProgram = preparedChart(*main);
        EXPECT_EQ(fromProgram->SciGraph1->GraphBackColor(), forms::clNavy);
        EXPECT_FALSE(QFileInfo::exists(path)) << "a template was read: none is written";
        fromProgram->Close();

        cancel = false;
        rt->SetGraphBackColor(forms::clTeal);
        rt->SetSGactions(sgCustomize);
        // OK writes into the user's folder only; the program's copy keeps its bytes, and the next
        // chart reads the user's teal.
        EXPECT_EQ(readFile(programPath), programs);
        TfrmGraph *fromUser = preparedChart(*main);
        EXPECT_EQ(fromUser->SciGraph1->GraphBackColor(), forms::clTeal);
        fromUser->Close();
        QFile::remove(programPath);
    }
    // Later dialogs are no longer answered automatically.
    chart::ceSetDialogScript(nullptr);

    // The last good template lends its body to the damaged variants below.
    const QByteArray good = readFile(path);
    struct Damage {
        const char *name;
        QByteArray bytes;
        bool streamError;
    } damages[] = {
        {"empty", QByteArray(), true},
        {"shorter than its length field", QByteArray("\x01\x02", 2), true},
        {"length beyond the file", lengthField(0xFFFFFFF0u) + good.mid(4), true},
        {"length of half the block", lengthField(quint32(good.size() - 4) / 2) + good.mid(4), false},
        {"not an engine block", lengthField(64) + QByteArray(64, 'x'), false},
    };
    // Each damaged template must leave the chart with its prepared sizes and the default colours.
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.name);
        writeFile(path, d.bytes);
        forms::DialogScript().reset();
        forms::DialogScript().setStrict(true);
        TfrmGraph *c = preparedChart(*main);
        expectPrepared(c->SciGraph1);
        expectDefaultColours(c->SciGraph1);
        // Only a block shorter than its length field says (empty, two bytes, or a length past the
        // file's end) gives the message; a block of the stated length that does not load gives
        // none.
        EXPECT_EQ(messagesSaying("Stream read error"), d.streamError ? 1 : 0);
        // A fresh template in its place.
        bool accepted = false;
        // A fresh default template is expected in place of the damaged one, so it reads back with
        // the default colours.
        TfrmGraph *t = templateChart(*main, &accepted);
        EXPECT_TRUE(accepted);
        expectDefaultColours(t->SciGraph1);
        t->Close();
        c->Close();
    }

    {
        SCOPED_TRACE("a length of 2^31 - 1 in a file that long: refused before it is read");
        // The length must exceed the engine's largest state, so only that limit can refuse it.
        ASSERT_LT(chart::ceMaxStateSize(), 0x7FFFFFFFu);
        writeFile(path, lengthField(0x7FFFFFFFu));
        // The file is exactly 4 + length bytes long, so the length field matches the file and no
        // end-of-file check can refuse it first.
        ASSERT_TRUE(QFile::resize(path, 4 + qint64(0x7FFFFFFF))); // sparse: costs no disk
        forms::DialogScript().reset();
        forms::DialogScript().setStrict(true);
        TfrmGraph *c = nullptr;
        // Memory growth under 256 MB while preparing shows the 2 GB block was not read in.
        const double peak = testsupport::peakGrowthMb([&] { c = preparedChart(*main); });
        std::printf("preparing a chart on a template whose length says 2^31 - 1: %.1f MB at its peak\n", peak);
        EXPECT_LT(peak, 256.0);
        expectPrepared(c->SciGraph1);
        expectDefaultColours(c->SciGraph1);
        EXPECT_EQ(messagesSaying("Stream read error"), 1);
        c->Close();
    }

    // Sizes the engine itself saved and accepts, each of which would refuse one of the two
    // orders of setting the sizes of a chart of 1000 points.
    struct Sizes {
        const char *name;
        int subsets, points;
    } sizes[] = {{"the most subsets, of one point", chart::engine::kMaxSubsets, 1},
                 {"one subset of many points", 1, 7'000'000}};
    for (const Sizes &z : sizes) {
        SCOPED_TRACE(z.name);
        {
            SciGraph source;
            // The chart holds a single point while its subsets are raised, and only then grows to
            // z.points.
            source.SetPoints(1);
            source.SetSubsets(z.subsets);
            source.SetPoints(z.points);
            ASSERT_EQ(source.Subsets(), z.subsets);
            ASSERT_EQ(source.Points(), z.points);
            // The engine's own save of these sizes becomes the template.
            main->SaveChartTemplate(&source, path);
        }
        forms::DialogScript().reset();
        TfrmGraph *c = preparedChart(*main, 1000);
        expectPrepared(c->SciGraph1, 1000);
        // No message or dialog, so the template was applied without any refusal.
        EXPECT_TRUE(forms::DialogScript().log().empty());
        c->Close();
    }

    {
        SCOPED_TRACE("a named pipe in its place: refused at once, once, and left there");
        QFile::remove(path);
        NamedPipe pipe(path);
        ASSERT_TRUE(pipe.made());
        forms::DialogScript().reset();
        forms::DialogScript().setStrict(true);
        TfrmGraph *c = preparedChart(*main);
        expectDefaultColours(c->SciGraph1);
        // One message and one logged dialog: the pipe is recognised without being opened.
        EXPECT_EQ(messagesSaying(path + " cannot be read as a file: it is a named pipe."), 1);
        EXPECT_EQ(forms::DialogScript().log().size(), 1u);
        // The customise dialog's OK is told the template cannot be written there.
        chart::ceSetDialogScript([](QWidget &dialog) { qobject_cast<QDialog *>(&dialog)->accept(); });
        c->SciGraph1->SetSGactions(sgCustomize);
        chart::ceSetDialogScript(nullptr);
        EXPECT_EQ(messagesSaying(path + " cannot be written as a file: it is a named pipe."), 1);
        // No open of the pipe waited for a writer.
        EXPECT_FALSE(pipe.blockedAReader());
        EXPECT_TRUE(QFileInfo::exists(path));
        // The pipe is left in place and not replaced by a regular file.
        EXPECT_FALSE(QFileInfo(path).isFile());
        c->Close();
        QFile::remove(path);
    }

    {
        SCOPED_TRACE("a folder that cannot be made: said, and the program starts all the same");
        // The first program ends before the second one starts.
        main.reset();
        QDir(folder).removeRecursively();
        // A regular file takes the folder's name without its trailing slash, so the folder cannot
        // be created.
        writeFile(folder.chopped(1), "not a folder");
        auto blocked = startVadro({QStringLiteral("/dev/does-not-exist")});
        EXPECT_EQ(messagesSaying("Cannot create " + folder + " directory."), 1);
        ASSERT_TRUE(RealTimeGraph);
        // Start-up still completes: the real-time chart has 5000 points, the same layout height
        // and a running timer.
        EXPECT_EQ(RealTimeGraph->SciGraph1->Points(), 5000);
        EXPECT_EQ(GraphRect.height(), 427);
        EXPECT_TRUE(blocked->MainTimer->isActive());
        blocked.reset();
        QFile::remove(folder.chopped(1));
    }
}
