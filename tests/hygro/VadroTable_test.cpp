// Table commands: save with a row range, open, print, Stop's question, Clear and the
// sampling-rate editor, on the real-time table of a program without a meter.

#include "hygro/VadroFixture.h"

#include "platform/forms/NamedPipe.h"
#include "hygro/UDataLogger.h"
#include "hygro/UGraph.h"
#include "platform/forms/Printer.h"
#include "support/FormsSupport.h"
#include "support/SmallDisk.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTimer>
#include <QDir>
#include <QLocale>
#include <QPageSize>
#include <QPrinter>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>
#include <functional>
#include <optional>

using namespace hygrotest;
using namespace hygro;

namespace {

QString tempDir() { return QString::fromStdString(testsupport::makeTempDir()); }

// Fills the real-time table with `rows` rows of the 9-column layout.
void fillTable(forms::TStringGrid *g, int rows, bool t2 = true) {
    g->SetRowCount(rows + 1);
    for (int r = 1; r <= rows; ++r) {
        const QStringList cells{QString::number(r),
                                "07/03/2026",
                                QStringLiteral("14:%1:00").arg(r, 2, 10, QLatin1Char('0')),
                                QString::number(40 + r) + ".5",
                                "%RH",
                                "23.1",
                                "C",
                                t2 ? "25.0" : "",
                                t2 ? "C" : ""};
        for (int c = 0; c < cells.size(); ++c) g->SetCells(c, r, cells[c]);
    }
}

QStringList fileLines(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void activate(QWidget *form) {
    auto *frame = static_cast<TMdiChild *>(form)->Frame();
    frame->mdiArea()->setActiveSubWindow(frame);
}

void answerRange(const QString &from, const QString &to) {
    answerScope([from, to](TfrmScope &s) {
        s.radNo->setChecked(true);
        s.edtSelFrom->setText(from);
        s.edtSelTo->setText(to);
        s.BitBtn1->click();
    });
}

} // namespace

TEST(HygroVadroTable, SaveWithSelectFiveToThreeWritesRowsThreeToFive) {
    auto main = startVadro({});
    fillTable(RealTimeList->Grid1, 6);
    activate(RealTimeList);
    const QString path = tempDir() + "/table.CSV";
    forms::DialogScript().pushFile(path);
    answerRange("5", "3");
    main->mnuSaveClick();
    const QStringList lines = fileLines(path);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "07/03/2026,14:03:00,43.5,%RH,23.1,C,25.0,C,"); // upper-case CSV: commas, no number column
    EXPECT_EQ(lines[2].section(',', 1, 1), "14:05:00");

    // A name typed without an extension gets "csv", and so commas.
    const QString plain = tempDir() + "/plain";
    forms::DialogScript().pushFile(plain);
    answerScope([](TfrmScope &s) { s.BitBtn1->click(); });
    main->mnuSaveClick();
    ASSERT_EQ(fileLines(plain + ".csv").size(), 6);
    EXPECT_TRUE(fileLines(plain + ".csv")[0].endsWith(",C,25.0,C,"));
}

TEST(HygroVadroTable, ClosingTheTableWhileItIsSavedEndsTheSave) {
    auto main = startVadro({});
    fillTable(RealTimeList->Grid1, 3000);
    activate(RealTimeList);
    const QString path = tempDir() + "/closing.csv";
    forms::DialogScript().pushFile(path);
    answerScope([](TfrmScope &s) {
        s.BitBtn1->click();
        QTimer::singleShot(0, [] {
            if (RealTimeList) delete RealTimeList->Frame();
        });
    });
    main->mnuSaveClick();
    EXPECT_FALSE(RealTimeList);
    EXPECT_LT(fileLines(path).size(), 3000);
}

