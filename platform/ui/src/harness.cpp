/*
 * Drives this thread's UI for tests. A Harness installs a scripted HeadlessInteraction as the
 * interaction provider and owns a clock that moves only through Advance, which steps from one due
 * timer to the next. It pumps messages with the pre-translation and dialog handling a message loop
 * would use, and turns clicks, commands, typing and key presses into posted messages followed by a
 * pump. On destruction it reports unused script, destroys top-level windows made since
 * construction, empties the thread's queue and timers, and restores the previous provider.
 */
#include "ui/harness.h"

#include <algorithm>

#include "afx/menu.h"
#include "afx/win_app.h"
#include "afx/wnd.h"
#include "thread_queue.h"
#include "ui/menus.h"
#include "ui_lock.h"
#include "win32/dialog.h"
#include "win32/shellapi.h"
#include "win32/thread.h"
#include "window_table.h"

namespace kt::ui {
namespace {

// The next tick at which a timer of this thread is due (kForever: none).
std::uint64_t NextTimer() {
  // Timers live in the thread's queue, which is read under the UI lock; the empty filter matches
  // every timer.
  auto queue = detail::CurrentQueue();
  detail::UiGuard g(detail::UiLock());
  return detail::NextTimerDue(*queue, detail::MessageFilter{});
}

bool Usable(HWND hwnd) { return hwnd && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd); }

// Moves the cursor to the client centre in screen coordinates and returns the same point in client
// coordinates, packed for mouse messages.
LPARAM CenterOf(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  POINT screen{r.right / 2, r.bottom / 2};
  ClientToScreen(hwnd, &screen);
  SetCursorPos(screen.x, screen.y);
  return MAKELPARAM(r.right / 2, r.bottom / 2);
}

}  // namespace

Harness::Harness(HeadlessInteraction::FailureSink on_failure)
    : use_clock_(clock_),
      script_(std::move(on_failure)),
      previous_provider_(SetInteractionProvider(&script_)) {
  // A modal loop left idle for longer than this with nothing scripted is reported and cancelled
  // through ModalIdle.
  script_.SetStuckLimit(std::chrono::seconds(10));
  // Windows that exist now are left alone at destruction.
  windows_before_ = ListWindows(GetCurrentThreadId());
  SetCursorPos(0, 0);
}

Harness::~Harness() {
  script_.ReportUnused();
  for (HWND hwnd : ListWindows(GetCurrentThreadId())) {
    // Only top-level windows made during the harness's life are destroyed; their children go with
    // them.
    if (std::find(windows_before_.begin(), windows_before_.end(), hwnd) != windows_before_.end()) continue;
    if (IsWindow(hwnd) && !GetAncestor(hwnd, GA_PARENT)) DestroyWindow(hwnd);
  }
  {
    auto queue = detail::CurrentQueue();
    detail::UiGuard g(detail::UiLock());
    // Posted messages, the quit flag and timers are cleared so the next test starts with an empty
    // queue.
    queue->posted.clear();
    queue->message_keys.reset();
    queue->quit = false;
    queue->timers.Clear();
  }
  CWnd::DeleteTempMap();
  // Pop-ups, picks not taken and tray icons end with the test.
  CMenu::DeleteTempMap();
  ClearPopups();
  ResetTray();
  // Releases modifier keys that a test left held down.
  for (UINT vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) SetKeyDown(static_cast<int>(vk), false);
  SetInteractionProvider(previous_provider_);
}

// Delivers in message-loop order: the app's PreTranslateMessage, or the window pre-translate walk
// when there is no app. Keyboard messages to a dialog then go through IsDialogMessageA. Class
// names longer than 15 characters are truncated and never match.
void Harness::Deliver(MSG& msg) {
  if (CWinApp* app = AfxGetApp(); app && app->PreTranslateMessage(&msg)) return;
  if (!AfxGetApp() && CWnd::WalkPreTranslateTree(nullptr, &msg)) return;
  if (msg.hwnd && msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    char cls[16] = {};
    GetClassNameA(root, cls, sizeof cls);
    if (std::string_view(cls) == WC_DIALOG && IsDialogMessageA(root, &msg)) return;
  }
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

void Harness::RunUntilIdle() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Left for the loop that owns the thread.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    Deliver(msg);
  }
}

