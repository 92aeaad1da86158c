/*
 * A windowed control that fronts one chart-engine object, addressed by hObject_, and shows its
 * picture. The constructor makes a provisional engine object to collect the stored properties, and
 * WMCreate has the engine take that object over into one bound to this window. Generated property
 * accessors convert each C++ type through getScalar, setScalar and the element helpers. These
 * share scratch members, so a pointer or value they return is good only until the next accessor
 * call. Messages go through Dispatch: WMPaint replays the engine's picture, input is forwarded to
 * the engine at run time, and WM_COMMAND notifications and clicked hot spots become the control's
 * events.
 */
#include "chart/SciGraphCtl.h"

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "chart/engine/Gdi.h"

using forms::TMessage;
using scigraph::Mark;

namespace {

// Both the engine window size in WMSize and the proposed size in WMWindowPosChanging are clamped
// to this many pixels.
constexpr int kMinimumSize = 50;
// Bits of a left-button message's wParam that make it no plain click: right button,
// Shift, Ctrl, middle button.
constexpr WPARAM kNotPlainClick = MK_RBUTTON | MK_SHIFT | MK_CONTROL | MK_MBUTTON;

// Lets elementPointer send bool, int and every enumeration as one int32.
template <class T>
constexpr bool isIntegerFamily = std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_enum_v<T>;

} // namespace

// Without an engine argument, the control binds to the shared chartEngine.
SciGraph::SciGraph(QWidget *AOwner) : SciGraph(AOwner, scigraph::chartEngine()) {}

SciGraph::SciGraph(QWidget *AOwner, scigraph::SciGraphEngine &engine) : forms::TWinControl(AOwner), engine_(engine) {
    // The stored properties of the form go into this provisional object; WMCreate
    // hands it to the engine object proper.
    const RECT r{0, 0, 300, 300};
    // The 300 x 300 rectangle and childId 12111 apply to this provisional object only; its handle
    // is later passed as the kind to Create in WMCreate.
    hObject_ = engine_.Create(int(chart::kNewObject), 0, &r, nullptr, 12111);
}

// Destroys whichever object hObject_ holds: the engine object proper after WMCreate, or the
// provisional one if that never succeeded.
SciGraph::~SciGraph() {
    if (hObject_) {
        engine_.Destroy(hObject_);
        hObject_ = nullptr;
        created_ = 0;
    }
}

// Runs after the stored properties are read, whether or not WMCreate has bound the engine yet, so
// the first picture reflects them.
void SciGraph::Loaded() {
    forms::TWinControl::Loaded();
    engine_.Reinitialize(hObject_);
    engine_.ResetImage(hObject_, 0, 0);
    Invalidate();
}

// Acts only at design time and only after WMCreate succeeded. At run time, setters marked R change
// the property without rebuilding the picture here.
void SciGraph::ResetandInvalidate() {
    if ((ComponentState() & forms::csDesigning) && created_ == 1) {
        engine_.Reinitialize(hObject_);
        engine_.ResetImage(hObject_, 0, 0);
        Invalidate();
    }
}

// ---- property families ------------------------------------------------------------

const char *SciGraph::toBuffer(const QString &text) const {
    // Longer texts are cut: the buffer holds 255 characters and the terminating zero.
    const QByteArray bytes = text.toLatin1();
    // Texts longer than the buffer's capacity are cut. For example, a 300-character text with a
    // 256-byte buffer copies 255 bytes and puts the zero at index 255.
    const std::size_t n = std::min<std::size_t>(std::size_t(bytes.size()), sizeof buffer_ - 1);
    std::memcpy(buffer_, bytes.constData(), n);
    buffer_[n] = '\0';
    // The pointer is into buffer_, which the next toBuffer, string getter or string element call
    // overwrites.
    return buffer_;
}

QString SciGraph::fromBuffer() const {
    // Forces a terminator even if the engine filled every byte; strlen then stops at the first
    // zero.
    buffer_[sizeof buffer_ - 1] = '\0';
    cachedString_ = QString::fromLatin1(buffer_, qsizetype(std::strlen(buffer_)));
    return cachedString_;
}

// Colours, bools, ints and enumerations are read with GetInt, while doubles and singles go through
// GetMem into a scratch member. A string is read into buffer_, which is cleared first so that a
// call that writes nothing reads as an empty string.
template <class T> T SciGraph::getScalar(int id) const {
    if constexpr (std::is_same_v<T, TColor>) {
        return TColor(engine_.GetInt(hObject_, id));
    } else if constexpr (std::is_same_v<T, bool>) {
        return engine_.GetInt(hObject_, id) != 0;
    } else if constexpr (std::is_same_v<T, int>) {
        return engine_.GetInt(hObject_, id);
    } else if constexpr (std::is_enum_v<T>) {
        // The three translated enumerations map back through their tables; any other enumeration
        // takes the code's low byte.
        return scigraph::enumFromEngine<T>(engine_.GetInt(hObject_, id));
    } else if constexpr (std::is_same_v<T, double>) {
        engine_.GetMem(hObject_, id, &doubleScratch_);
        return doubleScratch_;
    } else if constexpr (std::is_same_v<T, float>) {
        engine_.GetMem(hObject_, id, &floatScratch_);
        return floatScratch_;
    } else {
        static_assert(std::is_same_v<T, QString>);
        buffer_[0] = '\0';
        engine_.GetString(hObject_, id, buffer_);
        return fromBuffer();
    }
}

