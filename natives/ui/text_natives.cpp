// Text input and text box peer natives.
#include "natives/ui/text_natives.h"

#include "natives/ui/kiv_natives.h"
#include "toolkit/guitk_editorpeer.h"
#include "toolkit/guitk_string.h"
#include "toolkit/guitk_textbox.h"
#include "toolkit/guitk_textinput.h"
#include "vm/core/native.h"
#include "vm/loader/registries.h"

KIV_PEER_LIFETIME(KivTextBox)

void Java_com_movane_kiv_KivTextInput_setText() { kivSetText(KivTextInputSetText); }
void Java_com_movane_kiv_KivTextInput_setInputModeText() { kivSetText(KivTextInputSetInputModeText); }
void Java_com_movane_kiv_KivTextInput_setTitle() { kivSetText(KivTextInputSetTitle); }

void Java_com_movane_kiv_KivTextInput_insertText() {
    int32_t position = popInt();
    StringInstance* text = (StringInstance*)popObject();
    int32_t handle = kivGetHandle(popObject());
    if (text == nullptr) return;
    // pinned: the toolkit may grow the text, which allocates
    if (lockStringChars(text) == nullptr) throwPendingException();
    int32_t result = KivTextInputInsertText(handle, getStringCharsPointer(text), getStringLength(text), position);
    unlockStringChars(text);
    if (result < 0) throwOutOfMemoryObject();
}

void Java_com_movane_kiv_KivTextInput_deleteText() {
    int32_t length = popInt(), offset = popInt();
    KivTextInputDeleteText(kivGetHandle(popObject()), offset, length);
}

// The whole text, however long, with what is typed into an open editor: the string is
// made from the toolkit's own characters, held in place while the new string is
// allocated.
void Java_com_movane_kiv_KivTextInput_getText() {
    int32_t handle = kivGetHandle(popObject());
    GuiTkEditorPeers.MgurTextFetchEdited(handle);
    int32_t text = KivTextInputGetText(handle);
    if (text == -1) {
        pushObject(nullptr);
        return;
    }
    const uint16_t* chars = StrLockChars(text);
    StringInstance* string = tryInstantiateStringFromUnicode(chars, StrGetLength(text));
    StrUnlockChars(text);
    if (string == nullptr) throwPendingException();
    pushObject((OBJECT)string);
}

void Java_com_movane_kiv_KivTextInput_getTextLength() {
    int32_t handle = kivGetHandle(popObject());
    GuiTkEditorPeers.MgurTextFetchEdited(handle);
    pushInt(KivTextInputGetTextLength(handle));
}

// Takes no component: the check is the toolkit's, over the characters alone.
void Java_com_movane_kiv_KivTextInput_verifyString() {
    popInt();  // the constraints: the toolkit's check does not look at them
    StringInstance* text = (StringInstance*)popObject();
    if (text == nullptr) {
        pushInt(1);
        return;
    }
    if (lockStringChars(text) == nullptr) throwPendingException();
    int32_t verdict = KivTextInputVerifyString(getStringCharsPointer(text), getStringLength(text));
    unlockStringChars(text);
    pushInt(verdict != 0);
}

// The maximum the toolkit stored (clamped to the platform's limit), or -1 when the
// text of the new capacity could not be had.
void Java_com_movane_kiv_KivTextInput_setMaxSize() {
    int32_t size = popInt();
    pushInt(KivTextInputSetMaxSize(kivGetHandle(popObject()), size));
}

void Java_com_movane_kiv_KivTextInput_getMaxSize() { kivCallGetter(KivTextInputGetMaxSize); }
void Java_com_movane_kiv_KivTextInput_getCaretPosition() { kivCallGetter(KivTextInputGetCaretPosition); }
void Java_com_movane_kiv_KivTextInput_setConstraints() { kivCallSetter(KivTextInputSetConstraints); }
void Java_com_movane_kiv_KivTextInput_getConstraints() { kivCallGetter(KivTextInputGetConstraints); }
void Java_com_movane_kiv_KivTextInput_setPassword() { kivCallSetter(KivTextInputSetPassword); }
void Java_com_movane_kiv_KivTextInput_isPassword() { kivCallGetter(KivTextInputIsPassword); }
void Java_com_movane_kiv_KivTextInput_setPredictive() { kivCallSetter(KivTextInputSetPredictive); }
void Java_com_movane_kiv_KivTextInput_isPredictive() { kivCallGetter(KivTextInputIsPredictive); }
void Java_com_movane_kiv_KivTextInput_setSensitive() { kivCallSetter(KivTextInputSetSensitive); }
void Java_com_movane_kiv_KivTextInput_isSensitive() { kivCallGetter(KivTextInputIsSensitive); }
void Java_com_movane_kiv_KivTextInput_setEditable() { kivCallSetter(KivTextInputSetEditable); }
void Java_com_movane_kiv_KivTextInput_isEditable() { kivCallGetter(KivTextInputIsEditable); }
void Java_com_movane_kiv_KivTextInput_setCapitalMode() { kivCallSetter(KivTextInputSetCapitalMode); }
void Java_com_movane_kiv_KivTextInput_getCapitalMode() { kivCallGetter(KivTextInputGetCapitalMode); }
void Java_com_movane_kiv_KivTextInput_setAllowedLineBreak() { kivCallSetter(KivTextInputSetAllowedLineBreak); }
void Java_com_movane_kiv_KivTextInput_isAllowedLineBreak() { kivCallGetter(KivTextInputIsAllowedLineBreak); }
