// Printing through the printer layer, file and clipboard exports, the text export.

#include "ChartFixture.h"
#include "chart/engine/Export.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/NamedPipe.h"
#include "platform/forms/Printer.h"
#include "support/FormsSupport.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>

#include <gtest/gtest.h>

#include <optional>

using namespace fixture;
using testsupport::pdfText;

TEST(ChartOutput, PrintsToPdfWithAndWithoutTheDialog) {
    Parent parent;
    HWND h = humidityChart(parent.hwnd);
    const QString dir = QString::fromStdString(testsupport::makeTempDir());
    const QString pdf = dir + "/chart.pdf";
    // The printer layer is pointed at a PDF file, so the printed page can be read back as text;
    // the empty name at the end sets it back for the tests after.
    forms::SetPrintToPdf(pdf);

    // A result of 1 means the page was printed; the PDF must exist before its text is read.
    EXPECT_EQ(chart::cePrintGraph(h, 0, 0, 0, 1), 1);
    ASSERT_TRUE(QFile::exists(pdf));
    // A landscape job leaves the shared printer on its own page.
    EXPECT_EQ(forms::Printer()->Orientation(), forms::poPortrait);
    // The title, the upper-case humidity label and a time label must all be found in the PDF's
    // text, so the texts are written as text and not only as pixels.
    QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Humidity and temperature")) << text.toStdString();
    EXPECT_TRUE(text.contains("HUMIDITY"));
    EXPECT_TRUE(text.contains("10:30"));
    // The file is removed so the dialog cases below can tell from its presence alone whether
    // anything was printed.
    QFile::remove(pdf);

    // The dialog cancelled prints nothing; accepted, it prints.
    std::int32_t pair[2] = {0, 0};
    // Each queued answer is used by the next dialog. Cancelled, the call returns 0 and writes no
    // file; accepted, it returns 1 and the PDF appears again.
    forms::DialogScript().pushCancel();
    EXPECT_EQ(chart::cePrintDialog(h, 1, pair), 0);
    EXPECT_FALSE(QFile::exists(pdf));
    forms::DialogScript().pushAccept();
    EXPECT_EQ(chart::cePrintDialog(h, 1, pair), 1);
    EXPECT_TRUE(QFile::exists(pdf));
    // Both the PDF target and the scripted answers are cleared, so later tests print and answer
    // dialogs as usual.
    forms::SetPrintToPdf(QString());
    forms::DialogScript().reset();
    chart::ceDestroy(h);
}

TEST(ChartOutput, FileExportsInEveryFormat) {
    Parent parent;
    HWND h = humidityChart(parent.hwnd);
    const QString dir = QString::fromStdString(testsupport::makeTempDir());
    // A size of {0, 0} exports at the window's own size, which the checks below show to be 800 by
    // 400. {640, 320} asks for that size instead.
    std::int32_t windowSize[2] = {0, 0}, custom[2] = {640, 320};
    struct Case {
        int (*fn)(HWND, const std::int32_t *, const char *);
        const char *name;
        const char *format;
    } cases[] = {{chart::cePngToFile, "c.png", "png"},
                 {chart::ceJpegToFile, "c.jpg", "jpeg"},
                 {chart::ceBmpToFile, "c.bmp", "bmp"},
                 {chart::ceMetaToFile, "c.svg", "svg"}};
    for (const Case &c : cases) {
        QByteArray path = (dir + "/" + c.name).toLocal8Bit();
        // The path is passed as local 8-bit bytes, the form these export entry points take a name
        // in.
        ASSERT_EQ(c.fn(h, windowSize, path.constData()), 1) << c.name;
        QImageReader r(QString::fromLocal8Bit(path));
        EXPECT_EQ(r.format(), QByteArray(c.format)) << c.name;
        // An SVG is checked by its viewBox and its text rather than a pixel size, and `continue`
        // skips the custom-size pass for it.
        if (QByteArray(c.format) == "svg") {
            QFile svg(QString::fromLocal8Bit(path));
            ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
            QByteArray body = svg.readAll();
            EXPECT_TRUE(body.contains("viewBox=\"0 0 800 400\""));
            EXPECT_TRUE(body.contains("HUMIDITY"));
            continue;
        }
        EXPECT_EQ(r.size(), QSize(800, 400)) << c.name;
        // The same path is written again at the custom size, so the second read shows that the
        // file was replaced at 640 by 320.
        ASSERT_EQ(c.fn(h, custom, path.constData()), 1);
        EXPECT_EQ(QImageReader(QString::fromLocal8Bit(path)).size(), QSize(640, 320)) << c.name;
    }

    // Names arrive as ANSI bytes, as the control passes them: "M\xE4rz" is März.
    QByteArray ansi = (dir + "/M").toLatin1() + "\xE4rz.png";
    // The file must exist under a name holding U+00E4, so the byte 0xE4 is read as Latin-1 and not
    // kept as a raw byte in the name.
    ASSERT_EQ(chart::cePngToFile(h, windowSize, ansi.constData()), 1);
    EXPECT_TRUE(QFile::exists(dir + "/M" + QChar(0xE4) + "rz.png"));

    // No name: the save dialog asks; cancelled, nothing is written. A folder that
    // does not exist fails.
    forms::DialogScript().pushCancel();
    // An empty name opens the save dialog; the queued cancel makes the export return 0 without
    // writing.
    EXPECT_EQ(chart::cePngToFile(h, windowSize, ""), 0);
    EXPECT_EQ(chart::cePngToFile(h, windowSize, "/nonexistent/dir/c.png"), 0);
    forms::DialogScript().reset();
    chart::ceDestroy(h);
}

