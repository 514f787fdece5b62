// List-family peer natives.
#include "natives/ui/list_natives.h"

#include "natives/ui/kiv_natives.h"
#include "toolkit/guitk_choice.h"
#include "toolkit/guitk_list.h"
#include "toolkit/guitk_listbox.h"
#include "toolkit/guitk_menu.h"
#include "toolkit/guitk_popup.h"
#include "vm/core/native.h"
#include "vm/loader/registries.h"

KIV_PEER_LIFETIME(KivRadioButton)
KIV_PEER_LIFETIME(KivCheckBox)
KIV_PEER_LIFETIME(KivImplicitList)
KIV_PEER_LIFETIME(KivPopUpList)
KIV_PEER_LIFETIME(KivCommandMenu)

// (index, value) setters of one item.
template <typename A>
static void itemSetter(void (*operation)(int32_t, int32_t, A)) {
    // The receiver and arguments come off the stack in reverse of their Java order: the value
    // pushed last is popped first, then the index, then the list object.
    int32_t value = popInt(), index = popInt();
    // A is deduced from the setter's third parameter, so the popped int is converted to whatever
    // type that toolkit setter takes.
    operation(kivGetHandle(popObject()), index, (A)value);
}

void Java_com_movane_kiv_KivList_insertItem() {
    int32_t index = popInt();
    // A negative result from the toolkit becomes an out-of-memory throw.
    if (KivListInsertItem(kivGetHandle(popObject()), index) < 0) throwOutOfMemoryObject();
}

void Java_com_movane_kiv_KivList_removeItem() { kivCallSetter(KivListRemoveItem); }
void Java_com_movane_kiv_KivList_getSize() { kivCallGetter(KivListGetSize); }

void Java_com_movane_kiv_KivList_setText() {
    StringInstance* text = (StringInstance*)popObject();
    int32_t index = popInt();
    int32_t handle = kivGetHandle(popObject());
    int32_t result;
    // A null string reaches the toolkit as no characters and length 0, so nothing needs pinning.
    if (text == nullptr) {
        result = KivListSetText(handle, index, nullptr, 0);
    } else {
        // pinned: the toolkit allocates while it copies the characters
        if (lockStringChars(text) == nullptr) throwPendingException();
        result = KivListSetText(handle, index, getStringCharsPointer(text), getStringLength(text));
        // The string is unpinned before the result is checked, so it is released even when the
        // toolkit fails and the throw below follows.
        unlockStringChars(text);
    }
    if (result < 0) throwOutOfMemoryObject();
}

void Java_com_movane_kiv_KivList_setFont() { itemSetter(KivListSetFont); }
void Java_com_movane_kiv_KivList_setImage() { itemSetter(KivListSetImage); }
void Java_com_movane_kiv_KivList_setOffScreen() { itemSetter(KivListSetOffScreen); }
void Java_com_movane_kiv_KivList_setSelected() { itemSetter(KivListSetSelected); }

void Java_com_movane_kiv_KivList_isSelected() {
    int32_t index = popInt();
    // Comparing with 0 turns any non-zero toolkit answer into 1 for the Java boolean.
    pushInt(KivListIsSelected(kivGetHandle(popObject()), index) != 0);
}

void Java_com_movane_kiv_KivList_getSelectedIndex() { kivCallGetter(KivListGetSelectedIndex); }
void Java_com_movane_kiv_KivList_setWrapPolicy() { kivCallSetter(KivListSetWrapPolicy); }
void Java_com_movane_kiv_KivList_getWrapPolicy() { kivCallGetter(KivListGetWrapPolicy); }
// No object is popped: the preferred image size is asked of the toolkit as a whole, not of one
// list.
void Java_com_movane_kiv_KivList_getPrefImageWidth() { pushInt(KivListGetPrefImageWidth()); }
void Java_com_movane_kiv_KivList_getPrefImageHeight() { pushInt(KivListGetPrefImageHeight()); }
void Java_com_movane_kiv_KivList_setTitle() { kivSetText(KivListSetTitle); }

void Java_com_movane_kiv_KivListBox_setFocusedIndex() { kivCallSetter(KivListBoxSetFocusedIndex); }
void Java_com_movane_kiv_KivListBox_getFocusedIndex() { kivCallGetter(KivListBoxGetFocusedIndex); }
