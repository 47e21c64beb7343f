// A small program over the window system, shown on the display: one dialog
// of every control kind the display mirrors, a menu bar, a message box, a
// modal dialog whose timer ticks while its pop-up menu is open, combo boxes
// whose lists are filled as they open, and a modeless owned window that
// hides, shows and raises its owner; with PROBE_SCROLL set, beside them, a
// window of every control that scrolls, each holding more than it shows.
// The display tests drive it through the X server; SIGUSR2 makes its main
// window the foreground window, as a companion's request to come to the
// front does.
#include <pthread.h>
#include <signal.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "display/display.h"
#include "win32/common_controls.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/gdi.h"
#include "win32/images.h"
#include "win32/list_controls.h"
#include "win32/list_view.h"
#include "win32/menu.h"
#include "win32/message_box.h"
#include "win32/scroll_bar.h"
#include "win32/thread.h"

namespace {

enum : int {
  kMainTemplate = 1000,
  kModalTemplate = 1001,
  kOwnedTemplate = 1002,
  kOtherTemplate = 1003,
  kScrollTemplate = 1004,
  kUserId = 101,
  kPasscode = 102,
  kRemember = 103,
  kCountry = 105,
  kParties = 106,
  kProgress = 107,
  kTabs = 108,
  kOpenModal = 110,
  kAsk = 111,
  kResult = 112,
  kTicks = 201,
  kPop = 202,
  kPicked = 203,
  kSayHello = 301,
  kExit = 302,
  kShowPasscode = 303,
  kShowDetails = 304,
  kOpenOwned = 305,
  kFirst = 401,
  kSecond = 402,
  kRedSquare = 501,
  kLine = 601,
  kDirect = 602,
  kOperator = 603,
  kNumbers = 604,
  kDialCode = 605,
  kDetails = 606,
  kHideOwner = 701,
  kShowOwner = 702,
  kOpenOther = 703,
  kForegroundOwner = 704,
  kThinLetters = 801,
  kLongList = 901,
  kLongListBox = 902,
  kLongCombo = 903,
  kLongEdit = 904,
  kEasedPager = 905,
};

// A line of thin letters apart, drawn by a window of the program's own class
// in a rectangle narrower than the line in a real font: each letter shows
// as a stroke of its own, so the display test can count them.
constexpr char kThinLetterLine[] = "l l l l l l l l l l l l";

constexpr DWORD kChild = WS_TABSTOP;

const kt::ui::DialogTemplate kTemplates[] = {
    {kMainTemplate,
     "Display probe",
     300,
     190,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
     {
         {0, "Static", "User id:", 7, 8, 50, 10},
         {kUserId, "Edit", "", 60, 6, 100, 13, kChild | WS_BORDER | ES_AUTOHSCROLL},
         {0, "Static", "Passcode:", 7, 24, 50, 10},
         {kPasscode, "Edit", "", 60, 22, 100, 13, kChild | WS_BORDER | ES_PASSWORD | ES_NUMBER},
         {kRemember, "Button", "Remember me", 170, 6, 80, 12, kChild | BS_AUTOCHECKBOX},
         {kCountry, "ComboBox", "", 170, 22, 80, 60, kChild | CBS_DROPDOWNLIST},
         {kParties, "SysListView32", "", 7, 42, 200, 80, kChild | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS},
         {kTabs, "SysTabControl32", "", 212, 42, 80, 40, kChild},
         {kProgress, "msctls_progress32", "", 212, 90, 80, 10, 0},
         {kOpenModal, "Button", "Modal...", 7, 128, 50, 14, kChild},
         {kAsk, "Button", "Ask...", 62, 128, 50, 14, kChild},
         {kResult, "Static", "", 120, 130, 100, 10},
         {kLine, "Button", "Line", 212, 104, 80, 40, BS_GROUPBOX},
         {kDirect, "Button", "Direct", 218, 116, 60, 10, kChild | BS_AUTORADIOBUTTON | WS_GROUP},
         {kOperator, "Button", "Operator", 218, 128, 60, 10, BS_AUTORADIOBUTTON},
         {kNumbers, "ListBox", "", 7, 148, 105, 36, kChild | WS_BORDER | WS_VSCROLL | LBS_NOTIFY},
         {kDialCode, "ComboBox", "", 120, 148, 80, 60, kChild | CBS_DROPDOWN},
         {kDetails, "Button", "Details", 170, 170, 50, 14, kChild},
         {IDOK, "Button", "OK", 243, 170, 50, 14, kChild | BS_DEFPUSHBUTTON},
         {kThinLetters, "ProbeThinLetters", "", 120, 110, 40, 12, 0},
     }},
    {kModalTemplate,
     "Modal probe",
     160,
     70,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
     {
         {kTicks, "Static", "0", 7, 7, 60, 10},
         {kPicked, "Static", "none", 70, 7, 60, 10},
         {kPop, "Button", "Pop", 7, 30, 50, 14, kChild},
         {IDCANCEL, "Button", "Close", 103, 50, 50, 14, kChild},
     },
     40,
     40},
    {kOwnedTemplate,
     "Owned probe",
     120,
     80,
     WS_POPUP | WS_CAPTION | WS_VISIBLE,
     {
         {kHideOwner, "Button", "Hide owner", 7, 7, 100, 14, kChild},
         {kShowOwner, "Button", "Show owner", 7, 25, 100, 14, kChild},
         {kOpenOther, "Button", "Other", 7, 43, 100, 14, kChild},
         {kForegroundOwner, "Button", "Foreground owner", 7, 61, 100, 14, kChild},
     }},
    {kOtherTemplate, "Other probe", 80, 30, WS_POPUP | WS_CAPTION | WS_VISIBLE, {}},
    // Every control that scrolls, each with more than its window shows.
    {kScrollTemplate,
     "Scroll probe",
     300,
     160,
     WS_POPUP | WS_CAPTION | WS_VISIBLE,
     {
         {kLongList, "SysListView32", "", 7, 7, 140, 80, kChild | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS},
         {kLongListBox, "ListBox", "", 155, 7, 60, 80, kChild | WS_BORDER | WS_VSCROLL | LBS_NOTIFY},
         {kLongCombo, "ComboBox", "", 222, 7, 70, 100, kChild | CBS_DROPDOWNLIST | WS_VSCROLL},
         {kLongEdit, "Edit", "", 7, 95, 140, 50,
          kChild | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL},
         {kEasedPager, "ProbeEasedPager", "", 155, 95, 60, 50, kChild | WS_BORDER | WS_VSCROLL},
     },
     320,
     0},
};

int g_ticks = 0;

INT_PTR CALLBACK OtherProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// A modeless window owned by the main window, apart from it on the screen.
INT_PTR CALLBACK OwnedProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg != WM_COMMAND) return FALSE;
  HWND owner = GetWindow(hwnd, GW_OWNER);
  switch (LOWORD(wparam)) {
    case kHideOwner:
      ShowWindow(owner, SW_HIDE);
      return TRUE;
    case kShowOwner:
      ShowWindow(owner, SW_SHOW);
      return TRUE;
    case kOpenOther:
      // Its own group, with no owner.
      SetWindowPos(CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kOtherTemplate), nullptr, &OtherProc, 0),
                   nullptr, 700, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    case kForegroundOwner:
      SetForegroundWindow(owner);
      return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK ModalProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      g_ticks = 0;
      SetTimer(hwnd, 1, 100, nullptr);
      return TRUE;
    case WM_TIMER:
      SetDlgItemInt(hwnd, kTicks, static_cast<UINT>(++g_ticks), FALSE);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == kPop) {
        HMENU menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, kFirst, "First");
        AppendMenuA(menu, MF_STRING, kSecond, "Second");
        RECT r{};
        GetWindowRect(GetDlgItem(hwnd, kPop), &r);
        const UINT picked =
            static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, r.left, r.bottom, 0, hwnd, nullptr));
        DestroyMenu(menu);
        SetDlgItemTextA(hwnd, kPicked,
                        picked == kFirst    ? "first"
                        : picked == kSecond ? "second"
                                            : "dismissed");
      } else if (LOWORD(wparam) == IDCANCEL) {
        KillTimer(hwnd, 1);
        EndDialog(hwnd, IDCANCEL);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

// The party list's own rules for its header, as a list class of the program
// keeps them: the Status column and the hidden (0 wide) Call id column are
// not dragged, and a dragged Party column ends at least 100 wide. A
// completed resize shows in the result line.
WNDPROC list_proc = nullptr;

LRESULT CALLBACK PartyListProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHEADERA*>(lparam);
    if (header->hdr.code == HDN_BEGINTRACKA && header->iItem >= 1) return TRUE;
    if (header->hdr.code == HDN_ENDTRACKA)
      SetDlgItemTextA(GetParent(hwnd), kResult, ("resized " + std::to_string(header->iItem)).c_str());
    if (header->hdr.code == HDN_ENDTRACKA && header->iItem == 0 && header->pitem && header->pitem->cxy < 100)
      header->pitem->cxy = 100;
  }
  return CallWindowProcA(list_proc, hwnd, msg, wparam, lparam);
}

