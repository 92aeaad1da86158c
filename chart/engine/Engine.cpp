/*
 * Implements the chart engine behind each chart window. A registry keyed by window handle owns
 * every engine, and callers reach one through find, then set and read its properties, redraw it
 * and save or load its state. Property calls consult propInfo to choose how many bytes to read or
 * write and in which type. Edits made through the custom* methods record the value they replaced
 * so that reinitCustoms can restore it, while a direct set by the program drops that record.
 * Drawing runs through rebuild, which renders into the drawn_ image (redrawing only moved curves
 * when it can) and hands it, with a replayable recording, to a metafile handle.
 */
#include "chart/engine/Engine.h"

#include "chart/engine/EngineIds.h"
#include "chart/engine/Gdi.h"
#include "chart/engine/Renderer.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace chart::engine {

namespace {

// Owns every live engine, keyed by its window handle stored as an integer. Erasing an entry
// deletes the engine unless destroy has moved it out first.
std::unordered_map<std::intptr_t, std::unique_ptr<Engine>> &engines() {
    static std::unordered_map<std::intptr_t, std::unique_ptr<Engine>> m;
    return m;
}

// Objects destroyed while busy, deleted when their last call ends.
std::vector<std::unique_ptr<Engine>> &doomed() {
    // Entries leave this list in Busy's destructor once the engine's busy count reaches zero, and
    // leaving the list deletes them.
    static std::vector<std::unique_ptr<Engine>> v;
    return v;
}

// Writes at most 255 characters plus a terminating zero, so the buffer must hold 256 bytes. A
// 300-character string comes back as its first 255.
void copyString(char *buffer256, const std::string &s) {
    std::size_t n = std::min<std::size_t>(s.size(), 255);
    std::memcpy(buffer256, s.data(), n);
    buffer256[n] = 0;
}

// An element's number into the caller's buffer in the element's own type.
void writeNumber(ElemType type, double v, void *out) {
    // Double writes 8 bytes and Single writes a 4-byte float. Every other type, Int included,
    // writes a 4-byte int32 truncated toward zero, so 3.9 becomes 3 and -2.7 becomes -2.
    switch (type) {
        case ElemType::Double: std::memcpy(out, &v, 8); break;
        case ElemType::Single: {
            float f = static_cast<float>(v);
            std::memcpy(out, &f, 4);
            break;
        }
        default: {
            std::int32_t i = static_cast<std::int32_t>(v);
            std::memcpy(out, &i, 4);
            break;
        }
    }
}

std::string boundedString(const char *text) {
    // A null pointer gives an empty string. strnlen stops after 255 bytes, so text with no
    // terminator in its first 255 bytes is cut there rather than read further.
    if (!text) return {};
    return std::string(text, strnlen(text, 255));
}

} // namespace

// ---- lifetime --------------------------------------------------------------------

Engine::Engine(const RECT &rect, HWND parent) {
    // Every message enters windowProc under a Busy guard, so a destroy issued from inside the
    // handler postpones deletion until the handler returns.
    hwnd_ = CreateWindowHandle(
        [this](HWND, UINT m, WPARAM w, LPARAM l) {
            Busy busy(*this);
            return windowProc(m, w, l);
        },
        parent, rect);
    // The parent is kept as a property so that notify, invalidateParent and reset can find it.
    props_.setNumber(id::ParentWindow, handleToInt(parent));
}

Engine::~Engine() {
    DestroyWindow(hwnd_);
    if (metafileHandle_) DeleteEnhMetaFile(metafileHandle_);
    // The DC goes before the bitmap selected into it, because GDI cannot delete a bitmap while it
    // is still selected into a DC.
    if (cacheDC_) DeleteDC(cacheDC_);
    if (cacheBitmap_) DeleteObject(cacheBitmap_);
}

