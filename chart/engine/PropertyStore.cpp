/*
 * Keeps every property of one chart engine object and hands each id to one of several keyed maps
 * by shape. Scalars are keyed by axis * 100000 + id, one-index lists by listKey, two-index grids
 * by gridKey, and data arrays by id, sized Subsets x Points. A compile-time catalogue, sorted and
 * checked for duplicate ids, gives each id's shape and element type. Setters call touch to bump
 * the shared revision counter, except for data-array writes. A change to Subsets or Points re-lays
 * every data array through resizeData before the new counts are stored.
 */
#include "chart/engine/PropertyStore.h"
#include "chart/engine/StoreKeys.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>
#include <type_traits>

namespace chart::engine {

using namespace store;

namespace {

// The element type the catalogue's type name is kept as: enumerations, colours and bools
// are integers.
constexpr ElemType elemTypeOf(std::string_view type) {
    return type == "double"    ? ElemType::Double
           : type == "float"   ? ElemType::Single
           : type == "QString" ? ElemType::String
                               : ElemType::Int;
}
// How each family of the catalogue is kept; the best-fit coefficients [i, j] are one
// index, i * 10 + j.
constexpr Shape kShapeProp = Shape::Scalar, kShapeGet = Shape::Scalar, kShapeArray = Shape::Array1,
                kShapeGetCoeff = Shape::Array1, kShapeArray2 = Shape::Array2;

struct Catalogued {
    int id;
    PropInfo info;
    bool menu; // a popup menu entry (eMenuControl)
};

// #type turns the catalogue's type token into a string, so elemTypeOf and the menu test compare
// type names at compile time. The name eMenuControl itself falls to ElemType::Int.
#define STORE_ENTRY(name, id, family, type, mark)                                                                      \
    Catalogued{id, {kShape##family, elemTypeOf(#type)}, std::string_view(#type) == "eMenuControl"},
// Entries are gathered in the order of the four families, not by id, and resetToDefaults walks
// them in that order.
constexpr Catalogued kCatalogued[] = {SCIGRAPH_PUBLISHED(STORE_ENTRY) SCIGRAPH_PUBLIC(STORE_ENTRY)
                                          SCIGRAPH_READONLY(STORE_ENTRY) SCIGRAPH_ARRAYS(STORE_ENTRY)};
#undef STORE_ENTRY

// A copy sorted by id at compile time, so findCatalogued can binary-search it.
constexpr auto kById = [] {
    std::array<Catalogued, std::size(kCatalogued)> t{};
    std::copy(std::begin(kCatalogued), std::end(kCatalogued), t.begin());
    std::sort(t.begin(), t.end(), [](const Catalogued &a, const Catalogued &b) { return a.id < b.id; });
    return t;
}();

constexpr const Catalogued *findCatalogued(int id) {
    // Returns null when no entry has exactly this id. Because kById is sorted, lower_bound lands
    // on the first entry whose id is not below the one asked for.
    auto it = std::lower_bound(kById.begin(), kById.end(), id, [](const Catalogued &c, int i) { return c.id < i; });
    return it != kById.end() && it->id == id ? &*it : nullptr;
}

// An id names one property, and the engine's own ids none of the control's.
constexpr bool idsUnique() {
    // After sorting, equal ids sit next to each other, so checking neighbours finds every
    // duplicate.
    for (std::size_t i = 1; i < kById.size(); ++i)
        if (kById[i].id == kById[i - 1].id) return false;
    return true;
}
static_assert(idsUnique(), "two properties of the catalogue share an engine id");
// Each engine id in CHART_ENGINE_IDS must be absent from the catalogue. Otherwise propInfo would
// report the catalogue's shape for an id the engine uses for itself.
#define NOT_CATALOGUED(name, id) static_assert(!findCatalogued(id), "engine id " #name " is a property's id too");
CHART_ENGINE_IDS(NOT_CATALOGUED)
#undef NOT_CATALOGUED

const std::set<int> &axisScoped() {
    // Built once, on the first call. Only these ids are routed through WorkingAxis by key,
    // axisNumber and setAxisNumber.
    static const std::set<int> s = {id::YAxisLabel,
                                    id::YAxisColor,
                                    id::YAxisScaleControl,
                                    id::ManualScaleControlY,
                                    id::ManualMinY,
                                    id::ManualMaxY,
                                    id::ManualYAxisTicknLine,
                                    id::ManualYAxisTick,
                                    id::ManualYAxisLine,
                                    id::ShowYAxis,
                                    id::InvertedYAxis,
                                    id::AxisFormatY,
                                    id::ShowTickMarkY,
                                    id::YAxisLongTicks,
                                    id::YAxisWholeNumbers,
                                    id::SpecialScalingY,
                                    id::CustomGridNumbersY,
                                    id::ZoomMinY,
                                    id::ZoomMaxY};
    return s;
}

} // namespace

PropInfo propInfo(int id) {
    // Data-array ids win over the catalogue. An id in neither reads as an Int scalar.
    PropInfo d = dataInfo(id);
    if (d.shape == Shape::Data) return d;
    if (const Catalogued *c = findCatalogued(id)) return c->info;
    return {Shape::Scalar, ElemType::Int};
}

bool isAxisScoped(int id) { return axisScoped().count(id) != 0; }

namespace {

// Elements of one id in a list map: its highest index + 1.
template <class Map> int listCount(const Map &m, int id) {
    std::uint64_t k = 0;
    // The search looks for a key no greater than listKey(id, 0xFFFF). The keyId test rejects a key
    // that belongs to a lower id, and the found key's low 32 bits are the highest index written,
    // so a list written only at index 4 counts 5.
    if (m.lastAtMost(listKey(id, 0xFFFF), k) && keyId(k) == id) return static_cast<int>(k & 0xFFFFFFFFu) + 1;
    return 0;
}

} // namespace

// Construction already consumes one revision number, since resetToDefaults calls touch.
PropertyStore::PropertyStore() { resetToDefaults(); }

void PropertyStore::touch() {
    // The counter is function-static, so it is shared by every store. A write to any store takes a
    // number no other write has had, and equal revisions can only come from copying.
    static std::uint64_t last = 0;
    revision_ = ++last;
}

PropertyStore PropertyStore::withoutData() const {
    // The copy starts from a defaulted store, so data_ stays empty while Subsets and Points carry
    // over. The revision is copied last, so the copy reads as unchanged from its original.
    PropertyStore c;
    c.numbers_ = numbers_;
    c.strings_ = strings_;
    c.arrays_ = arrays_;
    c.stringArrays_ = stringArrays_;
    c.arrays2_ = arrays2_;
    c.stringArrays2_ = stringArrays2_;
    c.subsets_ = subsets_;
    c.points_ = points_;
    c.revision_ = revision_;
    return c;
}

void PropertyStore::resetToDefaults() {
    // Touched before clearing, so a reset counts as a write even when the store already held only
    // defaults.
    touch();
    numbers_.clear();
    strings_.clear();
    arrays_.clear();
    stringArrays_.clear();
    arrays2_.clear();
    stringArrays2_.clear();
    data_.clear();
    subsets_ = 1;
    points_ = 10;
    const std::pair<int, double> defaults[] = {
        {id::ObjectType, 304},
        {id::Subsets, 1},
        {id::Points, 10},
        {id::DeskColor, 0xC0C0C0},
        {id::GraphBackColor, 0xFFFFFF},
        {id::GraphForeColor, 0},
        {id::TextColor, 0},
        {id::ShadowColor, 0x808080},
        {id::MonoDeskColor, 0xFFFFFF},
        {id::MonoGraphBackColor, 0xFFFFFF},
        {id::MonoGraphForeColor, 0},
        {id::MonoTextColor, 0},
        {id::FontSize, 1},
        {id::AllowPopup, 1},
        {id::AllowCustomization, 1},
        {id::AllowExporting, 1},
        {id::AllowMaximization, 1},
        {id::AllowUserInterface, 1},
        {id::ShowLegend, 1},
        {id::DataPrecision, 2},
        {id::NullDataValueY, -1e300},
        {id::NullDataValueX, -1e300},
        {id::ShowAnnotations, 1},
        {id::ShowVertLineAnnotations, 1},
        {id::ShowHorzLineAnnotations, 1},
        {id::ShowGraphAnnotations, 1},
        {id::LineAnnotationTextSize, 100},
        {id::GraphAnnotationTextSize, 100},
        {id::BorderTypes, 0},
        {id::AllowDataHotSpots, 0},
        {id::FontSizeGlobalCntl, 1.0},
        {id::MultiAxisSeparatorSize, 100},
    };
    // These bypass setNumber, so they skip the checks, the resize and per-axis keying. Every
    // default lands at axis 0, the plain id.
    for (auto [k, v] : defaults) numbers_.set(static_cast<std::uint32_t>(k), v);
    // Popup menu entries start shown.
    for (const Catalogued &c : kCatalogued)
        if (c.menu) numbers_.set(static_cast<std::uint32_t>(c.id), 1);
    // -1 is written after the table and the menu loop.
    numbers_.set(id::ZoomMinAxis, -1);
    numbers_.set(id::ZoomMaxAxis, -1);
    strings_.set(id::MainTitleFont, Text("Arial"));
    strings_.set(id::SubTitleFont, Text("Arial"));
    strings_.set(id::LabelFont, Text("Arial"));
}

std::uint32_t PropertyStore::key(int id) const {
    // An axis-scoped id goes to the WorkingAxis slot, and any other id to axis 0. For example,
    // WorkingAxis 2 and id 123 give key 200123. A missing or out-of-range WorkingAxis falls back
    // to axis 0.
    int axis = 0;
    if (isAxisScoped(id)) {
        const double *w = numbers_.find(id::WorkingAxis);
        if (w && *w >= 0 && *w < kMaxAxes) axis = static_cast<int>(*w);
    }
    return static_cast<std::uint32_t>(axis) * 100000u + static_cast<std::uint32_t>(id);
}

bool PropertyStore::setNumber(int id, double v) {
    // No property has a meaning for NaN; an integer one keeps its value when the
    // number does not fit it.
    if (std::isnan(v) || (intTyped(id) && !fitsInt32(v))) return false;
    // setNumber guards this range, so key() normally sees a valid WorkingAxis.
    if (id == id::WorkingAxis && (v < 0 || v >= kMaxAxes))
        return false; // an axis that cannot exist: keep writing to the current one
    // The paint flags change with every paint and are nothing a picture shows; a value
    // written again is no change either (a picture drawn from the old one still holds).
    if (id != id::ImageDirty && id != id::Painting) {
        const double *old = numbers_.find(key(id));
        // Subsets and Points always touch, even when rewritten with the same value.
        if (!old || *old != v || id == id::Subsets || id == id::Points) touch();
    }
    if (id == id::Subsets || id == id::Points) {
        // The count is truncated toward zero, so 2.7 subsets become 2. With Points at 10, Subsets
        // 2,500,000 gives 25,000,000 cells, which is over kMaxDataCells and refused.
        std::int64_t n = static_cast<std::int64_t>(v);
        if (n < 1 || n * (id == id::Subsets ? points_ : subsets_) > kMaxDataCells ||
            (id == id::Subsets && n > kMaxSubsets))
            return false;
        // Stored under the plain id, not key(id), and as the truncated whole number.
        numbers_.set(static_cast<std::uint32_t>(id), static_cast<double>(n));
        // resizeData still reads the old subsets_ and points_, so the new counts are passed in and
        // stored only by resizeData itself.
        resizeData(id == id::Subsets ? static_cast<int>(n) : subsets_,
                   id == id::Points ? static_cast<int>(n) : points_);
        return true;
    }
    numbers_.set(key(id), v);
    return true;
}

double PropertyStore::number(int id) const {
    const double *v = numbers_.find(key(id));
    return v ? *v : 0.0;
}

std::int32_t PropertyStore::integer(int id) const {
    // Truncates toward zero and clamps to the int32 range. For example, 3.9 gives 3, -3.9 gives
    // -3, 1e10 gives 2147483647, and NaN gives 0.
    double v = number(id);
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(v);
}

void PropertyStore::setString(int id, std::string v) {
    touch();
    // Longer texts keep their first 255 bytes. An empty text erases the key, so strings_ never
    // holds an empty text.
    if (v.size() > 255) v.resize(255);
    // An empty text reads as one never set.
    if (v.empty())
        strings_.erase(key(id));
    else
        strings_.set(key(id), Text(v));
}

std::string PropertyStore::string(int id) const {
    const Text *v = strings_.find(key(id));
    return v ? v->str() : std::string();
}

bool PropertyStore::axisHas(int id, int axis) const {
    // The raw key for this axis, with no scoped check. For an id that is not axis-scoped, only
    // axis 0 can match.
    std::uint32_t k = static_cast<std::uint32_t>(axis) * 100000u + static_cast<std::uint32_t>(id);
    return numbers_.contains(k) || strings_.contains(k);
}

double PropertyStore::axisNumber(int id, int axis) const {
    // An id that is not scoped, or an axis out of range, reads through number(), which for a
    // scoped id means the current WorkingAxis.
    if (!isAxisScoped(id) || axis < 0 || axis >= kMaxAxes) return number(id);
    const double *v = numbers_.find(static_cast<std::uint32_t>(axis) * 100000u + static_cast<std::uint32_t>(id));
    return v ? *v : 0.0;
}

bool PropertyStore::setAxisNumber(int id, int axis, double v) {
    // Only scoped ids are accepted here. WorkingAxis is neither read nor changed.
    if (!isAxisScoped(id) || axis < 0 || axis >= kMaxAxes || std::isnan(v) || (intTyped(id) && !fitsInt32(v)))
        return false;
    const std::uint32_t k = static_cast<std::uint32_t>(axis) * 100000u + static_cast<std::uint32_t>(id);
    if (const double *old = numbers_.find(k); !old || *old != v) touch();
    numbers_.set(k, v);
    return true;
}

std::string PropertyStore::axisString(int id, int axis) const {
    if (!isAxisScoped(id) || axis < 0 || axis >= kMaxAxes) return string(id);
    const Text *v = strings_.find(static_cast<std::uint32_t>(axis) * 100000u + static_cast<std::uint32_t>(id));
    return v ? v->str() : std::string();
}

bool PropertyStore::setElem(int id, int index, double v) {
    // Writes always touch, even when the value is unchanged.
    if (!validIndex(index) || (intTyped(id) && !fitsInt32(v))) return false;
    touch();
    arrays_.set(listKey(id, index), v);
    return true;
}

bool PropertyStore::setElemString(int id, int index, std::string v) {
    if (!validIndex(index)) return false;
    touch();
    if (v.size() > 255) v.resize(255);
    if (v.empty())
        stringArrays_.erase(listKey(id, index));
    else
        stringArrays_.set(listKey(id, index), Text(v));
    return true;
}

bool PropertyStore::elem(int id, int index, double &v) const {
    // An index below the list's count but never written reads 0 and still succeeds. An index at or
    // past the count fails.
    if (!validIndex(index) || index >= listCount(arrays_, id)) return false;
    const double *e = arrays_.find(listKey(id, index));
    v = e ? *e : 0.0;
    return true;
}

bool PropertyStore::elemString(int id, int index, std::string &v) const {
    if (!validIndex(index) || index >= listCount(stringArrays_, id)) return false;
    const Text *e = stringArrays_.find(listKey(id, index));
    v = e ? e->str() : std::string();
    return true;
}

int PropertyStore::elemCount(int id) const {
    // The numeric list wins when both a numeric and a text list exist under this id.
    int n = listCount(arrays_, id);
    return n > 0 ? n : listCount(stringArrays_, id);
}

PropertyStore::DataArray *PropertyStore::dataFor(int id, bool create) {
    auto it = data_.find(id);
    if (it != data_.end()) return &it->second;
    if (!create) return nullptr;
    DataArray a;
    a.type = dataInfo(id).type;
    // Double and Single arrays start dense, with every cell 0. Int and String arrays start with
    // empty sparse maps, so their vectors stay empty.
    std::size_t n = static_cast<std::size_t>(subsets_) * static_cast<std::size_t>(points_);
    if (a.type == ElemType::Double)
        a.d.assign(n, 0.0);
    else if (a.type == ElemType::Single)
        a.f.assign(n, 0.0f);
    return &data_.emplace(id, std::move(a)).first->second;
}

const PropertyStore::DataArray *PropertyStore::dataFor(int id) const {
    auto it = data_.find(id);
    return it == data_.end() ? nullptr : &it->second;
}

bool PropertyStore::setElem2(int id, int i, int j, double v) {
    if (dataInfo(id).shape == Shape::Data) {
        // The cell index is i * points + j. For example, i = 2 and j = 3 with 10 points give cell
        // 23. Data-array writes never touch the revision.
        if (i < 0 || j < 0 || i >= subsets_ || j >= points_) return false;
        // Checked before dataFor, so a refused int creates no array.
        if (dataInfo(id).type == ElemType::Int && !fitsInt32(v)) return false;
        DataArray *a = dataFor(id, true);
        std::size_t k = static_cast<std::size_t>(i) * points_ + j;
        switch (a->type) {
            case ElemType::Double: a->d[k] = v; break;
            case ElemType::Single: a->f[k] = static_cast<float>(v); break;
            case ElemType::Int:
                // Zero erases the cell, which keeps the sparse map free of zeros. Reading the cell
                // then gives 0 again.
                if (v == 0)
                    a->i.erase(static_cast<std::uint32_t>(k));
                else
                    a->i.set(static_cast<std::uint32_t>(k), static_cast<std::int32_t>(v));
                break;
            case ElemType::String: return false;
        }
        return true;
    }
    // Every numeric grid value must fit int32, whatever type the id is.
    if (!validIndex(i) || !validIndex(j) || !fitsInt32(v)) return false;
    touch();
    arrays2_.set(gridKey(id, i, j), v);
    return true;
}

bool PropertyStore::setElem2String(int id, int i, int j, std::string v) {
    if (v.size() > 255) v.resize(255);
    if (dataInfo(id).shape == Shape::Data) {
        if (i < 0 || j < 0 || i >= subsets_ || j >= points_ || dataInfo(id).type != ElemType::String) return false;
        auto k = static_cast<std::uint32_t>(static_cast<std::size_t>(i) * points_ + j);
        // Erasing never creates an array. An empty text keeps the sparse map free of empty cells.
        if (v.empty()) {
            if (DataArray *a = dataFor(id, false)) a->s.erase(k);
        } else {
            dataFor(id, true)->s.set(k, Text(v));
        }
        return true;
    }
    if (!validIndex(i) || !validIndex(j)) return false;
    touch();
    // Unlike data arrays and string lists, an empty text is stored here as an entry.
    stringArrays2_.set(gridKey(id, i, j), Text(v));
    return true;
}

bool PropertyStore::elem2(int id, int i, int j, double &v) const {
    if (dataInfo(id).shape == Shape::Data) {
        if (i < 0 || j < 0 || i >= subsets_ || j >= points_) return false;
        const DataArray *a = dataFor(id);
        std::size_t k = static_cast<std::size_t>(i) * points_ + j;
        // A data array never written reads as all zeros, within bounds.
        if (!a) {
            v = 0;
            return true;
        }
        switch (a->type) {
            case ElemType::Double: v = a->d[k]; return true;
            case ElemType::Single: v = a->f[k]; return true;
            case ElemType::Int: {
                const std::int32_t *e = a->i.find(static_cast<std::uint32_t>(k));
                v = e ? *e : 0;
                return true;
            }
            case ElemType::String: return false;
        }
        return false;
    }
    if (!validIndex(i) || !validIndex(j)) return false;
    const double *e = arrays2_.find(gridKey(id, i, j));
    // A missing grid entry fails, unlike a missing list element or data cell.
    if (!e) return false;
    v = *e;
    return true;
}

bool PropertyStore::elem2String(int id, int i, int j, std::string &v) const {
    if (dataInfo(id).shape == Shape::Data) {
        if (i < 0 || j < 0 || i >= subsets_ || j >= points_ || dataInfo(id).type != ElemType::String) return false;
        const DataArray *a = dataFor(id);
        // A missing array or cell reads as an empty text and still succeeds.
        const Text *e = a ? a->s.find(static_cast<std::uint32_t>(static_cast<std::size_t>(i) * points_ + j)) : nullptr;
        v = e ? e->str() : std::string();
        return true;
    }
    if (!validIndex(i) || !validIndex(j)) return false;
    const Text *e = stringArrays2_.find(gridKey(id, i, j));
    if (!e) return false;
    v = e->str();
    return true;
}

const double *PropertyStore::dataDoubles(int id, int subset) const {
    const DataArray *a = dataFor(id);
    if (!a || a->type != ElemType::Double || subset < 0 || subset >= subsets_) return nullptr;
    // The row of subset s starts at s * points. The pointer is valid only until resizeData or
    // shiftData replaces the vector.
    return a->d.data() + static_cast<std::size_t>(subset) * points_;
}

const float *PropertyStore::dataSingles(int id, int subset) const {
    const DataArray *a = dataFor(id);
    if (!a || a->type != ElemType::Single || subset < 0 || subset >= subsets_) return nullptr;
    return a->f.data() + static_cast<std::size_t>(subset) * points_;
}

void PropertyStore::resizeData(int subsets, int points) {
    auto keep = [&](std::uint32_t cell, std::uint32_t &moved) {
        // The cell is decoded with the old points_ and encoded with the new count. With old points
        // 10, cell 23 is subset 2, point 3. With new points 5 it becomes 13. With new points 3 it
        // is dropped, because point 3 no longer exists.
        std::uint32_t s = cell / static_cast<std::uint32_t>(points_), p = cell % static_cast<std::uint32_t>(points_);
        if (s >= static_cast<std::uint32_t>(subsets) || p >= static_cast<std::uint32_t>(points)) return false;
        moved = s * static_cast<std::uint32_t>(points) + p;
        return true;
    };
    for (auto &[id, a] : data_) {
        auto move = [&](auto &v, auto fill) {
            // A new vector sized for the new counts, filled with zeros. Only the overlap of the
            // old and new grids is moved across.
            std::remove_reference_t<decltype(v)> n(static_cast<std::size_t>(subsets) * points, fill);
            for (int s = 0; s < std::min(subsets, subsets_); ++s)
                for (int p = 0; p < std::min(points, points_); ++p)
                    n[static_cast<std::size_t>(s) * points + p] =
                        std::move(v[static_cast<std::size_t>(s) * points_ + p]);
            v = std::move(n);
        };
        // Cells keep their order: subset, then point.
        auto moveCells = [&](auto &cells) {
            std::remove_reference_t<decltype(cells)> n;
            // Rebuilt into a fresh map, because the positions of kept cells change with the point
            // count.
            cells.forEach([&](std::uint32_t cell, const auto &v) {
                std::uint32_t to;
                if (keep(cell, to)) n.set(to, v);
            });
            cells = std::move(n);
        };
        switch (a.type) {
            case ElemType::Double: move(a.d, 0.0); break;
            case ElemType::Single: move(a.f, 0.0f); break;
            case ElemType::Int: moveCells(a.i); break;
            case ElemType::String: moveCells(a.s); break;
        }
    }
    // Assigned last, because keep and move read the old counts while they run.
    subsets_ = subsets;
    points_ = points;
}

namespace {
template <class T> void shiftVector(std::vector<T> &v, int subsets, int points, const T *values) {
    for (int s = 0; s < subsets; ++s) {
        // Each row holds points values, while the new values arrive 100 per subset. The caller
        // must give subsets * 100 of them.
        T *row = v.data() + static_cast<std::size_t>(s) * points;
        const T *src = values + static_cast<std::size_t>(s) * 100;
        if (points > 100) {
            // Say points is 250. Elements 100 to 249 move to 0 to 149, and the 100 new values fill
            // 150 to 249.
            std::move(row + 100, row + points, row);
            std::copy(src, src + 100, row + points - 100);
        } else {
            // Fewer points than the shift: only the newest of the given values remain.
            std::copy(src + (100 - points), src + 100, row);
        }
    }
}
} // namespace

void PropertyStore::shiftData(int id, const double *values) {
    // Int and String arrays, which are sparse, are not shifted. The revision is not touched.
    if (!values || dataInfo(id).shape != Shape::Data || sparseData(dataInfo(id).type)) return;
    DataArray *a = dataFor(id, true);
    if (a->type == ElemType::Double) {
        shiftVector(a->d, subsets_, points_, values);
    } else if (a->type == ElemType::Single) {
        // The doubles are narrowed to float, so that one shiftVector serves the stored type.
        std::vector<float> f(values, values + static_cast<std::size_t>(subsets_) * 100);
        shiftVector(a->f, subsets_, points_, f.data());
    }
}

void PropertyStore::shiftData(int id, const float *values) {
    if (!values || dataInfo(id).shape != Shape::Data || sparseData(dataInfo(id).type)) return;
    DataArray *a = dataFor(id, true);
    if (a->type == ElemType::Single) {
        shiftVector(a->f, subsets_, points_, values);
    } else if (a->type == ElemType::Double) {
        // The floats are widened to double for a Double array.
        std::vector<double> d(values, values + static_cast<std::size_t>(subsets_) * 100);
        shiftVector(a->d, subsets_, points_, d.data());
    }
}

bool PropertyStore::operator==(const PropertyStore &o) const {
    // The revision is left out, so stores with the same contents compare equal whatever their
    // histories.
    return numbers_ == o.numbers_ && strings_ == o.strings_ && arrays_ == o.arrays_ &&
           stringArrays_ == o.stringArrays_ && arrays2_ == o.arrays2_ && stringArrays2_ == o.stringArrays2_ &&
           data_ == o.data_ && subsets_ == o.subsets_ && points_ == o.points_;
}

} // namespace chart::engine
