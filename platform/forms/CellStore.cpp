/*
 * Stores the text of a grid's cells compactly. Every non-empty row is one byte record in a single
 * arena, and rowAt_ maps each row to its record's offset or to Empty; reads walk the record's
 * varint-headed cells up to the column. Writes either patch the record that ends the arena
 * (tailRow_) in place, or build a new record in scratch_ and append it, leaving the old one as
 * stale bytes. live_ counts the bytes of records still referenced, and compactIfStale copies them
 * into a fresh arena once stale bytes clearly outweigh live ones.
 */
#include "CellStore.h"

#include <algorithm>
#include <cstring>

namespace forms {

// Record of a row: varint cell count, then each cell as varint (length << 1 | wide)
// followed by its length in bytes (Latin-1) or in UTF-16 units (wide, two bytes each,
// not aligned: copied, never cast). Trailing empty cells are not stored.

namespace {

using Bytes = std::vector<unsigned char>;

// Little-endian groups of seven bits, with the high bit set on every byte but the last: 300 is
// written as 172 then 2. Returns the number of bytes written.
size_t putVarint(unsigned char *out, uint64_t v) {
    size_t n = 0;
    while (v >= 0x80) {
        out[n++] = static_cast<unsigned char>(v | 0x80);
        v >>= 7;
    }
    out[n++] = static_cast<unsigned char>(v);
    return n;
}

void putVarint(Bytes &out, uint64_t v) {
    unsigned char b[10];
    out.insert(out.end(), b, b + putVarint(b, v));
}

uint64_t getVarint(const unsigned char *&p) {
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char b = *p++;
        v |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80)) return v;
    }
}

// Bytes of the cell's text after its header, from the header value.
size_t payloadSize(uint64_t header) { return size_t(header >> 1) * (header & 1 ? 2 : 1); }

const unsigned char *skipCell(const unsigned char *p) {
    const uint64_t h = getVarint(p);
    return p + payloadSize(h);
}

bool isLatin1(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() > 0xFF) return false;
    return true;
}

// The header holds the length in units shifted left once, with the wide flag in bit 0. "ab" gets
// header 4 and two bytes; a three-unit text with a unit above 0xFF gets header 7 and six bytes.
// Empty text always becomes the single byte 0, which the trailing-empty checks rely on.
void putCell(Bytes &out, QStringView text) {
    const bool wide = !isLatin1(text);
    const size_t n = size_t(text.size());
    unsigned char head[10];
    const size_t h = putVarint(head, uint64_t(n) << 1 | (wide ? 1 : 0));
    const size_t at = out.size();
    out.resize(at + h + (wide ? 2 * n : n));
    unsigned char *p = out.data() + at;
    std::memcpy(p, head, h);
    p += h;
    if (wide) {
        std::memcpy(p, text.utf16(), 2 * n);
    } else {
        const char16_t *u = text.utf16();
        for (size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(u[i]);
    }
}

// Wide text is copied byte for byte into a QString of the right length, since the stored units
// need not be aligned.
QString readCell(const unsigned char *p) {
    const uint64_t h = getVarint(p);
    const qsizetype len = qsizetype(h >> 1);
    if (!(h & 1)) return QString::fromLatin1(reinterpret_cast<const char *>(p), len);
    QString s(len, Qt::Uninitialized);
    std::memcpy(s.data(), p, size_t(len) * 2);
    return s;
}

bool cellEquals(const unsigned char *p, QStringView text) {
    const uint64_t h = getVarint(p);
    if (qsizetype(h >> 1) != text.size()) return false;
    if (h & 1) return std::memcmp(p, text.utf16(), size_t(text.size()) * 2) == 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].unicode() != p[i]) return false;
    return true;
}

} // namespace

CellStore::CellStore(int rows, int cols) : rowAt_(size_t(std::max(0, rows)), Empty), cols_(std::max(0, cols)) {}

size_t CellStore::recordSize(const unsigned char *p) {
    const unsigned char *q = p;
    for (uint64_t n = getVarint(q); n > 0; --n) q = skipCell(q);
    return size_t(q - p);
}

// Returns nullptr for a column past the stored count, which is how trailing empty cells read back.
const unsigned char *CellStore::findCell(const unsigned char *p, int col) {
    const uint64_t n = getVarint(p);
    if (uint64_t(col) >= n) return nullptr;
    for (int c = 0; c < col; ++c) p = skipCell(p);
    return p;
}