template <class T, Mark M> void SciGraph::setScalar(int id, const T &value) {
    if constexpr (std::is_same_v<T, TColor>) {
        // A RawColor mark sends the TColor as it stands; any other colour goes through
        // forms::ColorToRGB first.
        engine_.SetInt(hObject_, id, M == Mark::RawColor ? value : forms::ColorToRGB(value));
    } else if constexpr (std::is_same_v<T, bool>) {
        engine_.SetInt(hObject_, id, value ? 1 : 0);
    } else if constexpr (std::is_same_v<T, int>) {
        engine_.SetInt(hObject_, id, value);
    } else if constexpr (std::is_enum_v<T>) {
        engine_.SetInt(hObject_, id, scigraph::enumToEngine(value));
    } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
        // The local copy hands SetMem the address of a value of the exact type, and count 0 tells
        // the engine it is one scalar.
        const T v = value;
        engine_.SetMem(hObject_, id, &v, 0);
    } else {
        static_assert(std::is_same_v<T, QString>);
        engine_.SetString(hObject_, id, toBuffer(value));
    }
    // Every setter of a property marked R asks for a rebuild, which ResetandInvalidate carries out
    // only at design time.
    if constexpr (M == Mark::R) ResetandInvalidate();
}

// Returns the address SetElem reads from. Colours, bools, ints and enumerations are widened into
// colorScratch_, while a double is passed by the caller's own address. A single is copied into the
// caller's local, and a string goes into buffer_. Every pointer here is valid only until the next
// call that reuses the same storage.
template <class T, Mark M> const void *SciGraph::elementPointer(const T &value, float &single) {
    if constexpr (std::is_same_v<T, TColor>) {
        colorScratch_ = M == Mark::RawColor ? value : forms::ColorToRGB(value);
        return &colorScratch_;
    } else if constexpr (std::is_same_v<T, bool>) {
        colorScratch_ = value ? 1 : 0;
        return &colorScratch_;
    } else if constexpr (isIntegerFamily<T>) {
        colorScratch_ = std::int32_t(value);
        return &colorScratch_;
    } else if constexpr (std::is_same_v<T, double>) {
        return &value;
    } else if constexpr (std::is_same_v<T, float>) {
        single = value;
        return &single;
    } else {
        static_assert(std::is_same_v<T, QString>);
        return toBuffer(value);
    }
}

// Chooses where GetElem writes; colours, bools, ints and enumerations all land in elemScratch_ as
// int32.
template <class T> void *SciGraph::elementTarget() const {
    if constexpr (std::is_same_v<T, double>) {
        return &doubleScratch_;
    } else if constexpr (std::is_same_v<T, float>) {
        return &floatScratch_;
    } else if constexpr (std::is_same_v<T, QString>) {
        buffer_[0] = '\0';
        return buffer_;
    } else {
        return &elemScratch_;
    }
}

// Unlike getScalar, an enumeration element takes the low byte of elemScratch_ directly, without
// enumFromEngine.
template <class T> T SciGraph::elementResult() const {
    if constexpr (std::is_same_v<T, double>)
        return doubleScratch_;
    else if constexpr (std::is_same_v<T, float>)
        return floatScratch_;
    else if constexpr (std::is_same_v<T, QString>)
        return fromBuffer();
    else if constexpr (std::is_same_v<T, TColor>)
        return TColor(elemScratch_);
    else if constexpr (std::is_same_v<T, bool>)
        return elemScratch_ != 0;
    else if constexpr (std::is_enum_v<T>)
        return T(static_cast<unsigned char>(elemScratch_));
    else
        return elemScratch_;
}

// Both steps read the same scratch member, so the result must be taken before any other accessor
// runs.
template <class T> T SciGraph::getElem(int id, int index) const {
    engine_.GetElem(hObject_, id, index, elementTarget<T>());
    return elementResult<T>();
}

// single stays alive until SetElem returns, which is as long as the pointer from elementPointer is
// used.
template <class T, Mark M> void SciGraph::setElem(int id, int index, const T &value) {
    float single = 0;
    engine_.SetElem(hObject_, id, index, elementPointer<T, M>(value, single));
}

