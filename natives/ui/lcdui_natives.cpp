// Canvas, Displayable and Display natives.
#include "natives/ui/lcdui_natives.h"
#include "natives/ui/confirm_natives.h"
#include "natives/ui/kiv_natives.h"

#include "graphics/mk_dialog.h"
#include "graphics/mk_graphics.h"
#include "graphics/mk_image.h"
#include "natives/lib/dialog_natives.h"
#include "natives/lib/nativestack.h"
#include "natives/ui/dispmanager.h"
#include "platform/vmsections.h"
#include "vm/core/classes.h"
#include "vm/core/exceptions.h"
#include "vm/core/native.h"
#include "vm/services/keymap.h"

namespace {

// Display size and the third value come from setDisplayInfo or nativeUpdateScreenProperty.
// fullScreen mirrors the last mode the platform accepted, and commandKeys is filled on first use.
struct LcduiState {
    int32_t displayWidth, displayHeight, displayThird;
    // nativeInitGameAction writes key indexes 0-11 and 16-20; it never writes entries 12-15.
    int32_t gameActions[LCDUI_GAME_ACTION_KEYS];
    int32_t fullScreen;
    int32_t commandKeys[LCDUI_COMMAND_KEYS];
    int32_t commandKeysFilled;
};
VMBSS LcduiState Lcdui;

// MIDP game actions.
enum { UP = 1, LEFT = 2, RIGHT = 5, DOWN = 6, FIRE = 8, GAME_A = 9, GAME_B = 10, GAME_C = 11, GAME_D = 12 };

// Key indexes 0-11, then 16-20.
const int32_t DefaultGameActions[17] = {0,      GAME_A, UP, GAME_B, LEFT, FIRE,  RIGHT, GAME_C, DOWN,
                                        GAME_D, 0,      0,  LEFT,   UP,   RIGHT, DOWN,  FIRE};

// Command ids 100 to 106 read these entries of the command-key table.
const int8_t CommandKeyEntries[7] = {0, 1, 3, 2, 6, 4, 5};

// Java receives this table as a new int array built by getCommandTypePriority.
const int32_t CommandTypePriority[9] = {0, 6, 1, 3, 5, 8, 4, 2, 7};

// Natives declared static in Java have no receiver; instance ones replace it.
void dropReceiver(int32_t argumentWords) {
    // argCount includes the receiver of an instance native, so one word above argumentWords is the
    // receiver. Static setDisplayInfo has argCount 3 and nothing is dropped; an instance one has 4
    // and the receiver is popped. Call it after popping the arguments, because the receiver lies
    // below them.
    if (CurrentNativeMethod != nullptr && CurrentNativeMethod->argCount > argumentWords) popObject();
}

int32_t accessClassCount(void) { return mvMidp2DispManager_getAccessClassNumber(); }

}  // namespace

int32_t lcduiSetFullScreenMode(int32_t on) {
    // Any nonzero value counts as on. The stored mode changes only when the platform answers
    // nonzero.
    int32_t result = MkDisplaySetFullScreenMode(on ? 1 : 0);
    if (result != 0) Lcdui.fullScreen = on ? 1 : 0;
    return result;
}

int32_t lcduiGetFullScreenMode(void) { return Lcdui.fullScreen; }

const int32_t* lcduiGetCommandKeyTable(void) {
    // The platform's default keys are fetched once; later calls return the same table.
    if (!Lcdui.commandKeysFilled) {
        MkGetDefaultCommandKeys(Lcdui.commandKeys);
        Lcdui.commandKeysFilled = 1;
    }
    return Lcdui.commandKeys;
}

void lcdui_installServices(void) {
    // Zero-initialized, so any field not set here or by confirmNatives_fillScreen stays empty when
    // the screen is installed.
    ConfirmDialogScreen screen = {};
    screen.setFullScreenMode = lcduiSetFullScreenMode;
    screen.getFullScreenMode = lcduiGetFullScreenMode;
    screen.accessClassCount = accessClassCount;
    screen.accessClassName = mvMidp2DispManager_getAccessClassName;
    screen.runCompletion = kivRunCompletion;
    confirmNatives_fillScreen(&screen);
    confirmDialog_setScreen(&screen);
}

// ---------------------------------------------------------------------------------
// Canvas

void Java_javax_microedition_lcdui_Canvas_setDisplayInfo() {
    // Popped in reverse: third, height, then width.
    int32_t third = popInt(), height = popInt(), width = popInt();
    dropReceiver(3);
    Lcdui.displayWidth = width;
    Lcdui.displayHeight = height;
    Lcdui.displayThird = third;
}

void Java_javax_microedition_lcdui_Canvas_nativeGetWidth() {
    dropReceiver(0);
    pushInt(Lcdui.displayWidth);
}

void Java_javax_microedition_lcdui_Canvas_nativeGetHeight() {
    dropReceiver(0);
    pushInt(Lcdui.displayHeight);
}