// The close box of the new table window, clicked while the file is read into it: the
// reading ends with the window, and the program goes on.
TEST(HygroVadroTable, ClosingTheNewTableWhileItIsReadEndsTheReading) {
    auto main = startVadro({});
    const QString path = tempDir() + "/large.csv";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int r = 0; r < 20000; ++r) f.write("07/03/2026,14:00:00,45.0,%RH,23.0,C,25.0,C,\r\n");
    f.close();
    // Runs inside the reading's own rounds of events, once some rows are in.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!frmList || frmList->Grid1->RowCount() < 100) return;
        closer.stop();
        frmList->Frame()->close();
    });
    closer.start(0);
    const qsizetype windows = main->MdiArea->subWindowList().size();
    forms::DialogScript().pushFile(path);
    main->Open1Click();
    EXPECT_FALSE(closer.isActive());
    EXPECT_FALSE(frmList);
    EXPECT_EQ(main->MdiArea->subWindowList().size(), windows);
    for (const forms::DialogRecord &r : forms::DialogScript().log())
        EXPECT_NE(r.kind, forms::DialogKind::ShowMessage) << r.text.toStdString();
}

TEST(HygroVadroTable, RangeEntriesThatAreNotIntegersWriteNothing) {
    auto main = startVadro({});
    fillTable(RealTimeList->Grid1, 3);
    activate(RealTimeList);
    const QString path = tempDir() + "/table.txt";
    forms::DialogScript().pushFile(path);
    answerRange("one", "3");
    main->mnuSaveClick();
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_FALSE(forms::DialogScript().log().empty());
    EXPECT_EQ(forms::DialogScript().log().back().text, "invalid integer");
}

TEST(HygroVadroTable, SavedTableReadsBackIntoTheSameCells) {
    auto main = startVadro({});
    fillTable(RealTimeList->Grid1, 4);
    RealTimeList->Grid1->SetCells(7, 2, ""); // an empty T2 cell later in the table
    activate(RealTimeList);
    const QString path = tempDir() + "/back.txt";
    forms::DialogScript().pushFile(path);
    answerScope([](TfrmScope &s) { s.BitBtn1->click(); }); // All
    main->mnuSaveClick();
    ASSERT_EQ(fileLines(path).size(), 4);
    EXPECT_TRUE(fileLines(path)[0].contains('\t'));

    forms::DialogScript().pushFile(path);
    main->Open1Click();
    ASSERT_TRUE(frmList);
    EXPECT_EQ(frmList->Caption(), path);
    forms::TStringGrid *g = frmList->Grid1;
    ASSERT_EQ(g->RowCount(), 5);
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(gridRow(g, r), gridRow(RealTimeList->Grid1, r)) << r;
    EXPECT_EQ(gridRow(g, 0), (QStringList{"NO", "DATE", "TIME", "HUMIDITY", "UNIT", "T1", "UNIT", "T2", "UNIT"}));
}

TEST(HygroVadroTable, OpenStopsAtTheFirstEmptyLineAndTakesHeadersFromTheFirstRow) {
    auto main = startVadro({});
    const QString path = tempDir() + "/two.csv";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("07/03/2026,14:00:00,45.0,%RH,23.0,C,,,\r\n"
            "07/03/2026,14:00:02,45.1,%RH,23.1,C,25.0,C,\r\n"
            "\r\n"
            "07/03/2026,14:00:04,45.2,%RH,23.2,C,,,\r\n");
    f.close();
    forms::DialogScript().pushFile(path);
    main->Open1Click();
    ASSERT_TRUE(frmList);
    forms::TStringGrid *g = frmList->Grid1;
    EXPECT_EQ(g->RowCount(), 3);
    EXPECT_EQ(g->Cells(0, 2), "2");
    EXPECT_EQ(g->Cells(7, 2), "25.0");
    EXPECT_EQ(g->Cells(5, 0), "Temperature"); // row 1 has no T2
    EXPECT_EQ(g->Cells(7, 0), "");
}