HWND Engine::create(std::intptr_t kind, const RECT *rect, HWND parent, int) {
    Engine *from = nullptr;
    // Any kind other than 304 is the handle of an existing engine whose properties the new one
    // copies. An unknown handle creates nothing and returns nullptr.
    if (kind != 304) {
        from = find(handleFromInt<HWND>(kind));
        if (!from) return nullptr;
    }
    RECT r = rect ? *rect : RECT{0, 0, 300, 300};
    std::unique_ptr<Engine> e(new Engine(r, parent));
    if (from) {
        e->props_ = from->props_;
        // The copied properties still name the old parent, so ParentWindow is set again.
        e->props_.setNumber(id::ParentWindow, handleToInt(parent));
    }
    HWND h = e->hwnd_;
    // The window handle is both the registry key and what the caller gets back for find and
    // destroy.
    engines().emplace(reinterpret_cast<std::intptr_t>(h), std::move(e));
    // The caller goes on with the new object only; the old one would be left behind.
    if (from) destroy(handleFromInt<HWND>(kind));
    return h;
}

Engine *Engine::find(HWND h) {
    auto it = engines().find(reinterpret_cast<std::intptr_t>(h));
    return it == engines().end() ? nullptr : it->second.get();
}

void Engine::destroy(HWND h) {
    auto it = engines().find(reinterpret_cast<std::intptr_t>(h));
    if (it == engines().end()) return;
    // Moved out before the erase so the engine survives it. When the engine is not busy, e goes
    // out of scope at the end of this function and the destructor runs there.
    std::unique_ptr<Engine> e = std::move(it->second);
    engines().erase(it);
    // A busy engine loses its window now, but the object is parked with doomed_ set. It is freed
    // only after the last running call leaves, so handler code still on the stack keeps a valid
    // this.
    if (e->busy_ > 0) {
        e->doomed_ = true;
        DestroyWindow(e->hwnd_);
        doomed().push_back(std::move(e));
    }
}

Engine::Busy::~Busy() {
    if (--e_.busy_ == 0 && e_.doomed_) {
        auto &v = doomed();
        // Erasing deletes the engine that e_ refers to, so nothing may use e_ after this line.
        v.erase(std::remove_if(v.begin(), v.end(), [this](auto &p) { return p.get() == &e_; }), v.end());
    }
}

int Engine::width() const {
    RECT r;
    // The client rectangle starts at 0,0, so right is the width; a zero-width window reports 1.
    GetClientRect(hwnd_, &r);
    return std::clamp<int>(r.right, 1, 16384); // a bitmap of the window must stay allocatable
}

int Engine::height() const {
    RECT r;
    GetClientRect(hwnd_, &r);
    return std::clamp<int>(r.bottom, 1, 16384);
}

void Engine::notify(WORD code) const {
    HWND parent = handleFromInt<HWND>(props_.integer(id::ParentWindow));
    // SendMessageA is synchronous, so the parent has handled the notification, and may have
    // answered through setMem, before this returns. The code travels in the high word of wParam
    // and the low word is 0.
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(0, code), reinterpret_cast<LPARAM>(hwnd_));
}

void Engine::invalidateParent(const RECT *r) const {
    HWND parent = handleFromInt<HWND>(props_.integer(id::ParentWindow));
    SendMessageA(parent, kMsgInvalidateRect, 0, reinterpret_cast<LPARAM>(r));
}

// ---- properties ------------------------------------------------------------------

int Engine::setInt(int id, std::int32_t v) {
    // A value the store refuses returns 0 and leaves the custom backup in place.
    if (!props_.setNumber(id, v)) return 0;
    // The program's own value now stands, so reinitCustoms must not restore the value that a
    // custom edit replaced.
    customBackup_.erase(id);
    // Reparents the real window too, so the property and the actual parent agree.
    if (id == id::ParentWindow) SetParent(hwnd_, handleFromInt<HWND>(v));
    return 1;
}

std::int32_t Engine::getInt(int id) const {
    switch (id) {
        // These are the live GDI handles of the cache made by buildCachedBitmap, not stored
        // properties.
        case id::CachedBitmap: return handleToInt(cacheBitmap_);
        case id::MemoryDC: return handleToInt(cacheDC_);
        default: return props_.integer(id);
    }
}

