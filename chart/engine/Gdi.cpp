/*
 * Emulates a small part of Win32 GDI (device contexts, compatible bitmaps, enhanced metafiles,
 * BitBlt, Polyline) on top of Qt painters and images. Each handle is an integer from
 * newHandleValue that keys one of three function-local static maps: device contexts, bitmaps and
 * metafiles. A DC either wraps a caller's painter or draws into the bitmap selected into it, and
 * every drawing call reaches its surface through withPainter. Bitmaps put off allocating pixels
 * until something needs them, and metafiles put off recording their picture, so a fill or a
 * metafile's drawn image can stand in for the pixels.
 */
#include "chart/engine/Gdi.h"

#include <QImage>
#include <QPainter>
#include <QPaintEngine>
#include <QPicture>
#include <QRegion>
#include <QTransform>

#include <cmath>

#include <unordered_map>

namespace {

// A DC is a paint DC when painter is set, and then draws straight through it; otherwise it is a
// memory DC that draws only into its selected bitmap.
struct DC {
    QPainter *painter = nullptr; // paint DC
    int width = 0, height = 0;   // paint DC surface
    HBITMAP bitmap = nullptr;    // memory DC
    SIZE viewport;               // 0, 0: none set
    int mapMode = MM_TEXT;
    // Read only by Polyline, where R2_NOT inverts the pixels under the line.
    int rop = R2_COPYPEN;
};

// Holds either a picture from the start, or a drawn image plus a recorder that makes the picture
// on first demand; width and height are the size that PlayMetaFile compares with a viewport to
// decide on scaling.
struct Metafile {
    std::shared_ptr<const QPicture> picture;
    int width = 0, height = 0;
    std::shared_ptr<const QImage> drawn;
    std::function<std::shared_ptr<const QPicture>()> record;
    // The recorder runs at most once and is then dropped, which also frees what it captured; if it
    // returns null, picture stays null and later calls return null without retrying.
    const QPicture *get() {
        if (!picture && record) {
            picture = record();
            record = nullptr;
        }
        return picture.get();
    }
};

std::unordered_map<std::intptr_t, DC> &dcs() {
    static std::unordered_map<std::intptr_t, DC> m;
    return m;
}
// A bitmap made by CreateCompatibleBitmap holds no pixels until something needs them:
// until then it is all one colour (white, or what FillDC filled it with), so that a
// bitmap that a metafile's drawn image then covers whole is never allocated or filled.
struct Bitmap {
    std::shared_ptr<QImage> image;
    QSize pending; // not empty: the pixels are still to be made
    // The colour that get() fills newly made pixels with; FillDC may replace it while the pixels
    // are still pending.
    QColor colour = Qt::white;
    // Known to be opaque (a fill, a metafile's drawn image): copied as the opaque image
    // it is, which a window's surface takes without a pass of conversion.
    bool opaque = false;
    // Assigns into the shared QImage rather than replacing the pointer, so anyone already holding
    // image sees the new pixels; if allocation fails, pending is still cleared and the null image
    // is returned from then on.
    QImage *get() {
        if (!pending.isEmpty()) {
            *image = QImage(pending, QImage::Format_ARGB32_Premultiplied);
            pending = QSize();
            if (!image->isNull()) image->fill(colour);
        }
        return image.get();
    }
};

std::unordered_map<std::intptr_t, Bitmap> &bitmaps() {
    static std::unordered_map<std::intptr_t, Bitmap> m;
    return m;
}
std::unordered_map<std::intptr_t, Metafile> &metafiles() {
    static std::unordered_map<std::intptr_t, Metafile> m;
    return m;
}

// The returned pointer stays valid until that entry is erased; it is null for an unknown or null
// handle.
template <class Map, class H> auto *lookup(Map &m, H h) {
    auto it = m.find(reinterpret_cast<std::intptr_t>(h));
    return it == m.end() ? nullptr : &it->second;
}

DC *findDC(HDC h) { return lookup(dcs(), h); }

// Runs f with a painter on the DC's surface; false when the DC has none.
template <class F> bool withPainter(HDC h, F f) {
    DC *dc = findDC(h);
    if (!dc) return false;
    if (dc->painter) {
        f(*dc->painter, *dc);
        return true;
    }
    // A memory DC draws into its selected bitmap, so pending pixels are made here.
    Bitmap *b = lookup(bitmaps(), dc->bitmap);
    QImage *img = b ? b->get() : nullptr;
    if (!img || img->isNull()) return false;
    b->opaque = false; // whatever is drawn may leave it so
    // The painter lives only for this call, so the pixels are finished by the time withPainter
    // returns.
    QPainter p(img);
    f(p, *dc);
    return true;
}

} // namespace