LRESULT CALLBACK ThinLettersProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, wparam, lparam);
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(hwnd, &paint);
  RECT r{};
  GetClientRect(hwnd, &r);
  DrawTextA(dc, kThinLetterLine, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  EndPaint(hwnd, &paint);
  return 0;
}

// A window of its own class that scrolls through 100 lines, 10 a page, and
// follows its thumb half-way while it is dragged (as a window slower than the
// mouse does), landing where the thumb is dropped. It shows its top line.
constexpr int kPagerLines = 100;
constexpr int kPagerPage = 10;

void SetPagerTop(HWND hwnd, int top) {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, top, 0};
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT CALLBACK EasedPagerProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_CREATE: {
      SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, kPagerLines - 1, kPagerPage, 0, 0};
      SetScrollInfo(hwnd, SB_VERT, &si, FALSE);
      return 0;
    }
    case WM_VSCROLL: {
      SCROLLINFO si{sizeof si, SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0};
      if (!GetScrollInfo(hwnd, SB_VERT, &si)) return 0;
      switch (LOWORD(wparam)) {
        case SB_LINEUP:
          SetPagerTop(hwnd, si.nPos - 1);
          break;
        case SB_LINEDOWN:
          SetPagerTop(hwnd, si.nPos + 1);
          break;
        case SB_THUMBTRACK:
          SetPagerTop(hwnd, (si.nPos + si.nTrackPos) / 2);
          break;
        case SB_THUMBPOSITION:
          SetPagerTop(hwnd, si.nTrackPos);
          break;
        default:
          break;
      }
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(hwnd, &paint);
      SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
      GetScrollInfo(hwnd, SB_VERT, &si);
      const std::string top = "Top " + std::to_string(si.nPos);
      TextOutA(dc, 2, 2, top.c_str(), static_cast<int>(top.size()));
      EndPaint(hwnd, &paint);
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

void Fill(HWND hwnd) {
  HWND combo = GetDlgItem(hwnd, kCountry);
  for (const char* c : {"Canada", "Germany", "Japan"})
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c));
  for (const char* n : {"555-0100", "555-0199"})
    SendMessageA(GetDlgItem(hwnd, kNumbers), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n));
  // The dial codes come as the list opens (FillOnDrop): the box starts empty.
  CheckRadioButton(hwnd, kDirect, kOperator, kDirect);
  // The Ask button's tip is the dialog's answer when it is shown.
  HWND tip =
      CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
  TOOLINFOA tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = hwnd;
  tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(hwnd, kAsk));
  tool.lpszText = LPSTR_TEXTCALLBACKA;
  SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  HWND list = GetDlgItem(hwnd, kParties);
  list_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PartyListProc)));
  const std::array<std::pair<const char*, int>, 3> columns{{{"Party", 150}, {"Status", 120}, {"Call id", 0}}};
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNA c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.pszText = const_cast<char*>(columns[static_cast<std::size_t>(i)].first);
    c.cx = columns[static_cast<std::size_t>(i)].second;
    SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&c));
  }
  // A small image list: one red square with a transparent border, on Alice's row.
  std::vector<COLORREF> pixels(16 * 16, RGB(255, 0, 255));
  for (int y = 4; y < 12; ++y)
    for (int x = 4; x < 12; ++x) pixels[static_cast<std::size_t>(y * 16 + x)] = RGB(255, 0, 0);
  kt::ui::RegisterBitmapResource(nullptr, kRedSquare, 16, 16, pixels);
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
  HBITMAP square = LoadBitmapA(nullptr, MAKEINTRESOURCEA(kRedSquare));
  ImageList_AddMasked(images, square, RGB(255, 0, 255));
  DeleteObject(square);
  SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
  const char* rows[][2] = {{"Alice", "Connected"}, {"Bob", "Ringing"}, {"Carol", "Busy"}};
  for (int i = 0; i < 3; ++i) {
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iImage = i == 0 ? 0 : -1;
    item.iItem = i;
    item.pszText = const_cast<char*>(rows[i][0]);
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    LVITEMA cell{};
    cell.iSubItem = 1;
    cell.pszText = const_cast<char*>(rows[i][1]);
    SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&cell));
    std::string call_id = std::to_string(i + 1);
    cell.iSubItem = 2;
    cell.pszText = call_id.data();
    SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&cell));
  }
  HWND tabs = GetDlgItem(hwnd, kTabs);
  for (int i = 0; i < 2; ++i) {
    TCITEMA tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = const_cast<char*>(i == 0 ? "Dial" : "Book");
    SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tab));
  }
  SendMessageA(GetDlgItem(hwnd, kProgress), PBM_SETPOS, 40, 0);
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, kSayHello, "&Say hello");
  AppendMenuA(file, MF_STRING, kExit, "E&xit");
  AppendMenuA(file, MF_STRING, kShowPasscode, "Show &passcode");
  AppendMenuA(file, MF_STRING, kShowDetails, "Show &details");
  AppendMenuA(file, MF_STRING, kOpenOwned, "&Owned window");
  // Hidden until the menu shows it.
  ShowWindow(GetDlgItem(hwnd, kDetails), SW_HIDE);
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  SetMenu(hwnd, bar);
}