int Engine::setMem(int id, const void *p, int count) {
    if (!p) return 0;
    // Shift requests are accepted only with count 100. X samples arrive as doubles and Y samples
    // as floats, and each goes to the II data set when its Using flag is set.
    if (id == id::ShiftXData && count == 100) {
        props_.shiftData(props_.integer(id::UsingXDataII) ? id::XDataII : id::XData, static_cast<const double *>(p));
        return 1;
    }
    if (id == id::ShiftYData && count == 100) {
        props_.shiftData(props_.integer(id::UsingYDataII) ? id::YDataII : id::YData, static_cast<const float *>(p));
        return 1;
    }
    // The parent's answer to kNotifyCustomGridNumbers arrives here. Byte 63 is cleared so the text
    // that rebuild reads from byte 16 ends inside the buffer.
    if (id == id::GridNumber && count == 1) {
        std::memcpy(gridNumber_, p, sizeof gridNumber_);
        gridNumber_[63] = 0;
        return 1;
    }
    // Any other property must be a single scalar with count 0; element access goes through setElem
    // and setElem2.
    if (count != 0) return 0;
    PropInfo info = propInfo(id);
    if (info.shape != Shape::Scalar) return 0;
    double v = 0;
    switch (info.type) {
        case ElemType::Double: std::memcpy(&v, p, 8); break;
        // Ids outside the table are taken as single, the narrowest value a caller can have
        // meant.
        case ElemType::Single:
        // Int properties also arrive as a 4-byte float, so 7 must be passed as 7.0f.
        case ElemType::Int: {
            float f;
            std::memcpy(&f, p, 4);
            v = f;
            break;
        }
        case ElemType::String: return 0;
    }
    if (!props_.setNumber(id, v)) return 0;
    customBackup_.erase(id);
    return 1;
}

int Engine::getMem(int id, void *out) const {
    if (!out) return 0;
    switch (id) {
        case id::HotSpot: std::memcpy(out, hotSpot_, sizeof hotSpot_); return 1;
        case id::GraphLocation: std::memcpy(out, location_, sizeof location_); return 1;
        case id::GridNumber: std::memcpy(out, gridNumber_, sizeof gridNumber_); return 1;
        case id::ClickPoint: std::memcpy(out, clickPoint_, sizeof clickPoint_); return 1;
        default: break;
    }
    PropInfo info = propInfo(id);
    if (info.shape != Shape::Scalar || info.type == ElemType::String) return 0;
    // Mirrors setMem: Double goes out as 8 bytes, and Single and Int both go out as a 4-byte
    // float.
    if (info.type == ElemType::Double) {
        double v = props_.number(id);
        std::memcpy(out, &v, 8);
    } else {
        float v = static_cast<float>(props_.number(id));
        std::memcpy(out, &v, 4);
    }
    return 1;
}

int Engine::setString(int id, const char *text) {
    // Always returns 1. The stored text is at most 255 characters, which is all that getString can
    // return.
    customBackupStrings_.erase(id);
    props_.setString(id, boundedString(text));
    return 1;
}

int Engine::getString(int id, char *buffer256) const {
    if (!buffer256) return 0;
    copyString(buffer256, props_.string(id));
    return 1;
}

int Engine::setElem(int id, int index, const void *p) {
    if (!p) return 0;
    PropInfo info = propInfo(id);
    // Data and two-dimensional properties are refused here and go through setElem2.
    if (info.shape == Shape::Data || info.shape == Shape::Array2) return 0;
    // The backup is dropped before the write, so it is gone even when the store rejects the index.
    customBackupElems_.erase({id, index});
    switch (info.type) {
        case ElemType::Double: {
            double v;
            std::memcpy(&v, p, 8);
            return props_.setElem(id, index, v);
        }
        case ElemType::Single: {
            float v;
            std::memcpy(&v, p, 4);
            return props_.setElem(id, index, v);
        }
        case ElemType::Int: {
            std::int32_t v;
            std::memcpy(&v, p, 4);
            return props_.setElem(id, index, v);
        }
        case ElemType::String: return props_.setElemString(id, index, boundedString(static_cast<const char *>(p)));
    }
    return 0;
}

int Engine::getElem(int id, int index, void *out) const {
    if (!out) return 0;
    PropInfo info = propInfo(id);
    if (info.shape == Shape::Data || info.shape == Shape::Array2) return 0;
    if (info.type == ElemType::String) {
        std::string s;
        props_.elemString(id, index, s);
        copyString(static_cast<char *>(out), s);
        return 1;
    }
    // The store's result is not checked: v starts at 0 and is written in the property's own type
    // either way.
    double v = 0;
    props_.elem(id, index, v);
    writeNumber(info.type, v, out);
    return 1;
}

