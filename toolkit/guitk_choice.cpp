// The radio-button, check-box and implicit lists. The three share one implementation;
// each module's functions are instances of it for the kind's index, so that a hook
// or class-table slot replaced through a setter takes every component of that kind.
#include "toolkit/guitk_choice.h"

#include <stddef.h>

#include "toolkit/guitk_comp.h"
#include "toolkit/guitk_screen.h"

namespace {

// Indices into Kinds and Tables. Each template instance K is one of these values, and the
// non-template helpers choose an instance by comparing a runtime K against them.
enum { RADIO = 0, CHECK = 1, IMPLICIT = 2 };

// Per-kind constants. The tag is stamped into the record by create and checked by destroy. type,
// multiple and itemKind go to KivListBoxCreateDefault, and endLabel goes to SoftkeyLabelInit. Only
// the check box has multiple and endLabel set to 1.
struct ChoiceKind {
    uint32_t tag;
    int32_t type;
    int32_t multiple;
    int32_t itemKind;
    int32_t endLabel;
};
// Rows are indexed by RADIO, CHECK and IMPLICIT, so they must stay in the enum's order.
const ChoiceKind Kinds[3] = {
    {GUITK_TAG_RADIO, GUITK_TYPE_RADIOBUTTON, 0, GUITK_ITEM_RADIO, 0},
    {GUITK_TAG_CHECKBOX, GUITK_TYPE_CHECKBOX, 1, GUITK_ITEM_CHECK, 1},
    {GUITK_TAG_IMPLICIT, GUITK_TYPE_IMPLICITLIST, 0, GUITK_ITEM_PLAIN, 0},
};

// The class table of one kind. moduleInit allocates it, and every component of that kind shares
// it. dispatch and the trampolines read it on each call, so a setter's change reaches components
// that already exist.
struct ChoiceClass {
    // One handler per message id from 0 up to GUITK_CHOICE_SLOTS. moduleInit fills all of them
    // with defaultHandler<K>.
    P32Fn<GuiTkHandler> slots[GUITK_CHOICE_SLOTS];
    P32Fn<GuiTkKeyHook> keyHook;  // not used by the implicit list, whose key hook is fixed
    P32Fn<GuiTkKeyHook> activeKeyHook;
    P32Fn<GuiTkPointerHook> pointerHook;
    GuiTkListStyle style;
    GuiTkSoftkeyLabel label;
};
// Null before the kind's ModuleInit succeeds and after its Fini. Every entry point except Fini
// dereferences its entry, so init must run first.
VMBSS ChoiceClass* Tables[3];

// Reports a fatal argument error when the check fails and hands the check back, so callers store
// only inside if (accept(...)).
bool accept(bool ok) {
    if (!ok) GuiTkFatalError(GUITK_ERROR_ARGUMENT);
    return ok;
}

// Paints with the kind's shared style and softkey label. It swallows the created and deleting
// messages and leaves every other id to the list-box default.
template <int K>
int32_t defaultHandler(GuiTkMessage* m) {
    switch (m->id) {
        case GUITK_MSG_PAINT:
            KivListBoxPaint(m->component, m->a1, &Tables[K]->style, &Tables[K]->label);
            return 0;
        case GUITK_LISTBOX_MSG_CREATED:
        case GUITK_LISTBOX_MSG_DELETING:
            return 0;
        default:
            return KivListBoxDefaultHandler(m);
    }
}

// The message id indexes the slot array directly. An id outside the array, or a null slot, falls
// to the kind's default handler.
int32_t slotCall(int K, GuiTkMessage* m) {
    GuiTkHandler slot = m->id >= 0 && m->id < GUITK_CHOICE_SLOTS ? Tables[K]->slots[m->id].get() : nullptr;
    if (slot != nullptr) return slot(m);
    // defaultHandler is a template, so the runtime kind is mapped back to its instance here.
    return K == RADIO ? defaultHandler<RADIO>(m) : K == CHECK ? defaultHandler<CHECK>(m) : defaultHandler<IMPLICIT>(m);
}

// The handler installed in every component of kind K. Radio buttons and check boxes only forward
// to the slot. The implicit list also keeps selection and focus in step around the slot call.
template <int K>
int32_t dispatch(GuiTkMessage* m) {
    if (K != IMPLICIT) return slotCall(K, m);
    int32_t h = m->component;
    // When row 0 is removed while focus sits on row 0 and rows remain, the row now at index 0 is
    // selected before the slot sees the message.
    if (m->id == GUITK_LIST_MSG_REMOVED && m->a1 == 0 && KivListBoxGetFocusedIndex(h) == 0 && KivListGetSize(h) > 0)
        KivListSetSelected(h, 0, 1);
    int32_t result = slotCall(K, m);
    // After the slot runs, a selection whose a2 is non-zero moves the focus to that row, and a
    // focus change to a row of 0 or more selects it, so each follows the other.
    if (m->id == GUITK_LIST_MSG_SELECTED && m->a2 != 0)
        KivListBoxSetFocusedIndex(h, m->a1);
    else if (m->id == GUITK_LISTBOX_MSG_FOCUS && m->a1 >= 0)
        KivListSetSelected(h, m->a1, 1);
    return result;
}

// The hook is read from the table at call time, not fixed at creation. A later SetKeyHook,
// SetActiveKeyHook or SetPointerHook therefore reaches every existing component of the kind.
template <int K>
int32_t keyTrampoline(GuiTkKeyEvent* event) {
    return Tables[K]->keyHook.get()(event);
}
template <int K>
int32_t activeKeyTrampoline(GuiTkKeyEvent* event) {
    return Tables[K]->activeKeyHook.get()(event);
}
template <int K>
int32_t pointerTrampoline(GuiTkPointerEvent* event) {
    return Tables[K]->pointerHook.get()(event);
}
// The initial active key hook of radio buttons and check boxes: list-box key handling with the
// kind's softkey label.
template <int K>
int32_t listBoxKeys(GuiTkKeyEvent* event) {
    return KivListBoxKeyHandler(event, &Tables[K]->label);
}

// The implicit list chooses the focused row: it is selected (when it was not) and the
// choice posted, even for a row that was selected already.
void choose(int32_t h, int32_t row) {
    // The previous selection is passed as the last argument, so the receiver can tell a newly
    // selected row from one chosen again.
    int32_t old = KivListIsSelected(h, row);
    if (!old) KivListSetSelected(h, row, 1);
    CompCallDefaultHandler5(h, GUITK_EVENT_CHANGED, row, 1, old);
}

// Any key other than a Select press gets plain list-box handling. A Select press chooses the
// focused row, or nothing when no row has focus (-1), and the event still goes on to KivListHook2,
// whose result is returned.
int32_t implicitKeys(GuiTkKeyEvent* event) {
    if (event->type != GUITK_KEY_EVENT_PRESSED || event->key != GUITK_KEY_SELECT)
        return KivListBoxKeyHandler(event, &Tables[IMPLICIT]->label);
    int32_t focused = KivListBoxGetFocusedIndex(event->component);
    if (focused != -1) choose(event->component, focused);
    return KivListHook2(event);
}

int32_t implicitPointer(GuiTkPointerEvent* event) {
    int32_t h = event->component;
    // Only a release with values[1] equal to 0 on a component at least Active is considered. Its
    // row comes from a hit test at values[2] and values[3].
    if (event->values[0] == GUITK_POINTER_RELEASE && event->values[1] == 0 && CompGetState(h) >= GUITK_STATE_ACTIVE) {
        int32_t row = KivListBoxHitTest(h, event->values[2], event->values[3]);
        // Only a tap on the row that already has the focus chooses, and returning 0 skips the
        // list-box handling. Any other pointer event falls through to KivListBoxPointerHandler.
        if (row != -1 && row == KivListBoxGetFocusedIndex(h)) {
            choose(h, row);
            return 0;
        }
    }
    return KivListBoxPointerHandler(event);
}

// Returns -1 with Tables[K] untouched when allocation fails. The table is published only after
// every field is filled.
template <int K>
int32_t moduleInit() {
    ChoiceClass* t = (ChoiceClass*)GuiTkAlloc((int32_t)sizeof(ChoiceClass));
    if (t == nullptr) return -1;
    for (P32Fn<GuiTkHandler>& slot : t->slots) slot = defaultHandler<K>;
    t->keyHook = KivListKeyHook;
    // Only the implicit list gets the choosing key and pointer behaviour; the other two kinds get
    // the plain list-box handlers.
    t->activeKeyHook = K == IMPLICIT ? implicitKeys : listBoxKeys<K>;
    t->pointerHook = K == IMPLICIT ? implicitPointer : KivListBoxPointerHandler;
    StyleColorCopy(&t->style);
    SoftkeyLabelInit(&t->label, Kinds[K].endLabel);
    Tables[K] = t;
    return 0;
}

// Frees the kind's table. A second call finds null and only stores null again.
int32_t moduleFini(int K) {
    if (Tables[K] != nullptr) GuiTkFree(Tables[K]);
    Tables[K] = nullptr;
    return 0;
}

// Returns the new handle, or -1. On failure, whatever was obtained is released in reverse order:
// the lock first, then the handle.
template <int K>
int32_t create(int32_t createParam) {
    const ChoiceKind& k = Kinds[K];
    int32_t h = GuiTkAllocHandle((int32_t)sizeof(GuiTkChoice));
    GuiTkChoice* r = h == -1 ? nullptr : (GuiTkChoice*)GuiTkLockHandle(h);
    // The implicit list's inactive key hook is fixed to KivListKeyHook instead of the trampoline,
    // so the keyHook slot of its table is never consulted.
    GuiTkKeyHook keyHook = K == IMPLICIT ? KivListKeyHook : keyTrampoline<K>;
    if (r == nullptr ||
        !KivListBoxCreateDefault(h, &r->box, dispatch<K>, keyHook, activeKeyTrampoline<K>, pointerTrampoline<K>,
                                 createParam, k.type, k.multiple, k.itemKind, 1)) {
        if (r != nullptr) GuiTkUnlockHandle(h);
        if (h != -1) GuiTkFreeHandle(h);
        return -1;
    }
    // The tag is written only once the box exists. destroy's typed locks use it to recognize a
    // record of this kind.
    r->tag = k.tag;
    GuiTkUnlockHandle(h);
    // CREATED is sent after the unlock, so the handler can lock the handle itself.
    CompCallHandler1(dispatch<K>, h, GUITK_LISTBOX_MSG_CREATED, createParam);
    return h;
}

void destroy(int K, int32_t h) {
    // The first typed lock only checks that h is a live record of this kind. It is released before
    // DELETING is sent, and the record is locked and checked again afterwards.
    if (GuiTkLockTyped(h, GUITK_LISTBOX_KIND_PLACE, Kinds[K].tag) == nullptr) return;
    GuiTkUnlockHandle(h);
    GuiTkHandler d = K == RADIO ? dispatch<RADIO> : K == CHECK ? dispatch<CHECK> : dispatch<IMPLICIT>;
    CompCallHandler0(d, h, GUITK_LISTBOX_MSG_DELETING);
    GuiTkChoice* r = (GuiTkChoice*)GuiTkLockTyped(h, GUITK_LISTBOX_KIND_PLACE, Kinds[K].tag);
    if (r == nullptr) return;
    // The box is detached before the tag is cleared. After tag 0, further typed locks with this
    // kind's tag fail.
    KivListBoxDetach(h, &r->box);
    r->tag = 0;
    KivListBoxFree(&r->box);
    GuiTkUnlockHandle(h);
    GuiTkFreeHandle(h);
}

// Replaces one slot for every component of the kind. A null handler or an out-of-range slot is
// fatal, and nothing is stored.
void setHandler(int K, int32_t slot, GuiTkHandler handler) {
    if (accept(slot >= 0 && slot < GUITK_CHOICE_SLOTS && handler != nullptr)) Tables[K]->slots[slot] = handler;
}

// The low 8 bits of attribute pick the setting, and bits 8 to 23 form a row mask. Settings 1 to 3
// are colour specs per row; 4 and 5 go to the softkey label, which the implicit list rejects.
void setStyle(int K, int32_t attribute, intptr_t value, uint32_t color) {
    ChoiceClass& t = *Tables[K];
    int32_t number = attribute & 0xFF;
    uint32_t rows = (uint32_t)attribute & 0xFFFF00;
    const uint32_t rowBits[3] = {0x200, 0x400, 0x800};
    bool ok;
    // Example: attribute 0x602 with value 2 gives number 2 and rows 0x600, so rows 0 and 1 get
    // inner = {2, color}. The mask must be non-zero with only bits 0x200, 0x400 and 0x800, and
    // value must be 1 to 3, or 1 to 2 for number 3.
    if (number >= 1 && number <= 3) {
        intptr_t highest = number == 3 ? 2 : 3;
        ok = rows != 0 && (rows & ~0xE00u) == 0 && value >= 1 && value <= highest;
        if (!accept(ok)) return;
        for (int32_t row = 0; row < 3; row++) {
            if ((rows & rowBits[row]) == 0) continue;
            GuiTkListStyleRow& s = t.style.rows[row];
            GuiTkColorSpec& spec = number == 1 ? s.outer : number == 2 ? s.inner : s.arrows;
            spec = {(uint32_t)value, color};
        }
        return;
    }
    ok = K != IMPLICIT && rows == 0 && (number == 4 || number == 5);
    if (!accept(ok)) return;
    // For number 4, value is passed on as an int. For number 5, value carries a pointer to 16-bit
    // text and color is passed as the call's int argument.
    int32_t result = number == 4 ? SoftkeyLabelSetPosition(&t.label, (int32_t)value)
                                 : SoftkeyLabelSetText(&t.label, (const uint16_t*)value, (int32_t)color);
    // A non-zero result from the label call is reported as an argument error after that call has
    // run.
    accept(result == 0);
}

// A null hook is fatal and leaves the slot unchanged.
void setHook(P32Fn<GuiTkKeyHook>& slot, GuiTkKeyHook hook) {
    if (accept(hook != nullptr)) slot = hook;
}
void setPointer(P32Fn<GuiTkPointerHook>& slot, GuiTkPointerHook hook) {
    if (accept(hook != nullptr)) slot = hook;
}

// Any type other than radio button or check box maps to the implicit list.
int kindOfType(int32_t type) {
    return type == GUITK_TYPE_RADIOBUTTON ? RADIO : type == GUITK_TYPE_CHECKBOX ? CHECK : IMPLICIT;
}

}  // namespace