INT_PTR CALLBACK ScrollProc(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  if (msg != WM_INITDIALOG) return FALSE;
  HWND list = GetDlgItem(hwnd, kLongList);
  LVCOLUMNA column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = const_cast<char*>("Party");
  column.cx = 150;
  SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
  std::string lines;
  for (int i = 0; i < 40; ++i) {
    const std::string row = "Row " + std::to_string(i);
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = const_cast<char*>(row.c_str());
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    const std::string entry = "Item " + std::to_string(i);
    SendDlgItemMessageA(hwnd, kLongListBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    lines += (i ? "\r\n" : "") + std::string("Line ") + std::to_string(i);
  }
  for (int i = 0; i < 200; ++i) {
    const std::string choice = "Choice " + std::to_string(i);
    SendDlgItemMessageA(hwnd, kLongCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.c_str()));
  }
  SetDlgItemTextA(hwnd, kLongEdit, lines.c_str());
  return TRUE;
}

// With PROBE_FLOOD set, the main window posts itself this message again
// each time it handles it, so that its queue is never empty, as under a
// flood of reports from a server.
constexpr UINT kFlood = WM_APP + 2;

// A combo box's list is filled as it opens, its last item counting the
// openings: the display shows the items of this opening.
void FillOnDrop(HWND combo) {
  static int drops[2] = {0, 0};
  const bool country = GetDlgCtrlID(combo) == kCountry;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  const std::vector<std::string> items = country ? std::vector<std::string>{"Canada", "Germany", "Japan"}
                                                 : std::vector<std::string>{"+1", "+49"};
  for (const std::string& item : items)
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  const std::string count = "drop " + std::to_string(++drops[country ? 0 : 1]);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(count.c_str()));
}