int Engine::setElem2(int id, int s, int p, const void *v) {
    if (!v) return 0;
    PropInfo info = propInfo(id);
    // Accepts Data and Array2 properties and scalar Int properties, and refuses the rest. These
    // cells have no custom backup, so none is dropped.
    if (info.shape == Shape::Scalar && info.type != ElemType::Int) return 0;
    if (info.shape == Shape::Array1) return 0;
    switch (info.type) {
        case ElemType::Double: {
            double d;
            std::memcpy(&d, v, 8);
            return props_.setElem2(id, s, p, d);
        }
        case ElemType::Single: {
            float f;
            std::memcpy(&f, v, 4);
            return props_.setElem2(id, s, p, f);
        }
        case ElemType::Int: {
            std::int32_t i;
            std::memcpy(&i, v, 4);
            return props_.setElem2(id, s, p, i);
        }
        case ElemType::String: return props_.setElem2String(id, s, p, boundedString(static_cast<const char *>(v)));
    }
    return 0;
}

int Engine::getElem2(int id, int s, int p, void *out) const {
    if (!out) return 0;
    PropInfo info = propInfo(id);
    if (info.shape == Shape::Array1 || (info.shape == Shape::Scalar && info.type != ElemType::Int)) return 0;
    if (info.type == ElemType::String) {
        std::string str;
        if (!props_.elem2String(id, s, p, str)) return 0;
        copyString(static_cast<char *>(out), str);
        return 1;
    }
    double v = 0;
    // For shapes other than Data, v is written even when the store reports the cell outside.
    bool inside = props_.elem2(id, s, p, v);
    if (!inside && info.shape == Shape::Data) return 0; // outside the data: the caller's value stays as it was
    writeNumber(info.type, v, out);
    return 1;
}

// ---- picture ----------------------------------------------------------------------

void Engine::customSet(int id, double v) {
    // Only the first custom edit of an id is backed up, so after several edits reinitCustoms
    // restores the value from before the first one.
    if (!customBackup_.count(id)) customBackup_[id] = {true, props_.number(id)};
    props_.setNumber(id, v);
}

void Engine::customSetString(int id, const std::string &v) {
    if (!customBackupStrings_.count(id)) customBackupStrings_[id] = {true, props_.string(id)};
    props_.setString(id, v);
}

void Engine::applyCustomElem(int id, int index, double v) {
    auto key = std::make_pair(id, index);
    if (!customBackupElems_.count(key)) {
        double old = 0;
        // had records whether the store held the element, and old is kept in the backup even when
        // it did not.
        bool had = props_.elem(id, index, old);
        customBackupElems_[key] = {had, old};
    }
    props_.setElem(id, index, v);
}

void Engine::refresh() {
    rebuild();
    invalidateParent();
}

int Engine::reinitialize() {
    // The layout of a picture already drawn stays until #24 draws the new one: clicks
    // hit what is on the screen.
    if (!drawn_) layout_ = computeLayout(props_, width(), height());
    // Scroll bars follow the current properties even when the old layout is kept.
    updateScrollBars();
    return 1;
}

