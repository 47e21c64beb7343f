// Message maps: which member function handles which message.
//
//   class CLoginDlg : public CDialog {
//     ...
//     afx_msg void OnTimer(UINT_PTR id);
//     afx_msg void OnSignUp();
//     afx_msg LRESULT OnLoginSucceeded(WPARAM, LPARAM);
//     DECLARE_MESSAGE_MAP()
//   };
//
//   BEGIN_MESSAGE_MAP(CLoginDlg, CDialog)
//     ON_WM_TIMER()
//     ON_BN_CLICKED(1341, &CLoginDlg::OnSignUp)
//     ON_MESSAGE(WM_LOGIN_SUCCEEDED, &CLoginDlg::OnLoginSucceeded)
//   END_MESSAGE_MAP()
//
// A window looks through its class's map, then its base class's, and so on;
// the first entry that matches handles the message. Commands (WM_COMMAND) are
// matched by id and notification code, WM_NOTIFY by code and id. A control's
// notification first goes back to the control itself (reflection, the
// _REFLECT entries), then to the parent's map.
#pragma once

#include "afx/afx_types.h"
#include "win32/messages.h"

// Declared only: entries hold CCmdTarget pointers, and CWnd is named in handler calls that are
// expanded only inside a class's map.
class CCmdTarget;
class CWnd;

// Reflected messages arrive at the control as the message plus this.
#define WM_REFLECT_BASE 0xBC00u
// The notification code of menu commands and accelerators.
#define CN_COMMAND 0

// One row of a class's map, filled positionally in this member order by the ON_ macros below, so
// reordering the fields changes what every macro means.
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // 0 ends the map
  // 0 for plain window messages, whose rows also leave nID and nLastID at 0.
  UINT nCode;     // notification code (WM_COMMAND, WM_NOTIFY and reflected entries)
  UINT nID;       // control or command id, first of a range
  // The last id of the inclusive range nID..nLastID. Single-id rows set it equal to nID;
  // ON_NOTIFY_EX with id 0 sets it to ~0u, so the range 0..~0u takes every sender.
  UINT nLastID;
  // A plain function pointer: the captureless lambda of AFX_MSG_THUNK converts to it, receives the
  // object as CCmdTarget* and casts it back to the map's class.
  LRESULT (*pfn)(CCmdTarget* target, WPARAM wparam, LPARAM lparam);
  // The address, not the value, is kept because a registered message's number is known only once
  // the program registers it at run time; such rows hold 0xC000u in nMessage, and the other macros
  // leave this null.
  const UINT* pnRegistered;  // for ON_REGISTERED_MESSAGE: the variable holding the number
};

// Links a class's entries to its base's map; dispatch walks pfnGetBaseMap from a class toward its
// bases.
struct AFX_MSGMAP {
  // A function rather than a pointer to the base's map: each map is a function-local static built
  // on first call, so maps in different files need no set order of static initialization.
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// Declares the static per-class accessor and the virtual override, so the base must declare a
// virtual GetMessageMap. The expansion leaves access at protected: members written after it are
// protected unless a new access label follows.
#define DECLARE_MESSAGE_MAP()                          \
 protected:                                            \
  static const AFX_MSGMAP* PASCAL GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

// GetMessageMap answers the map of the object's own class, and the static GetThisMessageMap lets a
// derived map name this one as its base. ThisClass is what AFX_MSG_THUNK casts to, and
// TheBaseClass is what END_MESSAGE_MAP chains to. The macro leaves the entry array's brace open.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                          \
    using ThisClass [[maybe_unused]] = theClass;                                    \
    using TheBaseClass = baseClass;                                                 \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
// Closes the array with a terminating row, then closes the function. messageMap is a static local,
// so the pointer returned stays valid for the whole program. Every ON_ macro ends in a comma, so
// rows need no separator of their own.
#define END_MESSAGE_MAP()                                                                       \
  { 0, 0, 0, 0, nullptr, nullptr }                                                              \
  }                                                                                             \
  ;                                                                                             \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                           \
  }