// A table that ends at a line longer than 179 characters says where and why; one that
// ends at its last line or an empty one says nothing.
TEST(HygroVadroTable, OpenSaysWhichLongLineEndedTheTable) {
    auto main = startVadro({});
    const QByteArray row = "07/03/2026,14:00:00,45.0,%RH,23.0,C,,,";
    const QString dir = tempDir();
    struct Case {
        QString name;
        QByteArray data;
        int rows;
        QString says;
    };
    const Case cases[] = {
        // CR alone between its lines: one line, of which the first 179 characters are a row.
        {"cr%2only.csv", row + "\r" + row + "\r" + row + "\r" + row + "\r" + row + "\r", 1,
         "Line 1 of " + dir + "/cr%2only.csv is longer than 179 characters; the reading ends with its first 179."},
        {"long.csv", row + "\r\n" + row + "\r\n" + QByteArray(300, 'z') + ",\r\n", 2,
         "Line 3 of " + dir + "/long.csv is longer than 179 characters; the reading ends before it."},
        {"whole.csv", row + "\r\n" + row + "\r\n\r\n" + QByteArray(300, 'z') + ",\r\n", 2, ""},
    };
    for (const Case &c : cases) {
        QFile f(dir + "/" + c.name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.data);
        f.close();
        forms::DialogScript().reset();
        forms::DialogScript().setStrict(true);
        forms::DialogScript().pushFile(f.fileName());
        main->Open1Click();
        ASSERT_TRUE(frmList) << c.name.toStdString();
        EXPECT_EQ(frmList->Grid1->RowCount() - 1, c.rows) << c.name.toStdString();
        QStringList messages;
        for (const forms::DialogRecord &r : forms::DialogScript().log())
            if (r.kind == forms::DialogKind::ShowMessage) messages << r.text;
        EXPECT_EQ(messages.join("|").toStdString(), c.says.toStdString());
    }
}

// A pipe, a device or a folder chosen in the open dialog is refused with a message at
// once (a pipe's open would wait for a writer); a file that cannot be opened ends the
// command quietly, as before.
TEST(HygroVadroTable, OpenRefusesWhatIsNoTableFile) {
    auto main = startVadro({});
    const QString dir = tempDir();
    NamedPipe pipe(dir + "/pipe.txt");
    ASSERT_TRUE(pipe.made());
    ASSERT_TRUE(QDir(dir).mkdir("folder.csv"));
    struct Case {
        QString path, says;
    };
    const Case cases[] = {
        {dir + "/pipe.txt", dir + "/pipe.txt cannot be read as a file: it is a named pipe."},
        {"/dev/zero", "/dev/zero cannot be read as a file: it is a device."},
        {dir + "/folder.csv", dir + "/folder.csv cannot be read as a file: it is a folder."},
        {dir + "/missing.txt", ""},
    };
    for (const Case &c : cases) {
        forms::DialogScript().reset();
        forms::DialogScript().setStrict(true);
        frmList = nullptr;
        forms::DialogScript().pushFile(c.path);
        main->Open1Click();
        EXPECT_EQ(frmList, nullptr) << c.path.toStdString();
        QStringList messages;
        for (const forms::DialogRecord &r : forms::DialogScript().log())
            if (r.kind == forms::DialogKind::ShowMessage) messages << r.text;
        EXPECT_EQ(messages.join("|").toStdString(), c.says.toStdString());
    }
    EXPECT_FALSE(pipe.blockedAReader());
}

// A pipe, a device or a folder chosen in the save dialog is refused with a message at
// once, never opened: a pipe's open would wait for a reader, or hand the rows to one.
TEST(HygroVadroTable, SaveRefusesWhatIsNoFile) {
    auto main = startVadro({});
    fillTable(RealTimeList->Grid1, 3);
    activate(RealTimeList);
    const QString dir = tempDir();
    NamedPipe pipe(dir + "/pipe.csv");
    ASSERT_TRUE(pipe.made());
    PipePartner reader(dir + "/pipe.csv", PipePartner::Reader);
    ASSERT_TRUE(QDir(dir).mkdir("folder.csv"));
    // A link to a terminal of our own: a save that followed it could not rename over
    // the device (its file system refuses), as it could over /dev/null as root.
    testsupport::PtyPair device;
    ASSERT_TRUE(QFile::link(QString::fromStdString(device.slavePath()), dir + "/device.csv"));
    struct Case {
        QString path, says;
    };
    const Case cases[] = {
        {dir + "/pipe.csv", dir + "/pipe.csv cannot be written as a file: it is a named pipe."},
        {dir + "/device.csv", dir + "/device.csv cannot be written as a file: it is a device."},
        {dir + "/folder.csv", dir + "/folder.csv cannot be written as a file: it is a folder."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        forms::DialogScript().reset();
        forms::DialogScript().setStrict(true);
        forms::DialogScript().pushFile(c.path);
        answerScope([](TfrmScope &s) { s.BitBtn1->click(); });
        EXPECT_FALSE(main->mnuSaveClick());
        EXPECT_EQ(testsupport::messagesSaying(c.says), 1);
    }
    EXPECT_TRUE(reader.waiting()) << "the pipe was opened";
    EXPECT_FALSE(pipe.blockedAReader());
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList({"device.csv", "folder.csv", "pipe.csv"})); // nothing left aside
}