template <class T> T SciGraph::getElem2(int id, int subset, int point) const {
    engine_.GetElem2(hObject_, id, subset, point, elementTarget<T>());
    return elementResult<T>();
}

template <class T, Mark M> void SciGraph::setElem2(int id, int subset, int point, const T &value) {
    float single = 0;
    engine_.SetElem2(hObject_, id, subset, point, elementPointer<T, M>(value, single));
}

// ---- the generated accessors -------------------------------------------------------

#define SCIGRAPH_DEF_Prop(name, id, type, mark)                                                                        \
    auto SciGraph::name() const->type { return getScalar<type>(id); }                                                  \
    void SciGraph::Set##name(const type &value) { setScalar<type, Mark::mark>(id, value); }
// Array accessors take one index, passed to the engine unchecked.
#define SCIGRAPH_DEF_Array(name, id, type, mark)                                                                       \
    auto SciGraph::name(int index) const->type { return getElem<type>(id, index); }                                    \
    void SciGraph::Set##name(int index, const type &value) { setElem<type, Mark::mark>(id, index, value); }
#define SCIGRAPH_DEF_Array2(name, id, type, mark)                                                                      \
    auto SciGraph::name(int subset, int point) const->type { return getElem2<type>(id, subset, point); }               \
    void SciGraph::Set##name(int subset, int point, const type &value) {                                               \
        setElem2<type, Mark::mark>(id, subset, point, value);                                                          \
    }
#define SCIGRAPH_DEF_Get(name, id, type, mark)                                                                         \
    auto SciGraph::name() const->type { return getScalar<type>(id); }
// Coefficients are flattened to one index: i = 2, j = 3 reads element 23.
#define SCIGRAPH_DEF_GetCoeff(name, id, type, mark)                                                                    \
    auto SciGraph::name(int i, int j) const->type { return getElem<type>(id, i * 10 + j); }
// Pastes the family token onto SCIGRAPH_DEF_, so each list entry picks its accessor shape.
#define SCIGRAPH_DEF(name, id, family, type, mark) SCIGRAPH_DEF_##family(name, id, type, mark)

// Expanding all four lists defines every accessor the class declares from the same lists.
SCIGRAPH_PUBLISHED(SCIGRAPH_DEF)
SCIGRAPH_PUBLIC(SCIGRAPH_DEF)
SCIGRAPH_READONLY(SCIGRAPH_DEF)
SCIGRAPH_ARRAYS(SCIGRAPH_DEF)

// ---- commands ----------------------------------------------------------------------

void SciGraph::SetSGactions(eSGactions action) {
    // SGnarg1, SGnarg2 and SGstrarg1 must be set before the action, because every case reads them
    // when it runs.
    const HWND h = hObject_;
    const scigraph::Pair pair{SGnarg1, SGnarg2};
    switch (action) {
        // Only this action and sgInvalidateImage repaint at once; sgReinitialize and sgResetImage
        // alone leave the old picture shown until the next paint.
        case sgReinitAndReset:
            engine_.Reinitialize(h);
            engine_.ResetImage(h, 0, 0);
            Invalidate();
            break;
        case sgReinitialize: engine_.Reinitialize(h); break;
        case sgResetImage: engine_.ResetImage(h, SGnarg1, SGnarg2); break;
        case sgInvalidateImage: Invalidate(); break;
        case sgMaximize: engine_.MaximizeDialog(h); break;
        case sgCustomize: engine_.CustomizeDialog(h); break;
        case sgExportDialog: engine_.ExportDialog(h); break;
        case sgTextExportDialog: engine_.TextExportDialog(h, SGnarg1, toBuffer(SGstrarg1)); break;
        // The print dialog opens only when both arguments are 0; any nonzero argument prints at
        // once.
        case sgPrintDialog: engine_.PrintDialog(h, SGnarg1 == 0 && SGnarg2 == 0 ? 1 : 0, &pair); break;
        case sgColorDialog: engine_.ColorDialog(h); break;
        case sgFontDialog: engine_.FontDialog(h); break;
        case sgPopupMenu: engine_.PopupMenu(h, &pair); break;
        case sgMetaToClip: engine_.MetaToClip(h, &pair); break;
        case sgMetaToFile: engine_.MetaToFile(h, &pair, toBuffer(SGstrarg1)); break;
        case sgBmpToClip: engine_.BmpToClip(h, &pair); break;
        case sgBmpToFile: engine_.BmpToFile(h, &pair, toBuffer(SGstrarg1)); break;
        case sgOleToClip: engine_.OleToClip(h, &pair); break;
        case sgReinitCustoms: engine_.ReinitCustoms(h); break;
        // The orientation is read back from the engine's DefOrientation each time.
        case sgPrintGraph: engine_.PrintGraph(h, 0, 0, 0, engine_.GetInt(h, chart::id::DefOrientation)); break;
        // Undoing the zoom has no call of its own, so it goes to the engine window as its
        // WM_COMMAND code.
        case sgUndoZoom: engine_.SendMessage(h, WM_COMMAND, chart::kUndoZoomCommand, 0); break;
        case sgReset: engine_.Reset(h); break;
        case sgJpegToClip: engine_.JpegToClip(h, &pair); break;
        case sgJpegToFile: engine_.JpegToFile(h, &pair, toBuffer(SGstrarg1)); break;
        case sgPngToClip: engine_.PngToClip(h, &pair); break;
        case sgPngToFile: engine_.PngToFile(h, &pair, toBuffer(SGstrarg1)); break;
        // Any other action value is ignored.
        default: break;
    }
}

