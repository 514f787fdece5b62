// The component registry, the base record, its messages and the default event route.
#include "toolkit/guitk_comp.h"

namespace {

// State shared by all components: the default font, the global language direction, the global
// colours, and the head and tail of a doubly linked list of handles chained through each record's
// previous and next fields.
struct GuiTkRegistry {
    GuiTkFont defaultFont;
    int32_t direction;  // 0 left-to-right, 1 right-to-left
    uint32_t colors[GUITK_GLOBAL_COLORS];
    int32_t first;
    int32_t last;
};
// The registry must stay ten 32-bit words; a layout change trips this check.
static_assert(sizeof(GuiTkRegistry) == 40, "the registry is ten words");
// Null until CompModuleInit succeeds. Most functions below dereference it.
VMBSS GuiTkRegistry* Registry;

// The byte offset of a record field, used as the position in the typed get and set calls.
#define FIELD(name) ((int32_t)offsetof(GuiTkComponent, name))

inline int32_t getInt(int32_t c, int32_t position) { return CompGetInt(c, position); }

// A range check of a store: fatal with the code, and nothing stored, when it fails.
bool accept(bool ok, int32_t code) {
    if (!ok) GuiTkFatalError(code);
    return ok;
}

// The store helpers validate, then write. On rejection they raise a fatal error and return false,
// so setByte sends no message. storeState accepts any value.
bool storeState(int32_t c, int32_t state) {
    CompSetInt(c, FIELD(state), state);
    return true;
}
bool storeFocusPolicy(int32_t c, int32_t policy) {
    if (!accept(policy >= 0 && policy < 2, GUITK_ERROR_ARGUMENT)) return false;
    CompSetByte(c, FIELD(focusPolicy), policy);
    return true;
}
// nonNegative is false only for the location, so x and y may be negative.
bool storePair(int32_t c, int32_t position, int32_t first, int32_t second, bool nonNegative) {
    if (nonNegative && !accept(first >= 0 && second >= 0, GUITK_ERROR_ARGUMENT)) return false;
    CompSetPair(c, position, first, second);
    return true;
}
bool storeFlag(int32_t c, int32_t position, int32_t value) {
    if (!accept(value == 0 || value == 1, GUITK_ERROR_ARGUMENT)) return false;
    CompSetInt(c, position, value);
    return true;
}
bool storeDirectionMode(int32_t c, int32_t mode) {
    if (!accept(mode >= 0 && mode < 3, GUITK_ERROR_ARGUMENT)) return false;
    CompSetByte(c, FIELD(directionMode), mode);
    return true;
}
bool storeAlignment(int32_t c, int32_t position, int32_t alignment) {
    if (!accept(alignment >= 0 && alignment < 3, GUITK_ERROR_HANDLE)) return false;
    CompSetByte(c, position, alignment);
    return true;
}

// The setters of one word: store when different, then the message with (new, old).
void setWord(int32_t c, int32_t position, int32_t value, int32_t message) {
    int32_t old = getInt(c, position);
    // An equal value stores nothing and sends nothing, so handlers see only real changes.
    if (old == value) return;
    CompSetInt(c, position, value);
    CompSendMessage2(c, message, value, old);
}

// The byte counterpart of setWord. The store callback validates and writes, and a rejected value
// leaves the field and the message out.
void setByte(int32_t c, int32_t position, int32_t value, int32_t message, bool (*store)(int32_t, int32_t)) {
    int32_t old = (int32_t)CompGetByte(c, position);
    if (old == value) return;
    if (!store(c, value)) return;
    CompSendMessage2(c, message, value, old);
}

// The handler is kept as a 32-bit word and widened back to a pointer.
GuiTkHandler handlerOf(int32_t c) { return (GuiTkHandler)(uintptr_t)(uint32_t)getInt(c, FIELD(handler)); }

// The state rule of the default handler for message 5.
void applyStateRule(int32_t c, int32_t state, int32_t old) {
    // Under the occupy policy, a change from below Active to above Focused posts ACTIVATED, and a
    // change from above Focused to below Active posts DEACTIVATED.
    if (CompGetFocusPolicy(c) == GUITK_FOCUS_OCCUPY) {
        if (old < GUITK_STATE_ACTIVE && state > GUITK_STATE_FOCUSED) CompPostRequest(c, GUITK_EVENT_ACTIVATED);
        if (old > GUITK_STATE_FOCUSED && state < GUITK_STATE_ACTIVE) CompPostRequest(c, GUITK_EVENT_DEACTIVATED);
    } else if (old < GUITK_STATE_FOCUSED && state == GUITK_STATE_FOCUSED) {
        // a smooth component is Active as soon as it has the focus
        CompSetState(c, GUITK_STATE_ACTIVE);
    }
}

}  // namespace

// Registry.

