#pragma once
// The types the chart is exported as, in one table: what the export dialog calls them,
// the extension of their files, what goes on the clipboard, how the chart's properties
// shape a file and how each is written. The dialog's other two choices, destination
// and size units, are tables here too. Each table is valued as the control's
// enumeration of that choice (ExportTypeDef, ExportDestDef, ExportSizeDef), which the
// dialog starts from.

#include "chart/engine/Engine.h"

#include <QSize>
#include <QString>

#include <optional>
#include <span>

class QIODevice;

namespace chart::engine {

struct ExportOptions {
    std::optional<QString> title; // of a vector picture
    int quality = -1;             // of a JPEG image; -1: the writer's own
};

struct ExportType {
    Engine::ExportFormat format;
    const char *label;     // in the export dialog
    const char *extension; // of its files
    // A picture goes on the clipboard as an image, with its own data beside it when it
    // names a mime type; the data text goes there as text alone.
    bool picture;
    const char *mime;
    // What the chart's properties add to a file of this type; null: nothing.
    ExportOptions (*options)(const PropertyStore &props);
    bool (*write)(const Engine &engine, QSize size, QIODevice &out, const ExportOptions &options);
};

// In the export dialog's order.
std::span<const ExportType> exportTypes();
const ExportType &exportType(Engine::ExportFormat format);

// Where the export dialog sends it.
enum class ExportDest { Clipboard, File, Printer };
struct ExportDestination {
    ExportDest dest;
    const char *label;
};
std::span<const ExportDestination> exportDestinations();

// The units of the size asked for; sizes in physical units are taken at 96 pixels per
// inch.
enum class ExportSizeUnit { Pixels, Millimeters, Inches, Points };
struct ExportUnit {
    ExportSizeUnit unit;
    const char *label;
    double pixels; // per unit
};
std::span<const ExportUnit> exportUnits();

} // namespace chart::engine