// ---- messages ----------------------------------------------------------------------

void SciGraph::Dispatch(TMessage &m) {
    // WMPaint, WMEraseBkGnd, WMCommand and SGWMInvalidateRect never pass the message to the base
    // class; messages not listed here go only to the base.
    switch (m.Msg) {
        case WM_CREATE: WMCreate(m); break;
        case WM_PAINT: WMPaint(m); break;
        case WM_SIZE: WMSize(m); break;
        case WM_MOUSEMOVE: WMMouseMove(m); break;
        case WM_LBUTTONDOWN: WMLButtonDown(m); break;
        case WM_LBUTTONUP: WMLButtonUp(m); break;
        case WM_LBUTTONDBLCLK: WMLButtonDblClk(m); break;
        case WM_RBUTTONUP: WMRButtonUp(m); break;
        case WM_KEYDOWN: WMKeyDown(m); break;
        case WM_KEYUP: WMKeyUp(m); break;
        case WM_SETFOCUS: WMSetFocus(m); break;
        case WM_KILLFOCUS: WMKillFocus(m); break;
        case WM_VSCROLL: WMVScroll(m); break;
        case WM_HSCROLL: WMHScroll(m); break;
        case WM_COMMAND: WMCommand(m); break;
        case WM_ERASEBKGND: WMEraseBkGnd(m); break;
        case WM_WINDOWPOSCHANGING: WMWindowPosChanging(m); break;
        case WM_GETDLGCODE: WMGetDlgCode(m); break;
        case chart::kMsgInvalidateRect: SGWMInvalidateRect(m); break;
        case WM_MOUSEWHEEL: WMMOUSEWHEEL(m); break;
        default: forms::TWinControl::Dispatch(m); break;
    }
}

void SciGraph::WMCreate(TMessage &m) {
    // The base class runs first, so Handle() and the size are valid below.
    forms::TWinControl::Dispatch(m);
    workRect_ = RECT{0, 0, width(), height()};
    // Passing the provisional handle as kind makes the engine take over its state; the new
    // object's notifications go to this control's window.
    const HWND h = engine_.Create(handleToInt(hObject_), 0, &workRect_, Handle(), 100);
    // If Create fails, the provisional object stays bound and created_ stays 0.
    if (!h) return; // the provisional object stays in use
    // Also stored as a property, so the engine knows which window gets its notifications.
    engine_.SetInt(h, chart::id::ParentWindow, handleToInt(Handle()));
    // The engine took the provisional object over; it is not ours to destroy.
    hObject_ = h;
    engine_.Reinitialize(hObject_);
    engine_.ResetImage(hObject_, 0, 0);
    created_ = 1;
    // The engine window stays hidden; only this control draws the picture.
    engine_.ShowWindow(hObject_, SW_HIDE);
}

void SciGraph::WMSize(TMessage &m) {
    if (hObject_) {
        ::GetWindowRect(Handle(), &workRect_);
        // For example, a window 30 by 200 pixels moves the engine window to 50 by 200.
        engineWidth_ = std::max<int>(kMinimumSize, workRect_.right - workRect_.left);
        engineHeight_ = std::max<int>(kMinimumSize, workRect_.bottom - workRect_.top);
        // The engine window is moved without repainting; the control paints the picture itself.
        engine_.MoveWindow(hObject_, 0, 0, engineWidth_, engineHeight_, FALSE);
        engine_.ShowWindow(hObject_, SW_HIDE);
    }
    forms::TWinControl::Dispatch(m);
}

void SciGraph::WMWindowPosChanging(TMessage &m) {
    // A null WINDOWPOS pointer is left alone; otherwise both extents are raised to the minimum
    // before the base class sees them.
    if (auto *wp = reinterpret_cast<forms::WINDOWPOS *>(m.LParam)) {
        wp->cx = std::max(wp->cx, kMinimumSize);
        wp->cy = std::max(wp->cy, kMinimumSize);
    }
    forms::TWinControl::Dispatch(m);
}