TEST(HygroVadroTable, TwentyFiveRowsOnA3300PixelPageAreOnePage) {
    auto main = startVadro({});
    fillTable(RealTimeList->Grid1, 25);
    activate(RealTimeList);
    const QString pdf = tempDir() + "/grid.pdf";
    forms::SetPrintToPdf(pdf);
    forms::SetPrinterResolution(300);
    // US Letter, as the printer set-up would choose it.
    QPrinter *printer = forms::Printer()->QtPrinter();
    const QPageSize paper = printer->pageLayout().pageSize();
    printer->setPageSize(QPageSize(QPageSize::Letter));
    ASSERT_EQ(forms::Printer()->PageHeight(), 3300);
    forms::DialogScript().pushAccept();
    main->btnPrintClick();
    EXPECT_EQ(forms::Printer()->LastPageCount(), 1);
    const QString out = testsupport::pdfText(pdf, testsupport::KeepLayout);
    const int header = out.indexOf(QStringLiteral("NO"));
    ASSERT_GE(header, 0) << out.toStdString();
    EXPECT_LT(header, out.indexOf(QStringLiteral("14:01:00")));
    EXPECT_TRUE(out.contains(QStringLiteral("14:25:00")));
    forms::SetPrintToPdf(QString());
    printer->setPageSize(paper);
}

namespace {

// The printer on A4 as the set-up dialog leaves it, every job into `pdf`; put back
// as it was when the test ends.
struct A4Pdf {
    explicit A4Pdf(const QString &pdf) : paper(forms::Printer()->QtPrinter()->pageLayout().pageSize()) {
        forms::SetPrintToPdf(pdf);
        forms::SetPrinterResolution(300);
        forms::Printer()->QtPrinter()->setPageSize(QPageSize(QPageSize::A4));
        forms::Printer()->SetOrientation(forms::poPortrait);
    }
    ~A4Pdf() {
        forms::SetPrintToPdf(QString());
        forms::Printer()->QtPrinter()->setPageSize(paper);
    }
    QPageSize paper;
};

void whenPrintingPasses(int position, const std::function<void(TfrmScope &)> &act) {
    whenProgressPasses(QStringLiteral("Printing Progress"), position, act);
}

} // namespace

// Nine columns of 16 characters at 8 points are wider than an A4 page: the line is
// made to fit inside the printer's margins, every column on the paper.
TEST(HygroVadroTable, APrintedTableKeepsEveryColumnInsideThePrintersMargins) {
    auto main = startVadro({});
    fillTable(RealTimeList->Grid1, 40);
    // A cell longer than its column makes its line longer still (and runs into the next).
    const QString note = "25.0-and-a-note-longer-than-its-column";
    RealTimeList->Grid1->SetCells(7, 40, note);
    activate(RealTimeList);
    const QString pdf = tempDir() + "/a4.pdf";
    const A4Pdf a4(pdf);
    forms::DialogScript().pushAccept();
    main->btnPrintClick();
    ASSERT_EQ(forms::Printer()->LastOutputFile(), pdf);
    const QSizeF page = testsupport::pdfPageSize(pdf);
    ASSERT_NEAR(page.width(), 595, 1);
    const double margin = 72 / 4.0; // the quarter inch of a printer without margins of its own
    int t2 = 0, units = 0;
    bool noted = false;
    QStringList outside;
    for (const testsupport::PdfWord &w : testsupport::pdfWords(pdf)) {
        if (w.box.left() < margin - 0.5 || w.box.right() > page.width() - margin + 0.5 || w.box.top() < margin - 0.5)
            outside << QStringLiteral("%1 at %2..%3").arg(w.text).arg(w.box.left()).arg(w.box.right());
        t2 += w.text == "25.0";
        units += w.text == "C" || w.text == note + "C";
        noted = noted || w.text == note + "C";
    }
    EXPECT_TRUE(outside.isEmpty()) << outside.join(", ").toStdString();
    EXPECT_EQ(t2, 39);
    EXPECT_EQ(units, 2 * 40); // T1's and T2's unit on every row
    EXPECT_TRUE(noted);
}

