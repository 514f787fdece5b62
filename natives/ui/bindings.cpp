// Native bindings of the LCDUI and game classes.
#include "natives/ui/bindings.h"

#include "natives/ui/confirm_natives.h"
#include "natives/ui/datefield_natives.h"
#include "natives/ui/font_natives.h"
#include "natives/ui/gamecanvas_natives.h"
#include "natives/ui/graphics_natives.h"
#include "natives/ui/image_natives.h"
#include "natives/ui/item_natives.h"
#include "natives/ui/kiv_natives.h"
#include "natives/ui/kiv_peer_natives.h"
#include "natives/ui/lcdui_natives.h"
#include "natives/ui/list_natives.h"
#include "natives/ui/sprite_natives.h"
#include "natives/ui/text_natives.h"
#include "natives/ui/tiledlayer_natives.h"
#include "natives/ui/uievent_natives.h"
#include "toolkit/guitk_host.h"
#include "vm/loader/hooks.h"

// Each entry pairs a Java method name and its JVM descriptor with a C function. #fn also stores
// the function's own name as text, so that text always matches the pointer beside it. One Java
// name listed with several descriptors gives separate overloads, which the name alone cannot tell
// apart.
#define NATIVE(name, descriptor, fn) \
    { name, descriptor, fn, #fn }
// The count is taken with sizeof, so it follows the table's length as entries are added or
// removed. It works only on an array whose size is visible at this point, not on a pointer.
#define CLASS(name, table) \
    { name, table, (int32_t)(sizeof table / sizeof table[0]) }

// Descriptors must match the Java declarations exactly. The two setColor entries share a name and
// differ only in descriptor: (III)V takes three ints and (I)V takes one. Their C names carry the
// JNI overload suffixes __III and __I so both can exist.
static const NativeMethodBinding GraphicsNatives[] = {
    NATIVE("nativeCreateGraphics", "(I)I", Java_javax_microedition_lcdui_Graphics_nativeCreateGraphics),
    NATIVE("nativeSetFont", "(I)V", Java_javax_microedition_lcdui_Graphics_nativeSetFont),
    NATIVE("setColor", "(III)V", Java_javax_microedition_lcdui_Graphics_setColor__III),
    NATIVE("setColor", "(I)V", Java_javax_microedition_lcdui_Graphics_setColor__I),
    NATIVE("setGrayScale", "(I)V", Java_javax_microedition_lcdui_Graphics_setGrayScale),
    NATIVE("getGrayScale", "()I", Java_javax_microedition_lcdui_Graphics_getGrayScale),
    NATIVE("getDisplayColor", "(I)I", Java_javax_microedition_lcdui_Graphics_getDisplayColor),
    NATIVE("setStrokeStyle", "(I)V", Java_javax_microedition_lcdui_Graphics_setStrokeStyle),
    NATIVE("getStrokeStyle", "()I", Java_javax_microedition_lcdui_Graphics_getStrokeStyle),
    NATIVE("drawLine", "(IIII)V", Java_javax_microedition_lcdui_Graphics_drawLine),
    NATIVE("drawRect", "(IIII)V", Java_javax_microedition_lcdui_Graphics_drawRect),
    NATIVE("fillRect", "(IIII)V", Java_javax_microedition_lcdui_Graphics_fillRect),
    NATIVE("drawRoundRect", "(IIIIII)V", Java_javax_microedition_lcdui_Graphics_drawRoundRect),
    NATIVE("fillRoundRect", "(IIIIII)V", Java_javax_microedition_lcdui_Graphics_fillRoundRect),
    NATIVE("drawArc", "(IIIIII)V", Java_javax_microedition_lcdui_Graphics_drawArc),
    NATIVE("fillArc", "(IIIIII)V", Java_javax_microedition_lcdui_Graphics_fillArc),
    NATIVE("fillTriangle", "(IIIIII)V", Java_javax_microedition_lcdui_Graphics_fillTriangle),
    NATIVE("drawString", "(Ljava/lang/String;III)V", Java_javax_microedition_lcdui_Graphics_drawString),
    NATIVE("drawSubstring", "(Ljava/lang/String;IIIII)V", Java_javax_microedition_lcdui_Graphics_drawSubstring),
    NATIVE("drawChar", "(CIII)V", Java_javax_microedition_lcdui_Graphics_drawChar),
    NATIVE("drawChars", "([CIIIII)V", Java_javax_microedition_lcdui_Graphics_drawChars),
    NATIVE("drawImage", "(Ljavax/microedition/lcdui/Image;III)V", Java_javax_microedition_lcdui_Graphics_drawImage),
    NATIVE("drawRegion", "(Ljavax/microedition/lcdui/Image;IIIIIIII)V",
           Java_javax_microedition_lcdui_Graphics_drawRegion),
    NATIVE("drawRGB", "([IIIIIIIZ)V", Java_javax_microedition_lcdui_Graphics_drawRGB),
    NATIVE("copyArea", "(IIIIIII)V", Java_javax_microedition_lcdui_Graphics_copyArea),
    NATIVE("translate", "(II)V", Java_javax_microedition_lcdui_Graphics_translate),
    NATIVE("setOrigin", "(II)V", Java_javax_microedition_lcdui_Graphics_setOrigin),
    NATIVE("setClip", "(IIII)V", Java_javax_microedition_lcdui_Graphics_setClip),
    NATIVE("clipRect", "(IIII)V", Java_javax_microedition_lcdui_Graphics_clipRect),
    NATIVE("setUpperClip", "(IIII)V", Java_javax_microedition_lcdui_Graphics_setUpperClip),
    NATIVE("clearRect", "()V", Java_javax_microedition_lcdui_Graphics_clearRect),
    NATIVE("nativeGetInvalidHandle", "()I", Java_javax_microedition_lcdui_Graphics_nativeGetInvalidHandle),
    NATIVE("initializeFieldIndex", "()V", Java_javax_microedition_lcdui_Graphics_initializeFieldIndex),
    NATIVE("registNativeFinalizer", "()V", Java_javax_microedition_lcdui_Graphics_registNativeFinalizer),
};

// UIGraphics binds a single method, nativeInit, which returns an int.
static const NativeMethodBinding UIGraphicsNatives[] = {
    NATIVE("nativeInit", "()I", Java_javax_microedition_lcdui_UIGraphics_nativeInit),
};

// The create calls return an int, and the width, height and pixel calls take an int as their first
// argument. nativeGetImageWidth and nativeGetImageHeight also take a boolean.
static const NativeMethodBinding ImageNatives[] = {
    NATIVE("nativeCreateImage", "([BII)I", Java_javax_microedition_lcdui_Image_nativeCreateImage),
    NATIVE("nativeCreateRGBImage", "([IIIZ)I", Java_javax_microedition_lcdui_Image_nativeCreateRGBImage),
    NATIVE("nativeCreateCroppedImage", "(IIIIIIZ)I", Java_javax_microedition_lcdui_Image_nativeCreateCroppedImage),
    NATIVE("nativeCreateOffScreen", "(II)I", Java_javax_microedition_lcdui_Image_nativeCreateOffScreen),
    NATIVE("nativeGetImageWidth", "(IZ)I", Java_javax_microedition_lcdui_Image_nativeGetImageWidth),
    NATIVE("nativeGetImageHeight", "(IZ)I", Java_javax_microedition_lcdui_Image_nativeGetImageHeight),
    NATIVE("nativeGetRGBImage", "(I[IIIIIIIIZ)V", Java_javax_microedition_lcdui_Image_nativeGetRGBImage),
    NATIVE("nativeGetInvalidHandle", "()I", Java_javax_microedition_lcdui_Image_nativeGetInvalidHandle),
    NATIVE("initializeFieldIndex", "()V", Java_javax_microedition_lcdui_Image_initializeFieldIndex),
    NATIVE("registNativeFinalizer", "()V", Java_javax_microedition_lcdui_Image_registNativeFinalizer),
};

// Font uses initializeIndex where Graphics and Image use initializeFieldIndex. Each binding must
// carry the exact name the Java class declares. charWidth, charsWidth and substringWidth are bound
// under their plain Java names.
static const NativeMethodBinding FontNatives[] = {
    NATIVE("initializeIndex", "()V", Java_javax_microedition_lcdui_Font_initializeIndex),
    NATIVE("nativeCreateFont", "(II)I", Java_javax_microedition_lcdui_Font_nativeCreateFont),
    NATIVE("nativeGetDefault", "(I)I", Java_javax_microedition_lcdui_Font_nativeGetDefault),
    NATIVE("charWidth", "(C)I", Java_javax_microedition_lcdui_Font_charWidth),
    NATIVE("charsWidth", "([CII)I", Java_javax_microedition_lcdui_Font_charsWidth),
    NATIVE("substringWidth", "(Ljava/lang/String;II)I", Java_javax_microedition_lcdui_Font_substringWidth),
    NATIVE("nativeGetHeight", "(I)I", Java_javax_microedition_lcdui_Font_nativeGetHeight),
    NATIVE("nativeGetBaselinePosition", "(I)I", Java_javax_microedition_lcdui_Font_nativeGetBaselinePosition),
    NATIVE("nativeGetType", "(I)I", Java_javax_microedition_lcdui_Font_nativeGetType),
    NATIVE("nativeGetSize", "(I)I", Java_javax_microedition_lcdui_Font_nativeGetSize),
    NATIVE("nativeGetInvalidHandle", "()I", Java_javax_microedition_lcdui_Font_nativeGetInvalidHandle),
    NATIVE("registNativeFinalizer", "()V", Java_javax_microedition_lcdui_Font_registNativeFinalizer),
};

// contains is overloaded, taking six or eight ints, with JNI suffixes naming each C function.
// intersection and union take a Rectangle and four ints and return a Rectangle.
// initializeFieldIndex returns a boolean here, unlike the void ones of Graphics and Image.
static const NativeMethodBinding RectangleNatives[] = {
    NATIVE("initializeFieldIndex", "()Z", Java_com_movane_util_Rectangle_initializeFieldIndex),
    NATIVE("contains", "(IIIIII)Z", Java_com_movane_util_Rectangle_contains__IIIIII),
    NATIVE("contains", "(IIIIIIII)Z", Java_com_movane_util_Rectangle_contains__IIIIIIII),
    NATIVE("intersects", "(IIIIIIII)Z", Java_com_movane_util_Rectangle_intersects),
    NATIVE("intersection", "(Lcom/movane/util/Rectangle;IIII)Lcom/movane/util/Rectangle;",
           Java_com_movane_util_Rectangle_intersection),
    NATIVE("union", "(Lcom/movane/util/Rectangle;IIII)Lcom/movane/util/Rectangle;",
           Java_com_movane_util_Rectangle_union),
};

// CANVAS stringizes the Java name and pastes the same token onto the Canvas prefix for the C name,
// so the two cannot drift apart. It fits only methods whose C name is the prefix plus the
// unchanged Java name. Each class macro is undefined after its table, so the next table can define
// its own.
#define CANVAS(name, descriptor) NATIVE(#name, descriptor, Java_javax_microedition_lcdui_Canvas_##name)
static const NativeMethodBinding CanvasNatives[] = {
    CANVAS(setDisplayInfo, "(III)V"),
    CANVAS(nativeGetWidth, "()I"),
    CANVAS(nativeGetHeight, "()I"),
    CANVAS(nativeUpdateScreenProperty, "()I"),
    CANVAS(nativeInitGameAction, "()V"),
    CANVAS(nativeGetKeyCode, "(I)I"),
    CANVAS(nativeGetGameAction, "(I)I"),
    CANVAS(nativeGetKeyName, "(I)Ljava/lang/String;"),
    CANVAS(nativeIsNecessaryKeycodeBackwardCompatible, "()Z"),
};
#undef CANVAS

// Same pattern as CANVAS, for Displayable.
#define DISPLAYABLE(name, descriptor) NATIVE(#name, descriptor, Java_javax_microedition_lcdui_Displayable_##name)
// The three names that begin with an underscore are written with NATIVE. JNI mangling turns '_'
// into "_1", giving Displayable__1setFocusState, while pasting the Java name would leave out the
// escape. getCommandTypePriority returns an int array.
static const NativeMethodBinding DisplayableNatives[] = {
    DISPLAYABLE(nativeSetFullScreenMode, "(Z)Z"),
    DISPLAYABLE(nativeGetFullScreenMode, "()Z"),
    DISPLAYABLE(nativeSetHighLevelGraphics, "(I)V"),
    DISPLAYABLE(nativeSetSoftLabel, "(ILjava/lang/String;)V"),
    DISPLAYABLE(nativeResetSoftLabels, "()V"),
    DISPLAYABLE(nativePaintSoftkey, "()V"),
    DISPLAYABLE(nativeGetSoftLabel, "(I)Ljava/lang/String;"),
    NATIVE("_setFocusState", "(I)V", Java_javax_microedition_lcdui_Displayable__1setFocusState),
    NATIVE("_setScrollState", "(I)V", Java_javax_microedition_lcdui_Displayable__1setScrollState),
    NATIVE("_setScrollPosition", "(IIIII)V", Java_javax_microedition_lcdui_Displayable__1setScrollPosition),
    DISPLAYABLE(nativeGetCommandKey, "(I)I"),
    DISPLAYABLE(translateKeyCode, "(I)I"),
    NATIVE("_getPlatformKeyCode", "(I)I", Java_javax_microedition_lcdui_Displayable__1getPlatformKeyCode),
    DISPLAYABLE(nativeDrawAniChars, "()V"),
    DISPLAYABLE(nativeGetUserKeyBase, "()I"),
    DISPLAYABLE(enableMappedBackCommand, "()Z"),
    DISPLAYABLE(checkCommandPriorityFirst, "()Z"),
    DISPLAYABLE(getCommandTypePriority, "()[I"),
};
#undef DISPLAYABLE

// Same pattern, for Display.
#define DISPLAY(name, descriptor) NATIVE(#name, descriptor, Java_javax_microedition_lcdui_Display_##name)
// The backlight and vibration start and stop calls each return a boolean, and the two start calls
// take an int. nativeNeedUpdate takes a Displayable.
static const NativeMethodBinding DisplayNatives[] = {
    DISPLAY(nativeInitializeDisplay, "()V"),
    DISPLAY(nativeNumAlphaLevels, "()I"),
    DISPLAY(nativeClearArrows, "()V"),
    DISPLAY(nativeNeedUpdateListInit, "()I"),
    DISPLAY(nativeNeedUpdate, "(Ljavax/microedition/lcdui/Displayable;)Z"),
    DISPLAY(nativeGetRepaintInterval, "()I"),
    DISPLAY(nativeStartBacklightFlash, "(I)Z"),
    DISPLAY(nativeStopBacklightFlash, "()Z"),
    DISPLAY(nativeStartVibration, "(I)Z"),
    DISPLAY(nativeStopVibration, "()Z"),
};
#undef DISPLAY

// OnScreenGraphics binds a start-draw call and an end-draw call, and the end-draw call takes a
// boolean.
static const NativeMethodBinding OnScreenGraphicsNatives[] = {
    NATIVE("nativeStartDraw", "()V", Java_javax_microedition_lcdui_OnScreenGraphics_nativeStartDraw),
    NATIVE("nativeEndDraw", "(Z)V", Java_javax_microedition_lcdui_OnScreenGraphics_nativeEndDraw),
};

// Same pattern, for UiEventHandler.
#define HANDLER(name, descriptor) NATIVE(#name, descriptor, Java_javax_microedition_lcdui_UiEventHandler_##name)
// Every posting call here returns void. They differ only in argument shape: five ints, a boolean,
// none, or two ints.
static const NativeMethodBinding UiEventHandlerNatives[] = {
    HANDLER(nativePostMIDPEvent, "(IIIII)V"),
    HANDLER(nativePostRepaintEvent, "(Z)V"),
    HANDLER(nativePostSetCurrentEvent, "()V"),
    HANDLER(nativePostSizeChangedEvent, "(II)V"),
};
#undef HANDLER

// AlertType binds one call, which takes an int and returns a boolean.
static const NativeMethodBinding AlertTypeNatives[] = {
    NATIVE("nativePlaySound", "(I)Z", Java_javax_microedition_lcdui_AlertType_nativePlaySound),
};

// Same pattern, for GameCanvas in the game package.
#define GAME(name, descriptor) NATIVE(#name, descriptor, Java_javax_microedition_lcdui_game_GameCanvas_##name)
// initializeGameCanvas takes the GameCanvas and a boolean. getOffScreenID maps an Image to an int.
static const NativeMethodBinding GameCanvasNatives[] = {
    GAME(initializeStaticValues, "()V"),
    GAME(getFullScreenWidth, "()I"),
    GAME(getFullScreenHeight, "()I"),
    GAME(createGraphicsContext, "()I"),
    GAME(initializeGameCanvas, "(Ljavax/microedition/lcdui/game/GameCanvas;Z)V"),
    GAME(nativeFlushGraphics, "(IIIIIIZZ)V"),
    GAME(nativeGetKeyStates, "()I"),
    GAME(nativeClearKeyStates, "()V"),
    GAME(getOffScreenID, "(Ljavax/microedition/lcdui/Image;)I"),
};
#undef GAME

// Same pattern, for Sprite.
#define SPRITE(name, descriptor) NATIVE(#name, descriptor, Java_javax_microedition_lcdui_game_Sprite_##name)
// The three collidesWith overloads are written with NATIVE because their C names use JNI long
// mangling, which pasting cannot build. In that mangling "_2" stands for ';' after each class
// name. They take a Sprite, a TiledLayer, or an Image with two ints, each ending with a boolean.
static const NativeMethodBinding SpriteNatives[] = {
    SPRITE(initializeFieldIndex, "()V"),
    SPRITE(nativeCreatePrimitive, "(Ljavax/microedition/lcdui/game/Sprite;Ljavax/microedition/lcdui/Image;II)I"),
    SPRITE(nativeSetTexture, "(ILjavax/microedition/lcdui/Image;II)V"),
    SPRITE(nativeSetCollisionRect, "(IIIII)V"),
    SPRITE(nativeCalculateTextureUV, "(IIIII)V"),
    SPRITE(registNativeFinalizer, "()V"),
    SPRITE(setTransform, "(I)V"),
    SPRITE(defineReferencePixel, "(II)V"),
    SPRITE(setRefPixelPosition, "(II)V"),
    SPRITE(getRefPixelX, "()I"),
    SPRITE(getRefPixelY, "()I"),
    SPRITE(setFrame, "(I)V"),
    SPRITE(nextFrame, "()V"),
    SPRITE(prevFrame, "()V"),
    SPRITE(paint, "(Ljavax/microedition/lcdui/Graphics;)V"),
    SPRITE(defineCollisionRectangle, "(IIII)V"),
    NATIVE("collidesWith", "(Ljavax/microedition/lcdui/game/Sprite;Z)Z",
           Java_javax_microedition_lcdui_game_Sprite_collidesWith__Ljavax_microedition_lcdui_game_Sprite_2Z),
    NATIVE("collidesWith", "(Ljavax/microedition/lcdui/game/TiledLayer;Z)Z",
           Java_javax_microedition_lcdui_game_Sprite_collidesWith__Ljavax_microedition_lcdui_game_TiledLayer_2Z),
    NATIVE("collidesWith", "(Ljavax/microedition/lcdui/Image;IIZ)Z",
           Java_javax_microedition_lcdui_game_Sprite_collidesWith__Ljavax_microedition_lcdui_Image_2IIZ),
};
#undef SPRITE

// Same pattern, for TiledLayer.
#define TILED(name, descriptor) NATIVE(#name, descriptor, Java_javax_microedition_lcdui_game_TiledLayer_##name)
// nativeCreatePrimitive takes the layer, an Image and four ints and returns an int.
// nativeSetTexture and nativeSetCells take that int as their first argument.
static const NativeMethodBinding TiledLayerNatives[] = {
    TILED(initializeFieldIndex, "()V"),
    TILED(nativeCreatePrimitive, "(Ljavax/microedition/lcdui/game/TiledLayer;Ljavax/microedition/lcdui/Image;IIII)I"),
    TILED(nativeSetTexture, "(ILjavax/microedition/lcdui/Image;II)V"),
    TILED(nativeSetCells, "(IIIIII)V"),
    TILED(registNativeFinalizer, "()V"),
    TILED(createAnimatedTile, "(I)I"),
    TILED(setAnimatedTile, "(II)V"),
    TILED(getAnimatedTile, "(I)I"),
    TILED(setCell, "(III)V"),
    TILED(getCell, "(II)I"),
    TILED(fillCells, "(IIIII)V"),
    TILED(paint, "(Ljavax/microedition/lcdui/Graphics;)V"),
};
#undef TILED

// Same pattern, for KivComponent. This macro is undefined after its table, while CONSTANT stays
// defined through GuiEventNatives.
#define KIV(name, descriptor) NATIVE(#name, descriptor, Java_com_movane_kiv_KivComponent_##name)
// Declares a method with no arguments that returns an int, bound to kivPush_ followed by the value
// token. For example, CONSTANT(nativeGetEnabled, 1) binds kivPush_1. A kivPush_ function must
// exist for every value used, and the value must be a token that can extend an identifier. That is
// why the -1 entry below names kivPushMinusOne directly.
#define CONSTANT(name, value) NATIVE(#name, "()I", kivPush_##value)
// Peer calls come first, then the constant getters. Different Java names may share one value, as
// nativeGetDisabled, nativeGetFocusPolicyOccupy and nativeGetFalse all bind kivPush_0, so each
// name still needs its own entry.
static const NativeMethodBinding KivComponentNatives[] = {
    KIV(nativeInit, "()Z"),
    KIV(nativeUIGraphicsInit, "()Z"),
    KIV(getPrefGlobalColor, "(I)I"),
    KIV(getGraphics, "()I"),
    KIV(relayoutAll, "()V"),
    KIV(setGrobalLanguageDirection, "(I)V"),
    KIV(getType, "()I"),
    KIV(setFocusPolicy, "(I)V"),
    KIV(getFocusPolicy, "()I"),
    KIV(setState, "(I)V"),
    KIV(getState, "()I"),
    KIV(setAlignmentX, "(I)V"),
    KIV(setLocation, "(II)V"),
    KIV(getX, "()I"),
    KIV(getY, "()I"),
    KIV(setSize, "(II)V"),
    KIV(getWidth, "()I"),
    KIV(getHeight, "()I"),
    KIV(getPreferredWidth, "()I"),
    KIV(getPreferredHeight, "()I"),
    KIV(getPreferredWidthWithRespectToHeight, "(I)I"),
    KIV(getPreferredHeightWithRespectToWidth, "(I)I"),
    KIV(getMinimumWidth, "()I"),
    KIV(getMinimumHeight, "()I"),
    KIV(getInsetTop, "()I"),
    KIV(getInsetLeft, "()I"),
    KIV(getInsetRight, "()I"),
    KIV(getInsetBottom, "()I"),
    KIV(setFont, "(I)V"),
    KIV(setTruncateMode, "(Z)V"),
    KIV(show, "(I)V"),
    KIV(paint, "(I)V"),
    KIV(hide, "()V"),
    KIV(processKeyEvent, "(IIC)I"),
    KIV(processPointerEvent, "(IIII)I"),
    CONSTANT(nativeGetDisabled, 0),
    CONSTANT(nativeGetEnabled, 1),
    CONSTANT(nativeGetFocused, 2),
    CONSTANT(nativeGetActive, 3),
    CONSTANT(nativeGetFocusPolicyOccupy, 0),
    CONSTANT(nativeGetFocusPolicySmooth, 1),
    NATIVE("nativeGetInvalidHandle", "()I", kivPushMinusOne),
    CONSTANT(nativeGetTrue, 1),
    CONSTANT(nativeGetFalse, 0),
    CONSTANT(nativeGetPrefGlobalColorBackground, 0),
    CONSTANT(nativeGetPrefGlobalColorForeground, 1),
    CONSTANT(nativeGetPrefGlobalColorFocusedBackground, 2),
    CONSTANT(nativeGetPrefGlobalColorFocusedForeground, 3),
    CONSTANT(nativeGetPrefGlobalColorBorder, 4),
    CONSTANT(nativeGetPrefGlobalColorFocusedBorder, 5),
    CONSTANT(nativeGetAlignXCenter, 0),
    CONSTANT(nativeGetAlignXLeft, 1),
    CONSTANT(nativeGetAlignXRight, 2),
    CONSTANT(nativeGetDirLtr, 0),
    CONSTANT(nativeGetDirRtl, 1),
};
#undef KIV

// KivKeyEvent binds only one constant getter.
static const NativeMethodBinding KivKeyEventNatives[] = {
    CONSTANT(nativeGetKeepFocusNo, 1),
};

// Each getter pushes its listed value unchanged through the matching kivPush_ function.
static const NativeMethodBinding KivMidpNatives[] = {
    CONSTANT(nativeGetScreenScrollBarNo, 0),
    CONSTANT(nativeGetChoiceGroupMultipleNo, 257),
    CONSTANT(nativeGetListMultipleNo, 258),
    CONSTANT(nativeGetChoiceGroupExclusiveNo, 259),
    CONSTANT(nativeGetListExclusiveNo, 260),
    CONSTANT(nativeGetListImplicitNo, 262),
    CONSTANT(nativeGetChoiceGroupPopupNo, 263),
    CONSTANT(nativeGetCommandMenuNo, 264),
    CONSTANT(nativeGetTextBoxNo, 265),
    CONSTANT(nativeGetTextFieldNo, 266),
    CONSTANT(nativeGetTickerNo, 267),
    CONSTANT(nativeGetGaugeInteractiveNo, 268),
    CONSTANT(nativeGetGaugeNonInteractiveNo, 269),
    CONSTANT(nativeGetDateFieldNo, 270),
    CONSTANT(nativeGetItemLabelNo, 271),
    CONSTANT(nativeGetDisplayableTitleNo, 272),
    CONSTANT(nativeGetStringitemButtonNo, 274),
    CONSTANT(nativeGetImageitemButtonNo, 275),
    CONSTANT(nativeGetPermissionDialogNo, 276),
    CONSTANT(nativeGetAlertNo, 277),
};

// Pastes the peer class name and the method name onto the package prefix. PEER(KivButton, setText,
// ...) therefore binds Java_com_movane_kiv_KivButton_setText.
#define PEER(kind, name, descriptor) NATIVE(#name, descriptor, Java_com_movane_kiv_##kind##_##name)
// Expands to three entries at once: nativeInit returning a boolean, nativeCreate from int to int,
// and nativeDelete taking an int.
#define PEER_LIFETIME(kind) \
    PEER(kind, nativeInit, "()Z"), PEER(kind, nativeCreate, "(I)I"), PEER(kind, nativeDelete, "(I)V")
// Entries are laid out two per line only for width. The three lifetime entries come first, then
// the setters and the two constant getters.
static const NativeMethodBinding KivButtonNatives[] = {
    PEER_LIFETIME(KivButton),          PEER(KivButton, setText, "(Ljava/lang/String;)V"),
    PEER(KivButton, setImage, "(I)V"), PEER(KivButton, setOffScreen, "(I)V"),
    CONSTANT(nativeGetButtonNo, 1),    CONSTANT(nativeGetPushed, 0x10009),
};

// Label binds its lifetime entries, a text setter and its number getter.
static const NativeMethodBinding KivLabelNatives[] = {
    PEER_LIFETIME(KivLabel),
    PEER(KivLabel, setText, "(Ljava/lang/String;)V"),
    CONSTANT(nativeGetLabelNo, 5),
};

// Same shape as KivLabelNatives, for KivTitle.
static const NativeMethodBinding KivTitleNatives[] = {
    PEER_LIFETIME(KivTitle),
    PEER(KivTitle, setText, "(Ljava/lang/String;)V"),
    CONSTANT(nativeGetTitleNo, 6),
};

// Equal values behind different names are intended by the table: nativeGetNormal and
// nativeGetContinuous both push 0, and nativeGetIndefinite and nativeGetIncremental both push 1.
// The increment, decrement and idle calls each take an int.
static const NativeMethodBinding KivGaugeNatives[] = {
    PEER_LIFETIME(KivGauge),
    PEER(KivGauge, setMode, "(I)V"),
    PEER(KivGauge, getMode, "()I"),
    PEER(KivGauge, setValue, "(I)V"),
    PEER(KivGauge, getValue, "()I"),
    PEER(KivGauge, setMaxValue, "(I)V"),
    PEER(KivGauge, getMaxValue, "()I"),
    PEER(KivGauge, increment, "(I)V"),
    PEER(KivGauge, decrement, "(I)V"),
    PEER(KivGauge, idle, "(I)V"),
    CONSTANT(nativeGetGaugeNo, 9),
    CONSTANT(nativeGetNormal, 0),
    CONSTANT(nativeGetIndefinite, 1),
    CONSTANT(nativeGetContinuous, 0),
    CONSTANT(nativeGetIncremental, 1),
    CONSTANT(nativeGetValueChanged, 0x10009),
};

// Ticker adds an update call with no arguments to its lifetime and text entries.
static const NativeMethodBinding KivTickerNatives[] = {
    PEER_LIFETIME(KivTicker),
    PEER(KivTicker, setText, "(Ljava/lang/String;)V"),
    PEER(KivTicker, update, "()V"),
    CONSTANT(nativeGetTickerNo, 4),
};

// setTicker0 and setGauge0 take KivTicker and KivGauge objects rather than int handles. The type
// getters push 0 through 5 in order.
static const NativeMethodBinding KivAlertNatives[] = {
    PEER_LIFETIME(KivAlert),
    PEER(KivAlert, setAlertType, "(I)V"),
    PEER(KivAlert, getAlertType, "()I"),
    PEER(KivAlert, setTitle, "(Ljava/lang/String;)V"),
    PEER(KivAlert, setMessage, "(Ljava/lang/String;)V"),
    PEER(KivAlert, setTicker0, "(Lcom/movane/kiv/KivTicker;)V"),
    PEER(KivAlert, setGauge0, "(Lcom/movane/kiv/KivGauge;)V"),
    PEER(KivAlert, setImage, "(I)V"),
    PEER(KivAlert, setOffScreen, "(I)V"),
    PEER(KivAlert, getViewPortWidth, "()I"),
    PEER(KivAlert, getViewPortHeight, "()I"),
    PEER(KivAlert, getClientWidth, "()I"),
    PEER(KivAlert, getClientHeight, "()I"),
    PEER(KivAlert, getViewX, "()I"),
    PEER(KivAlert, getViewY, "()I"),
    CONSTANT(nativeGetAlertNo, 20),
    CONSTANT(nativeGetTypeNull, 0),
    CONSTANT(nativeGetTypeInfo, 1),
    CONSTANT(nativeGetTypeWarning, 2),
    CONSTANT(nativeGetTypeError, 3),
    CONSTANT(nativeGetTypeAlarm, 4),
    CONSTANT(nativeGetTypeConfirmation, 5),
};
// KivList binds no lifetime entries of its own here. Its per-item calls take an item index first,
// as in setText (ILjava/lang/String;)V and setSelected (IZ)V.
static const NativeMethodBinding KivListNatives[] = {
    CONSTANT(nativeGetWrapDefault, 0),
    CONSTANT(nativeGetWrapOn, 1),
    CONSTANT(nativeGetWrapOff, 2),
    CONSTANT(nativeGetSelectionChanged, 0x10009),
    PEER(KivList, insertItem, "(I)V"),
    PEER(KivList, removeItem, "(I)V"),
    PEER(KivList, getSize, "()I"),
    PEER(KivList, setText, "(ILjava/lang/String;)V"),
    PEER(KivList, setFont, "(II)V"),
    PEER(KivList, setImage, "(II)V"),
    PEER(KivList, setOffScreen, "(II)V"),
    PEER(KivList, setSelected, "(IZ)V"),
    PEER(KivList, isSelected, "(I)Z"),
    PEER(KivList, getSelectedIndex, "()I"),
    PEER(KivList, setWrapPolicy, "(I)V"),
    PEER(KivList, getWrapPolicy, "()I"),
    PEER(KivList, getPrefImageWidth, "()I"),
    PEER(KivList, getPrefImageHeight, "()I"),
    PEER(KivList, setTitle, "(Ljava/lang/String;)V"),
};

// KivListBox binds only a getter and a setter for the focused index.
static const NativeMethodBinding KivListBoxNatives[] = {
    PEER(KivListBox, setFocusedIndex, "(I)V"),
    PEER(KivListBox, getFocusedIndex, "()I"),
};

// This class and the three that follow bind only lifetime entries and a type-number getter.
static const NativeMethodBinding KivRadioButtonNatives[] = {
    PEER_LIFETIME(KivRadioButton),
    CONSTANT(nativeGetRadioButtonNo, 3),
};

static const NativeMethodBinding KivCheckBoxNatives[] = {
    PEER_LIFETIME(KivCheckBox),
    CONSTANT(nativeGetCheckBoxNo, 2),
};

static const NativeMethodBinding KivImplicitListNatives[] = {
    PEER_LIFETIME(KivImplicitList),
    CONSTANT(nativeGetImplicitListNo, 7),
};

static const NativeMethodBinding KivPopUpListNatives[] = {
    PEER_LIFETIME(KivPopUpList),
    CONSTANT(nativeGetPopUpListNo, 11),
};

// Besides lifetime entries, KivCommandMenu binds a canceled-event getter and its number getter.
static const NativeMethodBinding KivCommandMenuNatives[] = {
    PEER_LIFETIME(KivCommandMenu),
    CONSTANT(nativeGetCanceled, 0x1000A),
    CONSTANT(nativeGetCommandMenuNo, 12),
};

// KivTextInput binds no lifetime entries here. The input-kind getters push 0 through 5, and the
// caps getters push 0 through 2. setMaxSize returns an int, and verifyString takes a string and an
// int and returns a boolean.
static const NativeMethodBinding KivTextInputNatives[] = {
    CONSTANT(nativeGetAny, 0),
    CONSTANT(nativeGetEmailaddr, 1),
    CONSTANT(nativeGetNumeric, 2),
    CONSTANT(nativeGetPhonenumber, 3),
    CONSTANT(nativeGetUrl, 4),
    CONSTANT(nativeGetDecimal, 5),
    CONSTANT(nativeGetCapsUndefine, 0),
    CONSTANT(nativeGetCapsWord, 1),
    CONSTANT(nativeGetCapsSentence, 2),
    CONSTANT(nativeGetTextChanged, 0x10009),
    PEER(KivTextInput, setText, "(Ljava/lang/String;)V"),
    PEER(KivTextInput, insertText, "(Ljava/lang/String;I)V"),
    PEER(KivTextInput, deleteText, "(II)V"),
    PEER(KivTextInput, getText, "()Ljava/lang/String;"),
    PEER(KivTextInput, getTextLength, "()I"),
    PEER(KivTextInput, setInputModeText, "(Ljava/lang/String;)V"),
    PEER(KivTextInput, setTitle, "(Ljava/lang/String;)V"),
    PEER(KivTextInput, verifyString, "(Ljava/lang/String;I)Z"),
    PEER(KivTextInput, setMaxSize, "(I)I"),
    PEER(KivTextInput, getMaxSize, "()I"),
    PEER(KivTextInput, getCaretPosition, "()I"),
    PEER(KivTextInput, setConstraints, "(I)V"),
    PEER(KivTextInput, getConstraints, "()I"),
    PEER(KivTextInput, setPassword, "(Z)V"),
    PEER(KivTextInput, isPassword, "()Z"),
    PEER(KivTextInput, setPredictive, "(Z)V"),
    PEER(KivTextInput, isPredictive, "()Z"),
    PEER(KivTextInput, setSensitive, "(Z)V"),
    PEER(KivTextInput, isSensitive, "()Z"),
    PEER(KivTextInput, setEditable, "(Z)V"),
    PEER(KivTextInput, isEditable, "()Z"),
    PEER(KivTextInput, setCapitalMode, "(I)V"),
    PEER(KivTextInput, getCapitalMode, "()I"),
    PEER(KivTextInput, setAllowedLineBreak, "(Z)V"),
    PEER(KivTextInput, isAllowedLineBreak, "()Z"),
};

// KivTextBox binds its lifetime entries and its number getter.
static const NativeMethodBinding KivTextBoxNatives[] = {
    PEER_LIFETIME(KivTextBox),
    CONSTANT(nativeGetTextBoxNo, 8),
};

// setTime takes one int and four bytes, matching the int year getter and the four byte getters for
// month, day, hour and minute.
static const NativeMethodBinding KivDateFieldNatives[] = {
    PEER_LIFETIME(KivDateField),
    PEER(KivDateField, setInputMode, "(I)V"),
    PEER(KivDateField, getInputMode, "()I"),
    PEER(KivDateField, invalidate, "()V"),
    PEER(KivDateField, isValid, "()Z"),
    PEER(KivDateField, setTime, "(IBBBB)V"),
    PEER(KivDateField, getYear, "()I"),
    PEER(KivDateField, getMonth, "()B"),
    PEER(KivDateField, getDay, "()B"),
    PEER(KivDateField, getHour, "()B"),
    PEER(KivDateField, getMinute, "()B"),
    PEER(KivDateField, setTitle, "(Ljava/lang/String;)V"),
    CONSTANT(nativeGetDateFieldNo, 10),
    CONSTANT(nativeGetDate, 1),
    CONSTANT(nativeGetTime, 2),
    CONSTANT(nativeGetDateTime, 3),
    CONSTANT(nativeGetTimeChanged, 0x10009),
};

#undef PEER_LIFETIME
#undef PEER

// This is the last table to use CONSTANT, which is undefined right after it. nativeResponseIndex
// maps an int to an int.
static const NativeMethodBinding GuiEventNatives[] = {
    NATIVE("nativeInit", "()Z", Java_com_movane_kiv_AbstractKivGUIEvent_nativeInit),
    NATIVE("nativeResponseIndex", "(I)I", Java_com_movane_kiv_AbstractKivGUIEvent_nativeResponseIndex),
    CONSTANT(nativeGetRepaint, 0x10000),
    CONSTANT(nativeGetRepaintScreen, 0x10002),
    CONSTANT(nativeGetOccupyScreen, 0x10004),
    CONSTANT(nativeGetReleaseScreen, 0x10005),
    CONSTANT(nativeGetOccupyInputEvent, 0x10006),
    CONSTANT(nativeGetReleaseInputEvent, 0x10007),
    CONSTANT(nativeGetNotifyPrefSizeChanged, 0x10008),
};
#undef CONSTANT

// KivGUIEvent binds only notifyDone, which takes no arguments.
static const NativeMethodBinding KivGuiEventNatives[] = {
    NATIVE("notifyDone", "()V", Java_com_movane_kiv_KivGUIEvent_notifyDone),
};

// TextComponent binds an init call and an extra check that takes an int and a string and returns a
// boolean.
static const NativeMethodBinding TextComponentNatives[] = {
    NATIVE("nativeInit", "()Z", Java_javax_microedition_lcdui_TextComponent_nativeInit),
    NATIVE("nativeExtraCheck", "(ILjava/lang/String;)Z", Java_javax_microedition_lcdui_TextComponent_nativeExtraCheck),
};
// TextField binds only nativeInit.
static const NativeMethodBinding TextFieldNatives[] = {
    NATIVE("nativeInit", "()Z", Java_javax_microedition_lcdui_TextField_nativeInit),
};
// TextBox binds only nativeInit.
static const NativeMethodBinding TextBoxNatives[] = {
    NATIVE("nativeInit", "()Z", Java_javax_microedition_lcdui_TextBox_nativeInit),
};
// nativeGetDrawableCount takes an int, a string and two ints and returns an int.
static const NativeMethodBinding StringItemNatives[] = {
    NATIVE("nativeGetDrawableCount", "(ILjava/lang/String;II)I",
           Java_javax_microedition_lcdui_StringItem_nativeGetDrawableCount),
};
// Screen binds one call, nativeSystemExit.
static const NativeMethodBinding ScreenNatives[] = {
    NATIVE("nativeSystemExit", "()V", Java_javax_microedition_lcdui_Screen_nativeSystemExit),
};

// Class names use slashes, as in JVM internal names. Every row uses CLASS except KivConfirm, whose
// table comes from confirm_natives.h with its count given by KIV_CONFIRM_NATIVE_COUNT. That
// constant must equal the length of KivConfirmNatives, because nothing here checks it.
static const NativeClassBinding UiClassBindings[] = {
    CLASS("javax/microedition/lcdui/Graphics", GraphicsNatives),
    CLASS("javax/microedition/lcdui/UIGraphics", UIGraphicsNatives),
    CLASS("javax/microedition/lcdui/Image", ImageNatives),
    CLASS("javax/microedition/lcdui/Font", FontNatives),
    CLASS("com/movane/util/Rectangle", RectangleNatives),
    CLASS("javax/microedition/lcdui/Canvas", CanvasNatives),
    CLASS("javax/microedition/lcdui/Displayable", DisplayableNatives),
    CLASS("javax/microedition/lcdui/Display", DisplayNatives),
    CLASS("javax/microedition/lcdui/OnScreenGraphics", OnScreenGraphicsNatives),
    CLASS("javax/microedition/lcdui/UiEventHandler", UiEventHandlerNatives),
    CLASS("javax/microedition/lcdui/AlertType", AlertTypeNatives),
    CLASS("javax/microedition/lcdui/game/GameCanvas", GameCanvasNatives),
    CLASS("javax/microedition/lcdui/game/Sprite", SpriteNatives),
    CLASS("javax/microedition/lcdui/game/TiledLayer", TiledLayerNatives),
    CLASS("javax/microedition/lcdui/TextComponent", TextComponentNatives),
    CLASS("javax/microedition/lcdui/TextField", TextFieldNatives),
    CLASS("javax/microedition/lcdui/TextBox", TextBoxNatives),
    CLASS("javax/microedition/lcdui/StringItem", StringItemNatives),
    CLASS("javax/microedition/lcdui/Screen", ScreenNatives),
    CLASS("com/movane/kiv/KivComponent", KivComponentNatives),
    CLASS("com/movane/kiv/KivKeyEvent", KivKeyEventNatives),
    CLASS("com/movane/kiv/KivMIDP", KivMidpNatives),
    CLASS("com/movane/kiv/KivButton", KivButtonNatives),
    CLASS("com/movane/kiv/KivLabel", KivLabelNatives),
    CLASS("com/movane/kiv/KivTitle", KivTitleNatives),
    CLASS("com/movane/kiv/KivTextInput", KivTextInputNatives),
    CLASS("com/movane/kiv/KivTextBox", KivTextBoxNatives),
    CLASS("com/movane/kiv/KivDateField", KivDateFieldNatives),
    CLASS("com/movane/kiv/KivGauge", KivGaugeNatives),
    CLASS("com/movane/kiv/KivTicker", KivTickerNatives),
    CLASS("com/movane/kiv/KivAlert", KivAlertNatives),
    CLASS("com/movane/kiv/KivList", KivListNatives),
    CLASS("com/movane/kiv/KivListBox", KivListBoxNatives),
    CLASS("com/movane/kiv/KivRadioButton", KivRadioButtonNatives),
    CLASS("com/movane/kiv/KivCheckBox", KivCheckBoxNatives),
    CLASS("com/movane/kiv/KivImplicitList", KivImplicitListNatives),
    CLASS("com/movane/kiv/KivPopUpList", KivPopUpListNatives),
    CLASS("com/movane/kiv/KivCommandMenu", KivCommandMenuNatives),
    {"com/movane/kiv/KivConfirm", KivConfirmNatives, KIV_CONFIRM_NATIVE_COUNT},
    CLASS("com/movane/kiv/AbstractKivGUIEvent", GuiEventNatives),
    CLASS("com/movane/kiv/KivGUIEvent", KivGuiEventNatives),
};

// The class count comes from sizeof, so adding a row to UiClassBindings updates it without other
// changes.
const NativeBindingTable UiNativeBindings = {UiClassBindings,
                                             (int32_t)(sizeof UiClassBindings / sizeof UiClassBindings[0])};

// The loader reads the image size slots of the table the toolkit was started with.
static void** toolkitHostServices() { return (void**)GuiTkGetHostServices(); }

// Registers the UI bindings and toolkit hook with the loader, then hands off to
// lcdui_installServices.
void installUiNatives() {
    // UiNativeBindings has static storage, so the pointer stored in the NATIVES_UI slot stays
    // valid for the life of the program.
    NativeTables.tables[NATIVES_UI] = &UiNativeBindings;
    // The hook hands the loader the toolkit's host-services table, cast to an array of void
    // pointers.
    LoaderHooks.GuiTkGetHostServices = toolkitHostServices;
    lcdui_installServices();
}