void SciGraph::WMPaint(TMessage &) {
    const HWND h = hObject_;
    // The engine's Painting flag is the re-entry guard: while it is set, a nested paint returns at
    // once.
    if (!h || engine_.GetInt(h, chart::id::Painting) != 0)
        return; // the paint event has validated the region; nothing is drawn
    engine_.SetInt(h, chart::id::Painting, 1);
    bitmap_ = nullptr;
    memDC_ = nullptr;
    metafile_ = engine_.GetMetafile(h);
    workRect_ = RECT{0, 0, width(), height()};
    const int w = workRect_.right, ht = workRect_.bottom;

    // WM_PAINT that did not come from a paint event draws into a scratch surface.
    QImage scratch;
    // The painter is declared outside the if so it lives until the DC made from it is released.
    QPainter scratchPainter;
    QPainter *painter = PaintPainter();
    if (!painter) {
        // At least 1 x 1, so a zero-sized control still gets a valid image.
        scratch = QImage(std::max(1, w), std::max(1, ht), QImage::Format_ARGB32_Premultiplied);
        scratchPainter.begin(&scratch);
        painter = &scratchPainter;
    }
    const HDC paintDC = CreatePainterDC(painter, w, ht);

    // The three flags are read once per paint, so a change while painting takes effect only on the
    // next paint.
    prepareImages_ = engine_.GetInt(h, chart::id::PrepareImages);
    dirty_ = engine_.GetInt(h, chart::id::ImageDirty);
    cacheBmp_ = engine_.GetInt(h, chart::id::CacheBmp);

    // With the cache on, the engine's own bitmap is rebuilt only when missing or dirty. Without
    // it, a compatible DC and bitmap are made for this paint alone.
    if (prepareImages_) {
        if (cacheBmp_) {
            bitmap_ = handleFromInt<HBITMAP>(engine_.GetInt(h, chart::id::CachedBitmap));
            if (!bitmap_ || dirty_) engine_.RebuildCachedBitmap(h);
            memDC_ = handleFromInt<HDC>(engine_.GetInt(h, chart::id::MemoryDC));
        } else {
            memDC_ = CreateCompatibleDC(paintDC);
            SetMapMode(memDC_, MM_TEXT);
            bitmap_ = CreateCompatibleBitmap(paintDC, w, ht);
        }
    }

    // With a memory DC, the picture is drawn off-screen and then copied in one BitBlt. Preparing
    // and replaying are skipped when an up-to-date cached bitmap already holds the picture.
    if (prepareImages_ && memDC_) {
        // The cached bitmap is read again because the rebuild above may have replaced it.
        if (cacheBmp_) bitmap_ = handleFromInt<HBITMAP>(engine_.GetInt(h, chart::id::CachedBitmap));
        prevBitmap_ = SelectObject(memDC_, bitmap_);
        if (!cacheBmp_ || dirty_) {
            engine_.PrepareMemDC(h, paintDC, memDC_, &workRect_);
            SetViewportExtEx(memDC_, w, ht, nullptr);
            if (metafile_) engine_.PlayMetaFile(memDC_, metafile_);
            SetViewportExtEx(paintDC, w, ht, nullptr);
        }
        BitBlt(paintDC, 0, 0, w, ht, memDC_, 0, 0, SRCCOPY);
        SelectObject(memDC_, prevBitmap_);
        dirty_ = 0;
        // The engine's dirty flag is cleared only after the copy, so a failed paint leaves it
        // dirty.
        engine_.SetInt(h, chart::id::ImageDirty, 0);
        // The per-paint DC and bitmap are freed; cached ones belong to the engine and stay.
        if (!cacheBmp_) {
            if (memDC_) DeleteDC(memDC_);
            if (bitmap_) DeleteObject(bitmap_);
            memDC_ = nullptr;
            bitmap_ = nullptr;
        }
    } else {
        // A memory DC that could not be made leaves the control's own bitmap unused.
        if (!cacheBmp_ && bitmap_) {
            DeleteObject(bitmap_);
            bitmap_ = nullptr;
        }
        // The direct path replays the picture in MM_TEXT and restores the caller's mapping mode
        // afterwards.
        prevMapMode_ = SetMapMode(paintDC, MM_TEXT);
        SetViewportExtEx(paintDC, w, ht, nullptr);
        if (metafile_) engine_.PlayMetaFile(paintDC, metafile_);
        SetMapMode(paintDC, prevMapMode_);
    }

    // The focus frame is drawn with R2_NOT, so it inverts what is beneath it. The five points
    // close the outline; for a 100 by 80 control the corners are (0,0), (99,0), (99,79) and
    // (0,79).
    if (hasFocus() && engine_.GetInt(h, chart::id::FocalRect) != 0) {
        prevRop_ = SetROP2(paintDC, R2_NOT);
        prevMapMode_ = SetMapMode(paintDC, MM_TEXT);
        focusOutline_[0] = POINT{0, 0};
        focusOutline_[1] = POINT{w - 1, 0};
        focusOutline_[2] = POINT{w - 1, ht - 1};
        focusOutline_[3] = POINT{0, ht - 1};
        focusOutline_[4] = POINT{0, 0};
        Polyline(paintDC, focusOutline_, 5);
        SetROP2(paintDC, prevRop_);
        SetMapMode(paintDC, prevMapMode_);
    }

    // Called on every paint path after the picture is on the DC and before it is released.
    engine_.PaintDone(h, paintDC, 0);
    ReleasePainterDC(paintDC);
    // The guard is cleared last, so messages sent during the paint cannot start a second one.
    engine_.SetInt(h, chart::id::Painting, 0);
}

