// Messages, queues and timers.
//
// Each thread that owns windows (or asks for messages) has one queue.
//   - PostMessage works from any thread; posts keep their order per sender.
//   - SendMessage runs the window procedure at once on its own thread; from
//     another thread it is marshalled and the sender waits. Sent messages are
//     handled before posted ones, whenever the receiving thread takes its next
//     message, also inside modal loops and while it waits on a send itself.
//   - A window of another process is reached through that process's socket in
//     the runtime folder (cross_process.h): WM_COPYDATA carries its bytes and
//     the receiver gets a COPYDATASTRUCT over a private copy; other messages
//     cross only with plain values (private messages, WM_CLOSE, WM_COMMAND,
//     ...), never with pointers.
//   - WM_TIMER comes only when no posted message waits, one per due timer,
//     earliest first, on the installed clock (win32/clock.h): a test advances
//     a fake clock instead of sleeping.
//
//   MSG msg;
//   while (GetMessage(&msg, nullptr, 0, 0) > 0) {
//     TranslateMessage(&msg);
//     DispatchMessage(&msg);
//   }
#pragma once

#include "win32/window.h"

// System messages (the numbers are the system's).
#define WM_NULL 0x0000u
#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_MOVE 0x0003u
#define WM_SIZE 0x0005u
#define WM_ACTIVATE 0x0006u
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_ENABLE 0x000Au
#define WM_SETREDRAW 0x000Bu
#define WM_SETTEXT 0x000Cu
#define WM_GETTEXT 0x000Du
#define WM_GETTEXTLENGTH 0x000Eu
#define WM_PAINT 0x000Fu
#define WM_CLOSE 0x0010u
#define WM_QUERYENDSESSION 0x0011u
#define WM_QUIT 0x0012u
#define WM_ERASEBKGND 0x0014u
#define WM_SYSCOLORCHANGE 0x0015u
#define WM_ENDSESSION 0x0016u
#define WM_SHOWWINDOW 0x0018u
#define WM_CTLCOLOR 0x0019u
#define WM_SETTINGCHANGE 0x001Au
#define WM_WININICHANGE WM_SETTINGCHANGE
#define WM_ACTIVATEAPP 0x001Cu
#define WM_CANCELMODE 0x001Fu
#define WM_SETCURSOR 0x0020u
#define WM_MOUSEACTIVATE 0x0021u
#define WM_GETMINMAXINFO 0x0024u
#define WM_DRAWITEM 0x002Bu
#define WM_MEASUREITEM 0x002Cu
#define WM_DELETEITEM 0x002Du
#define WM_VKEYTOITEM 0x002Eu
#define WM_CHARTOITEM 0x002Fu
#define WM_SETFONT 0x0030u
#define WM_GETFONT 0x0031u
#define WM_QUERYDRAGICON 0x0037u
#define WM_COMPAREITEM 0x0039u
#define WM_WINDOWPOSCHANGING 0x0046u
#define WM_WINDOWPOSCHANGED 0x0047u
#define WM_COPYDATA 0x004Au
#define WM_NOTIFY 0x004Eu
#define WM_CONTEXTMENU 0x007Bu
#define WM_GETICON 0x007Fu
#define WM_SETICON 0x0080u
#define WM_NCCREATE 0x0081u
#define WM_NCDESTROY 0x0082u
#define WM_NCHITTEST 0x0084u
#define WM_NCPAINT 0x0085u
#define WM_NCACTIVATE 0x0086u
#define WM_GETDLGCODE 0x0087u
#define WM_NCLBUTTONDOWN 0x00A1u
#define WM_KEYDOWN 0x0100u
#define WM_KEYUP 0x0101u
#define WM_CHAR 0x0102u
#define WM_SYSKEYDOWN 0x0104u
#define WM_SYSKEYUP 0x0105u
#define WM_SYSCHAR 0x0106u
#define WM_KEYFIRST WM_KEYDOWN
#define WM_KEYLAST 0x0109u
#define WM_INITDIALOG 0x0110u
#define WM_COMMAND 0x0111u
#define WM_SYSCOMMAND 0x0112u
#define WM_TIMER 0x0113u
#define WM_HSCROLL 0x0114u
#define WM_VSCROLL 0x0115u
#define WM_INITMENU 0x0116u
#define WM_INITMENUPOPUP 0x0117u
#define WM_MENUSELECT 0x011Fu
#define WM_ENTERIDLE 0x0121u
#define WM_CTLCOLORMSGBOX 0x0132u
#define WM_CTLCOLOREDIT 0x0133u
#define WM_CTLCOLORLISTBOX 0x0134u
#define WM_CTLCOLORBTN 0x0135u
#define WM_CTLCOLORDLG 0x0136u
#define WM_CTLCOLORSCROLLBAR 0x0137u
#define WM_CTLCOLORSTATIC 0x0138u
#define WM_MOUSEFIRST 0x0200u
#define WM_MOUSEMOVE 0x0200u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_LBUTTONDBLCLK 0x0203u
#define WM_RBUTTONDOWN 0x0204u
#define WM_RBUTTONUP 0x0205u
#define WM_RBUTTONDBLCLK 0x0206u
#define WM_MOUSELAST 0x0209u
#define WM_PARENTNOTIFY 0x0210u
#define WM_ENTERMENULOOP 0x0211u
#define WM_EXITMENULOOP 0x0212u
#define WM_CUT 0x0300u
#define WM_COPY 0x0301u
#define WM_PASTE 0x0302u
#define WM_CLEAR 0x0303u
#define WM_UNDO 0x0304u
#define WM_USER 0x0400u
#define WM_APP 0x8000u