int32_t CompModuleInit(int32_t, const void*) {
    // Returns -1, publishing nothing, when allocation or the default-font lookup fails. The font
    // failure also frees the block.
    GuiTkRegistry* r = (GuiTkRegistry*)GuiTkAlloc((int32_t)sizeof(GuiTkRegistry));
    if (r == nullptr) return -1;
    r->defaultFont = GuiTkFontGetDefault();
    if (r->defaultFont == GUITK_NONE) {
        GuiTkFree(r);
        return -1;
    }
    r->direction = 0;
    r->colors[GUITK_COLOR_BACKGROUND] = 0xFFFFFFFF;
    r->colors[GUITK_COLOR_FOREGROUND] = 0xFF000000;
    r->colors[GUITK_COLOR_FOCUSED_BACKGROUND] = 0xFFFFFFFF;
    r->colors[GUITK_COLOR_FOCUSED_FOREGROUND] = 0xFF000000;
    r->colors[GUITK_COLOR_BORDER] = 0xFF000000;
    r->colors[GUITK_COLOR_FOCUSED_BORDER] = 0xFF000000;
    // -1 at both ends marks an empty list.
    r->first = -1;
    r->last = -1;
    Registry = r;
    return 0;
}

int32_t CompModuleFini(void) {
    if (Registry != nullptr) GuiTkFree(Registry);
    Registry = nullptr;
    return 0;
}

GuiTkFont CompGetDefaultFont(void) { return Registry->defaultFont; }

void CompSetLanguageDirection(int32_t direction) {
    // Only 0 and 1 are stored; anything else is fatal.
    if (accept(direction == 0 || direction == 1, GUITK_ERROR_ARGUMENT)) Registry->direction = direction;
}

int32_t CompGetLanguageDirection(void) { return Registry->direction; }

// Mode 0 follows the global direction, mode 2 is right-to-left, and any other mode is
// left-to-right. Example: mode 0 with direction 1 gives 1.
int32_t CompIsRightToLeft(int32_t directionMode) {
    if (directionMode == 0) return Registry->direction == 1;
    return directionMode == 2;
}

void CompSetGlobalColor(int32_t index, uint32_t color) {
    if (accept(index >= 0 && index < GUITK_GLOBAL_COLORS, GUITK_ERROR_ARGUMENT)) Registry->colors[index] = color;
}

uint32_t CompGetGlobalColor(int32_t index) {
    if (!accept(index >= 0 && index < GUITK_GLOBAL_COLORS, GUITK_ERROR_ARGUMENT)) return 0;
    return Registry->colors[index];
}

// Passing -1 starts a walk at the head, or at the tail for CompGetPrev. A return of -1 ends the
// walk.
int32_t CompGetNext(int32_t component) { return component == -1 ? Registry->first : getInt(component, FIELD(next)); }

int32_t CompGetPrev(int32_t component) { return component == -1 ? Registry->last : getInt(component, FIELD(previous)); }

void CompRelayoutAll(void) {
    for (int32_t c = Registry->first; c != -1; c = CompGetNext(c)) CompRelayout(c);
}

// RELAYOUT_DONE is sent only when RELAYOUT returned 1, and its result is then returned instead.
// The default handler's RELAYOUT returns 1.
int32_t CompRelayout(int32_t component) {
    int32_t result = CompSendMessage0(component, GUITK_MSG_RELAYOUT);
    if (result == 1) result = CompSendMessage0(component, GUITK_MSG_RELAYOUT_DONE);
    return result;
}

// Creation and removal.

int32_t CompInitObject(int32_t handle, GuiTkComponent* r, GuiTkHandler handler, GuiTkKeyHook keyHook,
                       GuiTkKeyHook activeKeyHook, GuiTkPointerHook pointerHook, int32_t createParam, int32_t type) {
    // Sets every base field, taking colours, font and direction from the registry, so
    // CompModuleInit must come first. The handle is then appended at the tail of the list.
    r->tag = GUITK_TAG_COMP;
    r->previous = -1;
    r->next = -1;
    r->handler = handler;
    r->keyHook = keyHook;
    r->activeKeyHook = activeKeyHook;
    r->pointerHook = pointerHook;
    r->createParam = createParam;
    r->type = (uint8_t)type;
    r->focusPolicy = GUITK_FOCUS_OCCUPY;
    r->directionMode = 0;
    r->pad = 0;
    r->shown = 0;
    r->parent = -1;
    r->eventHook = nullptr;
    r->x = r->y = r->width = r->height = 0;
    r->foreground = Registry->colors[GUITK_COLOR_FOREGROUND];
    r->background = Registry->colors[GUITK_COLOR_BACKGROUND];
    r->insetTop = r->insetLeft = r->insetRight = r->insetBottom = 0;
    r->paintEnable = 1;
    r->state = GUITK_STATE_ENABLED;
    r->font = Registry->defaultFont;
    r->alignX = r->alignY = 0;
    // Uses the same rule as the default RELAYOUT handling: 1 when the global direction is
    // right-to-left.
    r->overflowAlignX = Registry->direction == 1 ? 1 : 0;
    r->overflowAlignY = 0;
    r->preferredWidth = r->preferredHeight = 0;
    r->minimumWidth = r->minimumHeight = 0;
    r->peerData = 0;
    r->spareWord = 0;
    r->editing = 0;
    r->kindWords[0] = r->kindWords[1] = r->kindWords[2] = 0;
    r->truncateMode = 0;
    // A non-empty list links behind the old tail. A list with no tail but a head is fatal and
    // returns 0 with the record unlinked. An empty list makes the handle its head.
    if (Registry->last != -1) {
        CompSetInt(Registry->last, FIELD(next), handle);
        r->previous = Registry->last;
    } else if (Registry->first != -1) {
        GuiTkFatalError(GUITK_ERROR_STATE);
        return 0;
    } else {
        Registry->first = handle;
    }
    Registry->last = handle;
    return 1;
}