QString CellStore::cell(int col, int row) const {
    if (row < 0 || row >= rows() || col < 0 || col >= cols_) return {};
    const uint64_t at = rowAt_[size_t(row)];
    if (at == Empty) return {};
    const unsigned char *p = findCell(arena_.data() + at, col);
    return p ? readCell(p) : QString();
}

// Returns true when the stored text changed. Returns false for coordinates outside the grid, for
// text equal to what is stored, and for empty text written past the last stored cell.
bool CellStore::setCell(int col, int row, const QString &text) {
    if (row < 0 || row >= rows() || col < 0 || col >= cols_) return false;
    const uint64_t at = rowAt_[size_t(row)];
    const unsigned char *rec = at == Empty ? nullptr : arena_.data() + at;
    const unsigned char *p = rec;
    const uint64_t n = rec ? getVarint(p) : 0;
    // p: the first cell of the old record.
    if (uint64_t(col) < n) {
        const unsigned char *c = p;
        for (int i = 0; i < col; ++i) c = skipCell(c);
        if (cellEquals(c, text)) return false;
        // Only the record of tailRow_ ends the arena, so growing or shrinking it in place moves no
        // other record. Clearing its last cell goes to the rebuild instead, so that the record
        // loses its trailing empty cells.
        if (row == tailRow_ && (!text.isEmpty() || uint64_t(col) + 1 < n)) {
            // A cell of the newest record is replaced where it lies, the cells after it
            // move (an empty last cell would have to go: that is done below).
            const size_t from = size_t(c - arena_.data()), oldSize = size_t(skipCell(c) - c);
            Bytes &cell = scratch_;
            cell.clear();
            putCell(cell, text);
            if (cell.size() > oldSize)
                arena_.insert(arena_.begin() + std::ptrdiff_t(from), cell.size() - oldSize, 0);
            else
                arena_.erase(arena_.begin() + std::ptrdiff_t(from),
                             arena_.begin() + std::ptrdiff_t(from + oldSize - cell.size()));
            std::memcpy(arena_.data() + from, cell.data(), cell.size());
            live_ = live_ + cell.size() - oldSize;
            return true;
        }
    } else if (text.isEmpty()) {
        return false;
    } else if ((at == Empty || row == tailRow_) && col < 0x7F) {
        // A new last cell of the newest record (or of a new record): the record grows
        // where it lies, empty cells before the new one included.
        size_t added = arena_.size();
        if (at == Empty) {
            rowAt_[size_t(row)] = arena_.size();
            arena_.push_back(0);
            tailRow_ = row;
        }
        // With col below 0x7F, col + 1 fits one varint byte, and the old count n is at most col,
        // so the count is overwritten in place. Example: an empty row given "ab" at column 2
        // becomes count 3, two 0 bytes for the empty cells, header 4 and the two text bytes.
        arena_[size_t(rowAt_[size_t(row)])] = static_cast<unsigned char>(col + 1); // a one-byte count
        arena_.resize(arena_.size() + size_t(uint64_t(col) - n), 0);
        putCell(arena_, text);
        live_ += arena_.size() - added;
        return true;
    }

    // The new record: the old cells before `col` as they are, the new cell, the old
    // cells after it; trailing empty cells dropped. Built after room for the count.
    Bytes &out = scratch_;
    // The count, unknown until trailing empties are dropped, is later written right-aligned in
    // this MaxVarint-byte gap against the first cell, so the record comes out contiguous without
    // moving its cells.
    out.assign(MaxVarint, 0);
    std::vector<size_t> &starts = scratchStarts_;
    starts.clear();
    const uint64_t count = std::max<uint64_t>(n, uint64_t(col) + 1);
    const unsigned char *c = p;
    for (uint64_t i = 0; i < count; ++i) {
        starts.push_back(out.size());
        const unsigned char *next = i < n ? skipCell(c) : c;
        if (i == uint64_t(col))
            putCell(out, text);
        else if (i < n)
            out.insert(out.end(), c, next);
        else
            out.push_back(0); // an empty cell before the new one
        c = next;
    }
    size_t keep = starts.size();
    while (keep > 0 && out[starts[keep - 1]] == 0) --keep;
    if (keep == 0) {
        putRow(row, nullptr, 0);
        return true;
    }
    out.resize(keep < starts.size() ? starts[keep] : out.size());
    unsigned char head[MaxVarint];
    const size_t headSize = putVarint(head, keep);
    std::memcpy(out.data() + MaxVarint - headSize, head, headSize);
    putRow(row, out.data() + MaxVarint - headSize, out.size() - (MaxVarint - headSize));
    return true;
}

