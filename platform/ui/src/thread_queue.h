// The message queue of one UI thread: posted messages, messages sent to it
// from other threads (and processes), its timers, and its focus and active
// window. Every field is under UiLock(); `changed` is notified whenever
// something arrives that the thread may be waiting for.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "keyboard_state.h"
#include "timer_list.h"
#include "win32/messages.h"

namespace kt::ui::detail {

class ThreadQueue;

// A message sent to another thread. The sender waits until `done` (or gives
// up: `abandoned`); the receiver sets `done` and `result` and notifies the
// sender's queue, or calls `on_done` (the cross-process link) once done.
struct SentMessage {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  // Private copies for the messages whose lParam points at data: the bytes of
  // WM_COPYDATA (with `copy_data` over them) or the text of WM_SETTEXT, and
  // the buffer that WM_GETTEXT fills.
  std::vector<char> payload;
  COPYDATASTRUCT copy_data{};
  bool uses_payload = false;
  std::vector<char> text_out;
  bool wants_text = false;

  bool done = false;
  bool abandoned = false;
  bool delivered = false;  // the window was alive and its procedure ran
  LRESULT result = 0;
  std::shared_ptr<ThreadQueue> sender;
  std::function<void(const SentMessage&)> on_done;
};

// What GetMessage/PeekMessage may take.
struct MessageFilter {
  HWND hwnd = nullptr;  // NULL: any; HWND_THREAD_MESSAGES: thread messages
  UINT first = 0;
  UINT last = 0;

  bool MatchesNumber(UINT msg) const { return (first == 0 && last == 0) || (msg >= first && msg <= last); }
  bool Matches(HWND target, UINT msg) const;
};

// A posted message; a keyboard message posted in this process with the keys
// that were down then.
struct PostedMessage {
  MSG msg{};
  std::optional<KeyboardState> keys;
};

class ThreadQueue {
 public:
  explicit ThreadQueue(DWORD thread_id) : thread_id(thread_id) {}

  const DWORD thread_id;
  bool alive = true;
  std::deque<PostedMessage> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  TimerList timers;
  bool quit = false;
  int quit_code = 0;
  std::set<HWND> windows;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  DWORD last_message_time = 0;
  // The keys that came with the message taken last, until the thread asks
  // for another (GetMessage) or finds none; none: GetKeyState answers the
  // keys down now.
  std::optional<KeyboardState> message_keys;
  std::condition_variable_any changed;

  // Wakes the thread (lock held).
  void Notify();
};

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
// The queue of a live thread, or null (lock held).
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD thread_id);

// True while the calling thread runs a procedure for a message another
// thread or process sent.
bool InSentMessage();

// Handles, in order, every message other threads have sent to this thread
// (lock not held).
void HandleSentMessages(ThreadQueue& queue);
// Handles the oldest sent message, if any; false when none waited.
bool HandleOneSentMessage(ThreadQueue& queue);

// Takes the next message for `filter` in the system's order: posted
// messages, WM_QUIT, WM_PAINT of an invalid visible window, then the
// earliest due timer. Removing it makes its keys (if any) the queue's
// `message_keys`; finding none to remove clears them. Lock held.
bool TakeMessage(ThreadQueue& queue, const MessageFilter& filter, bool remove, std::uint64_t now, MSG* out);

// The earliest tick at which a timer for `filter` is due (kForever: none).
std::uint64_t NextTimerDue(const ThreadQueue& queue, const MessageFilter& filter);

// True when something other than a timer waits for `filter` (lock held).
bool HasWaitingMessage(const ThreadQueue& queue, const MessageFilter& filter);

// Waits (through the installed MessageWait) until a message for `filter` or a
// sent message arrives, or a timer falls due. `extra_ready` may end the wait
// early (lock held when it runs).
void WaitForMessage(const std::shared_ptr<ThreadQueue>& queue, const MessageFilter& filter,
                    const std::function<bool()>& extra_ready = nullptr,
                    std::chrono::milliseconds poll = std::chrono::milliseconds(0));

// Completes a sent message (lock not held): records the result, wakes or
// calls back the sender.
void CompleteSent(const std::shared_ptr<SentMessage>& sent, LRESULT result, bool delivered);

}  // namespace kt::ui::detail