void SciGraph::WMEraseBkGnd(TMessage &m) {
    // The picture covers the whole client area.
    m.Result = 1;
}

void SciGraph::invalidateFocusBand() {
    const QRect client = rect();
    // The region is the client rectangle minus a copy inset by 2 on each side. For 100 by 80, that
    // is the 2-pixel ring outside the inner 96 by 76, where the focus frame lies.
    InvalidateRegion(QRegion(client).xored(QRegion(client.adjusted(2, 2, -2, -2))));
}

void SciGraph::WMSetFocus(TMessage &m) {
    invalidateFocusBand();
    forms::TWinControl::Dispatch(m);
}

void SciGraph::WMKillFocus(TMessage &m) {
    invalidateFocusBand();
    forms::TWinControl::Dispatch(m);
}

void SciGraph::SGWMInvalidateRect(TMessage &m) {
    // lParam 0 repaints everything; otherwise only the given rectangle is repainted.
    if (m.LParam == 0) {
        Invalidate();
        return;
    }
    const auto *r = reinterpret_cast<const RECT *>(m.LParam);
    // Engine coordinates are scaled per axis: with both scales 2, the rectangle (10,10)-(30,20)
    // becomes QRect(20, 20, 40, 20).
    InvalidateRegion(QRect(r->left * invalidateScaleX_, r->top * invalidateScaleY_,
                           (r->right - r->left) * invalidateScaleX_, (r->bottom - r->top) * invalidateScaleY_));
}

void SciGraph::WMMouseMove(TMessage &m) {
    store(m);
    // Design time and unchanged repeats are not forwarded, but the base class sees every move.
    if (runTime() && hObject_ && (m.WParam != lastMoveWParam_ || m.LParam != lastMoveLParam_)) {
        // Only a changed position or button state is news to the engine.
        lastMoveWParam_ = m.WParam;
        lastMoveLParam_ = m.LParam;
        engine_.SendMessage(hObject_, WM_MOUSEMOVE, m.WParam, m.LParam);
    }
    forms::TWinControl::Dispatch(m);
}

void SciGraph::WMLButtonUp(TMessage &m) {
    store(m);
    if (runTime()) engine_.SendMessage(hObject_, WM_LBUTTONUP, m.WParam, m.LParam);
    forms::TWinControl::Dispatch(m);
}

void SciGraph::WMRButtonUp(TMessage &m) {
    store(m);
    // The engine opens its popup menu on a button-down.
    if (runTime()) engine_.SendMessage(hObject_, WM_RBUTTONDOWN, m.WParam, m.LParam);
    forms::TWinControl::Dispatch(m);
}

// Keys go to the base class first and to the engine after, the reverse of the mouse handlers.
void SciGraph::WMKeyDown(TMessage &m) {
    store(m);
    forms::TWinControl::Dispatch(m);
    if (runTime()) engine_.SendMessage(hObject_, WM_KEYDOWN, m.WParam, m.LParam);
}

void SciGraph::WMKeyUp(TMessage &m) {
    store(m);
    forms::TWinControl::Dispatch(m);
    if (runTime()) engine_.SendMessage(hObject_, WM_KEYUP, m.WParam, m.LParam);
}

void SciGraph::WMMOUSEWHEEL(TMessage &m) {
    store(m);
    forms::TWinControl::Dispatch(m);
    // A visible control takes the focus and repaints before the engine scrolls.
    if (isVisible()) {
        setFocus();
        Update();
    }
    // Forwarded with lParam 0 and without the run-time check, unlike the other input messages.
    if (hObject_) engine_.SendMessage(hObject_, WM_MOUSEWHEEL, m.WParam, 0);
}

void SciGraph::WMGetDlgCode(TMessage &m) {
    forms::TWinControl::Dispatch(m);
    // Arrow keys and all other keys are claimed only at run time with an engine bound; otherwise
    // the base class's answer stands.
    if (runTime() && hObject_) m.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS;
}

void SciGraph::WMVScroll(TMessage &m) { scroll(m, SB_VERT); }

