// The natives of com.movane.kiv.KivDateField, the peer of the toolkit's date field: its
// lifetime, input mode, value (year whole, month, day, hour and minute as signed bytes)
// and title. The value's rules are the toolkit's; these add no checks of their own.
#pragma once

// clang-format off
#define KIV_DATEFIELD_NATIVES(X)                                                                        \
    X(KivDateField, nativeInit) X(KivDateField, nativeCreate) X(KivDateField, nativeDelete)             \
    X(KivDateField, setInputMode) X(KivDateField, getInputMode)                                         \
    X(KivDateField, invalidate) X(KivDateField, isValid) X(KivDateField, setTime)                       \
    X(KivDateField, getYear) X(KivDateField, getMonth) X(KivDateField, getDay)                          \
    X(KivDateField, getHour) X(KivDateField, getMinute) X(KivDateField, setTitle)
// clang-format on

#define KIV_DECLARE_DATEFIELD_NATIVE(kind, name) void Java_com_movane_kiv_##kind##_##name();
KIV_DATEFIELD_NATIVES(KIV_DECLARE_DATEFIELD_NATIVE)
#undef KIV_DECLARE_DATEFIELD_NATIVE