void Engine::rebuild() {
    int w = width(), h = height();
    // Grid numbers the program writes itself: each goes out in the GridNumber record
    // with kNotifyCustomGridNumbers and comes back with the text the parent put there. The
    // answers are kept for the metafile, which must not ask again.
    auto answers = std::make_shared<std::vector<QString>>();
    // Called by drawFrame for each custom grid number. The record goes out through notify, which
    // returns only after the parent has answered in the same buffer, and the answer is then read
    // from byte 16. Text longer than 47 Latin-1 characters is cut to 47.
    GridNumberHook hook = [this, answers](int type, int axis, double value, const QString &text) {
        chart::GridNumberInfo info;
        info.axisType = type;
        info.axisIndex = axis;
        info.number = value;
        QByteArray t = text.toLatin1().left(47);
        std::memcpy(info.text, t.constData(), static_cast<std::size_t>(t.size()));
        std::memcpy(gridNumber_, &info, sizeof info);
        notify(kNotifyCustomGridNumbers);
        gridNumber_[63] = 0;
        answers->push_back(QString::fromLatin1(reinterpret_cast<const char *>(gridNumber_) + 16));
        return answers->back();
    };
    auto frame = std::make_shared<const Frame>(buildFrame(props_, w, h));
    // The last picture's image is drawn over when nothing holds it any more (its
    // metafile gone, no bitmap sharing its pixels): a new one costs more than the
    // drawing at a few thousand points.
    if (metafileHandle_) DeleteEnhMetaFile(metafileHandle_);
    metafileHandle_ = nullptr;
    // Held by drawn_ and here, and by nobody else: a fresh image costs fresh pages.
    std::shared_ptr<QImage> image = drawn_;
    // A fresh image is needed when there is none yet, when a holder other than drawn_ and this
    // local still counts (the metafile was released above), when the window size changed, or when
    // QImage's pixels are shared, as after buildCachedBitmap assigns them to cache_.
    const bool fresh = !image || image.use_count() != 2 || image->size() != QSize(w, h) || image->isDetached() == false;
    if (fresh) image = std::make_shared<QImage>(w, h, QImage::Format_ARGB32_Premultiplied);
    // The image still holds the last picture: when nothing but curves moved since, only
    // where they did is drawn again (the real-time chart's next sample is a few pixels).
    std::optional<QRect> part;
    // A partial redraw needs the reused image, a previous non-compact frame and an unchanged
    // property revision, so any property edit forces a full draw.
    if (!fresh && drawnFrame_ && drawnProps_ && drawnProps_->revision() == props_.revision())
        part = changedCurves(props_, *drawnFrame_, *frame);
    // Not filled first: the desk and the graph area cover it, opaque.
    if (!part || !part->isEmpty()) {
        QPainter g(image.get());
        // Clipping keeps everything outside the moved curves as the last picture left it.
        if (part) g.setClipRect(*part);
        drawFrame(props_, *frame, g, layout_, hook);
    }
    // A compact frame is never compared (and may be large).
    drawnFrame_ = frame->isCompact ? nullptr : frame;
    if (!drawnProps_ || drawnProps_->revision() != props_.revision())
        drawnProps_ = std::make_shared<const PropertyStore>(props_.withoutData());
    // Nothing is recorded until the metafile calls this. The captured snapshot and frame keep
    // later property edits out of the recording, and a local Layout keeps layout_ untouched.
    auto record = [frame, props = drawnProps_, answers, w, h] {
        auto pic = std::make_shared<QPicture>();
        {
            QPainter g(pic.get());
            Layout L;
            std::size_t next = 0;
            drawFrame(*props, *frame, g, L, [&](int, int, double, const QString &text) {
                // Answers are replayed in the order they were asked; any grid number beyond them
                // keeps drawFrame's own text.
                return next < answers->size() ? (*answers)[next++] : text;
            });
        }
        pic->setBoundingRect(QRect(0, 0, w, h));
        return std::shared_ptr<const QPicture>(pic);
    };
    drawn_ = image;
    // The metafile holds a second reference to drawn_, which is why the next rebuild deletes it
    // before counting holders.
    metafileHandle_ = CreateMetafileHandle(std::shared_ptr<const QImage>(drawn_), record, w, h);
    props_.setNumber(id::ImageDirty, 1);
}

// Both arguments are ignored.
int Engine::resetImage(int, int) {
    rebuild();
    return 1;
}

int Engine::reinitCustoms() {
    // Restores numbers, then strings, then elements, each to its value before the first custom
    // edit. Because the backups are cleared below, a second call restores nothing.
    for (auto &[id, v] : customBackup_) props_.setNumber(id, v.second);
    for (auto &[id, v] : customBackupStrings_) props_.setString(id, v.second);
    for (auto &[key, v] : customBackupElems_) props_.setElem(key.first, key.second, v.second);
    customBackup_.clear();
    customBackupStrings_.clear();
    customBackupElems_.clear();
    return 1;
}

int Engine::reset() {
    HWND parent = handleFromInt<HWND>(props_.integer(id::ParentWindow));
    // resetToDefaults would also reset the parent, so the parent read above is written back.
    props_.resetToDefaults();
    props_.setNumber(id::ParentWindow, handleToInt(parent));
    customBackup_.clear();
    customBackupStrings_.clear();
    customBackupElems_.clear();
    // Drag and cursor state are cleared too; the drawn image stays until the next rebuild.
    dragging_ = false;
    cursorShown_ = false;
    return 1;
}