int32_t KivRadioButtonModuleInit(int32_t, const void*) { return moduleInit<RADIO>(); }
int32_t KivRadioButtonModuleFini(void) { return moduleFini(RADIO); }
int32_t KivRadioButtonCreate(int32_t createParam) { return create<RADIO>(createParam); }
void KivRadioButtonDelete(int32_t h) { destroy(RADIO, h); }
void KivRadioButtonSetHandler(int32_t slot, GuiTkHandler handler) { setHandler(RADIO, slot, handler); }
// The hook setters write straight into the table, so the kind's ModuleInit must have succeeded.
void KivRadioButtonSetKeyHook(GuiTkKeyHook hook) { setHook(Tables[RADIO]->keyHook, hook); }
void KivRadioButtonSetActiveKeyHook(GuiTkKeyHook hook) { setHook(Tables[RADIO]->activeKeyHook, hook); }
void KivRadioButtonSetPointerHook(GuiTkPointerHook hook) { setPointer(Tables[RADIO]->pointerHook, hook); }
void KivRadioButtonSetStyle(int32_t attribute, intptr_t value, uint32_t color) {
    setStyle(RADIO, attribute, value, color);
}
// The PaintRows calls of all three kinds forward unchanged to the list box.
void KivRadioButtonPaintRows(int32_t h, GuiTkGraphics gfx) { KivListBoxPaintRows(h, gfx); }
// Exposes the same default that fills untouched slots.
int32_t KivRadioButtonDefaultHandler(GuiTkMessage* m) { return defaultHandler<RADIO>(m); }