// The handler thunk: `body` runs with `self` the object (of ThisClass), and
// `wParam`, `lParam` the message's parameters; it yields the result.
#define AFX_MSG_THUNK(body)                                                                            \
  [](CCmdTarget* target_, [[maybe_unused]] WPARAM wParam, [[maybe_unused]] LPARAM lParam) -> LRESULT { \
    [[maybe_unused]] ThisClass* self = static_cast<ThisClass*>(target_);                               \
    body                                                                                               \
  }

// Commands and control notifications.
#define ON_COMMAND(id, memberFxn)                                         \
  {                                                                       \
    WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), \
        AFX_MSG_THUNK((self->*(memberFxn))(); return 0;), nullptr         \
  }                                                                       \
  ,
// The handler gets LOWORD(wParam), the id of the command, to tell which one in the range arrived:
// with id 100 and idLast 105, command 103 calls memberFxn(103).
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                    \
  {                                                                                                \
    WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(idLast),                      \
        AFX_MSG_THUNK((self->*(memberFxn))(static_cast<UINT>(LOWORD(wParam))); return 0;), nullptr \
  }                                                                                                \
  ,
// Matches WM_COMMAND by the control's notification code in nCode and by its id; the handler takes
// no arguments and the row answers 0.
#define ON_CONTROL(code, id, memberFxn)                                                \
  {                                                                                    \
    WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), \
        AFX_MSG_THUNK((self->*(memberFxn))(); return 0;), nullptr                      \
  }                                                                                    \
  ,
// Like ON_CONTROL, but over ids id..idLast; the handler receives the sending control's id from
// LOWORD(wParam).
#define ON_CONTROL_RANGE(code, id, idLast, memberFxn)                                              \
  {                                                                                                \
    WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(idLast),         \
        AFX_MSG_THUNK((self->*(memberFxn))(static_cast<UINT>(LOWORD(wParam))); return 0;), nullptr \
  }                                                                                                \
  ,
// BN_CLICKED is 0, the same as CN_COMMAND, so ON_BN_CLICKED(id, f) builds the same row as
// ON_COMMAND(id, f) and matches a menu command with that id as well as a button click.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
// EN_UPDATE arrives before the changed text is shown, and EN_CHANGE after it.
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
// EN_MAXTEXT arrives when typing would pass the limit set with CEdit::LimitText.
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
// CBN_DROPDOWN arrives before the combo box's list opens, and CBN_CLOSEUP after it closes.
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
// A static control sends STN_CLICKED and STN_DBLCLK only when it has SS_NOTIFY.
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)

// WM_NOTIFY: memberFxn(NMHDR*, LRESULT*).
#define ON_NOTIFY(code, id, memberFxn)                                                                       \
  {                                                                                                          \
    WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),                        \
        AFX_MSG_THUNK(LRESULT result_ = 0; (self->*(memberFxn))(reinterpret_cast<NMHDR*>(lParam), &result_); \
                      return result_;),                                                                      \
        nullptr                                                                                              \
  }                                                                                                          \
  ,
// The handler's id comes from NMHDR::idFrom in lParam, not from wParam. result_ starts at 0, so a
// handler that leaves it alone answers 0.
#define ON_NOTIFY_RANGE(code, id, idLast, memberFxn)                                                    \
  {                                                                                                     \
    WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(idLast),               \
        AFX_MSG_THUNK(LRESULT result_ = 0;                                                              \
                      (self->*(memberFxn))(static_cast<UINT>(reinterpret_cast<NMHDR*>(lParam)->idFrom), \
                                           reinterpret_cast<NMHDR*>(lParam), &result_);                 \
                      return result_;),                                                                 \
        nullptr                                                                                         \
  }                                                                                                     \
  ,