void SciGraph::WMHScroll(TMessage &m) { scroll(m, SB_HORZ); }

void SciGraph::scroll(TMessage &m, int bar) {
    forms::TWinControl::Dispatch(m);
    if (isVisible()) {
        setFocus();
        Update();
    }
    store(m);
    const int code = LOWORD(m.WParam);
    int pos = HIWORD(m.WParam);
    // lParam equal to the engine handle marks the engine reporting its own scrolling, so it is
    // mirrored rather than sent back.
    if (hObject_ && m.LParam == LPARAM(handleToInt(hObject_))) {
        // The engine reports its own scrolling: mirror the position.
        if (code == SB_ENDSCROLL) return;
        SetScrollPos(bar, pos, true);
        Update();
        TScrollEvent &event = bar == SB_VERT ? OnVertScroll : OnHorzScroll;
        // The event's position is passed by value here, so a handler cannot change the position.
        if (event) event(this, forms::TScrollCode(code), pos); // a position written back is not used
        return;
    }
    // A scroll meant for the engine is forwarded with lParam 0, so the engine does not take it for
    // its own report.
    if (hObject_) engine_.SendMessage(hObject_, m.Msg, m.WParam, 0);
}

void SciGraph::mirrorScrollRanges() {
    for (const int bar : {SB_VERT, SB_HORZ}) {
        // The range is zeroed before the call, so a call that writes nothing reads as no range.
        scrollMin_ = 0;
        scrollMax_ = 0;
        engine_.GetScrollRange(hObject_, bar, &scrollMin_, &scrollMax_);
        // A range starting at 1 counts as active; anything else collapses the control's bar to
        // 0..0 at position 0.
        if (scrollMin_ == 1) {
            SetScrollRange(bar, 1, scrollMax_, false);
            scrollPos_ = engine_.GetScrollPos(hObject_, bar);
        } else {
            SetScrollRange(bar, 0, 0, false);
            scrollPos_ = 0;
        }
        SetScrollPos(bar, scrollPos_, true);
    }
}

void SciGraph::customGridNumbers() {
    if (!OnCustomGridnumbers) return;
    chart::GridNumberInfo info{};
    engine_.GetMem(hObject_, chart::id::GridNumber, &info);
    // The handler gets a buffer of its own with room to spare; only 47 characters
    // and the zero fit back into the record.
    char text[256] = {};
    // The handler works on a 256-byte copy and may write a longer text than the record holds.
    std::memcpy(text, info.text, sizeof info.text);
    OnCustomGridnumbers(this, info.axisType, info.axisIndex, info.number, text);
    // The copy is terminated regardless of what the handler wrote, then cut to the record's text
    // field minus its zero before being written back.
    text[sizeof text - 1] = '\0';
    const std::size_t n = std::min(std::strlen(text), sizeof info.text - 1);
    std::memset(info.text, 0, sizeof info.text);
    std::memcpy(info.text, text, n);
    // Count 1 writes the whole record back, so the engine uses the handler's text.
    engine_.SetMem(hObject_, chart::id::GridNumber, &info, 1);
}

void SciGraph::WMCommand(TMessage &m) {
    store(m);
    // Only notifications from this control's own engine are handled; any other WM_COMMAND is
    // dropped without reaching the base class.
    if (!hObject_ || m.LParam != LPARAM(handleToInt(hObject_))) return;
    auto raise = [this](const forms::TNotifyEvent &e) {
        if (e) e(this);
    };
    switch (HIWORD(m.WParam)) {
        case chart::kNotifyCustomGridNumbers: customGridNumbers(); break;
        case chart::kNotifyCustomMenu:
            if (OnCustomMenu)
                OnCustomMenu(this, engine_.GetInt(hObject_, chart::id::MenuIndex),
                             engine_.GetInt(hObject_, chart::id::SubmenuIndex));
            break;
        case chart::kNotifyPreHScroll: raise(OnPreHScroll); break;
        case chart::kNotifyPreVScroll: raise(OnPreVScroll); break;
        case chart::kNotifyZoomIn: raise(OnZoomIn); break;
        case chart::kNotifyZoomOut: raise(OnZoomOut); break;
        case chart::kNotifyCursorMoved: raise(OnCursorMoved); break;
        case chart::kNotifyPreCursorMove: raise(OnPreCursorMove); break;
        case chart::kNotifyCustomizeDlg: raise(OnCustomizeDlg); break;
        case chart::kNotifyPopupMenu: raise(OnPopupMenu); break;
        case chart::kNotifyParamUpdate:
            // The scroll ranges are mirrored before the event, so its handler already sees the new
            // ones.
            mirrorScrollRanges();
            raise(OnParamUpdate);
            break;
        default: break;
    }
}

void SciGraph::WMLButtonDown(TMessage &m) { hotSpot(m, 0); }