// Every row of the export table, chosen in the export dialog by its value and sent to a
// file and to the clipboard at the size asked for.
TEST(ChartOutput, EveryExportTypeThroughTheDialog) {
    using chart::engine::ExportDest;
    using chart::engine::ExportSizeUnit;
    Parent parent;
    HWND h = humidityChart(parent.hwnd);
    const QString dir = QString::fromStdString(testsupport::makeTempDir());
    // Each row of the table is written first to a file and then to the clipboard, and the two are
    // compared.
    for (const chart::engine::ExportType &t : chart::engine::exportTypes()) {
        const QString path = dir + "/c." + t.extension;
        auto run = [&](ExportDest dest) {
            // The script is called with the dialog widget before it runs. Combos are set by their
            // item data, not their position, and the ASSERT fails when the value is not among the
            // items.
            chart::ceSetDialogScript([&](QWidget &w) {
                auto choose = [&](const char *name, int value) {
                    auto *c = w.findChild<QComboBox *>(name);
                    c->setCurrentIndex(c->findData(value));
                    ASSERT_EQ(c->currentData().toInt(), value) << name;
                };
                choose("type", int(t.format));
                choose("destination", int(dest));
                choose("units", int(ExportSizeUnit::Pixels));
                w.findChild<QSpinBox *>("width")->setValue(640);
                w.findChild<QSpinBox *>("height")->setValue(320);
                w.findChild<QLineEdit *>("file")->setText(path);
                static_cast<QDialog &>(w).accept();
            });
            EXPECT_EQ(chart::ceExportDialog(h), 1) << t.label;
            // The callback captures this iteration's `t` and `path` by reference, so it is removed
            // before they go out of scope.
            chart::ceSetDialogScript(nullptr);
        };
        run(ExportDest::File);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << t.label;
        const QByteArray body = file.readAll();
        // The clipboard is cleared first, so what is read back can only have come from this
        // export.
        QGuiApplication::clipboard()->clear();
        run(ExportDest::Clipboard);
        const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(clip, nullptr);
        // A text row writes the data table. It begins with the header, the clipboard text equals
        // the file byte for byte, and no image is offered.
        if (!t.picture) {
            EXPECT_TRUE(body.startsWith("Point\t%RH X\t%RH\t")) << t.label;
            EXPECT_EQ(clip->text().toUtf8(), body) << t.label;
            EXPECT_FALSE(clip->hasImage()) << t.label;
            continue;
        }
        QImageReader r(path);
        // QImageReader names the format "jpeg" while the table's extension is "jpg", so that one
        // extension is mapped before comparing.
        EXPECT_EQ(r.format(), QByteArray(t.extension) == "jpg" ? "jpeg" : QByteArray(t.extension)) << t.label;
        if (r.format() == "svg") {
            EXPECT_TRUE(body.contains("viewBox=\"0 0 640 320\""));
            EXPECT_TRUE(body.contains("HUMIDITY"));
        } else {
            EXPECT_EQ(r.size(), QSize(640, 320)) << t.label;
        }
        // Even for SVG, the clipboard's bitmap comes at the size asked for, 640 by 320.
        EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(640, 320)) << t.label;
        // A row with a MIME type must also put data of that type on the clipboard.
        if (t.mime) {
            EXPECT_FALSE(clip->data(t.mime).isEmpty()) << t.label;
        }
    }
    chart::ceDestroy(h);
}