// WM_NOTIFY with a handler that tells whether it handled the notification:
// memberFxn(UINT id, NMHDR*, LRESULT*) -> BOOL. An id of 0 takes the
// notification from any sender (as tooltip text requests are taken).
#define ON_NOTIFY_EX(code, id, memberFxn)                                                               \
  {                                                                                                     \
    WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), (id) == 0 ? ~0u : static_cast<UINT>(id), \
        AFX_MSG_THUNK(LRESULT result_ = 0;                                                              \
                      (self->*(memberFxn))(static_cast<UINT>(reinterpret_cast<NMHDR*>(lParam)->idFrom), \
                                           reinterpret_cast<NMHDR*>(lParam), &result_);                 \
                      return result_;),                                                                 \
        nullptr                                                                                         \
  }                                                                                                     \
  ,

// Reflected to the control that sent them: memberFxn() for WM_COMMAND
// notifications, memberFxn(NMHDR*, LRESULT*) for WM_NOTIFY.
#define ON_CONTROL_REFLECT(code, memberFxn)                       \
  {                                                               \
    WM_COMMAND + WM_REFLECT_BASE, static_cast<UINT>(code), 0, 0,  \
        AFX_MSG_THUNK((self->*(memberFxn))(); return 0;), nullptr \
  }                                                               \
  ,
// A reflected row's message is the original plus WM_REFLECT_BASE: WM_NOTIFY 0x004E becomes 0xBC4E,
// and WM_COMMAND 0x0111 in ON_CONTROL_REFLECT becomes 0xBD11. Its ids stay 0 because the control
// receiving it is the sender itself.
#define ON_NOTIFY_REFLECT(code, memberFxn)                                                                   \
  {                                                                                                          \
    WM_NOTIFY + WM_REFLECT_BASE, static_cast<UINT>(code), 0, 0,                                              \
        AFX_MSG_THUNK(LRESULT result_ = 0; (self->*(memberFxn))(reinterpret_cast<NMHDR*>(lParam), &result_); \
                      return result_;),                                                                      \
        nullptr                                                                                              \
  }                                                                                                          \
  ,
// Any reflected message (WM_CTLCOLOR, WM_DRAWITEM, ...): memberFxn(WPARAM, LPARAM) -> LRESULT.
#define ON_REFLECTED_MESSAGE(message, memberFxn)                                                       \
  {                                                                                                    \
    (message) + WM_REFLECT_BASE, 0, 0, 0, AFX_MSG_THUNK(return (self->*(memberFxn))(wParam, lParam);), \
        nullptr                                                                                        \
  }                                                                                                    \
  ,

// Any message: memberFxn(WPARAM, LPARAM) -> LRESULT.
#define ON_MESSAGE(message, memberFxn)                                                                \
  {                                                                                                   \
    static_cast<UINT>(message), 0, 0, 0, AFX_MSG_THUNK(return (self->*(memberFxn))(wParam, lParam);), \
        nullptr                                                                                       \
  }                                                                                                   \
  ,
// A registered message whose number is in the variable `nMessageVariable`.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                               \
  { 0xC000u, 0, 0, 0, AFX_MSG_THUNK(return (self->*(memberFxn))(wParam, lParam);), &(nMessageVariable) } \
  ,

// Window messages, with the class library's handler names and arguments.
#define ON_WM_CREATE()                                                                                   \
  {                                                                                                      \
    WM_CREATE, 0, 0, 0, AFX_MSG_THUNK(return self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));), \
        nullptr                                                                                          \
  }                                                                                                      \
  ,
// OnDestroy takes no arguments, and the row answers 0.
#define ON_WM_DESTROY()                                                         \
  { WM_DESTROY, 0, 0, 0, AFX_MSG_THUNK(self->OnDestroy(); return 0;), nullptr } \
  ,
// WM_NCDESTROY is the last message a window receives, after its child windows are destroyed.
#define ON_WM_NCDESTROY()                                                           \
  { WM_NCDESTROY, 0, 0, 0, AFX_MSG_THUNK(self->OnNcDestroy(); return 0;), nullptr } \
  ,
// OnClose takes no arguments, and the row answers 0 for it.
#define ON_WM_CLOSE()                                                       \
  { WM_CLOSE, 0, 0, 0, AFX_MSG_THUNK(self->OnClose(); return 0;), nullptr } \
  ,