// WM_NCHITTEST answers.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTCLOSE 20

// WM_SETICON / WM_GETICON.
#define ICON_SMALL 0
#define ICON_BIG 1

// WM_ACTIVATE states.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// WM_SIZE kinds.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// WM_SYSCOMMAND commands.
#define SC_SIZE 0xF000u
#define SC_MOVE 0xF010u
#define SC_MINIMIZE 0xF020u
#define SC_MAXIMIZE 0xF030u
#define SC_CLOSE 0xF060u
#define SC_RESTORE 0xF120u

// WM_ENDSESSION / WM_QUERYENDSESSION lParam.
#define ENDSESSION_CLOSEAPP 0x00000001u
#define ENDSESSION_LOGOFF 0x80000000u

// Mouse key state (wParam of mouse messages).
#define MK_LBUTTON 0x0001u
#define MK_RBUTTON 0x0002u
#define MK_SHIFT 0x0004u
#define MK_CONTROL 0x0008u

// Virtual keys.
#define VK_BACK 0x08u
#define VK_TAB 0x09u
#define VK_RETURN 0x0Du
#define VK_SHIFT 0x10u
#define VK_CONTROL 0x11u
#define VK_MENU 0x12u
#define VK_ESCAPE 0x1Bu
#define VK_SPACE 0x20u
#define VK_PRIOR 0x21u
#define VK_NEXT 0x22u
#define VK_END 0x23u
#define VK_HOME 0x24u
#define VK_LEFT 0x25u
#define VK_UP 0x26u
#define VK_RIGHT 0x27u
#define VK_DOWN 0x28u
#define VK_INSERT 0x2Du
#define VK_DELETE 0x2Eu
#define VK_F1 0x70u
#define VK_F4 0x73u

// PeekMessage.
#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u
#define PM_NOYIELD 0x0002u

// SendMessageTimeout.
#define SMTO_NORMAL 0x0000u
#define SMTO_BLOCK 0x0001u
#define SMTO_ABORTIFHUNG 0x0002u
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008u
#define SMTO_ERRORONEXIT 0x0020u

// Keyboard state: the high bit is set while the key is down. Keys are down
// while the input side (the display, the test harness: kt::ui::SetKeyDown)
// holds them. GetKeyState answers, while a keyboard message is handled, the
// keys that were down when it was posted; GetAsyncKeyState those down now.
SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);

namespace kt::ui {
void SetKeyDown(int vk, bool down);
}  // namespace kt::ui

// Every top-level window of this process.
#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<std::intptr_t>(0xFFFF)))
// PeekMessage/GetMessage: thread messages only.
#define HWND_THREAD_MESSAGES (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)))

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using LPMSG = MSG*;

// WM_COPYDATA's lParam.
struct COPYDATASTRUCT {
  ULONG_PTR dwData;
  DWORD cbData;
  LPVOID lpData;
};
using PCOPYDATASTRUCT = COPYDATASTRUCT*;

// WM_NOTIFY's lParam begins with this.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
using LPNMHDR = NMHDR*;