void Java_javax_microedition_lcdui_Canvas_nativeUpdateScreenProperty() {
    dropReceiver(0);
    MkVideoProperty video = {};
    MkVideoGetProperty(&video);
    Lcdui.displayWidth = MkGraphicsGetWidth(video.surface);
    Lcdui.displayHeight = MkGraphicsGetHeight(video.surface);
    // The soft-key count is stored as displayThird and is also the value pushed.
    Lcdui.displayThird = video.softkeyCount;
    pushInt(Lcdui.displayThird);
}

void Java_javax_microedition_lcdui_Canvas_nativeInitGameAction() {
    dropReceiver(0);
    // The first 12 defaults go to key indexes 0-11 unchanged.
    for (int32_t i = 0; i < 12; i++) Lcdui.gameActions[i] = DefaultGameActions[i];
    // The last 5 defaults are shifted by 4, to indexes 16-20; for example DefaultGameActions[12],
    // LEFT, lands at index 16.
    for (int32_t i = 12; i < 17; i++) Lcdui.gameActions[i + 4] = DefaultGameActions[i];
}

void Java_javax_microedition_lcdui_Canvas_nativeGetKeyCode() {
    int32_t gameAction = popInt();
    dropReceiver(1);
    int32_t code = 0;
    // Scans from the top down, so the highest key index with the action wins. UP is at indexes 2
    // and 17, so index 17 is used. If no key matches, the code pushed is 0.
    for (int32_t i = LCDUI_GAME_ACTION_KEYS - 1; i >= 0; i--) {
        if (Lcdui.gameActions[i] == gameAction) {
            code = mvKey_getKeyCode(i);
            break;
        }
    }
    pushInt(code);
}

void Java_javax_microedition_lcdui_Canvas_nativeGetGameAction() {
    int32_t keyCode = popInt();
    dropReceiver(1);
    // An unknown key code answers -1; a known key beyond the table answers 0.
    int32_t index = mvKey_getKeyIndex(keyCode);
    if (index < 0) {
        pushInt(-1);
    } else {
        pushInt(index < LCDUI_GAME_ACTION_KEYS ? Lcdui.gameActions[index] : 0);
    }
}

void Java_javax_microedition_lcdui_Canvas_nativeGetKeyName() {
    int32_t keyCode = popInt();
    dropReceiver(1);
    const char* name = nullptr;
    int32_t length = 0;
    if (!mvKey_getKeyName(keyCode, &name, &length)) {
        pushObject(nullptr);
        return;
    }
    // If the string cannot be created, the pending exception is thrown instead of pushing null.
    StringInstance* s = tryInstantiateString(name, length);
    if (s == nullptr) throwPendingException();
    pushObject(s);
}

void Java_javax_microedition_lcdui_Canvas_nativeIsNecessaryKeycodeBackwardCompatible() {
    dropReceiver(0);
    pushInt(0);
}

// ---------------------------------------------------------------------------------
// Displayable

void Java_javax_microedition_lcdui_Displayable_nativeSetFullScreenMode() {
    int32_t on = popInt();
    dropReceiver(1);
    pushInt(lcduiSetFullScreenMode(on));
}

void Java_javax_microedition_lcdui_Displayable_nativeGetFullScreenMode() {
    dropReceiver(0);
    pushInt(lcduiGetFullScreenMode());
}

void Java_javax_microedition_lcdui_Displayable_nativeSetHighLevelGraphics() {
    // The flag is popped and ignored.
    popInt();
    dropReceiver(1);
}

void Java_javax_microedition_lcdui_Displayable_nativeSetSoftLabel() {
    StringInstance* label = (StringInstance*)popObject();
    int32_t key = popInt();
    dropReceiver(2);
    if (label == nullptr) raiseException(NullPointerException);
    if (lockStringChars(label) == nullptr) throwPendingException();
    int32_t length = getStringLength(label);
    // An empty label leaves the key unchanged. Java key index 0 is passed to the platform as 1.
    if (length > 0) MkSoftkeySetLabel(getStringCharsPointer(label), length, key + 1);
    unlockStringChars(label);
}

void Java_javax_microedition_lcdui_Displayable_nativeResetSoftLabels() {
    dropReceiver(0);
    MkSoftkeyResetLabels();
}

// The label a platform editor gave the key (0 or 1), null when it has none.
void Java_javax_microedition_lcdui_Displayable_nativeGetSoftLabel() {
    int32_t key = popInt();
    dropReceiver(1);
    int32_t count = 0;
    // Uses the same +1 shift as nativeSetSoftLabel; a count of 0 pushes null.
    const uint16_t* chars = MkSoftkeyGetLabel(key + 1, &count);
    pushObject(count > 0 ? instantiateStringFromUnicode(chars, count) : nullptr);
}

void Java_javax_microedition_lcdui_Displayable_nativePaintSoftkey() {
    dropReceiver(0);
    MkSoftkeyPaint();
}

void Java_javax_microedition_lcdui_Displayable__1setFocusState() {
    int32_t value = popInt();
    dropReceiver(1);
    // Only the low four bits reach the platform.
    MkSoftkeySetFocusState(value & 15);
}