// wParam is the timer id given to SetTimer, passed on as UINT_PTR.
#define ON_WM_TIMER()                                                                                    \
  { WM_TIMER, 0, 0, 0, AFX_MSG_THUNK(self->OnTimer(static_cast<UINT_PTR>(wParam)); return 0;), nullptr } \
  ,
// OnPaint takes no arguments; inside it, a CPaintDC for the window does BeginPaint and EndPaint
// around the drawing.
#define ON_WM_PAINT()                                                       \
  { WM_PAINT, 0, 0, 0, AFX_MSG_THUNK(self->OnPaint(); return 0;), nullptr } \
  ,
// nType comes from wParam, the width from the low word of lParam and the height from the high
// word: lParam 0x01E00280 gives cx 640 and cy 480.
#define ON_WM_SIZE()                                                                              \
  {                                                                                               \
    WM_SIZE, 0, 0, 0,                                                                             \
        AFX_MSG_THUNK(self->OnSize(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)), \
                                   static_cast<short>(HIWORD(lParam)));                           \
                      return 0;),                                                                 \
        nullptr                                                                                   \
  }                                                                                               \
  ,
// The short casts keep negative positions: a low word of 0xFF9C gives x = -100, as for a window
// left of the primary screen.
#define ON_WM_MOVE()                                                                                        \
  {                                                                                                         \
    WM_MOVE, 0, 0, 0,                                                                                       \
        AFX_MSG_THUNK(self->OnMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))); \
                      return 0;),                                                                           \
        nullptr                                                                                             \
  }                                                                                                         \
  ,
// bShow comes from wParam; nStatus from lParam is 0 when the change came from a ShowWindow call.
#define ON_WM_SHOWWINDOW()                                                                                  \
  {                                                                                                         \
    WM_SHOWWINDOW, 0, 0, 0,                                                                                 \
        AFX_MSG_THUNK(self->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); return 0;), \
        nullptr                                                                                             \
  }                                                                                                         \
  ,
// bEnable comes from wParam and is nonzero when the window is being enabled.
#define ON_WM_ENABLE()                                                                                 \
  { WM_ENABLE, 0, 0, 0, AFX_MSG_THUNK(self->OnEnable(static_cast<BOOL>(wParam)); return 0;), nullptr } \
  ,
// nID comes from wParam, and lParam is passed unchanged. The system uses the low four bits of nID
// itself, so compare nID & 0xFFF0 with the SC_ values.
#define ON_WM_SYSCOMMAND()                                                                                   \
  {                                                                                                          \
    WM_SYSCOMMAND, 0, 0, 0, AFX_MSG_THUNK(self->OnSysCommand(static_cast<UINT>(wParam), lParam); return 0;), \
        nullptr                                                                                              \
  }                                                                                                          \
  ,
// The handler's BOOL becomes the result: nonzero agrees to end the session.
#define ON_WM_QUERYENDSESSION()                                                              \
  { WM_QUERYENDSESSION, 0, 0, 0, AFX_MSG_THUNK(return self->OnQueryEndSession();), nullptr } \
  ,
// bEnding comes from wParam; lParam is not passed on.
#define ON_WM_ENDSESSION()                                                                                   \
  {                                                                                                          \
    WM_ENDSESSION, 0, 0, 0, AFX_MSG_THUNK(self->OnEndSession(static_cast<BOOL>(wParam)); return 0;), nullptr \
  }                                                                                                          \
  ,
// The sender comes from wParam through CWnd::FromHandle. The COPYDATASTRUCT and its data are valid
// only during the call, so copy what must be kept; the handler's BOOL is the result.
#define ON_WM_COPYDATA()                                                                        \
  {                                                                                             \
    WM_COPYDATA, 0, 0, 0,                                                                       \
        AFX_MSG_THUNK(return self->OnCopyData(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), \
                                              reinterpret_cast<COPYDATASTRUCT*>(lParam));),     \
        nullptr                                                                                 \
  }                                                                                             \
  ,