using TIMERPROC = void(CALLBACK*)(HWND, UINT, UINT_PTR, DWORD);
using SENDASYNCPROC = void(CALLBACK*)(HWND, UINT, ULONG_PTR, LRESULT);

// Posting. FALSE for a dead window (ERROR_INVALID_WINDOW_HANDLE), a thread
// without a queue, or a message that cannot cross processes
// (ERROR_MESSAGE_SYNC_ONLY: WM_COPYDATA and other messages with pointers).
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
BOOL PostThreadMessageA(DWORD thread_id, UINT msg, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exit_code);

// Sending. 0 for a dead window (ERROR_INVALID_WINDOW_HANDLE).
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// Waits at most `timeout_ms` on the installed clock. Returns 0 on a timeout
// (ERROR_TIMEOUT) or a dead window, else non-zero with the result in *result.
// With SMTO_BLOCK the sender handles no messages sent to itself meanwhile. A
// reply that comes after the timeout is discarded.
LRESULT SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT flags, UINT timeout_ms,
                            DWORD_PTR* result);
// Returns at once; for a window of this thread it is SendMessage.
BOOL SendNotifyMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wparam, LPARAM lparam);
// TRUE while the current window procedure runs for a message another thread sent.
BOOL InSendMessage();
BOOL ReplyMessage(LRESULT result);

// Taking messages. GetMessage returns 0 for WM_QUIT, -1 for an invalid
// filter window, else a positive value. `filter` NULL: any message of this
// thread; a window: only that window's; HWND_THREAD_MESSAGES: only thread
// messages. `first`/`last` 0/0: any number.
BOOL GetMessageA(LPMSG msg, HWND filter, UINT first, UINT last);
BOOL PeekMessageA(LPMSG msg, HWND filter, UINT first, UINT last, UINT remove);
BOOL WaitMessage();
LRESULT DispatchMessageA(const MSG* msg);
// WM_KEYDOWN of a character key posts its WM_CHAR.
BOOL TranslateMessage(const MSG* msg);
DWORD GetMessageTime();
DWORD GetQueueStatus(UINT flags);
#define QS_POSTMESSAGE 0x0008u
#define QS_TIMER 0x0010u
#define QS_PAINT 0x0020u
#define QS_SENDMESSAGE 0x0040u
#define QS_ALLINPUT 0x04FFu
#define QS_ALLEVENTS 0x04BFu

// Waits (on the installed clock) until this thread's queue holds something
// of `wake_mask` (QS_ flags), without taking it: WAIT_OBJECT_0 + count, or
// WAIT_TIMEOUT. Only the form without handles is supported (count 0;
// ERROR_NOT_SUPPORTED otherwise).
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms,
                                DWORD wake_mask);

// The same number for the same name (without case) in every process of the
// user, from 0xC000 up.
UINT RegisterWindowMessageA(LPCSTR name);

// Timers. With a window, `id` names the timer (SetTimer with the same window
// and id restarts it) and the result is `id`; without one a fresh id is made.
// The first WM_TIMER comes `elapse_ms` after the call, later ones `elapse_ms`
// after the previous was taken. 0 for a dead window.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

inline BOOL PostMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return PostMessageA(h, m, w, l); }
inline BOOL PostThreadMessage(DWORD t, UINT m, WPARAM w, LPARAM l) { return PostThreadMessageA(t, m, w, l); }
inline LRESULT SendMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return SendMessageA(h, m, w, l); }
inline LRESULT SendMessageTimeout(HWND h, UINT m, WPARAM w, LPARAM l, UINT f, UINT t, DWORD_PTR* r) {
  return SendMessageTimeoutA(h, m, w, l, f, t, r);
}
inline BOOL SendNotifyMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return SendNotifyMessageA(h, m, w, l); }
inline LRESULT SendDlgItemMessage(HWND d, int id, UINT m, WPARAM w, LPARAM l) {
  return SendDlgItemMessageA(d, id, m, w, l);
}
inline BOOL GetMessage(LPMSG m, HWND h, UINT f, UINT l) { return GetMessageA(m, h, f, l); }
inline BOOL PeekMessage(LPMSG m, HWND h, UINT f, UINT l, UINT r) { return PeekMessageA(m, h, f, l, r); }
inline LRESULT DispatchMessage(const MSG* m) { return DispatchMessageA(m); }
inline UINT RegisterWindowMessage(LPCSTR n) { return RegisterWindowMessageA(n); }