// The same as CompInitObject, with CompDefaultKeyHook as the inactive key hook.
int32_t CompInitDefault(int32_t handle, GuiTkComponent* record, GuiTkHandler handler, GuiTkKeyHook activeKeyHook,
                        GuiTkPointerHook pointerHook, int32_t createParam, int32_t type) {
    return CompInitObject(handle, record, handler, CompDefaultKeyHook, activeKeyHook, pointerHook, createParam, type);
}

// Patches both neighbours, or the registry's ends, to skip this record. The record's own previous
// and next fields keep their old values.
void CompUnlink(GuiTkComponent* r) {
    if (r->previous != -1)
        CompSetInt(r->previous, FIELD(next), r->next);
    else
        Registry->first = r->next;
    if (r->next != -1)
        CompSetInt(r->next, FIELD(previous), r->previous);
    else
        Registry->last = r->previous;
    // With tag 0, later typed access to the record fails.
    r->tag = 0;
}

// Typed access.

GuiTkComponent* CompLock(int32_t c) { return (GuiTkComponent*)GuiTkLockTyped(c, 0, GUITK_TAG_COMP); }
// Every typed accessor passes kind 0 and GUITK_TAG_COMP, so it fails on a handle whose record is
// not a live base component.
int32_t CompGetInt(int32_t c, int32_t position) { return GuiTkGetTypedInt(c, 0, GUITK_TAG_COMP, position); }
uint32_t CompGetShort(int32_t c, int32_t position) { return GuiTkGetTypedShort(c, 0, GUITK_TAG_COMP, position); }
uint32_t CompGetByte(int32_t c, int32_t position) { return GuiTkGetTypedByte(c, 0, GUITK_TAG_COMP, position); }
int32_t CompGetHandle(int32_t c, int32_t position) { return CompGetInt(c, position); }
int32_t CompGetFlag(int32_t c, int32_t position) { return GuiTkGetTypedFlag(c, 0, GUITK_TAG_COMP, position); }
void CompSetInt(int32_t c, int32_t position, int32_t value) { GuiTkSetTypedInt(c, 0, GUITK_TAG_COMP, position, value); }
void CompSetByte(int32_t c, int32_t position, int32_t value) {
    GuiTkSetTypedByte(c, 0, GUITK_TAG_COMP, position, value);
}
void CompSetHandle(int32_t c, int32_t position, int32_t value) { CompSetInt(c, position, value); }
void CompSetFlag(int32_t c, int32_t position, int32_t value) {
    GuiTkSetTypedFlag(c, 0, GUITK_TAG_COMP, position, value);
}
void CompSetPair(int32_t c, int32_t position, int32_t first, int32_t second) {
    GuiTkSetTypedPair(c, 0, GUITK_TAG_COMP, position, first, second);
}

// Setters with messages.

void CompSetLocation(int32_t c, int32_t x, int32_t y) {
    // The location, size, preferred-size and minimum-size setters send one message, new pair then
    // old pair, and only when either value changed.
    int32_t oldX = CompGetX(c), oldY = CompGetY(c);
    if (oldX == x && oldY == y) return;
    CompStoreLocation(c, x, y);
    CompSendMessage(c, GUITK_MSG_LOCATION, x, y, oldX, oldY);
}

void CompSetSize(int32_t c, int32_t width, int32_t height) {
    int32_t oldW = CompGetWidth(c), oldH = CompGetHeight(c);
    if (oldW == width && oldH == height) return;
    // A negative width or height is fatal and sends no message.
    if (!storePair(c, FIELD(width), width, height, true)) return;
    CompSendMessage(c, GUITK_MSG_SIZE, width, height, oldW, oldH);
}