// A long print shows how far it got, lets events through (a timer runs meanwhile) and
// ends its job at Cancel, or when its table is closed, throwing its pages away.
TEST(HygroVadroTable, ALongPrintCanBeCancelledAndEndsWhenItsTableCloses) {
    auto main = startVadro({});
    fillTable(RealTimeList->Grid1, 3000);
    activate(RealTimeList);
    const QString pdf = tempDir() + "/long.pdf";
    const A4Pdf a4(pdf);
    const int pagesBefore = forms::Printer()->LastPageCount();

    QElapsedTimer sinceCancel;
    int shownMaximum = 0;
    whenPrintingPasses(300, [&](TfrmScope &s) {
        shownMaximum = s.Progress1->maximum();
        sinceCancel.start();
        s.BitBtn2->click();
    });
    forms::DialogScript().pushAccept();
    main->btnPrintClick();
    ASSERT_TRUE(sinceCancel.isValid()) << "no progress was shown";
    std::printf("Cancel ended the print in %lld ms\n", static_cast<long long>(sinceCancel.elapsed()));
    EXPECT_EQ(shownMaximum, 3001);
    EXPECT_FALSE(forms::Printer()->Printing());
    EXPECT_TRUE(forms::Printer()->Aborted());
    EXPECT_EQ(forms::Printer()->LastPageCount(), pagesBefore);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_FALSE(frmScope);

    // The table closed in the middle of it.
    whenPrintingPasses(300, [](TfrmScope &) { delete RealTimeList->Frame(); });
    forms::DialogScript().pushAccept();
    main->btnPrintClick();
    EXPECT_FALSE(RealTimeList);
    EXPECT_FALSE(forms::Printer()->Printing());
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(forms::DialogScript().unansweredCount(), 0);
}

// Window -> Tile with seven children keeps the main window's size; every child's title
// bar, with its close box, lies in the client area (which has no scroll bars): after
// tiling, for a table placed partly outside it, and when the main window gets smaller.
TEST(HygroVadroTable, EveryChildWindowStaysWithinReach) {
    auto main = startVadro({});
    for (int i = 0; i < 4; ++i) (new TfrmList(QStringLiteral("table %1").arg(i)))->ShowIn(main->MdiArea);
    ASSERT_EQ(main->MdiArea->subWindowList().size(), 7);
    QApplication::processEvents();
    const QSize size = main->size();
    auto unreachable = [&] {
        const QRect room = main->MdiArea->viewport()->rect();
        QStringList out;
        for (QMdiSubWindow *w : main->MdiArea->subWindowList()) {
            const QRect g = w->geometry();
            if (g.left() < 0 || g.right() > room.right() || g.top() < 0 || g.top() + 20 > room.bottom())
                out << QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                           .arg(w->widget()->windowTitle())
                           .arg(g.x())
                           .arg(g.y())
                           .arg(g.width())
                           .arg(g.height())
                           .arg(room.width())
                           .arg(room.height());
        }
        return out.join("; ").toStdString();
    };
    main->Title1Click();
    QApplication::processEvents();
    EXPECT_EQ(main->size(), size);
    EXPECT_EQ(unreachable(), "");

    auto *table = static_cast<TMdiChild *>(main->MdiArea->subWindowList().last()->widget());
    const QRect room = main->MdiArea->viewport()->rect();
    table->SetBounds(room.width() - 100, -40, 508, 360);
    EXPECT_EQ(unreachable(), "");
    table->SetBounds(20, room.height() + 50, room.width() + 300, 200);
    EXPECT_EQ(unreachable(), "");

    main->Cascade1Click();
    main->resize(500, 400);
    QApplication::processEvents();
    EXPECT_EQ(unreachable(), "");
}

