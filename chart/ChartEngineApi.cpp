/*
 * Routes each entry point of the chart engine's call layer to the engine object behind a window
 * handle. Most functions go through call, which looks the engine up by handle and returns 0 when
 * there is none. Otherwise it holds an Engine::Busy guard for the length of one member call.
 * ceCreate, ceDestroy, ceGetMetafile, ceMaxStateSize and ceSetDialogScript go to Engine directly
 * instead. The clipboard and file exports share two engine members and differ only in the format
 * they pass, and several entries drop parameters the engine never sees.
 */
#include "chart/ChartEngineApi.h"

#include "chart/engine/Engine.h"

using chart::engine::Engine;

namespace chart {

namespace {
// The lambdas capture by reference and run before call returns, so every argument outlives its
// use. The guard is built only after the lookup succeeds, so an unknown handle never takes it, and
// a getter's out-parameter is left untouched then.
template <class F> int call(HWND h, F f) {
    Engine *e = Engine::find(h);
    if (!e) return 0;
    Engine::Busy busy(*e);
    return f(*e);
}
} // namespace

// The second parameter is dropped; kind, rect, parent and childId reach Engine::create unchanged.
HWND ceCreate(std::intptr_t kind, int, const RECT *rect, HWND parent, int childId) {
    return Engine::create(kind, rect, parent, childId);
}
// Goes straight to Engine::destroy, with no lookup or Busy guard here.
void ceDestroy(HWND h) { Engine::destroy(h); }

int ceSetInt(HWND h, int id, std::int32_t v) {
    return call(h, [&](Engine &e) { return e.setInt(id, v); });
}
std::int32_t ceGetInt(HWND h, int id) {
    return call(h, [&](Engine &e) { return e.getInt(id); });
}
int ceSetMem(HWND h, int id, const void *p, int count) {
    return call(h, [&](Engine &e) { return e.setMem(id, p, count); });
}
int ceGetMem(HWND h, int id, void *out) {
    return call(h, [&](Engine &e) { return e.getMem(id, out); });
}
int ceSetString(HWND h, int id, const char *t) {
    return call(h, [&](Engine &e) { return e.setString(id, t); });
}
int ceGetString(HWND h, int id, char *buf) {
    return call(h, [&](Engine &e) { return e.getString(id, buf); });
}
int ceSetElem(HWND h, int id, int i, const void *p) {
    return call(h, [&](Engine &e) { return e.setElem(id, i, p); });
}
int ceGetElem(HWND h, int id, int i, void *out) {
    return call(h, [&](Engine &e) { return e.getElem(id, i, out); });
}
int ceSetElem2(HWND h, int id, int s, int p, const void *v) {
    return call(h, [&](Engine &e) { return e.setElem2(id, s, p, v); });
}
int ceGetElem2(HWND h, int id, int s, int p, void *out) {
    return call(h, [&](Engine &e) { return e.getElem2(id, s, p, out); });
}

// These four take no arguments besides the handle, so their lambdas capture nothing.
int ceReinitialize(HWND h) {
    return call(h, [](Engine &e) { return e.reinitialize(); });
}
int ceResetImage(HWND h, int a, int b) {
    return call(h, [&](Engine &e) { return e.resetImage(a, b); });
}
int ceReinitCustoms(HWND h) {
    return call(h, [](Engine &e) { return e.reinitCustoms(); });
}
int ceReset(HWND h) {
    return call(h, [](Engine &e) { return e.reset(); });
}

// Unlike the guarded entries, this takes no Busy guard and yields nullptr rather than 0 for a
// handle with no engine.
HENHMETAFILE ceGetMetafile(HWND h) {
    Engine *e = Engine::find(h);
    return e ? e->metafile() : nullptr;
}
int cePrepareImages(HWND h, HDC paintDC, HDC memDC, const RECT *client) {
    return call(h, [&](Engine &e) { return e.prepareImages(paintDC, memDC, client); });
}
int ceBuildCachedBitmap(HWND h) {
    return call(h, [](Engine &e) { return e.buildCachedBitmap(); });
}
// The trailing int is not passed on; only the paint DC reaches endPaint.
int ceEndPaint(HWND h, HDC paintDC, int) {
    return call(h, [&](Engine &e) { return e.endPaint(paintDC); });
}

int ceCustomizeDialog(HWND h) {
    return call(h, [](Engine &e) { return e.customizeDialog(); });
}
int ceExportDialog(HWND h) {
    return call(h, [](Engine &e) { return e.exportDialog(); });
}
int ceMaximizeDialog(HWND h) {
    return call(h, [](Engine &e) { return e.maximizeDialog(); });
}
int ceColorDialog(HWND h) {
    return call(h, [](Engine &e) { return e.colorDialog(); });
}
int ceFontDialog(HWND h) {
    return call(h, [](Engine &e) { return e.fontDialog(); });
}
int ceTextExportDialog(HWND h, int mode, const char *text) {
    return call(h, [&](Engine &e) { return e.textExportDialog(mode, text); });
}
int cePrintDialog(HWND h, int flag, const std::int32_t *pair) {
    return call(h, [&](Engine &e) { return e.printDialog(flag, pair); });
}
int cePopupMenu(HWND h, const std::int32_t *pair) {
    return call(h, [&](Engine &e) { return e.popupMenu(pair); });
}
// Only orientation reaches the engine; the three ints before it are dropped.
int cePrintGraph(HWND h, int, int, int, int orientation) {
    return call(h, [&](Engine &e) { return e.printGraph(orientation); });
}

using Format = Engine::ExportFormat;
// Each export picks a format and goes to exportToClipboard or exportToFile; this entry and
// ceOleToClipboard both pass Format::Metafile, so they produce the same export.
int ceMetaToClipboard(HWND h, const std::int32_t *p) {
    return call(h, [&](Engine &e) { return e.exportToClipboard(Format::Metafile, p); });
}
int ceBmpToClipboard(HWND h, const std::int32_t *p) {
    return call(h, [&](Engine &e) { return e.exportToClipboard(Format::Bmp, p); });
}
int ceOleToClipboard(HWND h, const std::int32_t *p) {
    return call(h, [&](Engine &e) { return e.exportToClipboard(Format::Metafile, p); });
}
int ceJpegToClipboard(HWND h, const std::int32_t *p) {
    return call(h, [&](Engine &e) { return e.exportToClipboard(Format::Jpeg, p); });
}
int cePngToClipboard(HWND h, const std::int32_t *p) {
    return call(h, [&](Engine &e) { return e.exportToClipboard(Format::Png, p); });
}
int ceMetaToFile(HWND h, const std::int32_t *p, const char *f) {
    return call(h, [&](Engine &e) { return e.exportToFile(Format::Metafile, p, f); });
}
int ceBmpToFile(HWND h, const std::int32_t *p, const char *f) {
    return call(h, [&](Engine &e) { return e.exportToFile(Format::Bmp, p, f); });
}
int ceJpegToFile(HWND h, const std::int32_t *p, const char *f) {
    return call(h, [&](Engine &e) { return e.exportToFile(Format::Jpeg, p, f); });
}
int cePngToFile(HWND h, const std::int32_t *p, const char *f) {
    return call(h, [&](Engine &e) { return e.exportToFile(Format::Png, p, f); });
}

// The trailing int is dropped; right and top are passed through to pixelToGraph as given.
int cePixelToGraph(HWND h, int *axis, int *px, int *py, double *x, double *y, int right, int top, int) {
    return call(h, [&](Engine &e) { return e.pixelToGraph(axis, px, py, x, y, right, top); });
}

// The block and size pointers are handed to the engine as is; whatever it allocates into *block is
// the caller's to free.
int ceSaveState(HWND h, HGLOBAL *block, std::uint32_t *size) {
    return call(h, [&](Engine &e) { return e.saveState(block, size); });
}
int ceLoadState(HWND h, HGLOBAL *block) {
    return call(h, [&](Engine &e) { return e.loadState(block); });
}
// Needs no handle: the limit is static on PropertyStore, the same for every engine object.
std::size_t ceMaxStateSize() { return chart::engine::PropertyStore::maxStateSize(); }

// The script is moved into static state of Engine, so one script serves every engine object until
// it is replaced.
void ceSetDialogScript(DialogScript script) { Engine::setDialogScript(std::move(script)); }

} // namespace chart