QImage Engine::renderImage(int w, int h) const {
    // If either size is zero or less, both come from the window, so renderImage(0, 500) returns
    // the window's own size.
    if (w <= 0 || h <= 0) {
        w = width();
        h = height();
    }
    QImage img(std::clamp(w, 1, 16384), std::clamp(h, 1, 16384), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter g(&img);
    // A local layout leaves layout_, which clicks are tested against, as it was, and the result is
    // independent of drawn_.
    Layout L;
    renderChart(props_, g, img.width(), img.height(), L);
    return img;
}

int Engine::prepareImages(HDC, HDC memDC, const RECT *client) {
    // A nonzero ViewingStyle selects MonoDeskColor. The first DC argument is not used.
    QColor desk = fromColorRef(props_.integer(props_.integer(id::ViewingStyle) ? id::MonoDeskColor : id::DeskColor));
    // The client rectangle is converted from edges to origin and size; without one the whole
    // window is filled.
    QRect r = client ? QRect(client->left, client->top, client->right - client->left, client->bottom - client->top)
                     : QRect(0, 0, width(), height());
    return FillDC(memDC, r, desk) ? 1 : 0;
}

int Engine::buildCachedBitmap() {
    int w = width(), h = height();
    if (!drawn_) rebuild();
    // The GDI bitmap and its DC are remade only when the window size changed, and the DC is
    // deleted before the bitmap selected into it.
    if (!cache_ || cache_->width() != w || cache_->height() != h) {
        if (cacheDC_) DeleteDC(cacheDC_);
        if (cacheBitmap_) DeleteObject(cacheBitmap_);
        cache_ = std::make_shared<QImage>(w, h, QImage::Format_ARGB32_Premultiplied);
        cacheBitmap_ = CreateBitmapHandle(cache_);
        cacheDC_ = CreateCompatibleDC(nullptr);
        SelectObject(cacheDC_, cacheBitmap_);
    }
    // QImage assignment shares drawn_'s pixels, which is why the next rebuild finds drawn_ not
    // detached and starts a fresh image.
    if (drawn_->size() == cache_->size()) {
        *cache_ = *drawn_;
    } else {
        // After a resize that has not been rebuilt yet, the old picture is drawn at the top left
        // on white, cropped or padded to the new size.
        cache_->fill(Qt::white);
        QPainter g(cache_.get());
        g.drawImage(0, 0, *drawn_);
    }
    return 1;
}

int Engine::endPaint(HDC paintDC) {
    if (layout_.valid) PaintOnDC(paintDC, [&](QPainter &g) { drawOverlay(g); });
    return 1;
}

int Engine::saveState(HGLOBAL *block, std::uint32_t *size) const {
    if (!block) return 0;
    // Measured, then written once into a block of its size.
    std::size_t n = props_.stateSize();
    // A state larger than maxStateSize is refused before any allocation.
    if (n > PropertyStore::maxStateSize()) return 0;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    if (!h) return 0;
    props_.writeState(static_cast<unsigned char *>(GlobalLock(h)));
    GlobalUnlock(h);
    *block = h;
    if (size) *size = static_cast<std::uint32_t>(n);
    return 1;
}

int Engine::loadState(HGLOBAL *block) {
    if (!block) return 0;
    auto *p = static_cast<const unsigned char *>(GlobalLock(*block));
    if (!p) return 0;
    HWND parent = handleFromInt<HWND>(props_.integer(id::ParentWindow));
    // GlobalSize can report more than was requested at allocation, so fromBytes receives the
    // block's whole size rather than the saved size.
    bool ok = props_.fromBytes(p, GlobalSize(*block));
    GlobalUnlock(*block);
    // On failure the parent is not written back and the custom backups are kept.
    if (!ok) return 0;
    // The window belongs to this object, not to the one that saved the state.
    props_.setNumber(id::ParentWindow, handleToInt(parent));
    // The loaded state is the program's: #34 must not bring back what it replaced.
    customBackup_.clear();
    customBackupStrings_.clear();
    customBackupElems_.clear();
    return 1;
}

} // namespace chart::engine
