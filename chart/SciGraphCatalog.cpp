/*
 * Builds the chart control's property catalogue from the X-macro lists and maps the enumerations
 * that the engine encodes differently. Each list is expanded once through SCIGRAPH_INFO, with the
 * macro group redefined before it. As a result every entry carries its group, and the table runs
 * Published, Public, ReadOnly, Array in that order. kindOf derives each entry's Kind from its C++
 * type at compile time, and static_asserts tie the export enumerations to the engine's values. The
 * three translated enumerations map through code tables or a formula, searched linearly when
 * reading back.
 */
#include "chart/SciGraphCatalog.h"

#include <QString>

#include "chart/engine/Export.h"
#include "platform/forms/WinControl.h"

namespace scigraph {

namespace {

using forms::TColor;

// TColor is tested as its own type, so it is told apart from int here only if it is a distinct
// type and not an alias. Any type other than the six listed must be a one-byte enumeration.
template <class T> constexpr Kind kindOf() {
    if constexpr (std::is_same_v<T, bool>)
        return Kind::Bool;
    else if constexpr (std::is_same_v<T, int>)
        return Kind::Int;
    else if constexpr (std::is_same_v<T, TColor>)
        return Kind::Color;
    else if constexpr (std::is_same_v<T, double>)
        return Kind::Double;
    else if constexpr (std::is_same_v<T, float>)
        return Kind::Single;
    else if constexpr (std::is_same_v<T, QString>)
        return Kind::String;
    else {
        // A wider enumeration or any other type stops compilation here instead of getting a wrong
        // Kind.
        static_assert(std::is_enum_v<T> && sizeof(T) == 1);
        return Kind::Enum;
    }
}

} // namespace

// group is not a macro parameter: it resolves to whichever definition is in force where the list
// expands. #type keeps the type's spelling as text.
#define SCIGRAPH_INFO(name, id, family, type, mark)                                                                    \
    PropertyInfo{#name, id, group, Family::family, kindOf<type>(), #type, Mark::mark},

const PropertyInfo kProperties[] = {
#define group Group::Published
    SCIGRAPH_PUBLISHED(SCIGRAPH_INFO)
#undef group
#define group Group::Public
        SCIGRAPH_PUBLIC(SCIGRAPH_INFO)
#undef group
#define group Group::ReadOnly
            SCIGRAPH_READONLY(SCIGRAPH_INFO)
#undef group
#define group Group::Array
                SCIGRAPH_ARRAYS(SCIGRAPH_INFO)
#undef group
};
#undef SCIGRAPH_INFO

// The count comes from the array itself, so adding a property to a list needs no edit here.
const std::size_t kPropertyCount = std::size(kProperties);

// Linear scan with exact, case-sensitive comparison; with duplicate names, the first in table
// order wins.
const PropertyInfo *findProperty(std::string_view name) {
    for (const PropertyInfo &p : kProperties)
        if (name == p.name) return &p;
    return nullptr;
}

namespace {

// The engine's export dialog starts from ExportTypeDef, ExportDestDef and ExportSizeDef
// and reads each as its own enumeration of that choice.
using chart::engine::ExportDest;
using chart::engine::ExportSizeUnit;
using ExportFormat = chart::engine::Engine::ExportFormat;
// A renumbering on either side breaks the build here instead of silently giving the export dialog
// a wrong default.
static_assert(int(ExportFormat::Metafile) == sgExportMetafile && int(ExportFormat::Bmp) == sgExportBmp &&
                  int(ExportFormat::Jpeg) == sgExportJpeg && int(ExportFormat::Png) == sgExportPng &&
                  int(ExportFormat::Text) == sgExportText && EnumSize<eExportTypeDef>::value == 5,
              "ExportTypeDef and the engine's export types disagree");
static_assert(int(ExportDest::Clipboard) == sgExportToClipboard && int(ExportDest::File) == sgExportToFile &&
                  int(ExportDest::Printer) == sgExportToPrinter && EnumSize<eExportDestDef>::value == 3,
              "ExportDestDef and the engine's export destinations disagree");
static_assert(int(ExportSizeUnit::Pixels) == sgExportNoSizeOrPixels &&
                  int(ExportSizeUnit::Millimeters) == sgExportMillimeters &&
                  int(ExportSizeUnit::Inches) == sgExportInches && int(ExportSizeUnit::Points) == sgExportPoints &&
                  EnumSize<eExportSizeDef>::value == 4,
              "ExportSizeDef and the engine's export size units disagree");

// The index is the enumeration ordinal and the value the engine code: ordinal 4 sends 13, and code
// 13 reads back as ordinal 4.
constexpr int kPlottingMethodCodes[] = {0, 2, 4, 8, 13, 15, 16, 12, 17, 3, 1, 11, 21, 22, 23, 24};
constexpr int kPlottingMethodIICodes[] = {0, 2, 8, 13, 15, 16, 17, 21, 22};
static_assert(std::size(kPlottingMethodCodes) == EnumSize<ePlottingMethod>::value);
static_assert(std::size(kPlottingMethodIICodes) == EnumSize<ePlottingMethodII>::value);

// Ordinals 0..27 of the table annotation location; the overlap members above have no
// engine code of their own.
constexpr int taLocationCode(int ordinal) {
    // Three runs: 0 to 15 pass unchanged, 16 to 21 become 100 to 105, and 22 to 27 become 200 to
    // 205. Ordinal 18 gives 100 + 2 = 102, and any ordinal above 27 gives 0.
    if (ordinal <= 15) return ordinal;
    if (ordinal <= 21) return 100 + (ordinal - 16);
    if (ordinal <= 27) return 200 + (ordinal - 22);
    return 0;
}

// Linear search over the table; a code that is not in it gives ordinal 0.
template <class E, std::size_t N> E lookupOrdinal(const int (&codes)[N], int code) {
    for (std::size_t i = 0; i < N; ++i)
        if (codes[i] == code) return E(i);
    return E(0);
}

} // namespace

template <> int enumToEngine(ePlottingMethod value) {
    // An ordinal beyond the table sends code 0 instead of reading past the array.
    return value < std::size(kPlottingMethodCodes) ? kPlottingMethodCodes[value] : 0;
}

template <> ePlottingMethod enumFromEngine(int code) {
    return lookupOrdinal<ePlottingMethod>(kPlottingMethodCodes, code);
}

template <> int enumToEngine(ePlottingMethodII value) {
    return value < std::size(kPlottingMethodIICodes) ? kPlottingMethodIICodes[value] : 0;
}

template <> ePlottingMethodII enumFromEngine(int code) {
    return lookupOrdinal<ePlottingMethodII>(kPlottingMethodIICodes, code);
}

template <> int enumToEngine(eTALocation value) { return taLocationCode(value); }

template <> eTALocation enumFromEngine(int code) {
    // Inverts taLocationCode by trying each ordinal in turn. Code 0 matches ordinal 0 first, so
    // the overlap members above 27, which also send 0, read back as ordinal 0.
    for (int i = 0; i <= 27; ++i)
        if (taLocationCode(i) == code) return eTALocation(i);
    return eTALocation(0);
}

} // namespace scigraph