void Java_javax_microedition_lcdui_Displayable__1setScrollState() {
    int32_t value = popInt();
    dropReceiver(1);
    MkSoftkeySetScrollState(value & 15);
}

void Java_javax_microedition_lcdui_Displayable__1setScrollPosition() {
    // All five arguments are discarded before the receiver check.
    for (int i = 0; i < 5; i++) popInt();
    dropReceiver(5);
}

void Java_javax_microedition_lcdui_Displayable_nativeGetCommandKey() {
    int32_t id = popInt();
    dropReceiver(1);
    const int32_t* table = lcduiGetCommandKeyTable();
    // Ids 100-106 choose an entry through CommandKeyEntries; for example id 102 reads table[3].
    // Any other id answers -1.
    pushInt(id >= 100 && id <= 106 ? table[CommandKeyEntries[id - 100]] : -1);
}

void Java_javax_microedition_lcdui_Displayable_translateKeyCode() {
    int32_t index = popInt();
    dropReceiver(1);
    pushInt(mvKey_translateKeyCode(index));
}

void Java_javax_microedition_lcdui_Displayable__1getPlatformKeyCode() {
    int32_t keyCode = popInt();
    dropReceiver(1);
    // Key code 0 answers -1 without any lookup.
    pushInt(keyCode == 0 ? -1 : mvKey_getKeyIndex(keyCode));
}

void Java_javax_microedition_lcdui_Displayable_nativeDrawAniChars() { dropReceiver(0); }

void Java_javax_microedition_lcdui_Displayable_nativeGetUserKeyBase() {
    dropReceiver(0);
    pushInt(KEY_EXTENDED_BASE);
}

void Java_javax_microedition_lcdui_Displayable_enableMappedBackCommand() {
    dropReceiver(0);
    pushInt(0);
}

void Java_javax_microedition_lcdui_Displayable_checkCommandPriorityFirst() {
    dropReceiver(0);
    pushInt(0);
}

void Java_javax_microedition_lcdui_Displayable_getCommandTypePriority() {
    dropReceiver(0);
    ArrayObject* array = tryNewIntArray(CommandTypePriority, 9);
    if (array != nullptr) pushObject(array);
}

// ---------------------------------------------------------------------------------
// Display

void Java_javax_microedition_lcdui_Display_nativeInitializeDisplay() {
    dropReceiver(0);
    dispCreateVirtualScreen();
}

void Java_javax_microedition_lcdui_Display_nativeNumAlphaLevels() {
    dropReceiver(0);
    pushInt(dispGetVideoProperty()->alphaLevels);
}

void Java_javax_microedition_lcdui_Display_nativeClearArrows() {
    dropReceiver(0);
    MkSoftkeySetScrollState(0);
    MkSoftkeySetFocusState(0);
}

void Java_javax_microedition_lcdui_Display_nativeNeedUpdateListInit() {
    dropReceiver(0);
    // If a need-update list already exists, 0 is pushed; otherwise the result of
    // dispNullDisplayableInit is pushed.
    pushInt(dispHasNeedUpdateList() ? 0 : dispNullDisplayableInit());
}

void Java_javax_microedition_lcdui_Display_nativeNeedUpdate() {
    OBJECT displayable = popObject();
    dropReceiver(1);
    // Inverted: 0 is pushed when dispNeedUpdate reports true, and 1 otherwise.
    pushInt(dispNeedUpdate(displayable) ? 0 : 1);
}

void Java_javax_microedition_lcdui_Display_nativeGetRepaintInterval() {
    dropReceiver(0);
    pushInt(0);
}

static void backlightRequest(int32_t argumentWords) {
    for (int32_t i = 0; i < argumentWords; i++) popInt();
    dropReceiver(argumentWords);
    // Start and stop both end here: their arguments are discarded, any flash that is reported is
    // switched off, and 1 is always pushed.
    if (dispGetBacklightFlash() != 0) dispSetBacklightFlash(0);
    pushInt(1);
}

void Java_javax_microedition_lcdui_Display_nativeStartBacklightFlash() { backlightRequest(1); }
void Java_javax_microedition_lcdui_Display_nativeStopBacklightFlash() { backlightRequest(0); }

void Java_javax_microedition_lcdui_Display_nativeStartVibration() {
    // The duration is discarded and success is reported; no platform call is made.
    popInt();
    dropReceiver(1);
    pushInt(1);
}

void Java_javax_microedition_lcdui_Display_nativeStopVibration() {
    dropReceiver(0);
    pushInt(1);
}

// ---------------------------------------------------------------------------------
// OnScreenGraphics

void Java_javax_microedition_lcdui_OnScreenGraphics_nativeStartDraw() {
    dropReceiver(0);
    MkVideoStartDraw();
}

void Java_javax_microedition_lcdui_OnScreenGraphics_nativeEndDraw() {
    // The refresh flag is passed to the platform unchanged.
    int32_t refresh = popInt();
    dropReceiver(1);
    MkVideoEndDraw(refresh);
}