// The DC keeps only the pointer: ReleasePainterDC erases the entry without ending or deleting the
// painter, so the painter must outlive the DC's use.
HDC CreatePainterDC(QPainter *painter, int width, int height) {
    if (!painter) return nullptr;
    std::intptr_t v = newHandleValue();
    DC dc;
    dc.painter = painter;
    dc.width = width;
    dc.height = height;
    dcs().emplace(v, dc);
    return handleFromInt<HDC>(v);
}

void ReleasePainterDC(HDC dc) { dcs().erase(reinterpret_cast<std::intptr_t>(dc)); }

// The new DC has no bitmap, so drawing on it fails until SelectObject gives it one.
HDC CreateCompatibleDC(HDC) {
    std::intptr_t v = newHandleValue();
    dcs().emplace(v, DC{});
    return handleFromInt<HDC>(v);
}

// Any bitmap selected into the DC is left alive; only DeleteObject removes bitmaps.
BOOL DeleteDC(HDC dc) { return dcs().erase(reinterpret_cast<std::intptr_t>(dc)) ? TRUE : FALSE; }

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    // Each side must be 1 to 16384; 20000 by 10, say, returns null. No pixels are allocated here.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
    std::intptr_t v = newHandleValue();
    Bitmap b{std::make_shared<QImage>(), QSize(width, height)};
    // Pending pixels are a white fill, so the bitmap starts out opaque.
    b.opaque = true;
    bitmaps().emplace(v, std::move(b));
    return handleFromInt<HBITMAP>(v);
}

HBITMAP CreateBitmapHandle(std::shared_ptr<QImage> image) {
    if (!image) return nullptr;
    std::intptr_t v = newHandleValue();
    Bitmap b{std::move(image), QSize()};
    // An image with an alpha channel might not be opaque, so it is treated as not opaque.
    b.opaque = !b.image->hasAlphaChannel();
    bitmaps().emplace(v, std::move(b));
    return handleFromInt<HBITMAP>(v);
}

BOOL DeleteObject(HBITMAP bitmap) {
    if (!bitmaps().erase(reinterpret_cast<std::intptr_t>(bitmap))) return FALSE;
    // Deselects the bitmap from every DC, so no DC goes on pointing at an erased handle.
    for (auto &[k, dc] : dcs())
        if (dc.bitmap == bitmap) dc.bitmap = nullptr;
    return TRUE;
}

HBITMAP SelectObject(HDC h, HBITMAP bitmap) {
    DC *dc = findDC(h);
    // Paint DCs take no bitmap. A null return here cannot be told apart from a DC that had no
    // bitmap before.
    if (!dc || dc->painter) return nullptr;
    // A null bitmap is allowed and just deselects.
    if (bitmap && !lookup(bitmaps(), bitmap)) return nullptr;
    HBITMAP old = dc->bitmap;
    dc->bitmap = bitmap;
    return old;
}

QImage *BitmapImage(HBITMAP bitmap) {
    auto *p = lookup(bitmaps(), bitmap);
    return p ? p->get() : nullptr;
}

bool FillDC(HDC h, const QRect &r, const QColor &colour) {
    DC *dc = findDC(h);
    if (!dc) return false;
    Bitmap *b = dc->painter ? nullptr : lookup(bitmaps(), dc->bitmap);
    // When the rectangle covers a still-pending bitmap, only its colour is recorded: a 100 by 50
    // bitmap filled with QRect(0, 0, 100, 50) allocates nothing.
    if (b && !b->pending.isEmpty() && r.contains(QRect(QPoint(0, 0), b->pending))) {
        b->colour = colour;
        // A translucent fill makes the bitmap no longer opaque.
        b->opaque = colour.alpha() == 255;
        return true;
    }
    return withPainter(h, [&](QPainter &p, DC &) { p.fillRect(r, colour); });
}

QImage *DCImage(HDC h) {
    DC *dc = findDC(h);
    // Only memory DCs have an image; asking for it makes pending pixels.
    return dc && !dc->painter ? BitmapImage(dc->bitmap) : nullptr;
}

QPainter *DCPainter(HDC h) {
    DC *dc = findDC(h);
    return dc ? dc->painter : nullptr;
}

bool PaintOnDC(HDC dc, const std::function<void(QPainter &)> &draw) {
    return withPainter(dc, [&](QPainter &p, DC &) { draw(p); });
}