TEST(HygroVadroTable, StopAsksOnlyAfterNewRowsAndCancelChangesNothing) {
    auto main = startVadro({});
    main->btnRunMouseMove();
    EXPECT_EQ(main->btnRun->toolTip(), "Start Real Time Graph and Tabular");
    main->btnRunClick();
    main->btnRunMouseMove();
    EXPECT_EQ(main->btnRun->toolTip(), "Pause Real Time Graph and Tabular");
    EXPECT_EQ(main->mnuRun->text(), "Pause");
    main->btnStopClick();
    EXPECT_TRUE(forms::DialogScript().log().empty()); // no rows: no question
    EXPECT_FALSE(main->btnRun->isEnabled());          // no meter: Run stays off
    EXPECT_FALSE(main->btnStop->isEnabled());

    main->btnRunClick();
    fillTable(RealTimeList->Grid1, 2);
    RowsAdded = true;
    forms::DialogScript().pushButton(forms::mrCancel);
    main->btnStopClick();
    EXPECT_TRUE(Running);
    EXPECT_TRUE(main->btnStop->isEnabled());

    // Yes saves the real-time table even while another table window is active.
    forms::DialogScript().reset();
    const QString other = tempDir() + "/other.txt";
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x\ty\t\r\n");
    f.close();
    forms::DialogScript().pushFile(other);
    main->Open1Click();
    ASSERT_TRUE(frmList);
    activate(frmList);
    const QString saved = tempDir() + "/rt.csv";
    forms::DialogScript().pushButton(forms::mrYes);
    forms::DialogScript().pushFile(saved);
    answerScope([](TfrmScope &s) { s.BitBtn1->click(); });
    main->btnStopClick();
    EXPECT_FALSE(Running);
    EXPECT_FALSE(RowsAdded);
    EXPECT_EQ(fileLines(saved).size(), 2);
}

// Run and Pause restore both real-time windows; only one that lay minimised takes
// the focus, so the chart the user works in keeps its commands.
TEST(HygroVadroTable, RunAndPauseLeaveTheActiveWindowActive) {
    auto main = startVadro({});
    QMdiArea *area = main->MdiArea;
    activate(RealTimeGraph);
    ASSERT_EQ(area->activeSubWindow(), RealTimeGraph->Frame());
    for (const char *step : {"run", "pause", "resume"}) {
        main->btnRunClick();
        EXPECT_EQ(area->activeSubWindow(), RealTimeGraph->Frame()) << step;
        EXPECT_TRUE(main->Graph1->isEnabled()) << step;
        EXPECT_FALSE(main->btnOutputGraph->isEnabled()) << step;
    }
    RealTimeList->Frame()->showMinimized();
    activate(RealTimeGraph);
    main->btnRunClick();
    EXPECT_FALSE(RealTimeList->Frame()->isMinimized());
    EXPECT_EQ(area->activeSubWindow(), RealTimeList->Frame());

    // One maximised, and active: it goes back to its normal size and stays active.
    for (QWidget *form : {static_cast<QWidget *>(RealTimeGraph), static_cast<QWidget *>(RealTimeList)}) {
        QMdiSubWindow *frame = static_cast<TMdiChild *>(form)->Frame();
        for (const char *step : {"pause", "resume"}) {
            activate(form);
            frame->showMaximized();
            ASSERT_TRUE(frame->isMaximized());
            main->btnRunClick();
            EXPECT_FALSE(frame->isMaximized()) << form->windowTitle().toStdString() << " " << step;
            EXPECT_FALSE(frame->isMinimized()) << form->windowTitle().toStdString() << " " << step;
            EXPECT_EQ(area->activeSubWindow(), frame) << form->windowTitle().toStdString() << " " << step;
        }
    }
}