TEST(ChartOutput, ClipboardCarriesImageAndSvg) {
    Parent parent;
    HWND h = humidityChart(parent.hwnd);
    std::int32_t pair[2] = {0, 0};
    // With {0, 0} the clipboard gets the window's size. The SVG export offers both a bitmap and
    // SVG markup under image/svg+xml.
    ASSERT_EQ(chart::ceMetaToClipboard(h, pair), 1);
    const QMimeData *m = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->hasImage());
    EXPECT_TRUE(m->data("image/svg+xml").contains("<svg"));
    ASSERT_EQ(chart::cePngToClipboard(h, pair), 1);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(800, 400));
    chart::ceDestroy(h);
}

TEST(ChartOutput, TextExportIsTabSeparatedWithGapsForNulls) {
    Parent parent;
    HWND h = humidityChart(parent.hwnd, 5);
    chart::ceSetInt(h, 2425, 1); // one decimal
    // Point 2 of subset 1 (T1) is set to 9999, which the text export must write as empty cells.
    setY(h, 1, 2, 9999.0f);
    const QString file = QString::fromStdString(testsupport::makeTempDir()) + "/data.txt";
    QByteArray name = file.toLocal8Bit();
    // Given a name, the text export writes straight to that file.
    ASSERT_EQ(chart::ceTextExportDialog(h, 0, name.constData()), 1);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    // Header plus 5 points gives 6 lines; SkipEmptyParts drops the empty piece after the last
    // newline.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "Point\t%RH X\t%RH\tT1 X\tT1\tT2 X\tT2");
    // Each row is the point number followed by an X and a Y for each of 3 subsets: 1 + 3 × 2 = 7
    // cells.
    QStringList row1 = lines[1].split('\t');
    ASSERT_EQ(row1.size(), 7);
    EXPECT_EQ(row1[0], "1");
    EXPECT_EQ(row1[1], "09/12/2025 10:00:00");
    EXPECT_EQ(row1[2], "55.0");
    QStringList row3 = lines[3].split('\t');
    EXPECT_EQ(row3[3], ""); // the null T1 value
    EXPECT_EQ(row3[4], "");
    EXPECT_EQ(chart::ceTextExportDialog(h, 0, "/nonexistent/dir/x.txt"), 0);
    chart::ceDestroy(h);
}

TEST(ChartOutput, ExportDialogWritesWhatWasChosen) {
    Parent parent;
    HWND h = humidityChart(parent.hwnd);
    const QString file = QString::fromStdString(testsupport::makeTempDir()) + "/chosen.jpg";
    // The dialog starts from the chart's export settings: JPEG to a file in inches.
    chart::ceSetInt(h, chart::id::ExportTypeDef, 2);
    chart::ceSetInt(h, chart::id::ExportDestDef, 1);
    chart::ceSetInt(h, chart::id::ExportSizeDef, 2);
    // The script first checks that the dialog opened on the chart's stored choices, then sets the
    // size and accepts.
    chart::ceSetDialogScript([&](QWidget &w) {
        ASSERT_EQ(w.objectName(), "export");
        EXPECT_EQ(w.findChild<QComboBox *>("type")->currentText(), "JPEG");
        EXPECT_EQ(w.findChild<QComboBox *>("destination")->currentText(), "File");
        EXPECT_EQ(w.findChild<QComboBox *>("units")->currentText(), "Inches");
        // The size is in the chosen unit, inches, so 4 by 2 becomes 384 by 192 pixels.
        w.findChild<QSpinBox *>("width")->setValue(4);
        w.findChild<QSpinBox *>("height")->setValue(2);
        w.findChild<QLineEdit *>("file")->setText(file);
        static_cast<QDialog &>(w).accept();
    });
    EXPECT_EQ(chart::ceExportDialog(h), 1);
    chart::ceSetDialogScript(nullptr);
    QImageReader r(file);
    EXPECT_EQ(r.format(), "jpeg");
    EXPECT_EQ(r.size(), QSize(384, 192)); // 96 pixels an inch
    chart::ceDestroy(h);
}