void CompSetForeground(int32_t c, uint32_t color) {
    setWord(c, FIELD(foreground), (int32_t)color, GUITK_MSG_FOREGROUND);
}
void CompSetBackground(int32_t c, uint32_t color) {
    setWord(c, FIELD(background), (int32_t)color, GUITK_MSG_BACKGROUND);
}

void CompSetPaintEnable(int32_t c, int32_t enable) {
    int32_t old = CompGetPaintEnable(c);
    // enable must be 0 or 1. An equal value, or a rejected one, sends nothing.
    if (old == enable || !storeFlag(c, FIELD(paintEnable), enable)) return;
    CompSendMessage2(c, GUITK_MSG_PAINT_ENABLE, enable, old);
}

void CompSetState(int32_t c, int32_t state) { setWord(c, FIELD(state), state, GUITK_MSG_STATE); }

void CompSetFont(int32_t c, GuiTkFont font) {
    int32_t old = CompGetFont(c);
    if (old == font || !accept(font != GUITK_NONE, GUITK_ERROR_HANDLE)) return;
    CompSetInt(c, FIELD(font), font);
    CompSendMessage2(c, GUITK_MSG_FONT, font, old);
}

void CompSetAlignmentX(int32_t c, int32_t alignment) {
    // Capture-less lambdas convert to the function pointer setByte takes. Each one binds its own
    // field offset for storeAlignment.
    setByte(c, FIELD(alignX), alignment, GUITK_MSG_ALIGNMENT_X,
            [](int32_t h, int32_t v) { return storeAlignment(h, FIELD(alignX), v); });
}
void CompSetAlignmentY(int32_t c, int32_t alignment) {
    setByte(c, FIELD(alignY), alignment, GUITK_MSG_ALIGNMENT_Y,
            [](int32_t h, int32_t v) { return storeAlignment(h, FIELD(alignY), v); });
}

void CompSetOverflowAlignmentX(int32_t c, int32_t alignment) {
    // The cast truncates to a byte before the comparison, so it matches the stored byte. Example:
    // 257 compares and stores as 1. The value is not range-checked.
    setByte(c, FIELD(overflowAlignX), (uint8_t)alignment, GUITK_MSG_OVERFLOW_ALIGNMENT_X, [](int32_t h, int32_t v) {
        CompSetByte(h, FIELD(overflowAlignX), v);
        return true;
    });
}
void CompSetOverflowAlignmentY(int32_t c, int32_t alignment) {
    setByte(c, FIELD(overflowAlignY), (uint8_t)alignment, GUITK_MSG_OVERFLOW_ALIGNMENT_Y, [](int32_t h, int32_t v) {
        CompSetByte(h, FIELD(overflowAlignY), v);
        return true;
    });
}

void CompSetPreferredSize(int32_t c, int32_t width, int32_t height) {
    // the old size is what the kind reports, not necessarily the stored one
    int32_t oldW = CompGetPreferredWidth(c), oldH = CompGetPreferredHeight(c);
    // If a kind reports a preferred size different from the stored one, a value equal to the
    // report is neither stored nor sent.
    if (oldW == width && oldH == height) return;
    if (!storePair(c, FIELD(preferredWidth), width, height, true)) return;
    CompSendMessage(c, GUITK_MSG_PREFERRED_SIZE, width, height, oldW, oldH);
}

void CompSetMinimumSize(int32_t c, int32_t width, int32_t height) {
    int32_t oldW = CompGetMinimumWidth(c), oldH = CompGetMinimumHeight(c);
    if (oldW == width && oldH == height) return;
    if (!storePair(c, FIELD(minimumWidth), width, height, true)) return;
    CompSendMessage(c, GUITK_MSG_MINIMUM_SIZE, width, height, oldW, oldH);
}

void CompSetFocusPolicy(int32_t c, int32_t policy) {
    setByte(c, FIELD(focusPolicy), policy, GUITK_MSG_FOCUS_POLICY, storeFocusPolicy);
}

void CompSetTruncateMode(int32_t c, int32_t mode) {
    int32_t old = CompGetTruncateMode(c);
    if (old == mode || !storeFlag(c, FIELD(truncateMode), mode)) return;
    CompSendMessage2(c, GUITK_MSG_TRUNCATE_MODE, mode, old);
}

void CompSetDirectionMode(int32_t c, int32_t mode) {
    setByte(c, FIELD(directionMode), mode, GUITK_MSG_DIRECTION_MODE, storeDirectionMode);
}

// Stores without a message.