// At its own size the real-time table shows each header and each usual text whole,
// for either model's headers, and its last column inside the window.
TEST(HygroVadroTable, RealTimeTableTextsFitTheirColumnsAndTheWindow) {
    auto main = startVadro({});
    forms::TStringGrid *g = RealTimeList->Grid1;
    const QString date = QLocale::system().toString(QDate(2026, 12, 28), QLocale::ShortFormat);
    for (int model : {585, 586}) {
        MeterModel = model;
        main->ApplyModel();
        const int rows = 300; // a scroll bar, and row numbers of six digits
        g->SetRowCount(rows + 1);
        for (int r = 1; r <= rows; ++r) {
            const QStringList cells{QString::number(604700 + r),
                                    date,
                                    "23:59:59",
                                    "100.0",
                                    "%RH",
                                    "-201.0",
                                    "C",
                                    model == 586 ? "-201.0" : "",
                                    model == 586 ? "C" : ""};
            for (int c = 0; c < cells.size(); ++c) g->SetCells(c, r, cells[c]);
        }
        QApplication::processEvents();
        EXPECT_EQ(cutTexts(g, rows).join(", "), "") << model;
        EXPECT_LE(g->columnViewportPosition(8) + g->columnWidth(8), g->viewport()->width()) << model;
    }
}

TEST(HygroVadroTable, ClearEmptiesTheTableAndTheEditorCorrectsItsEntries) {
    auto main = startVadro({});
    fillTable(RealTimeList->Grid1, 3);
    main->Clear1Click();
    EXPECT_EQ(RealTimeList->Grid1->RowCount(), 2);
    EXPECT_EQ(gridRow(RealTimeList->Grid1, 1), QStringList(9, QString()));
    EXPECT_EQ(RealTimeList->Grid1->Cells(0, 0), "NO");

    main->MaskEdit1->setText("  99 : 75  ");
    EXPECT_EQ(main->MaskEdit1->displayText(), "  60 : 60  ");
    EXPECT_EQ(RealTimeRate, 3660);
    main->MaskEdit1->setText("  00 : 00  ");
    EXPECT_EQ(RealTimeRate, 0);
    // A deleted digit is a blank, not a text that is no number.
    main->MaskEdit1->setText("  01 : 15  ");
    main->MaskEdit1->setCursorPosition(7);
    main->MaskEdit1->del();
    EXPECT_EQ(main->MaskEdit1->displayText(), "  01 : _5  ");
    EXPECT_EQ(RealTimeRate, 65);

    main->Content1Click();
    ASSERT_EQ(forms::DialogScript().log().size(), 1u);
    EXPECT_EQ(forms::DialogScript().log()[0].text,
              "Please see " + TfrmMain::ProgramFolder() + "VadroHelp.Doc or VadroHelp.html");
}

TEST(HygroVadroTable, ExitRefusedByTheTableQuestionKeepsEveryWindow) {
    auto main = startVadro({});
    fillTable(RealTimeList->Grid1, 2);
    RowsAdded = true;
    forms::DialogScript().pushButton(forms::mrCancel); // "Save changes to Real Time Tabular"
    main->close();
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(frmPanel);
    ASSERT_TRUE(RealTimeList);
    EXPECT_EQ(RealTimeList->Grid1->Cells(3, 2), "42.5");
    EXPECT_TRUE(main->MainTimer->isActive());

    forms::DialogScript().pushButton(forms::mrNo);
    main->close();
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(forms::DialogScript().log().size(), 2u); // one question per close
}

TEST(HygroVadroTable, ASaveThatDidNotHappenKeepsTheRealTimeRows) {
    auto main = startVadro({});
    main->btnRunClick();
    fillTable(RealTimeList->Grid1, 2);
    RowsAdded = true;

    // Stop, Yes, then the save dialog cancelled: still recording, nothing lost.
    forms::DialogScript().pushButton(forms::mrYes);
    forms::DialogScript().pushCancel();
    main->btnStopClick();
    EXPECT_TRUE(Running);
    EXPECT_TRUE(RowsAdded);

    // A file that cannot be created is said, and the table's close is refused.
    forms::DialogScript().reset();
    const QString unwritable = tempDir() + "/no-such-folder/rt.csv";
    forms::DialogScript().pushButton(forms::mrYes);
    forms::DialogScript().pushFile(unwritable);
    forms::DialogScript().pushAccept(); // the message, which would wait for a user under X
    answerScope([](TfrmScope &s) { s.BitBtn1->click(); });
    EXPECT_FALSE(RealTimeList->Close());
    ASSERT_TRUE(RealTimeList);
    EXPECT_EQ(RealTimeList->Grid1->Cells(3, 2), "42.5");
    EXPECT_EQ(testsupport::messagesSaying("Cannot create file \"" + unwritable + "\". No such file or directory"), 1);
}