// The old record becomes stale, except that one ending the arena is cut off, so rewriting the
// newest record reuses its bytes. A nonzero size appends the new record and makes its row
// tailRow_; size 0 just empties the row.
void CellStore::putRow(int row, const unsigned char *record, size_t size) {
    uint64_t &at = rowAt_[size_t(row)];
    if (at != Empty) {
        const size_t old = recordSize(arena_.data() + at);
        live_ -= old;
        // The newest record is rewritten where it lies.
        if (at + old == arena_.size()) arena_.resize(size_t(at));
        at = Empty;
    }
    if (size > 0) {
        at = arena_.size();
        arena_.insert(arena_.end(), record, record + size);
        live_ += size;
        tailRow_ = row;
    } else if (tailRow_ == row) {
        tailRow_ = -1;
    }
    compactIfStale();
}

// A row-less arena is freed outright. Otherwise a copy runs only when stale bytes exceed live ones
// and reach 4096: with 3000 live bytes in an 8000-byte arena, the 5000 stale bytes trigger it.
void CellStore::compactIfStale() {
    const size_t stale = arena_.size() - live_;
    if (live_ == 0) {
        // Nothing left: give the memory back.
        Bytes().swap(arena_);
        tailRow_ = -1;
        return;
    }
    if (stale <= live_ || stale < 4096) return;
    Bytes next;
    next.reserve(live_ + live_ / 2);
    // Records are copied in row order, so the last non-empty row's record ends the new arena and
    // becomes tailRow_.
    tailRow_ = -1;
    for (size_t r = 0; r < rowAt_.size(); ++r) {
        uint64_t &at = rowAt_[r];
        if (at == Empty) continue;
        const unsigned char *p = arena_.data() + at;
        const size_t size = recordSize(p);
        at = next.size();
        next.insert(next.end(), p, p + size);
        tailRow_ = int(r);
    }
    arena_.swap(next);
}

void CellStore::setRows(int rows) {
    rows = std::max(0, rows);
    if (rows < this->rows()) {
        for (size_t r = size_t(rows); r < rowAt_.size(); ++r)
            if (rowAt_[r] != Empty) live_ -= recordSize(arena_.data() + rowAt_[r]);
        rowAt_.resize(size_t(rows));
        if (tailRow_ >= rows) tailRow_ = -1;
        // The offset table is shrunk only when its capacity exceeds four times its size plus 1024
        // entries, so small trims do not reallocate.
        if (rowAt_.capacity() > 4 * rowAt_.size() + 1024) rowAt_.shrink_to_fit();
        compactIfStale();
    } else {
        rowAt_.resize(size_t(rows), Empty);
    }
}

// Narrowing rebuilds every record into a new arena, cut to the new column count with trailing
// empties dropped. Widening only raises the limit, since setCell never stores a cell at or past
// cols_.
void CellStore::setCols(int cols) {
    cols = std::max(0, cols);
    if (cols < cols_) {
        // Cells beyond the new count must not come back when columns are added again.
        Bytes next;
        Bytes record;
        tailRow_ = -1;
        for (size_t r = 0; r < rowAt_.size(); ++r) {
            uint64_t &at = rowAt_[r];
            if (at == Empty) continue;
            tailRow_ = int(r);
            const unsigned char *p = arena_.data() + at;
            const unsigned char *q = p;
            const uint64_t n = getVarint(q);
            if (n <= uint64_t(cols)) {
                at = next.size();
                next.insert(next.end(), p, p + recordSize(p));
                continue;
            }
            std::vector<const unsigned char *> starts;
            // cols + 1 starts are gathered, so starts[keep] marks the end of the last kept cell
            // even when keep equals cols.
            for (int c = 0; c <= cols; ++c) {
                starts.push_back(q);
                q = skipCell(q);
            }
            int keep = cols;
            while (keep > 0 && *starts[size_t(keep - 1)] == 0) --keep;
            if (keep == 0) {
                at = Empty;
                if (tailRow_ == int(r)) tailRow_ = -1;
                continue;
            }
            record.clear();
            putVarint(record, uint64_t(keep));
            record.insert(record.end(), starts[0], starts[size_t(keep)]);
            at = next.size();
            next.insert(next.end(), record.begin(), record.end());
        }
        arena_.swap(next);
        live_ = arena_.size();
    }
    cols_ = cols;
}

void CellStore::clear() {
    std::fill(rowAt_.begin(), rowAt_.end(), Empty);
    tailRow_ = -1;
    Bytes().swap(arena_);
    live_ = 0;
}

size_t CellStore::bytesHeld() const {
    return rowAt_.capacity() * sizeof(uint64_t) + arena_.capacity() + scratch_.capacity();
}

} // namespace forms