void CompStoreState(int32_t c, int32_t state) { storeState(c, state); }
void CompStoreFocusPolicy(int32_t c, int32_t policy) { storeFocusPolicy(c, policy); }
// x and y may take any sign; the other Store calls check their values as the setters do.
void CompStoreLocation(int32_t c, int32_t x, int32_t y) { storePair(c, FIELD(x), x, y, false); }
void CompStoreSize(int32_t c, int32_t width, int32_t height) { storePair(c, FIELD(width), width, height, true); }
void CompStorePreferredSize(int32_t c, int32_t width, int32_t height) {
    storePair(c, FIELD(preferredWidth), width, height, true);
}
void CompStoreMinimumSize(int32_t c, int32_t width, int32_t height) {
    storePair(c, FIELD(minimumWidth), width, height, true);
}
// The colour stores take any value.
void CompStoreForeground(int32_t c, uint32_t color) { CompSetInt(c, FIELD(foreground), (int32_t)color); }
void CompStoreBackground(int32_t c, uint32_t color) { CompSetInt(c, FIELD(background), (int32_t)color); }
void CompStorePaintEnable(int32_t c, int32_t enable) { storeFlag(c, FIELD(paintEnable), enable); }
void CompStoreDirectionMode(int32_t c, int32_t mode) { storeDirectionMode(c, mode); }
void CompSetEditingFlag(int32_t c, int32_t flag) { CompSetFlag(c, FIELD(editing), flag); }
void CompSetSpareWord(int32_t c, int32_t value) { CompSetInt(c, FIELD(spareWord), value); }
void CompSetPeerData(int32_t c, int32_t value) { CompSetInt(c, FIELD(peerData), value); }

// Each inset must be 0 to 32767 so that it fits in int16_t. If any is out of range, the call is
// fatal and all four are left unchanged; otherwise all four are written under one lock.
void CompSetInsets(int32_t c, int32_t top, int32_t left, int32_t right, int32_t bottom) {
    auto inRange = [](int32_t v) { return v >= 0 && v <= 32767; };
    if (!accept(inRange(top) && inRange(left) && inRange(right) && inRange(bottom), GUITK_ERROR_ARGUMENT)) return;
    GuiTkComponent* r = CompLock(c);
    if (r == nullptr) return;
    r->insetTop = (int16_t)top;
    r->insetLeft = (int16_t)left;
    r->insetRight = (int16_t)right;
    r->insetBottom = (int16_t)bottom;
    GuiTkUnlockHandle(c);
}

// Attaching requires that no parent is set yet. Passing -1 detaches without that check.
void CompSetParent(int32_t c, int32_t container) {
    if (container != -1 && !accept(CompGetParent(c) == -1, GUITK_ERROR_STATE)) return;
    CompSetInt(c, FIELD(parent), container);
}

void CompSetEventHook(int32_t c, GuiTkEventHook hook) {
    GuiTkComponent* r = CompLock(c);
    if (r == nullptr) return;
    r->eventHook = hook;
    GuiTkUnlockHandle(c);
}

// Getters.

int32_t CompGetX(int32_t c) { return getInt(c, FIELD(x)); }
int32_t CompGetY(int32_t c) { return getInt(c, FIELD(y)); }
int32_t CompGetWidth(int32_t c) { return getInt(c, FIELD(width)); }
int32_t CompGetHeight(int32_t c) { return getInt(c, FIELD(height)); }
// The insets are stored as 16-bit values, and this cast sign-extends them.
int32_t CompGetInsetTop(int32_t c) { return (int16_t)CompGetShort(c, FIELD(insetTop)); }
int32_t CompGetInsetLeft(int32_t c) { return (int16_t)CompGetShort(c, FIELD(insetLeft)); }
int32_t CompGetInsetRight(int32_t c) { return (int16_t)CompGetShort(c, FIELD(insetRight)); }
int32_t CompGetInsetBottom(int32_t c) { return (int16_t)CompGetShort(c, FIELD(insetBottom)); }
int32_t CompGetState(int32_t c) { return getInt(c, FIELD(state)); }
GuiTkFont CompGetFont(int32_t c) { return getInt(c, FIELD(font)); }
int32_t CompGetType(int32_t c) { return (int32_t)CompGetByte(c, FIELD(type)); }
int32_t CompGetCreateParam(int32_t c) { return getInt(c, FIELD(createParam)); }
int32_t CompGetFocusPolicy(int32_t c) { return (int32_t)CompGetByte(c, FIELD(focusPolicy)); }
int32_t CompGetDirectionMode(int32_t c) { return (int32_t)CompGetByte(c, FIELD(directionMode)); }
int32_t CompGetParent(int32_t c) { return getInt(c, FIELD(parent)); }
GuiTkEventHook CompGetEventHook(int32_t c) { return (GuiTkEventHook)(uintptr_t)(uint32_t)getInt(c, FIELD(eventHook)); }
int32_t CompGetPeerData(int32_t c) { return getInt(c, FIELD(peerData)); }
int32_t CompGetSpareWord(int32_t c) { return getInt(c, FIELD(spareWord)); }
int32_t CompGetEditingFlag(int32_t c) { return CompGetFlag(c, FIELD(editing)); }
int32_t CompIsShown(int32_t c) { return getInt(c, FIELD(shown)); }
uint32_t CompGetForeground(int32_t c) { return (uint32_t)getInt(c, FIELD(foreground)); }
uint32_t CompGetBackground(int32_t c) { return (uint32_t)getInt(c, FIELD(background)); }
int32_t CompGetPaintEnable(int32_t c) { return CompGetFlag(c, FIELD(paintEnable)); }
int32_t CompGetAlignmentX(int32_t c) { return (int32_t)CompGetByte(c, FIELD(alignX)); }
int32_t CompGetAlignmentY(int32_t c) { return (int32_t)CompGetByte(c, FIELD(alignY)); }
int32_t CompGetOverflowAlignmentX(int32_t c) { return (int32_t)CompGetByte(c, FIELD(overflowAlignX)); }
int32_t CompGetOverflowAlignmentY(int32_t c) { return (int32_t)CompGetByte(c, FIELD(overflowAlignY)); }
int32_t CompGetTruncateMode(int32_t c) { return CompGetFlag(c, FIELD(truncateMode)); }

