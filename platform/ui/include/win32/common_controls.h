// The common controls: tab control ("SysTabControl32"), progress bar
// ("msctls_progress32"), animation ("SysAnimate32") and tooltips
// ("tooltips_class32"), headless, with their state readable.
//
// Tab control: items with text and item data, a current tab and a focus
// tab. A click on a tab (or Left/Right) sends TCN_SELCHANGING (a non-zero
// answer keeps the old tab) and then TCN_SELCHANGE; messages of the program
// (TCM_SETCURSEL, TCM_SETCURFOCUS) send none. Tabs sit side by side in one
// row 20 pixels high, each 12 + 6 pixels per character wide.
//
// Progress bar: a range (16-bit form PBM_SETRANGE with unsigned halves, or
// 32-bit form PBM_SETRANGE32), a position kept inside it and a step. A step
// past the upper bound starts again from the lower bound.
//
// Animation: opening a clip (a resource id or a file name), playing and
// stopping are recorded (kt::ui::GetAnimationState); nothing is shown.
//
// Tooltips: tools are windows (TTF_IDISHWND: uId is the window) or ids of
// a window's children; their text is fixed or asked for when needed
// (LPSTR_TEXTCALLBACK: TTN_NEEDTEXT to the tool's window, answered into the
// notification's 80-character buffer or through lpszText).
#pragma once

#include <string>
#include <vector>

#include "win32/dialog.h"
#include "win32/messages.h"

#define WC_TABCONTROLA "SysTabControl32"
#define PROGRESS_CLASSA "msctls_progress32"
#define ANIMATE_CLASSA "SysAnimate32"
#define TOOLTIPS_CLASSA "tooltips_class32"
#define WC_TABCONTROL WC_TABCONTROLA
#define PROGRESS_CLASS PROGRESS_CLASSA
#define ANIMATE_CLASS ANIMATE_CLASSA
#define TOOLTIPS_CLASS TOOLTIPS_CLASSA

// Tab control.
#define TCS_TABS 0x0000u
#define TCS_BUTTONS 0x0100u
#define TCS_FOCUSNEVER 0x8000u
#define TCM_FIRST 0x1300u
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMA (TCM_FIRST + 5)
#define TCM_SETITEMA (TCM_FIRST + 6)
#define TCM_INSERTITEMA (TCM_FIRST + 7)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
#define TCM_GETITEM TCM_GETITEMA
#define TCM_SETITEM TCM_SETITEMA
#define TCM_INSERTITEM TCM_INSERTITEMA
#define TCIF_TEXT 0x0001u
#define TCIF_IMAGE 0x0002u
#define TCIF_PARAM 0x0008u
#define TCN_FIRST (0u - 550u)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)

struct TCITEMA {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
using TCITEM = TCITEMA;
using TC_ITEM = TCITEMA;
using LPTCITEM = TCITEMA*;

// Progress bar.
#define PBS_SMOOTH 0x01u
#define PBS_VERTICAL 0x04u
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)

struct PBRANGE {
  int iLow;
  int iHigh;
};
using PPBRANGE = PBRANGE*;

// Animation.
#define ACS_CENTER 0x0001u
#define ACS_TRANSPARENT 0x0002u
#define ACS_AUTOPLAY 0x0004u
#define ACS_TIMER 0x0008u
#define ACM_OPENA (WM_USER + 100)
#define ACM_PLAY (WM_USER + 101)
#define ACM_STOP (WM_USER + 102)
#define ACM_ISPLAYING (WM_USER + 104)
#define ACM_OPEN ACM_OPENA
#define ACN_START 1
#define ACN_STOP 2

// Tooltips.
#define TTS_ALWAYSTIP 0x01u
#define TTS_NOPREFIX 0x02u
#define TTF_IDISHWND 0x0001u
#define TTF_CENTERTIP 0x0002u
#define TTF_SUBCLASS 0x0010u
#define TTF_TRANSPARENT 0x0100u
#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3
#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_ADDTOOLA (WM_USER + 4)
#define TTM_DELTOOLA (WM_USER + 5)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLINFOA (WM_USER + 8)
#define TTM_GETTEXTA (WM_USER + 11)
#define TTM_UPDATETIPTEXTA (WM_USER + 12)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
#define TTM_POP (WM_USER + 28)
#define TTM_ADDTOOL TTM_ADDTOOLA
#define TTM_DELTOOL TTM_DELTOOLA
#define TTM_GETTOOLINFO TTM_GETTOOLINFOA
#define TTM_GETTEXT TTM_GETTEXTA
#define TTM_UPDATETIPTEXT TTM_UPDATETIPTEXTA
#define TTN_FIRST (0u - 520u)
#define TTN_GETDISPINFOA (TTN_FIRST - 0)
#define TTN_NEEDTEXTA TTN_GETDISPINFOA
#define TTN_NEEDTEXT TTN_NEEDTEXTA
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)
#define LPSTR_TEXTCALLBACKA (reinterpret_cast<LPSTR>(static_cast<std::intptr_t>(-1)))
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKA

struct TOOLINFOA {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPSTR lpszText;
  LPARAM lParam;
};
using TOOLINFO = TOOLINFOA;
using LPTOOLINFO = TOOLINFOA*;

// What TTN_NEEDTEXT carries: the handler fills szText (at most 79
// characters and a zero), or points lpszText at a text that outlives the
// call.
struct NMTTDISPINFOA {
  NMHDR hdr;
  LPSTR lpszText;
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
using NMTTDISPINFO = NMTTDISPINFOA;
using TOOLTIPTEXTA = NMTTDISPINFOA;
using TOOLTIPTEXT = NMTTDISPINFOA;
using LPNMTTDISPINFO = NMTTDISPINFOA*;

namespace kt::ui {

// A click on tab `index`, as a person makes it (notifications as above).
bool ClickTab(HWND tab, int index);

// What an animation control was told, for tests.
struct AnimationState {
  bool open = false;
  std::string clip;  // "#309" for a resource id, else the file name
  bool playing = false;
  UINT from = 0;
  UINT to = 0;
  int repeat = 0;
  std::vector<std::string> calls;  // "open #309", "play 0 -1 -1", "stop", "close"
};
bool GetAnimationState(HWND animation, AnimationState* out);

// What a person sees when the pointer rests on `control`: the text of the
// tooltip of the first tooltip control (or of the nearest ancestor that
// enabled tooltips, see CWnd::EnableToolTips) that has `control` as a tool;
// callback texts are asked for with TTN_NEEDTEXT. Empty when none answers
// or the tooltip control is not active.
std::string HoverToolTip(HWND control);

}  // namespace kt::ui
