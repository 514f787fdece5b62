// The text box's host peer: the toolkit's text-box messages drive an EDIT control of
// the window system (created on the window thread through MAIN_EVENT_GUI), and the
// control's subclass procedure filters typed text by the box's constraints, keeps the
// focus bookkeeping with the main window and reports the end of editing back.
#pragma once

#include <stdint.h>

#include "platform/window.h"
#include "toolkit/guitk_comp.h"

// Messages of the peer to its controls, and of the shell to the current text box.
enum : UINT {
    WM_USER_GUI_SETFOCUS = 0x1401,
    WM_USER_GUI_TXT_SETSTATE = 0x140B,
    VM_TEXT_BOX_SET_VM_STATE = 0x1433,
};

// wParam of MAIN_EVENT_GUI: create a multi-line or single-line control for the message
// record in lParam; a text box was shown or hidden; destroy the control in lParam.
enum : WPARAM {
    PEER_GUI_CREATE_MULTILINE = 14,
    PEER_GUI_CREATE_SINGLELINE = 15,
    PEER_GUI_SHOWN = 16,
    PEER_GUI_HIDDEN = 17,
    PEER_GUI_DESTROY = 18,
};

// The menu-bar buttons of the two soft keys.
enum { TEXTBOX_SOFTKEY_LEFT = 401, TEXTBOX_SOFTKEY_RIGHT = 402 };
// Soft-key command values while a text box has the focus.
enum { TEXTBOX_COMMAND_LEAVE = 1, TEXTBOX_COMMAND_PHONEBOOK = 111, TEXTBOX_COMMAND_NONE = 402 };
// The key event the VM gets when the user leaves a text box (kind 3, no argument).
enum : uint32_t { TEXTBOX_LEAVE_KEY_KIND = 3, TEXTBOX_LEAVE_KEY_CODE = 0x80000014u };

enum { PEER_WINDOW_MAP_SIZE = 1000 };

// Attached to the component as its peer word (low memory).
struct TextBoxPeerRecord {
    uint32_t window;
    uint32_t unused;
};
static_assert(sizeof(TextBoxPeerRecord) == 8, "a peer record is two words");

// Toolkit side (the VM thread).
int32_t MgurInit(int32_t optionCount, const void* options);
int32_t MgurClampTextSize(int32_t component, int32_t size);
// The control's text becomes the component's while the control is open: the MIDlet
// reads what was typed although editing has not ended.
void MgurTextFetchEdited(int32_t component);
int32_t txtComEvtHandler(GuiTkMessage* message);
void PeerRequestUpdate(int32_t component);
void TextBoxStateChanged(int32_t component, int32_t newState, int32_t oldState);
void TextBoxUpdateSizes(int32_t component);
// Editing ended: the control's text (CR LF read as LF) becomes the component's, cut
// only at its maximum size.
void TextBoxStoreControlText(int32_t component, HWND control);

// Window side: the main window hands MAIN_EVENT_GUI here.
LRESULT PeerOnMainEventGui(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
HWND TextBoxCreate(GuiTkMessage* message, int32_t kind);
LRESULT TextBoxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// What the window thread's input handling needs of a component, as the peer last heard
// it: the component lives in the Java heap the VM thread works on, where the window
// thread may not look while the VM runs.
struct PeerInputFields {
    int32_t constraints;  // the low 16 bits: the input kind
    int32_t maxSize;
    int32_t capitalMode;
    int32_t focusPolicy;
};

// The window map: add gives 0 when full; find gives 0 for a window it does not hold.
// Add and take read the component's fields, so they run where the VM thread waits or
// works: in a message it sends, or on it.
int32_t PeerWindowMapAdd(HWND window, int32_t component);
void PeerWindowMapTakeFields(HWND window, int32_t component);
// All 0, the focus policy too, when the map does not hold the window.
PeerInputFields PeerWindowMapFields(HWND window);
int32_t PeerWindowMapFind(HWND window);
// The component's state as the peer last heard it: what the window thread paints by,
// since the component itself lives in the Java heap the VM thread works on. 0 when the
// map does not hold the window.
int32_t PeerWindowMapState(HWND window);
void PeerWindowMapSetState(HWND window, int32_t state);
void PeerWindowMapRemove(HWND window);
int32_t PeerWindowMapCount(void);
void PeerWindowMapClear(void);
// The control of a component, 0 when it has none.
HWND TextBoxPeerWindow(int32_t component);

// The character filter of the constraints: candidate is the text as it would be.
int32_t TextBoxAcceptsChar(int32_t constraints, uint16_t ch, const uint16_t* candidate, int32_t length);
int32_t IsPhoneNumberText(const uint16_t* s, int32_t length);
int32_t IsDecimalText(const uint16_t* s, int32_t length);

// The shared flags of the input handling.
struct TextBoxInputFlags {
    int32_t phoneBookOpen;
    int32_t focusLostToOtherApp;
    int32_t focusReturnPending;
};
TextBoxInputFlags TextBoxGetInputFlags(void);
// The control is going: a phone-book picker it opened closes with it.
void TextBoxEndPhoneBookOf(HWND control);

// Test seams: the main window (0: the shell's own) and a fresh state of the peer.
void TextBoxPeerSetMainWindow(HWND hwnd);
void TextBoxPeerReset(void);
HWND TextBoxPeerMainWindow(void);
