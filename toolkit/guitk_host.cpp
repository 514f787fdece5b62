// The host-service wrappers.
#include "toolkit/guitk_host.h"

#include <string.h>

#include "platform/p32.h"
#include "platform/surface.h"

namespace {

// The table every wrapper calls through, set only by GuiTkSetHostServices. Only GuiTkFatalError
// tests it for null; every other wrapper calls a slot straight away, so the table must be set
// before any of them runs.
VMBSS const GuiTkHostServices* HostTable;

inline const GuiTkHostServices* host() { return HostTable; }

// Font and context words become typed pointers here, right at the slot call, and nowhere earlier.
inline MkFont* fontAt(GuiTkFont font) { return p32Ptr<MkFont>(font); }
inline MkGraphicsContext* gfxAt(GuiTkGraphics gfx) { return p32Ptr<MkGraphicsContext>(gfx); }

// The graphics back end's failure pointer is all ones, which a word cannot hold.
inline int32_t wordOf(const void* p) {
    // A failed context or font therefore reaches callers as GUITK_NONE (-1), the same value
    // records use for none.
    if (p == (const void*)(intptr_t)-1) return GUITK_NONE;
    return p32Cell(p);
}

}  // namespace

const GuiTkHostServices* GuiTkGetHostServices(void) { return host(); }
void GuiTkSetHostServices(const GuiTkHostServices* table) { HostTable = table; }

// Holds only the latest failure: each GuiTkFatalError overwrites all four fields.
static VMBSS GuiTkFatalPlace FatalPlace;

void GuiTkFatalError(int32_t code, const char* condition, const char* file, int32_t line) {
    // The place is stored before the host is told, so the host's fatalError slot can read it
    // through GuiTkGetFatalPlace. With no table set, the failure is only recorded and control
    // returns to the caller.
    FatalPlace = {code, condition, file, line};
    const GuiTkHostServices* h = host();
    if (h != nullptr) h->fatalError(code);
}

const GuiTkFatalPlace* GuiTkGetFatalPlace(void) { return &FatalPlace; }

// A negative size yields null without reaching the host, as an ordinary allocation failure would.
void* GuiTkAlloc(int32_t size) { return size < 0 ? nullptr : host()->alloc(size); }

void GuiTkFree(void* block) {
    // A null block raises the handle error and never reaches the host's free slot.
    if (!GUITK_CHECK(block != nullptr, GUITK_ERROR_HANDLE)) return;
    host()->free(block);
}

int32_t GuiTkAllocHandle(int32_t size) { return host()->allocHandle(size); }

// Both 0 and -1 name no handle; -1 is what allocHandle returns on failure.
static bool isHandle(int32_t handle) { return handle != 0 && handle != -1; }

void GuiTkFreeHandle(int32_t handle) {
    if (!GUITK_CHECK(isHandle(handle), GUITK_ERROR_HANDLE)) return;
    host()->freeHandle((uint32_t)handle);
}

void* GuiTkLockHandle(int32_t handle) {
    if (!GUITK_CHECK(isHandle(handle), GUITK_ERROR_HANDLE)) return nullptr;
    void* p = host()->lockHandle((uint32_t)handle);
    // A failed lock raises the lock error, but the null is still returned for callers that go on.
    GUITK_CHECK(p != nullptr, GUITK_ERROR_LOCK);
    return p;
}

void GuiTkUnlockHandle(int32_t handle) {
    if (!GUITK_CHECK(isHandle(handle), GUITK_ERROR_HANDLE)) return;
    host()->unlockHandle((uint32_t)handle);
}

// Always asks the host for face 0.
GuiTkFont GuiTkFontGetDefault(void) { return wordOf(host()->fontGetDefault(0)); }
int32_t GuiTkFontGetHeight(GuiTkFont font) { return host()->fontGetHeight(fontAt(font)); }

int32_t GuiTkFontCharsWidth(GuiTkFont font, const uint16_t* chars, int32_t count) {
    // A count below 1 measures as 0 without a host call.
    return count < 1 ? 0 : host()->fontCharsWidth(fontAt(font), chars, count);
}

int32_t GuiTkFontFitChars(GuiTkFont font, const uint16_t* chars, int32_t count, int32_t width) {
    // A negative width fits no characters, so 0 is returned without a host call.
    return width < 0 ? 0 : host()->fontFitChars(fontAt(font), chars, count, width);
}