// A save that wrote nothing, on a full disk or for a range past the last row, says so
// and keeps the rows: the table's close and Stop go on only after a save, and the
// downloaded data stay unsaved. A file the save would have replaced keeps what it held.
TEST(HygroVadroTable, AFailedOrEmptySaveSaysSoAndKeepsTheRows) {
    auto main = startVadro({});
    const QString dir = tempDir();
    const QString fullDisk = "Cannot write file \"" + dir +
                             "/rt.csv\". File too large\n"
                             "The table was not saved; its rows are kept.";
    const QString pastTheRows = "The table has no row 50 (its last row is 10): nothing was saved.";
    enum Via { TableClose, Stop, LoggerClose, LoggerSave };
    struct Case {
        const char *name;
        Via via;
        int rows;
        bool diskFull;
        QString says;
    } cases[] = {
        {"the table's close, a full disk", TableClose, 2000, true, fullDisk},
        {"the table's close, rows 50 to 60 of 10", TableClose, 10, false, pastTheRows},
        {"Stop, a full disk", Stop, 2000, true, fullDisk},
        {"Stop, rows 50 to 60 of 10", Stop, 10, false, pastTheRows},
        {"the data-logger window's close, a full disk", LoggerClose, 2000, true, fullDisk},
        {"Save on the downloaded data, a full disk", LoggerSave, 2000, true, fullDisk},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        forms::DialogScript().reset();
        const QString path = dir + "/rt.csv";
        {
            QFile before(path);
            ASSERT_TRUE(before.open(QIODevice::WriteOnly | QIODevice::Truncate));
            before.write("an earlier save\r\n");
        }
        TfrmDataLogger *logger = nullptr;
        forms::TStringGrid *grid = nullptr;
        if (c.via == LoggerClose || c.via == LoggerSave) {
            logger = new TfrmDataLogger();
            logger->ShowIn(main->MdiArea);
            frmDataLogger = logger;
            grid = logger->Grid1;
            LoggerDataUnsaved = true;
        } else {
            if (!Running) main->btnRunClick();
            grid = RealTimeList->Grid1;
            RowsAdded = true;
        }
        fillTable(grid, c.rows);
        if (c.via != LoggerSave) forms::DialogScript().pushButton(forms::mrYes); // save the changes?
        forms::DialogScript().pushFile(path);
        if (c.diskFull)
            answerScope([](TfrmScope &s) { s.BitBtn1->click(); });
        else
            answerRange("50", "60");
        forms::DialogScript().pushAccept(); // the message, which would wait for a user under X

        bool done = false; // the close, the Stop or the save went through
        {
            // The disk takes no more than 100 bytes of any file.
            std::optional<testsupport::SmallDisk> disk;
            if (c.diskFull) {
                ASSERT_TRUE(disk.emplace(100).ok());
            }
            if (c.via == TableClose)
                done = RealTimeList->Close();
            else if (c.via == Stop)
                main->btnStopClick();
            else if (c.via == LoggerClose)
                done = logger->Close();
            else
                done = main->mnuSaveClick();
        }

        EXPECT_EQ(testsupport::messagesSaying(c.says), 1);
        EXPECT_FALSE(done);
        EXPECT_EQ(fileLines(path), QStringList{"an earlier save"});
        EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"rt.csv"}); // nothing left aside
        EXPECT_EQ(grid->RowCount(), c.rows + 1);
        EXPECT_EQ(grid->Cells(3, c.rows), QString::number(40 + c.rows) + ".5");
        if (logger) {
            EXPECT_TRUE(frmDataLogger);
            EXPECT_TRUE(LoggerDataUnsaved);
            LoggerDataUnsaved = false;
            logger->Close();
        } else {
            EXPECT_TRUE(RealTimeList);
            EXPECT_TRUE(Running);
            EXPECT_TRUE(RowsAdded);
        }
    }
}