// A negative argument is fatal and returns 0. The default handler ignores the dimension and
// returns the plain preferred width.
int32_t CompGetPreferredWidthForHeight(int32_t c, int32_t height) {
    if (!accept(height >= 0, GUITK_ERROR_ARGUMENT)) return 0;
    return CompSendMessage1(c, GUITK_MSG_PREFERRED_WIDTH_FOR_HEIGHT, height);
}

int32_t CompGetPreferredHeightForWidth(int32_t c, int32_t width) {
    if (!accept(width >= 0, GUITK_ERROR_ARGUMENT)) return 0;
    return CompSendMessage1(c, GUITK_MSG_PREFERRED_HEIGHT_FOR_WIDTH, width);
}

int32_t CompGetPreferredWidth(int32_t c) { return CompSendMessage0(c, GUITK_MSG_GET_PREFERRED_WIDTH); }
int32_t CompGetPreferredHeight(int32_t c) { return CompSendMessage0(c, GUITK_MSG_GET_PREFERRED_HEIGHT); }
int32_t CompGetMinimumWidth(int32_t c) { return CompSendMessage0(c, GUITK_MSG_GET_MINIMUM_WIDTH); }
int32_t CompGetMinimumHeight(int32_t c) { return CompSendMessage0(c, GUITK_MSG_GET_MINIMUM_HEIGHT); }

// The bounds minus the insets, shifted by the left and top insets. Width and height are clamped at
// 0. Example: width 10 with insets 4 and 8 gives -2, so 0.
void CompGetContentRect(const GuiTkComponent* r, GuiTkRect* out) {
    int32_t w = r->width - (r->insetLeft + r->insetRight), h = r->height - (r->insetTop + r->insetBottom);
    *out = {r->x + r->insetLeft, r->y + r->insetTop, w > 0 ? w : 0, h > 0 ? h : 0};
}

// The flag is set and the handler copied under the lock. SHOW goes out after the unlock, and only
// on a change from hidden to shown.
void CompShow(int32_t c, int32_t argument) {
    GuiTkComponent* r = CompLock(c);
    if (r == nullptr) return;
    bool wasShown = r->shown != 0;
    r->shown = 1;
    GuiTkHandler handler = r->handler;
    GuiTkUnlockHandle(c);
    if (!wasShown) CompCallHandler1(handler, c, GUITK_MSG_SHOW, argument);
}

void CompHide(int32_t c) {
    GuiTkComponent* r = CompLock(c);
    if (r == nullptr) return;
    bool wasShown = r->shown != 0;
    r->shown = 0;
    GuiTkHandler handler = r->handler;
    GuiTkUnlockHandle(c);
    if (wasShown) CompCallHandler0(handler, c, GUITK_MSG_HIDE);
}

// Hidden components get PAINT_HIDDEN, which the default handler turns into PAINT.
int32_t CompPaint(int32_t c, GuiTkGraphics gfx) {
    GuiTkGfxPrepare(gfx, 1);
    return CompSendMessage1(c, CompIsShown(c) ? GUITK_MSG_PAINT : GUITK_MSG_PAINT_HIDDEN, gfx);
}

// A hidden component posts no update.
void CompRequestUpdate(int32_t c) {
    if (CompIsShown(c)) CompPostRequest(c, GUITK_EVENT_UPDATE);
}