// The raster-op argument is ignored. The source must be a memory DC with a bitmap, and the copy
// replaces the destination pixels rather than blending over them.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD) {
    const DC *source = findDC(src);
    Bitmap *bitmap = source && !source->painter ? lookup(bitmaps(), source->bitmap) : nullptr;
    QImage *from = bitmap ? bitmap->get() : nullptr;
    if (!from || width <= 0 || height <= 0) return FALSE;
    // Blitting a bitmap onto itself is refused.
    if (DCImage(dst) == from) return FALSE;
    const bool opaque = bitmap->opaque;
    return withPainter(dst,
                       [&](QPainter &p, DC &) {
                           // Copied first when the source is the very image the painter is open on.
                           bool whole = sx == 0 && sy == 0 && width == from->width() && height == from->height();
                           // A whole-image copy shares the QImage without copying pixels;
                           // otherwise only the requested part is copied, e.g. sx 10 and width 50
                           // give a 50-pixel-wide image.
                           const QImage held = whole && p.device() != from ? *from : from->copy(sx, sy, width, height);
                           // An opaque image is copied as one (the same bytes, no alpha): onto an
                           // opaque surface, that of a window, it is a plain copy, where an image with
                           // alpha would be converted pixel by pixel.
                           const QImage part = opaque && held.format() == QImage::Format_ARGB32_Premultiplied
                                                   ? QImage(held.constBits(), held.width(), held.height(),
                                                            held.bytesPerLine(), QImage::Format_RGB32)
                                                   : held;
                           // save and restore bracket the composition mode and clip changes, so
                           // the caller's painter state comes back unchanged.
                           p.save();
                           p.setCompositionMode(QPainter::CompositionMode_Source);
                           // A window partly covered paints through a clip of many rectangles, and
                           // an image drawn through one is blended span by span; drawn rectangle
                           // by rectangle onto a surface that takes it as it is, it is copied.
                           QPaintEngine *engine = p.paintEngine();
                           QPaintDevice *surface = engine ? engine->paintDevice() : nullptr;
                           // The format of the image under the paint engine; any other device
                           // gives Format_Invalid, so the per-rectangle path is not taken.
                           const QImage::Format f = surface && surface->devType() == QInternal::Image
                                                        ? static_cast<QImage *>(surface)->format()
                                                        : QImage::Format_Invalid;
                           // An RGB32 part counts as matching a premultiplied ARGB32 surface,
                           // since the part is opaque.
                           const bool sameFormat = f == part.format() || (part.format() == QImage::Format_RGB32 &&
                                                                           f == QImage::Format_ARGB32_Premultiplied);
                           // The system clip is asked for only when formats match; an empty region
                           // has no rectangles, so the single drawImage below runs.
                           const QRegion visible = sameFormat ? engine->systemClip() : QRegion();
                           // Only taken when the painter has no clip of its own and at most a
                           // translation, so mapping device rectangles back through the inverse
                           // gives exact logical rectangles.
                           if (visible.rectCount() > 1 && !p.hasClipping() &&
                               p.deviceTransform().type() <= QTransform::TxTranslate) {
                               const QTransform toLogical = p.deviceTransform().inverted(); // a translation
                               for (const QRect &r : visible) {
                                   // Each pass replaces the clip with one visible rectangle; the
                                   // system clip still applies on top.
                                   p.setClipRect(toLogical.mapRect(r), Qt::ReplaceClip);
                                   p.drawImage(x, y, part);
                               }
                           } else {
                               p.drawImage(x, y, part);
                           }
                           p.restore();
                       })
               ? TRUE
               : FALSE;
}

HENHMETAFILE CreateMetafileHandle(std::shared_ptr<const QPicture> picture, int width, int height) {
    if (!picture) return nullptr;
    std::intptr_t v = newHandleValue();
    metafiles().emplace(v, Metafile{std::move(picture), width, height});
    return handleFromInt<HENHMETAFILE>(v);
}

// Both the drawn image and the recorder are required; the picture is recorded only if PlayMetaFile
// or MetafilePicture ends up needing it.
HENHMETAFILE CreateMetafileHandle(std::shared_ptr<const QImage> drawn,
                                  std::function<std::shared_ptr<const QPicture>()> record, int width, int height) {
    if (!drawn || !record) return nullptr;
    std::intptr_t v = newHandleValue();
    Metafile m;
    m.width = width;
    m.height = height;
    m.drawn = std::move(drawn);
    m.record = std::move(record);
    metafiles().emplace(v, std::move(m));
    return handleFromInt<HENHMETAFILE>(v);
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) {
    return metafiles().erase(reinterpret_cast<std::intptr_t>(metafile)) ? TRUE : FALSE;
}