INT_PTR CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG:
      Fill(hwnd);
      // From its first turn on, once it has shown.
      if (std::getenv("PROBE_FLOOD")) SetTimer(hwnd, kFlood, 1, nullptr);
      return TRUE;
    case WM_TIMER:
      if (wparam != kFlood) return FALSE;
      KillTimer(hwnd, kFlood);
      PostMessageA(hwnd, kFlood, 0, 0);
      return TRUE;
    case kFlood:
      PostMessageA(hwnd, kFlood, 0, 0);
      return TRUE;
    case WM_NOTIFY: {
      if (reinterpret_cast<const NMHDR*>(lparam)->code == TTN_NEEDTEXTA) {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(lparam);
        char user[40] = {};
        GetDlgItemTextA(hwnd, kUserId, user, sizeof user);
        std::snprintf(info->szText, sizeof info->szText, "Ask %s", user);
        return TRUE;
      }
      const auto* list = reinterpret_cast<const NMLISTVIEW*>(lparam);
      if (list->hdr.idFrom == kParties && list->hdr.code == LVN_COLUMNCLICK) {
        SetDlgItemTextA(hwnd, kResult, ("column " + std::to_string(list->iSubItem)).c_str());
      }
      return FALSE;
    }
    case WM_COMMAND:
      if (HIWORD(wparam) == CBN_DROPDOWN) {
        FillOnDrop(reinterpret_cast<HWND>(lparam));
        return TRUE;
      }
      switch (LOWORD(wparam)) {
        case kSayHello:
          SetDlgItemTextA(hwnd, kResult, "hello");
          return TRUE;
        case kShowPasscode:
          SendDlgItemMessageA(hwnd, kPasscode, EM_SETPASSWORDCHAR, 0, 0);
          return TRUE;
        case kShowDetails:
          ShowWindow(GetDlgItem(hwnd, kDetails), SW_SHOW);
          return TRUE;
        case kDetails:
          SetDlgItemTextA(hwnd, kResult, "details");
          return TRUE;
        case kOpenOwned:
          SetWindowPos(CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kOwnedTemplate), hwnd, &OwnedProc, 0),
                       nullptr, 700, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
          return TRUE;
        case kOpenModal:
          DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kModalTemplate), hwnd, &ModalProc, 0);
          return TRUE;
        case kAsk: {
          const int answer =
              MessageBoxA(hwnd, "Proceed with the call?", "Display probe", MB_YESNO | MB_ICONQUESTION);
          SetDlgItemTextA(hwnd, kResult, answer == IDYES ? "yes" : answer == IDNO ? "no" : "other");
          return TRUE;
        }
        case kExit:
        case IDOK:
        case IDCANCEL:
          DestroyWindow(hwnd);
          PostQuitMessage(0);
          return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