// The state is read under the lock, and the hook runs after the unlock. Below Active, keyHook is
// used; otherwise activeKeyHook.
int32_t CompProcessKeyEvent(GuiTkKeyEvent* event) {
    int32_t c = event->component;
    GuiTkComponent* r = CompLock(c);
    if (r == nullptr) return 0;
    int32_t state = (int32_t)r->state;
    GuiTkKeyHook hook = state < GUITK_STATE_ACTIVE ? r->keyHook : r->activeKeyHook;
    GuiTkUnlockHandle(c);
    if (hook == nullptr) return 0;
    int32_t result = hook(event);
    // An Active component gets the hook's result unchanged. Below Active, a result of 1 is
    // returned, and 2 makes the component Active but returns 0. Example: CompDefaultKeyHook
    // returns 2 on a Select press.
    if (state >= GUITK_STATE_ACTIVE) return result;
    if (result == 1) return 1;
    if (result == 2) CompSetState(c, GUITK_STATE_ACTIVE);
    return 0;
}

int32_t CompProcessPointerEvent(GuiTkPointerEvent* event) {
    GuiTkComponent* r = CompLock(event->component);
    if (r == nullptr) return 0;
    GuiTkPointerHook hook = r->pointerHook;
    GuiTkUnlockHandle(event->component);
    return hook != nullptr ? hook(event) : 0;
}

// Message calls.

int32_t CompCallHandler(GuiTkHandler handler, int32_t component, int32_t id, int32_t a1, int32_t a2, int32_t a3,
                        int32_t a4) {
    // The message exists on this stack frame only for the duration of the call.
    GuiTkMessage message = {component, id, a1, a2, a3, a4};
    return handler(&message);
}
int32_t CompCallHandler0(GuiTkHandler handler, int32_t component, int32_t id) {
    return CompCallHandler(handler, component, id, 0, 0, 0, 0);
}
int32_t CompCallHandler1(GuiTkHandler handler, int32_t component, int32_t id, int32_t a1) {
    return CompCallHandler(handler, component, id, a1, 0, 0, 0);
}
int32_t CompCallHandler2(GuiTkHandler handler, int32_t component, int32_t id, int32_t a1, int32_t a2) {
    return CompCallHandler(handler, component, id, a1, a2, 0, 0);
}
int32_t CompCallHandler3(GuiTkHandler handler, int32_t component, int32_t id, int32_t a1, int32_t a2, int32_t a3) {
    return CompCallHandler(handler, component, id, a1, a2, a3, 0);
}

int32_t CompSendMessage(int32_t component, int32_t id, int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
    // The handler is read from the record on every send. If the lock fails, the result is null and
    // the send returns 0.
    GuiTkHandler handler = handlerOf(component);
    if (handler == nullptr) return 0;  // the lock failed (and reported it)
    return CompCallHandler(handler, component, id, a1, a2, a3, a4);
}
int32_t CompSendMessage0(int32_t component, int32_t id) { return CompSendMessage(component, id, 0, 0, 0, 0); }
int32_t CompSendMessage1(int32_t component, int32_t id, int32_t a1) {
    return CompSendMessage(component, id, a1, 0, 0, 0);
}
int32_t CompSendMessage2(int32_t component, int32_t id, int32_t a1, int32_t a2) {
    return CompSendMessage(component, id, a1, a2, 0, 0);
}

// Hooks and handlers of the base.

static bool isSelectPress(const GuiTkKeyEvent* event) {
    return event->type == GUITK_KEY_EVENT_PRESSED && event->key == GUITK_KEY_SELECT;
}

// Returning 2 asks CompProcessKeyEvent to make the component Active.
int32_t CompDefaultKeyHook(GuiTkKeyEvent* event) { return isSelectPress(event) ? 2 : 0; }

// A Select press while Active under the occupy policy drops the component back to Focused. It
// always returns 0.
int32_t CompActiveKeyHookOccupy(GuiTkKeyEvent* event) {
    if (isSelectPress(event) && CompGetFocusPolicy(event->component) == GUITK_FOCUS_OCCUPY)
        CompSetState(event->component, GUITK_STATE_FOCUSED);
    return 0;
}

int32_t CompNullHook(GuiTkKeyEvent*) { return 0; }