int32_t KivCheckBoxModuleInit(int32_t, const void*) { return moduleInit<CHECK>(); }
int32_t KivCheckBoxModuleFini(void) { return moduleFini(CHECK); }
int32_t KivCheckBoxCreate(int32_t createParam) { return create<CHECK>(createParam); }
void KivCheckBoxDelete(int32_t h) { destroy(CHECK, h); }
void KivCheckBoxSetHandler(int32_t slot, GuiTkHandler handler) { setHandler(CHECK, slot, handler); }
void KivCheckBoxSetKeyHook(GuiTkKeyHook hook) { setHook(Tables[CHECK]->keyHook, hook); }
void KivCheckBoxSetActiveKeyHook(GuiTkKeyHook hook) { setHook(Tables[CHECK]->activeKeyHook, hook); }
void KivCheckBoxSetPointerHook(GuiTkPointerHook hook) { setPointer(Tables[CHECK]->pointerHook, hook); }
void KivCheckBoxSetStyle(int32_t attribute, intptr_t value, uint32_t color) {
    setStyle(CHECK, attribute, value, color);
}
void KivCheckBoxPaintRows(int32_t h, GuiTkGraphics gfx) { KivListBoxPaintRows(h, gfx); }
int32_t KivCheckBoxDefaultHandler(GuiTkMessage* m) { return defaultHandler<CHECK>(m); }