// A pipe or a device named for an export is refused before anything opens it (a pipe's
// open would wait for a reader, or hand the picture to one); a file the disk cannot take
// is not left in part. The user who chose the name in the export dialog is told why.
TEST(ChartOutput, ExportsRefuseWhatIsNoFileAndSayWhyNothingWasWritten) {
    Parent parent;
    HWND h = humidityChart(parent.hwnd);
    const QString dir = QString::fromStdString(testsupport::makeTempDir());
    const QString pipePath = dir + "/pipe.png";
    // A named pipe is made at a .png path in the temporary folder.
    NamedPipe pipe(pipePath);
    ASSERT_TRUE(pipe.made());
    // The partner waits to open the pipe for reading. An export that opened it for writing would
    // end that wait, which the checks at the end look for.
    PipePartner reader(pipePath, PipePartner::Reader);
    const QByteArray name = pipePath.toLocal8Bit();
    // A terminal of our own as the device: a save that took it for a file could not
    // rename over it (its file system refuses), as it could over /dev/null as root.
    testsupport::PtyPair pty;
    const QString device = QString::fromStdString(pty.slavePath());
    std::int32_t pair[2] = {0, 0};
    // Given the pipe's name directly, every file export must return 0.
    for (auto fn : {chart::ceMetaToFile, chart::ceBmpToFile, chart::ceJpegToFile, chart::cePngToFile})
        EXPECT_EQ(fn(h, pair, name.constData()), 0);
    EXPECT_EQ(chart::ceTextExportDialog(h, 0, name.constData()), 0);
    EXPECT_TRUE(forms::DialogScript().log().empty()); // a caller's name: told by the result

    struct Case {
        const char *name;
        int type; // PNG, or the data as text
        QString file;
        // Left at RLIM_INFINITY, no limit is set. A finite value caps what may be written at that
        // many bytes, too little for a whole PNG or the data text.
        rlim_t diskBytes;
        QString says;
    } cases[] = {
        {"a picture into a pipe", 3, pipePath, RLIM_INFINITY,
         pipePath + " cannot be written as a file: it is a named pipe."},
        {"the text into a device", 4, device, RLIM_INFINITY, device + " cannot be written as a file: it is a device."},
        {"a picture on a full disk", 3, dir + "/full.png", 100,
         "Cannot write file \"" + dir + "/full.png\". File too large"},
        {"the text on a full disk", 4, dir + "/full.txt", 100,
         "Cannot write file \"" + dir + "/full.txt\". File too large"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The message log is emptied before each case, so the single expected message belongs to
        // this case.
        forms::DialogScript().reset();
        chart::ceSetDialogScript([&](QWidget &w) {
            // Here the combos are set by position: 3 is PNG, 4 the text, 1 a file.
            w.findChild<QComboBox *>("type")->setCurrentIndex(c.type);
            w.findChild<QComboBox *>("destination")->setCurrentIndex(1); // file
            w.findChild<QLineEdit *>("file")->setText(c.file);
            static_cast<QDialog &>(w).accept();
        });
        std::optional<testsupport::SmallDisk> disk;
        if (c.diskBytes != RLIM_INFINITY) {
            ASSERT_TRUE(disk.emplace(c.diskBytes).ok());
        }
        const int result = chart::ceExportDialog(h);
        // The limit is lifted as soon as the export returns, so nothing written after is cut
        // short.
        disk.reset();
        chart::ceSetDialogScript(nullptr);
        EXPECT_EQ(result, 0);
        // A name chosen in the dialog gets exactly one message giving the reason.
        EXPECT_EQ(testsupport::messagesSaying(c.says), 1);
    }
    // Still waiting means nothing opened the pipe's write end in any of the cases.
    EXPECT_TRUE(reader.waiting()) << "the pipe was opened";
    EXPECT_FALSE(pipe.blockedAReader());
    // QDir::Files lists regular files only, so the pipe itself does not appear. No full.png, no
    // full.txt and no temporary file may be left behind.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList()); // nothing in part, nothing aside
    chart::ceDestroy(h);
}