// The watcher's request to bring the main window to the front.
constexpr UINT kComeForward = WM_APP + 1;

int main(int argc, char** argv) {
  // SIGTERM ends the program through our loop and SIGUSR2 brings it to the
  // front (blocked before the toolkit's threads start); SIGUSR1 ends the watcher.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  sigaddset(&signals, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  MSG msg{};
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  const DWORD ui_thread = GetCurrentThreadId();
  std::thread watcher([&signals, ui_thread] {
    int sig = 0;
    while (sigwait(&signals, &sig) == 0 && sig != SIGUSR1)
      PostThreadMessageA(ui_thread, sig == SIGUSR2 ? kComeForward : WM_QUIT, 0, 0);
  });
  struct StopWatcher {
    std::thread& thread;
    ~StopWatcher() {
      pthread_kill(thread.native_handle(), SIGUSR1);
      thread.join();
    }
  } stop_watcher{watcher};

  std::string error;
  auto display = kt::display::Display::Start(argc, argv, &error);
  if (!display) {
    std::fprintf(stderr, "display_probe: %s\n", error.c_str());
    return 1;
  }
  kt::ui::RegisterDialogTemplates(nullptr, kTemplates);
  WNDCLASSA thin_letters{};
  thin_letters.lpfnWndProc = &ThinLettersProc;
  thin_letters.lpszClassName = "ProbeThinLetters";
  thin_letters.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1);
  RegisterClassA(&thin_letters);
  WNDCLASSA eased_pager{};
  eased_pager.lpfnWndProc = &EasedPagerProc;
  eased_pager.lpszClassName = "ProbeEasedPager";
  eased_pager.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassA(&eased_pager);
  HWND main_window = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kMainTemplate), nullptr, &MainProc, 0);
  if (!main_window) return 1;
  // With PROBE_SCROLL set, a window of controls that scroll beside it.
  if (std::getenv("PROBE_SCROLL"))
    CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kScrollTemplate), nullptr, &ScrollProc, 0);
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == kComeForward && !msg.hwnd) {
      if (IsWindow(main_window)) SetForegroundWindow(main_window);
      continue;
    }
    if (IsWindow(main_window) && IsDialogMessageA(main_window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (IsWindow(main_window)) DestroyWindow(main_window);
  return 0;
}