void SciGraph::WMLButtonDblClk(TMessage &m) { hotSpot(m, 1); }

void SciGraph::hotSpot(TMessage &m, int dbl) {
    store(m);
    // At design time no hot spot is looked up, and the click goes only to the base class.
    if (!runTime()) {
        forms::TWinControl::Dispatch(m);
        return;
    }
    // The engine gets the click first, so the hot spot read below is the one it just computed.
    engine_.SendMessage(hObject_, m.Msg, m.WParam, m.LParam);
    // A click with another button or Shift or Ctrl held goes on as an ordinary click, without a
    // hot spot.
    if (m.WParam & kNotPlainClick) {
        forms::TWinControl::Dispatch(m);
        return;
    }
    chart::HotSpotInfo hs{};
    engine_.GetMem(hObject_, chart::id::HotSpot, &hs);
    const int type = hs.type, first = hs.first, second = hs.second;
    // Types 0, 2, 4 and anything outside 0 to 42 carry no event, so the click reaches the base
    // class as usual.
    if (type == 0 || type == 2 || type == 4 || type < 0 || type > 42) {
        forms::TWinControl::Dispatch(m);
        return;
    }
    // A hot spot takes the click: no OnMouseDown, OnClick or OnDblClick follow.
    switch (type) {
        case 1:
            if (OnSubsetHotSpot) OnSubsetHotSpot(this, dbl, first);
            break;
        case 3:
            if (OnGraphHotSpot) {
                chart::GraphLocation loc{};
                engine_.GetMem(hObject_, chart::id::GraphLocation, &loc);
                OnGraphHotSpot(this, dbl, loc.axis, loc.x, loc.y);
            }
            break;
        case 5:
            if (OnDataHotSpot) OnDataHotSpot(this, dbl, first, second);
            break;
        case 6:
            if (OnGraphAnnotHotSpot) OnGraphAnnotHotSpot(this, dbl, first);
            break;
        case 7:
            if (OnXAxisAnnotHotSpot) OnXAxisAnnotHotSpot(this, dbl, first);
            break;
        case 8:
            if (OnYAxisAnnotHotSpot) OnYAxisAnnotHotSpot(this, dbl, first);
            break;
        case 9:
            if (OnHorzLineAnnotHotSpot) OnHorzLineAnnotHotSpot(this, dbl, first);
            break;
        case 10:
            if (OnVertLineAnnotHotSpot) OnVertLineAnnotHotSpot(this, dbl, first);
            break;
        case 11:
            if (OnMainTitle) OnMainTitle(this, dbl);
            break;
        case 12:
            if (OnSubTitle) OnSubTitle(this, dbl);
            break;
        case 13:
            if (OnMultiSubTitle) OnMultiSubTitle(this, dbl, first, second);
            break;
        case 14:
            if (OnMultiBottomTitle) OnMultiBottomTitle(this, dbl, first, second);
            break;
        case 15:
            if (OnYAxisLabel) OnYAxisLabel(this, dbl, first, second);
            break;
        case 16:
            if (OnXAxisLabel) OnXAxisLabel(this, dbl, first);
            break;
        case 17:
        case 18: {
            const bool assigned = type == 17 ? bool(OnYAxis) : bool(OnXAxis);
            if (!assigned) break;
            // The click point in pixels is converted to graph values. For type 17, second is
            // passed in the right position and y is reported; for type 18, first is passed in the
            // top position and x is reported.
            std::int32_t point[2] = {0, 0};
            engine_.GetMem(hObject_, chart::id::ClickPoint, point);
            int axis = type == 17 ? first : 0;
            int px = point[0], py = point[1];
            double x = 0, y = 0;
            if (type == 17) {
                engine_.PixelToGraph(hObject_, &axis, &px, &py, &x, &y, second, 0, 0);
                OnYAxis(this, dbl, first, second, y);
            } else {
                engine_.PixelToGraph(hObject_, &axis, &px, &py, &x, &y, 0, first, 0);
                OnXAxis(this, dbl, first, x);
            }
            break;
        }
        case 19:
        case 20:
        case 21:
        case 22: {
            // Maps type 19 to 1, 20 to 2, 21 to 0 and 22 to 3; element second of the grid values
            // is read even when no handler is assigned.
            static constexpr int kGridType[] = {1, 2, 0, 3};
            engine_.GetElem(hObject_, chart::id::GridHotSpotValue, second, &doubleScratch_);
            if (OnGridNumber) OnGridNumber(this, dbl, kGridType[type - 19], first, doubleScratch_);
            break;
        }
        default: // 23 to 42
            // Types 23 to 42 become table indexes 0 to 19.
            if (OnTableAnnotation) OnTableAnnotation(this, dbl, type - 23, first, second);
            break;
    }
}