int32_t KivImplicitListModuleInit(int32_t, const void*) { return moduleInit<IMPLICIT>(); }
int32_t KivImplicitListModuleFini(void) { return moduleFini(IMPLICIT); }
int32_t KivImplicitListCreate(int32_t createParam) { return create<IMPLICIT>(createParam); }
void KivImplicitListDelete(int32_t h) { destroy(IMPLICIT, h); }
void KivImplicitListSetHandler(int32_t slot, GuiTkHandler handler) { setHandler(IMPLICIT, slot, handler); }
void KivImplicitListSetActiveKeyHook(GuiTkKeyHook hook) { setHook(Tables[IMPLICIT]->activeKeyHook, hook); }
void KivImplicitListSetPointerHook(GuiTkPointerHook hook) { setPointer(Tables[IMPLICIT]->pointerHook, hook); }
void KivImplicitListSetStyle(int32_t attribute, intptr_t value, uint32_t color) {
    setStyle(IMPLICIT, attribute, value, color);
}
void KivImplicitListPaintRows(int32_t h, GuiTkGraphics gfx) { KivListBoxPaintRows(h, gfx); }
int32_t KivImplicitListDefaultHandler(GuiTkMessage* m) { return defaultHandler<IMPLICIT>(m); }

// Returns a pointer into the live table, so later SetStyle calls show through it. The table must
// exist.
const GuiTkListStyle* KivChoiceGetStyle(int32_t type) { return &Tables[kindOfType(type)]->style; }
const GuiTkSoftkeyLabel* KivChoiceGetSoftkeyLabel(int32_t type) { return &Tables[kindOfType(type)]->label; }
