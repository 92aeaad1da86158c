#pragma once
// The chart control's property catalogue: every property with its engine id, family,
// type and mark, from the lists in chart/engine/PropertyCatalog.h (the one place a
// property is written), as a table to look names up in; and the translation of
// enumeration values to engine codes. The accessors of SciGraph are generated from the
// same lists (SciGraphCtl.h).

#include <cstddef>
#include <string_view>

#include "chart/SciGraphEnums.h"
#include "chart/engine/PropertyCatalog.h"

namespace scigraph {

enum class Group { Published, Public, ReadOnly, Array };
enum class Family { Prop, Array, Array2, Get, GetCoeff };
enum class Kind { Bool, Int, Enum, Color, Double, Single, String };
enum class Mark { N, R, RawColor };

struct PropertyInfo {
    const char *name;
    int id;
    Group group;
    Family family;
    Kind kind;
    const char *type;
    Mark mark;
};

// Name of the command property and its three argument fields: they belong to the
// control itself, not to an engine property.
inline constexpr const char *kCommandFields[] = {"SGactions", "SGnarg1", "SGnarg2", "SGstrarg1"};

extern const PropertyInfo kProperties[];
extern const std::size_t kPropertyCount;

// The entry of a property by name, or nullptr.
const PropertyInfo *findProperty(std::string_view name);

// Enumeration values to engine codes and back. An enumeration passes its ordinal
// unchanged, but for the three translated types; for those an engine code outside the
// translation reads as ordinal 0.
template <class E> constexpr int enumToEngine(E value) { return int(value); }
template <class E> constexpr E enumFromEngine(int code) { return E(static_cast<unsigned char>(code)); }
template <> int enumToEngine(ePlottingMethod value);
template <> ePlottingMethod enumFromEngine(int code);
template <> int enumToEngine(ePlottingMethodII value);
template <> ePlottingMethodII enumFromEngine(int code);
template <> int enumToEngine(eTALocation value);
template <> eTALocation enumFromEngine(int code);

} // namespace scigraph