// nState is the low word of wParam (WA_INACTIVE, WA_ACTIVE or WA_CLICKACTIVE). The other window
// comes from lParam and may be null, and the high word of wParam tells whether the window is
// minimized.
#define ON_WM_ACTIVATE()                                                                                 \
  {                                                                                                      \
    WM_ACTIVATE, 0, 0, 0,                                                                                \
        AFX_MSG_THUNK(self->OnActivate(LOWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), \
                                       static_cast<BOOL>(HIWORD(wParam)));                               \
                      return 0;),                                                                        \
        nullptr                                                                                          \
  }                                                                                                      \
  ,
// OnSetFocus gets the window that lost the focus, which may be null; OnKillFocus below gets the
// window receiving it.
#define ON_WM_SETFOCUS()                                                                              \
  {                                                                                                   \
    WM_SETFOCUS, 0, 0, 0,                                                                             \
        AFX_MSG_THUNK(self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return 0;), \
        nullptr                                                                                       \
  }                                                                                                   \
  ,
#define ON_WM_KILLFOCUS()                                                                              \
  {                                                                                                    \
    WM_KILLFOCUS, 0, 0, 0,                                                                             \
        AFX_MSG_THUNK(self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return 0;), \
        nullptr                                                                                        \
  }                                                                                                    \
  ,
// The shared shape of the mouse rows: nFlags from wParam holds the MK_ key and button state. The
// point is made from lParam with CPoint's LPARAM constructor, in client coordinates for these
// messages.
#define AFX_MOUSE_ENTRY(message, handler)                                                                 \
  {                                                                                                       \
    message, 0, 0, 0, AFX_MSG_THUNK(self->handler(static_cast<UINT>(wParam), CPoint(lParam)); return 0;), \
        nullptr                                                                                           \
  }                                                                                                       \
  ,
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
// The shared shape of the key rows: nChar comes from wParam, the repeat count from the low word of
// lParam and the flags from the high word. lParam 0x00480003 gives nRepCnt 3 and nFlags 0x0048.
#define AFX_KEY_ENTRY(message, handler)                                                           \
  {                                                                                               \
    message, 0, 0, 0,                                                                             \
        AFX_MSG_THUNK(self->handler(static_cast<UINT>(wParam), static_cast<UINT>(LOWORD(lParam)), \
                                    static_cast<UINT>(HIWORD(lParam)));                           \
                      return 0;),                                                                 \
        nullptr                                                                                   \
  }                                                                                               \
  ,
#define ON_WM_KEYDOWN() AFX_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY_ENTRY(WM_KEYUP, OnKeyUp)
// For WM_CHAR, nChar is the translated character rather than a virtual-key code.
#define ON_WM_CHAR() AFX_KEY_ENTRY(WM_CHAR, OnChar)
// The point is in screen coordinates; a menu requested from the keyboard gives (-1, -1).
#define ON_WM_CONTEXTMENU()                                                                                  \
  {                                                                                                          \
    WM_CONTEXTMENU, 0, 0, 0,                                                                                 \
        AFX_MSG_THUNK(self->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), CPoint(lParam)); \
                      return 0;),                                                                            \
        nullptr                                                                                              \
  }                                                                                                          \
  ,
// The icon or cursor handle that the handler answers becomes the result; null lets the system use
// its default.
#define ON_WM_QUERYDRAGICON()                                                                             \
  {                                                                                                       \
    WM_QUERYDRAGICON, 0, 0, 0, AFX_MSG_THUNK(return reinterpret_cast<LRESULT>(self->OnQueryDragIcon());), \
        nullptr                                                                                           \
  }                                                                                                       \
  ,
// uFlags comes from wParam; lParam names the changed section and may be null.
#define ON_WM_SETTINGCHANGE()                                                                             \
  {                                                                                                       \
    WM_SETTINGCHANGE, 0, 0, 0,                                                                            \
        AFX_MSG_THUNK(self->OnSettingChange(static_cast<UINT>(wParam), reinterpret_cast<LPCSTR>(lParam)); \
                      return 0;),                                                                         \
        nullptr                                                                                           \
  }                                                                                                       \
  ,