const QPicture *MetafilePicture(HENHMETAFILE metafile) {
    auto *m = lookup(metafiles(), metafile);
    // May run the recorder and so record the picture now.
    return m ? m->get() : nullptr;
}

BOOL PlayMetaFile(HDC h, HENHMETAFILE metafile) {
    Metafile *m = lookup(metafiles(), metafile);
    DC *dc = findDC(h);
    if (!m || !dc) return FALSE;
    // Scaling applies only when both extents are positive and differ: a 200 by 100 viewport with a
    // 100 by 50 metafile scales by 2 in each direction, while an unset or equal viewport does not.
    bool scaled = dc->viewport.cx > 0 && dc->viewport.cy > 0 && m->width > 0 && m->height > 0 &&
                  (dc->viewport.cx != m->width || dc->viewport.cy != m->height);
    if (m->drawn && !scaled && !dc->painter) {
        // A bitmap of the picture's size and format becomes the drawn image (opaque, it
        // covers all): shared, not copied.
        Bitmap *b = lookup(bitmaps(), dc->bitmap);
        // The bitmap's size is its pending size when the pixels do not exist yet.
        QSize size = b ? (b->pending.isEmpty() ? b->image->size() : b->pending) : QSize();
        // A pending bitmap of the right size accepts any format, as it holds no pixels to keep; a
        // materialised one must already match the drawn image's format.
        if (b && size == m->drawn->size() && (!b->pending.isEmpty() || b->image->format() == m->drawn->format())) {
            *b->image = *m->drawn;
            b->pending = QSize();
            b->opaque = true;
            return TRUE;
        }
    }
    return withPainter(h,
                       [&](QPainter &p, DC &) {
                           QPaintEngine *engine = p.paintEngine();
                           const QTransform &t = p.worldTransform();
                           // The drawn image is used only on a raster engine with at most a
                           // whole-pixel translation, full opacity and the default composition; in
                           // any other case the picture is replayed.
                           if (m->drawn && !scaled && engine && engine->type() == QPaintEngine::Raster &&
                               t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) &&
                               t.dy() == std::floor(t.dy()) && p.opacity() == 1.0 &&
                               p.compositionMode() == QPainter::CompositionMode_SourceOver) {
                               p.drawImage(0, 0, *m->drawn);
                               return;
                           }
                           const QPicture *picture = m->get();
                           // If recording gave no picture, nothing is drawn, yet TRUE is still
                           // returned.
                           if (!picture) return;
                           p.save();
                           // Scales the metafile's width and height to the viewport's, with the
                           // picture drawn from the origin.
                           if (scaled) p.scale(double(dc->viewport.cx) / m->width, double(dc->viewport.cy) / m->height);
                           p.drawPicture(0, 0, *picture);
                           p.restore();
                       })
               ? TRUE
               : FALSE;
}

// Only PlayMetaFile reads the extent; a zero or negative value turns scaling off.
BOOL SetViewportExtEx(HDC h, int x, int y, SIZE *old) {
    DC *dc = findDC(h);
    if (!dc) return FALSE;
    if (old) *old = dc->viewport;
    dc->viewport = SIZE{x, y};
    return TRUE;
}

int SetMapMode(HDC h, int mode) {
    DC *dc = findDC(h);
    // An unknown DC returns 0 and changes nothing.
    if (!dc) return 0;
    int old = dc->mapMode;
    dc->mapMode = mode;
    return old;
}

int SetROP2(HDC h, int mode) {
    DC *dc = findDC(h);
    // An unknown DC returns 0; any mode is stored, but only R2_NOT changes how Polyline draws.
    if (!dc) return 0;
    int old = dc->rop;
    dc->rop = mode;
    return old;
}

BOOL Polyline(HDC h, const POINT *points, int count) {
    // A line needs at least two points.
    if (!points || count < 2) return FALSE;
    return withPainter(h,
                       [&](QPainter &p, DC &dc) {
                           p.save();
                           // A zero-width cosmetic pen stays one pixel wide under any transform;
                           // under R2_NOT the destination is inverted whatever the pen colour, and
                           // any other mode draws black.
                           p.setPen(QPen(dc.rop == R2_NOT ? Qt::white : Qt::black, 0));
                           if (dc.rop == R2_NOT) p.setCompositionMode(QPainter::RasterOp_NotDestination);
                           for (int i = 1; i < count; ++i)
                               p.drawLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
                           p.restore();
                       })
               ? TRUE
               : FALSE;
}
