// The natives of the text peers of com.movane.kiv: the text input layer every editable
// text shares (KivTextInput: text, maximum size, constraints and input flags, caret,
// title and indicator) and the lifetime of the text box (KivTextBox). Strings go to the
// toolkit as their characters, pinned for the call; text comes back whole, however long.
#pragma once

// clang-format off
#define KIV_TEXT_NATIVES(X)                                                                             \
    X(KivTextInput, setText) X(KivTextInput, insertText) X(KivTextInput, deleteText)                    \
    X(KivTextInput, getText) X(KivTextInput, getTextLength) X(KivTextInput, setInputModeText)           \
    X(KivTextInput, setTitle) X(KivTextInput, verifyString)                                             \
    X(KivTextInput, setMaxSize) X(KivTextInput, getMaxSize) X(KivTextInput, getCaretPosition)           \
    X(KivTextInput, setConstraints) X(KivTextInput, getConstraints)                                     \
    X(KivTextInput, setPassword) X(KivTextInput, isPassword)                                            \
    X(KivTextInput, setPredictive) X(KivTextInput, isPredictive)                                        \
    X(KivTextInput, setSensitive) X(KivTextInput, isSensitive)                                          \
    X(KivTextInput, setEditable) X(KivTextInput, isEditable)                                            \
    X(KivTextInput, setCapitalMode) X(KivTextInput, getCapitalMode)                                     \
    X(KivTextInput, setAllowedLineBreak) X(KivTextInput, isAllowedLineBreak)                            \
    X(KivTextBox, nativeInit) X(KivTextBox, nativeCreate) X(KivTextBox, nativeDelete)
// clang-format on

#define KIV_DECLARE_TEXT_NATIVE(kind, name) void Java_com_movane_kiv_##kind##_##name();
KIV_TEXT_NATIVES(KIV_DECLARE_TEXT_NATIVE)
#undef KIV_DECLARE_TEXT_NATIVE