GuiTkGraphics GuiTkGfxCreateContext(MkSurface* surface) { return wordOf(host()->gfxCreateContext(surface)); }
void GuiTkGfxDestroyContext(GuiTkGraphics gfx) { host()->gfxDestroyContext(gfxAt(gfx)); }
// The host's slot already returns a font word, so no conversion is needed.
GuiTkFont GuiTkGfxGetFont(GuiTkGraphics gfx) { return host()->gfxGetFont(gfxAt(gfx)); }
void GuiTkGfxSetFont(GuiTkGraphics gfx, GuiTkFont font) { host()->gfxSetFont(gfxAt(gfx), fontAt(font)); }
uint32_t GuiTkGfxGetColor(GuiTkGraphics gfx) { return (uint32_t)host()->gfxGetColor(gfxAt(gfx)); }
void GuiTkGfxSetColor(GuiTkGraphics gfx, uint32_t rgb) { host()->gfxSetColor(gfxAt(gfx), rgb); }
int32_t GuiTkGfxGetStrokeStyle(GuiTkGraphics gfx) { return host()->gfxGetStrokeStyle(gfxAt(gfx)); }
void GuiTkGfxSetStrokeStyle(GuiTkGraphics gfx, int32_t style) {
    host()->gfxSetStrokeStyle(gfxAt(gfx), (uint32_t)style);
}
void GuiTkGfxGetClip(GuiTkGraphics gfx, GuiTkRect* out) {
    int32_t words[4];
    // The host fills the four words in rectangle order: x, y, width, height.
    host()->gfxGetClip(gfxAt(gfx), words);
    *out = {words[0], words[1], words[2], words[3]};
}
void GuiTkGfxSetClip(GuiTkGraphics gfx, const GuiTkRect* in) {
    const int32_t words[4] = {in->x, in->y, in->width, in->height};
    host()->gfxSetClip(gfxAt(gfx), words);
}
int32_t GuiTkGfxGetSurfaceWidth(MkSurface* surface) { return host()->gfxGetSurfaceWidth(surface); }
int32_t GuiTkGfxGetSurfaceHeight(MkSurface* surface) { return host()->gfxGetSurfaceHeight(surface); }

void GuiTkSoftkeySetLabel(const uint16_t* chars, int32_t count, int32_t key) {
    host()->softkeySetLabel(chars, count, key);
}
void GuiTkSoftkeyResetLabels(void) { host()->softkeyResetLabels(); }
void GuiTkSoftkeySetScrollState(int32_t state) { host()->softkeySetScrollState(state); }
void GuiTkTraceHook(int32_t a, int32_t b, int32_t c) { host()->traceHook(a, b, c); }
void GuiTkSoftkeySetFocusState(int32_t state) { host()->softkeySetFocusState(state); }
void GuiTkSoftkeyPaint(void) { host()->softkeyPaint(); }

void GuiTkGfxGetVideoProperty(MkVideoProperty* out) { host()->gfxGetVideoProperty(out); }
void GuiTkGfxStartDraw(void) { host()->gfxStartDraw(); }
// Always passes 1 as the refresh argument.
void GuiTkGfxEndDraw(void) { host()->gfxEndDraw(1); }

void GuiTkGfxDrawLine(GuiTkGraphics gfx, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    host()->gfxDrawLine(gfxAt(gfx), x1, y1, x2, y2);
}

void GuiTkGfxDrawRect(GuiTkGraphics gfx, const GuiTkRect* rect) {
    // An outline with zero width or height is still drawn, but a negative one is skipped. A fill
    // needs both to be positive: a 0-by-5 rectangle is outlined but not filled.
    if (rect->width < 0 || rect->height < 0) return;
    const int32_t words[4] = {rect->x, rect->y, rect->width, rect->height};
    host()->gfxDrawRect(gfxAt(gfx), words);
}

void GuiTkGfxFillRect(GuiTkGraphics gfx, const GuiTkRect* rect) {
    if (rect->width <= 0 || rect->height <= 0) return;
    const int32_t words[4] = {rect->x, rect->y, rect->width, rect->height};
    host()->gfxFillRect(gfxAt(gfx), words);
}

void GuiTkGfxDrawChars(GuiTkGraphics gfx, const uint16_t* chars, int32_t count, int32_t x, int32_t y) {
    // A count of 0 or below draws nothing and makes no host call.
    if (count > 0) host()->gfxDrawChars(gfxAt(gfx), chars, count, x, y);
}

void GuiTkGfxDrawImage(GuiTkGraphics gfx, const MkSurface* image, int32_t x, int32_t y, int32_t transform) {
    host()->gfxDrawImage(gfxAt(gfx), image, x, y, transform);
}

void GuiTkGfxDrawOffScreen(GuiTkGraphics gfx, const MkSurface* offScreen, int32_t x, int32_t y, int32_t transform) {
    host()->gfxDrawOffScreen(gfxAt(gfx), offScreen, x, y, transform);
}

void GuiTkGfxDrawRegionARGB(GuiTkGraphics gfx, const uint32_t* argb, int32_t length, int32_t scanlength, int32_t x,
                            int32_t y, int32_t processAlpha) {
    host()->gfxDrawRegionARGB(gfxAt(gfx), argb, length, scanlength, x, y, processAlpha);
}

int32_t GuiTkGfxDrawDialogScreen(GuiTkGraphics gfx, int32_t event, const uint16_t* title, int32_t titleLength,
                                 const uint16_t* body, int32_t bodyLength) {
    // The host's unused argument is always 0.
    return host()->gfxDrawDialogScreen(gfxAt(gfx), 0, event, title, titleLength, body, bodyLength);
}

// Does nothing; both arguments are ignored.
void GuiTkGfxPrepare(GuiTkGraphics, int32_t) {}

// memcpy requires non-overlapping ranges; GuiTkMove is the one to use when they overlap.
void GuiTkCopy(void* to, const void* from, size_t n) { memcpy(to, from, n); }
void GuiTkMove(void* to, const void* from, size_t n) { memmove(to, from, n); }
void GuiTkFill(void* to, int value, size_t n) { memset(to, value, n); }
int GuiTkStrCmp(const char* a, const char* b) { return strcmp(a, b); }