// The listed notifications return 0 without an update. STATE applies the state rule, then requests
// an update, as every unlisted id does.
int32_t CompDefaultHandler(GuiTkMessage* m) {
    int32_t c = m->component;
    switch (m->id) {
        case GUITK_MSG_LOCATION:
        case GUITK_MSG_PREFERRED_SIZE:
        case GUITK_MSG_MINIMUM_SIZE:
        case GUITK_MSG_SHOW:
        case GUITK_MSG_PAINT:
        case GUITK_MSG_HIDE:
        case GUITK_MSG_RELAYOUT_DONE:
            return 0;
        case GUITK_MSG_STATE:
            applyStateRule(c, m->a1, m->a2);
            break;
        // The default ignores the given dimension.
        case GUITK_MSG_PREFERRED_WIDTH_FOR_HEIGHT:
            return CompSendMessage0(c, GUITK_MSG_GET_PREFERRED_WIDTH);
        case GUITK_MSG_PREFERRED_HEIGHT_FOR_WIDTH:
            return CompSendMessage0(c, GUITK_MSG_GET_PREFERRED_HEIGHT);
        // hidden components paint unless their kind says otherwise
        case GUITK_MSG_PAINT_HIDDEN:
            // a1 carries the graphics context on into PAINT.
            return CompSendMessage1(c, GUITK_MSG_PAINT, m->a1);
        case GUITK_MSG_GET_PREFERRED_WIDTH:
            return getInt(c, FIELD(preferredWidth));
        case GUITK_MSG_GET_PREFERRED_HEIGHT:
            return getInt(c, FIELD(preferredHeight));
        case GUITK_MSG_GET_MINIMUM_WIDTH:
            return getInt(c, FIELD(minimumWidth));
        case GUITK_MSG_GET_MINIMUM_HEIGHT:
            return getInt(c, FIELD(minimumHeight));
        // Re-derives the overflow X alignment from the current global direction. Returning 1 makes
        // CompRelayout follow up with RELAYOUT_DONE.
        case GUITK_MSG_RELAYOUT:
            CompSetOverflowAlignmentX(c, Registry->direction == 1 ? 1 : 0);
            return 1;
        default:
            break;
    }
    CompRequestUpdate(c);
    return 0;
}

// Any message that reaches this handler is a fatal error.
int32_t GuiTkAbstractHandler(GuiTkMessage*) {
    GuiTkFatalError(GUITK_ERROR_ABSTRACT);
    return 0;
}

// ---------------------------------------------------------------------------------
// The default event route

namespace {

// The last stop of every route. Init sets it to sinkNotInstalled, so routing before
// CompSetDefaultHandler is fatal.
VMBSS GuiTkEventHook DefaultHandler;

int32_t sinkNotInstalled(GuiTkEventCallback, GuiTkEvent*) {
    GuiTkFatalError(GUITK_ERROR_STATE);
    return 0;
}

// The context of requests that need no completion: any non-null callback will do.
void noCompletion(int32_t*) {}

int32_t route(int32_t component, int32_t code, int32_t a1, int32_t a2, int32_t a3) {
    // The fourth argument is always 0. noCompletion is passed as the context because
    // CompRouteEvent rejects a null one.
    GuiTkEvent event = {0, component, code, {a1, a2, a3, 0}};
    return CompRouteEvent(noCompletion, &event);
}

}  // namespace

int32_t EventSinkModuleInit(int32_t, const void*) {
    DefaultHandler = sinkNotInstalled;
    return 0;
}

int32_t EventSinkModuleFini(void) { return 0; }

void CompSetDefaultHandler(GuiTkEventHook handler) {
    if (handler == nullptr) {
        GuiTkFatalError(GUITK_ERROR_ARGUMENT);
        return;
    }
    DefaultHandler = handler;
}

GuiTkEventHook CompGetDefaultHandler(void) { return DefaultHandler; }

// The component's own event hook runs first, and a non-zero result ends the route. A zero result,
// no hook, or component -1 all go on to the sink.
int32_t CompRouteEvent(GuiTkEventCallback context, GuiTkEvent* event) {
    if (context == nullptr) {
        GuiTkFatalError(GUITK_ERROR_STATE);
        return 0;
    }
    if (event->component != -1) {
        GuiTkEventHook hook = CompGetEventHook(event->component);
        if (hook != nullptr) {
            int32_t result = hook(context, event);
            if (result != 0) return result;
        }
    }
    GuiTkEventHook sink = DefaultHandler != nullptr ? DefaultHandler : sinkNotInstalled;
    return sink(context, event);
}

// Unlike the post and call variants, this passes the caller's callback as the context of a
// DEFERRED event.
int32_t CompSendEvent(GuiTkEventCallback callback, int32_t component) {
    GuiTkEvent event = {0, component, GUITK_EVENT_DEFERRED, {0, 0, 0, 0}};
    return CompRouteEvent(callback, &event);
}

// The post and default-handler call variants differ only in how many arguments they pass; the rest
// are 0.
int32_t CompPostRequest(int32_t component, int32_t code) { return route(component, code, 0, 0, 0); }

int32_t CompCallDefaultHandler3(int32_t component, int32_t code, int32_t a1) {
    return route(component, code, a1, 0, 0);
}

int32_t CompCallDefaultHandler4(int32_t component, int32_t code, int32_t a1, int32_t a2) {
    return route(component, code, a1, a2, 0);
}

int32_t CompCallDefaultHandler5(int32_t component, int32_t code, int32_t a1, int32_t a2, int32_t a3) {
    return route(component, code, a1, a2, a3);
}
