// The label of a soft-key bar's button, as the tests of the boxes read it.
#pragma once

#include <string>

#include "platform/menubar.h"

inline std::wstring MenuBarLabel(HWND bar, int32_t id) {
    wchar_t label[32] = {};
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT;
    info.pszText = label;
    info.cchText = 32;
    SendMessageW(bar, TB_GETBUTTONINFOW, (WPARAM)id, (LPARAM)&info);
    return label;
}
