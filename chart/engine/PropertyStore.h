#pragma once
// Every property of one engine object, by id: scalars (int, double, single, string),
// arrays with one index and with two, and the data arrays sized by Subsets x Points.
// The element type of an id comes from the property catalogue (PropertyCatalog.h); ids
// outside it are kept as int32 (arrays) or single (memory calls), the narrowest width,
// so that a caller's pointer is never read or written past a value it could have meant.
//
// Y-axis settings are kept per axis: while WorkingAxis is k they read and write axis k
// (an axis never set reads 0 / empty, its own default).
//
// Threads: a store is written by one thread at a time (its engine's, the GUI thread).
// The const members only read: no cache and no lazy state, so any number of threads
// may read one store at once, as the frame builder's readers do, provided nothing
// writes it meanwhile. The store takes no lock: whoever hands it to readers waits for
// them before the next write (buildFrame joins its readers before it returns).

#include "chart/engine/ChunkMap.h"
#include "chart/engine/PropertyCatalog.h"
#include "chart/engine/Text.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace chart::engine {

enum class ElemType : std::uint8_t { Int, Double, Single, String };
enum class Shape : std::uint8_t { Scalar, Array1, Array2, Data };

struct PropInfo {
    Shape shape;
    ElemType type;
};
// Shape and type of an id as the engine sees it.
PropInfo propInfo(int id);
// Ids kept once per y axis.
bool isAxisScoped(int id);

constexpr int kMaxAxes = 16;
// Highest index kept for one-index arrays and for each index of two-index arrays that
// are not data arrays; a write past it is ignored.
constexpr int kMaxArrayIndex = 9999;
// Subsets x Points is bounded so that a typo cannot ask for gigabytes.
constexpr std::int64_t kMaxDataCells = 20'000'000;
// Each subset costs a frame its own drawing however few its points: bounded so that a
// frame of any chart the engine holds is drawn in well under a second.
constexpr int kMaxSubsets = 100'000;

class PropertyStore {
public:
    PropertyStore();

    void resetToDefaults();

    // Scalars. number() returns 0 for an id never set and without default. A setter
    // returns false when it refused the value (NaN; a number an integer property cannot
    // hold; an axis, subset or point count that cannot be) and then stores nothing.
    bool setNumber(int id, double v);
    double number(int id) const;
    std::int32_t integer(int id) const;
    void setString(int id, std::string v);
    std::string string(int id) const;
    // Scalar of a given y axis, ignoring WorkingAxis (axis-scoped ids only; others
    // read the plain value).
    double axisNumber(int id, int axis) const;
    std::string axisString(int id, int axis) const;
    bool axisHas(int id, int axis) const;
    bool setAxisNumber(int id, int axis, double v);

    // One-index arrays: false when the index is out of range (nothing stored). Elements
    // below the highest one written read 0 or empty.
    bool setElem(int id, int index, double v);
    bool setElemString(int id, int index, std::string v);
    bool elem(int id, int index, double &v) const;
    bool elemString(int id, int index, std::string &v) const;
    // Number of elements (highest index written + 1; of a string array, the highest
    // holding a text).
    int elemCount(int id) const;

    // Two-index arrays; data arrays are bounded by Subsets x Points. Of the data
    // arrays, the per-point colours, types and labels keep only the cells written (a
    // zero, an empty text reads as never written).
    bool setElem2(int id, int i, int j, double v);
    bool setElem2String(int id, int i, int j, std::string v);
    bool elem2(int id, int i, int j, double &v) const;
    bool elem2String(int id, int i, int j, std::string &v) const;

    int subsets() const { return subsets_; }
    int points() const { return points_; }

    // Direct access for rendering: values of subset s (points() of them), or null when
    // the array was never written.
    const double *dataDoubles(int id, int subset) const;
    const float *dataSingles(int id, int subset) const;

    // The 100-point shift: drop the first 100 points of every subset of the array, move
    // the rest down and put values[s * 100 .. s * 100 + 99] into the last 100 places.
    void shiftData(int id, const double *values);
    void shiftData(int id, const float *values);

    // Versioned binary image of everything: stateSize() bytes, which writeState puts at
    // out. fromBytes refuses (false, store unchanged) anything it did not write, and
    // what it loads takes at most a few times the block's size.
    std::size_t stateSize() const;
    // The largest image a store writes or reads: a reader may refuse a longer one before
    // it allocates anything for it.
    static std::size_t maxStateSize();
    void writeState(unsigned char *out) const;
    std::vector<unsigned char> toBytes() const;
    bool fromBytes(const unsigned char *data, std::size_t size);

    bool operator==(const PropertyStore &o) const;

    // Changes with every write other than to the data arrays, to the paint flags (image
    // dirty, painting) and of a number that already holds the value written; equal
    // revisions mean equal properties but for those (a copy keeps its original's until
    // either is written).
    std::uint64_t revision() const { return revision_; }
    // A copy without the data arrays (Subsets and Points stay).
    PropertyStore withoutData() const;

private:
    std::uint32_t key(int id) const;
    void resizeData(int subsets, int points);
    template <class W> void write(W &w) const;
    template <bool Build> static bool read(const unsigned char *data, std::size_t size, PropertyStore *into);

    struct DataArray {
        ElemType type = ElemType::Single;
        std::vector<double> d;
        std::vector<float> f;
        ChunkMap<std::uint32_t, std::int32_t> i; // cells not 0
        ChunkMap<std::uint32_t, Text> s;         // cells not empty
        bool operator==(const DataArray &) const = default;
    };
    DataArray *dataFor(int id, bool create);
    const DataArray *dataFor(int id) const;

    // Lists are keyed by id and index, grids by id, row and column (see the source).
    ChunkMap<std::uint32_t, double> numbers_;
    ChunkMap<std::uint32_t, Text> strings_; // none empty
    ChunkMap<std::uint64_t, double> arrays_;
    ChunkMap<std::uint64_t, Text> stringArrays_; // none empty
    ChunkMap<std::uint64_t, double> arrays2_;
    ChunkMap<std::uint64_t, Text> stringArrays2_;
    std::map<int, DataArray> data_;
    int subsets_ = 1;
    int points_ = 10;
    std::uint64_t revision_ = 0;
    void touch();
};

} // namespace chart::engine
