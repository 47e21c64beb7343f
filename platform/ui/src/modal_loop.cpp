/*
 * Runs modal message loops and measures window frames. RunModalLoop marks the dialog in_modal_loop
 * and then, on each pass, handles one sent message if any, or else takes one posted message under
 * the UI lock. Failing both, it asks the interaction provider for idle work, or else waits. It
 * stops when the dialog is gone, being destroyed or marked dialog_ended, then reads dialog_result
 * under the lock.
 */
#include "modal_loop.h"

#include <chrono>

#include "message_wait_impl.h"
#include "thread_queue.h"
#include "ui/interaction.h"
#include "ui_lock.h"
#include "win32/clock.h"
#include "window_table.h"

namespace kt::ui::detail {
namespace {

// Ended when the window has left the table, is being destroyed, or EndDialog has flagged it.
bool Ended(HWND dialog) {
  auto w = FindWindowObject(dialog);
  return !w || w->destroying || w->dialog_ended;
}

}  // namespace

INT_PTR RunModalLoop(HWND dialog, const std::function<bool(MSG&)>& pre_translate) {
  auto queue = CurrentQueue();
  {
    UiGuard g(UiLock());
    auto w = FindWindowObject(dialog);
    // A dialog already gone gives -1 at once.
    if (!w) return -1;
    // An EndDialog made already (during WM_INITDIALOG) ends the loop at once.
    w->in_modal_loop = true;
  }
  InteractionProvider& provider = GetInteractionProvider();
  auto last_activity = std::chrono::steady_clock::now();
  INT_PTR result = -1;
  bool quit = false;
  for (;;) {
    // Sent messages are handled before posted ones, and each one restarts the idle time.
    if (HandleOneSentMessage(*queue)) {
      last_activity = std::chrono::steady_clock::now();
      continue;
    }
    // The last message is handled whole: the toolkit may have its turn.
    ActiveMessageWait().Breathe();
    MSG msg{};
    bool got;
    {
      UiGuard g(UiLock());
      if (Ended(dialog)) break;
      got = TakeMessage(*queue, MessageFilter{}, true, kt::clock::Get().Ticks(), &msg);
    }
    if (got) {
      last_activity = std::chrono::steady_clock::now();
      if (msg.message == WM_QUIT) {
        // WM_QUIT is posted again so that the enclosing loop sees it too; the result then stays -1
        // even when the dialog ended.
        PostQuitMessage(static_cast<int>(msg.wParam));
        quit = true;
        break;
      }
      if (!pre_translate || !pre_translate(msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      continue;
    }
    auto idle_for = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                          last_activity);
    // True from ModalIdle means the provider did something, so the idle time starts again.
    if (provider.ModalIdle(dialog, idle_for)) {
      last_activity = std::chrono::steady_clock::now();
      continue;
    }
    WaitForMessage(
        queue, MessageFilter{}, [&] { return Ended(dialog); }, provider.IdlePoll());
  }
  UiGuard g(UiLock());
  if (auto w = FindWindowObject(dialog)) {
    w->in_modal_loop = false;
    if (!quit && w->dialog_ended) result = w->dialog_result;
  }
  return result;
}

// Gives a 1000x1000 window the style and subtracts its client area; for example, a client area of
// 990x970 yields SIZE{10, 30}.
SIZE NonClientSize(DWORD style) {
  WindowObject probe;
  probe.style = style;
  probe.rect = RECT{0, 0, 1000, 1000};
  RECT client = ClientArea(probe);
  return SIZE{1000 - (client.right - client.left), 1000 - (client.bottom - client.top)};
}

}  // namespace kt::ui::detail