// Uses real time: done is checked after each pump, with waits of up to 10 ms for new messages. A
// zero limit gives one pump and one check.
bool Harness::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  auto queue = detail::CurrentQueue();
  for (;;) {
    RunUntilIdle();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    detail::WaitForMessage(queue, detail::MessageFilter{}, nullptr, std::chrono::milliseconds(10));
  }
}

// Example: at tick 0, Advance(100) with a timer due at 30 moves to 30 and pumps, then to the next
// due time or to 100. With no timer due, min gives the target directly.
void Harness::Advance(std::uint64_t ms) {
  const std::uint64_t target = clock_.Ticks() + ms;
  RunUntilIdle();
  for (;;) {
    const std::uint64_t now = clock_.Ticks();
    if (now >= target) break;
    const std::uint64_t step_to = std::min(NextTimer(), target);
    if (step_to > now) clock_.Advance(step_to - now);
    RunUntilIdle();
  }
}

bool Harness::Click(HWND window) {
  // Hidden or disabled windows are refused; the button press goes to the window's centre.
  if (!Usable(window)) return false;
  LPARAM at = CenterOf(window);
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(window, WM_LBUTTONUP, 0, at);
  RunUntilIdle();
  return true;
}

bool Harness::Click(HWND dialog, int id) { return Click(GetDlgItem(dialog, id)); }

bool Harness::Command(HWND window, int id) {
  // Refused when the window's top-level ancestor is disabled.
  if (!IsWindow(window) || !IsWindowEnabled(GetAncestor(window, GA_ROOT))) return false;
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  RunUntilIdle();
  return true;
}

bool Harness::Type(HWND control, std::string_view text) {
  if (!Usable(control)) return false;
  if (GetFocus() != control) SetFocus(control);
  const LRESULT length = SendMessageA(control, WM_GETTEXTLENGTH, 0, 0);
  // Puts the caret at the end, so the typed characters are appended.
  SendMessageA(control, EM_SETSEL, static_cast<WPARAM>(length), length);
  for (char c : text) PostMessageA(control, WM_CHAR, static_cast<unsigned char>(c), 1);
  RunUntilIdle();
  return true;
}

bool Harness::SetText(HWND dialog, int id, std::string_view text) {
  HWND control = GetDlgItem(dialog, id);
  if (!Usable(control)) return false;
  if (GetFocus() != control) SetFocus(control);
  // Selecting all makes the first character replace the old text; for empty text, a backspace
  // deletes the selection.
  SendMessageA(control, EM_SETSEL, 0, -1);
  if (text.empty()) PostMessageA(control, WM_CHAR, VK_BACK, 1);
  for (char c : text) PostMessageA(control, WM_CHAR, static_cast<unsigned char>(c), 1);
  RunUntilIdle();
  return true;
}

bool Harness::PressKey(UINT vk, std::initializer_list<UINT> modifiers) {
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  if (!target) return false;
  bool alt = false;
  for (UINT m : modifiers) {
    SetKeyDown(static_cast<int>(m), true);
    // With Alt among the modifiers the key arrives as WM_SYSKEYDOWN and WM_SYSKEYUP.
    alt = alt || m == VK_MENU;
  }
  PostMessageA(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1);
  PostMessageA(target, alt ? WM_SYSKEYUP : WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
  RunUntilIdle();
  // Modifiers are released only after the pump, so handlers see them held.
  for (UINT m : modifiers) SetKeyDown(static_cast<int>(m), false);
  return true;
}

std::string Harness::Text(HWND window) const {
  WindowSnapshot s;
  // Empty for a window with no snapshot.
  return GetWindowSnapshot(window, &s) ? s.text : std::string();
}

std::string Harness::Text(HWND dialog, int id) const { return Text(GetDlgItem(dialog, id)); }

bool Harness::IsEnabled(HWND dialog, int id) const {
  return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

bool Harness::IsVisible(HWND dialog, int id) const {
  return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE;
}

UINT Harness::Checked(HWND dialog, int id) const { return IsDlgButtonChecked(dialog, id); }

HWND Harness::Focus() const { return GetFocus(); }

WindowSnapshot Harness::State(HWND window) const {
  WindowSnapshot s;
  GetWindowSnapshot(window, &s);
  return s;
}

}  // namespace kt::ui
