// Pictures of the chart and its data text into files and onto the clipboard.

#include "chart/engine/Engine.h"
#include "chart/engine/Export.h"
#include "chart/engine/Renderer.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/RegularFile.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>

namespace chart::engine {

namespace {

// The pair is used only when both values are positive, each clamped to 16..8000: {10, 9000}
// becomes 16×8000. Otherwise the window size is used.
QSize exportSize(const std::int32_t *pair, int w, int h) {
    if (pair && pair[0] > 0 && pair[1] > 0) return QSize(std::clamp(pair[0], 16, 8000), std::clamp(pair[1], 16, 8000));
    return QSize(w, h);
}

// The picture as drawn, in SVG: the metafile of a system that has none.
bool writeSvg(const Engine &e, QSize size, QIODevice &out, const ExportOptions &o) {
    // Draws the chart straight into SVG with a fresh Layout, and the view box is in pixels at the
    // export size. Fails if the painter cannot begin or end.
    QSvgGenerator svg;
    svg.setOutputDevice(&out);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    if (o.title) svg.setTitle(*o.title);
    QPainter g;
    if (!g.begin(&svg)) return false;
    Layout L;
    renderChart(e.props(), g, size.width(), size.height(), L);
    return g.end();
}

template <const char *Format, bool Opaque>
bool writeImage(const Engine &e, QSize size, QIODevice &out, const ExportOptions &o) {
    // Goes through renderImage. Opaque formats (BMP, JPEG) are converted to RGB32, dropping alpha,
    // while PNG keeps it.
    QImage img = e.renderImage(size.width(), size.height());
    if constexpr (Opaque) img = img.convertToFormat(QImage::Format_RGB32);
    return img.save(&out, Format, o.quality);
}

// The data as text (dataText): not a picture, so of no size.
bool writeText(const Engine &e, QSize, QIODevice &out, const ExportOptions &) {
    // Writes UTF-8 and succeeds only if every byte was written.
    const QByteArray bytes = e.dataText().toUtf8();
    return out.write(bytes) == bytes.size();
}

// A vector picture carries the chart's main title.
ExportOptions titled(const PropertyStore &p) {
    ExportOptions o;
    o.title = fromAnsi(p.string(id::MainTitle));
    return o;
}

// A JPEG image is written at the chart's quality when it names one.
ExportOptions jpegQuality(const PropertyStore &p) {
    ExportOptions o;
    // A JpgQuality of 0 or less leaves the default; 150 is capped at 100.
    if (p.integer(id::JpgQuality) > 0) o.quality = std::clamp(p.integer(id::JpgQuality), 1, 100);
    return o;
}

constexpr char kBmp[] = "BMP", kJpeg[] = "JPG", kPng[] = "PNG";

using Format = Engine::ExportFormat;
// Table order is the order shown in the export dialog. `picture` false makes the dialog and the
// clipboard treat Text as data text. A non-null mime type adds an encoded clipboard format.
const ExportType kTypes[] = {
    {Format::Metafile, "Metafile", "svg", true, "image/svg+xml", titled, writeSvg},
    {Format::Bmp, "BMP", "bmp", true, nullptr, nullptr, writeImage<kBmp, true>},
    {Format::Jpeg, "JPEG", "jpg", true, "image/jpeg", jpegQuality, writeImage<kJpeg, true>},
    {Format::Png, "PNG", "png", true, nullptr, nullptr, writeImage<kPng, false>},
    {Format::Text, "Text", "txt", false, nullptr, nullptr, writeText},
};

const ExportDestination kDestinations[] = {
    {ExportDest::Clipboard, "Clipboard"},
    {ExportDest::File, "File"},
    {ExportDest::Printer, "Printer"},
};

// Pixels per unit at 96 per inch: 1 inch is 96, 1 point ≈ 1.33, 1 millimetre ≈ 3.78.
const ExportUnit kUnits[] = {
    {ExportSizeUnit::Pixels, "Pixels", 1.0},
    {ExportSizeUnit::Millimeters, "Millimeters", 96.0 / 25.4},
    {ExportSizeUnit::Inches, "Inches", 96.0},
    {ExportSizeUnit::Points, "Points", 96.0 / 72.0},
};

} // namespace

std::span<const ExportType> exportTypes() { return kTypes; }

const ExportType &exportType(Engine::ExportFormat format) {
    for (const ExportType &t : kTypes)
        if (t.format == format) return t;
    // An unlisted format falls back to the Metafile entry.
    return kTypes[0];
}

std::span<const ExportDestination> exportDestinations() { return kDestinations; }
std::span<const ExportUnit> exportUnits() { return kUnits; }

bool Engine::writeExport(ExportFormat f, const std::int32_t *pair, const QString &path, QString *error) {
    const ExportType &t = exportType(f);
    const ExportOptions o = t.options ? t.options(props_) : ExportOptions{};
    forms::RegularSaveFile file;
    // A file that cannot be created returns false, with the reason left to Create.
    if (file.Create(path, error) != forms::FileOpen::Opened) return false;
    // A failed write discards the file through cancelWriting instead of committing it, so only a
    // complete export replaces the target.
    if (!t.write(*this, exportSize(pair, width(), height()), file, o)) {
        if (error)
            *error =
                QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString());
        file.cancelWriting();
        return false;
    }
    return file.Commit(error);
}

int Engine::exportToFile(ExportFormat f, const std::int32_t *pair, const char *file) {
    QString path = QString::fromLatin1(file ? file : "");
    // True when the path is about to come from the save dialog, which also decides whether a
    // failure is shown.
    const bool chosen = path.isEmpty();
    if (chosen) {
        const char *ext = exportType(f).extension;
        forms::TSaveDialog sd;
        sd.DefaultExt = ext;
        sd.Filter = QString("%1 files (*.%2)|*.%2|All files|*").arg(QString(ext).toUpper(), ext);
        if (!sd.Execute()) return 0;
        path = sd.FileName;
    }
    QString error;
    if (writeExport(f, pair, path, &error)) return 1;
    // A name the user chose is told why nothing was written; a caller's, by the result.
    if (chosen) forms::ShowMessage(error);
    return 0;
}

int Engine::exportToClipboard(ExportFormat f, const std::int32_t *pair) {
    QClipboard *clip = QGuiApplication::clipboard();
    if (!clip) return 0;
    const ExportType &t = exportType(f);
    QSize sz = exportSize(pair, width(), height());
    // Text puts only the data text on the clipboard. Pictures always add image data, plus, for
    // types with a mime type, their encoded bytes; if encoding fails only that extra format is
    // left out.
    auto *mime = new QMimeData;
    if (!t.picture) {
        mime->setText(dataText());
    } else {
        mime->setImageData(renderImage(sz.width(), sz.height()));
        if (t.mime) {
            QBuffer buf;
            buf.open(QIODevice::WriteOnly);
            if (t.write(*this, sz, buf, ExportOptions{})) mime->setData(t.mime, buf.data());
        }
    }
    // The clipboard takes the mime data; 1 is returned once it is set.
    clip->setMimeData(mime);
    return 1;
}

} // namespace chart::engine
