// The full-screen message box of the manager: the caption on a title line, the text
// wrapped in the text control 457, and a soft-key menu bar of its own whose two buttons
// (commands 1 and 2) carry the left and right labels. The first soft key ends it with the
// left result, the second soft key and Back (Escape) with the right one;
// WM_CLOSE_MODAL_DIALOG with the close result. While it is up the owner is told with
// WM_SET_MODAL_DIALOG (the box's window; 0 when it goes). Runs on the window thread.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/window.h"

enum { MOVANEMSGBOX_TEXT_ID = 457 };

struct MovaneMsgBoxRecord {
    HWND dialog;
    int32_t results[3];  // by command id: 1 the left result, 2 the right one
    std::wstring leftLabel;
    std::wstring rightLabel;  // empty: the right button is shown greyed, without text
    HWND menuBar;
    std::wstring text;
    std::wstring caption;
    HWND owner;
    int32_t closeResult;
    // the modal loop's own
    bool ended;
    int32_t answer;
};

// Shows the box and serves the thread's messages until it ends; the result. 0 when the
// window could not be made.
int32_t MovaneMsgBoxRun(MovaneMsgBoxRecord* box);
LRESULT MovaneMsgBox_HandleMessage(MovaneMsgBoxRecord* box, UINT message, WPARAM wParam, LPARAM lParam);
void MovaneMsgBox_OnInitDialog(MovaneMsgBoxRecord* box);
void MovaneMsgBox_OnSoftKeyUp(MovaneMsgBoxRecord* box, UINT virtualKey);

// Called with each box as it opens, after it is shown (a test or a scripted user answers
// it by posting keys); null removes it.
void MovaneMsgBoxSetObserver(void (*observer)(HWND box, const wchar_t* caption, const wchar_t* text));
// The height of the title line above the text.
int32_t MovaneMsgBoxTitleHeight(void);
