// Message queues: order, sending between threads, timeouts, quitting.
#include <atomic>
#include <future>
#include <latch>
#include <mutex>
#include <ostream>
#include <thread>
#include <tuple>
#include <vector>

#include "ui_test_root.h"
#include "win32/thread.h"

namespace {

constexpr UINT kPing = WM_USER + 1;
constexpr UINT kCallBack = WM_USER + 2;
constexpr UINT kBlock = WM_USER + 3;

// What the windows of these tests handled, from any thread.
struct Journal {
  std::mutex mu;
  std::vector<std::pair<UINT, WPARAM>> entries;
  void Add(UINT msg, WPARAM w) {
    std::lock_guard<std::mutex> g(mu);
    entries.emplace_back(msg, w);
  }
  std::vector<std::pair<UINT, WPARAM>> Take() {
    std::lock_guard<std::mutex> g(mu);
    return std::exchange(entries, {});
  }
};
Journal g_journal;
HWND g_call_back_to = nullptr;            // where kCallBack sends its question
std::atomic<bool> g_in_call_back{false};  // kCallBack's handler has begun
std::latch* g_block = nullptr;            // what kBlock waits for
std::atomic<bool> g_in_block{false};      // kBlock's handler has begun
UINT g_nested_flags = 0;

LRESULT CALLBACK JournalProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case kPing:
      g_journal.Add(msg, wparam);
      return static_cast<LRESULT>(wparam) + 1;
    case kCallBack: {
      g_journal.Add(msg, wparam);
      g_in_call_back = true;
      g_in_call_back.notify_all();
      DWORD_PTR answer = 0;
      if (!SendMessageTimeoutA(g_call_back_to, kPing, 40, 0, g_nested_flags, 1000, &answer)) return -1;
      return static_cast<LRESULT>(answer) * 10;
    }
    case kBlock:
      g_journal.Add(msg, wparam);
      g_in_block = true;
      g_in_block.notify_all();
      g_block->wait();
      return 99;
    default:
      if (msg >= WM_USER) {
        g_journal.Add(msg, wparam);
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

// A thread that owns one window and runs its loop until WM_QUIT.
class UiThread {
 public:
  UiThread() {
    std::promise<HWND> made;
    auto window = made.get_future();
    thread_ = std::thread([this, &made] {
      thread_id_ = GetCurrentThreadId();
      made.set_value(CreateWindowExA(0, "KtJournal", "Worker", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     nullptr, nullptr));
      if (wait_for_send_) MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_SENDMESSAGE);
      MSG msg;
      while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    });
    hwnd_ = window.get();
  }
  ~UiThread() { Stop(); }
  void Stop() {
    if (!thread_.joinable()) return;
    PostThreadMessageA(thread_id_, WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }

  static bool wait_for_send_;

 private:
  std::thread thread_;
  std::atomic<DWORD> thread_id_{0};
  HWND hwnd_ = nullptr;
};
bool UiThread::wait_for_send_ = false;

class QueueTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = &JournalProc;
    wc.lpszClassName = "KtJournal";
    RegisterClassA(&wc);
    g_journal.Take();
    g_nested_flags = 0;
    UiThread::wait_for_send_ = false;
  }
  HWND Own() {
    return CreateWindowExA(0, "KtJournal", "Own", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
};

TEST_F(QueueTest, SentMessagesComeBeforePostedOnesAndPostsKeepTheirOrder) {
  HWND own = Own();
  PostMessageA(own, kPing, 1, 0);
  PostMessageA(own, kPing, 2, 0);
  // Another thread's send waits until this thread takes its next message,
  // and is handled before the posts that were there first.
  std::thread sender([own] { SendMessageA(own, kPing, 3, 0); });
  MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_SENDMESSAGE);
  MSG msg;
  ASSERT_EQ(1, GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(1u, msg.wParam);
  sender.join();
  DispatchMessageA(&msg);
  ui().RunUntilIdle();
  std::vector<std::pair<UINT, WPARAM>> expected{{kPing, 3}, {kPing, 1}, {kPing, 2}};
  EXPECT_EQ(expected, g_journal.Take());
}

TEST_F(QueueTest, PostsFromManyThreadsKeepEachSendersOrder) {
  HWND own = Own();
  constexpr int kSenders = 4;
  constexpr int kEach = 200;
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([own, s] {
      for (int i = 0; i < kEach; ++i) PostMessageA(own, WM_USER + 10 + s, static_cast<WPARAM>(i), 0);
    });
  }
  for (auto& t : senders) t.join();
  ui().RunUntilIdle();
  std::vector<int> next(kSenders, 0);
  auto entries = g_journal.Take();
  ASSERT_EQ(static_cast<std::size_t>(kSenders * kEach), entries.size());
  for (auto& [msg, w] : entries) {
    int s = static_cast<int>(msg - (WM_USER + 10));
    EXPECT_EQ(static_cast<WPARAM>(next[s]++), w);
  }
}

TEST_F(QueueTest, ACrossThreadSendWaitsAndTheSenderAnswersSendsMadeToItMeanwhile) {
  UiThread worker;
  g_call_back_to = Own();
  // The worker's handler asks this thread a question while this thread
  // waits for the worker's answer.
  EXPECT_EQ(410, SendMessageA(worker.hwnd(), kCallBack, 0, 0));
  std::vector<std::pair<UINT, WPARAM>> expected{{kCallBack, 0}, {kPing, 40}};
  EXPECT_EQ(expected, g_journal.Take());
}

TEST_F(QueueTest, SmtoBlockLeavesSendsToTheSenderWaiting) {
  UiThread worker;
  g_call_back_to = Own();
  // The worker's question to this thread cannot be answered while this
  // thread blocks in its send: it times out on the clock (1000 ms) and the
  // worker answers -1, long before this send's own 5000 ms.
  // Only once the worker is inside its handler can the two waiters be this
  // thread's send and the worker's question (not the worker idling for mail).
  g_in_call_back = false;
  std::thread advance([this] {
    g_in_call_back.wait(false);
    ASSERT_TRUE(ui().clock().WaitForWaiters(2));  // this thread and the worker
    ui().clock().Advance(1000);
  });
  DWORD_PTR result = 0;
  EXPECT_TRUE(SendMessageTimeoutA(worker.hwnd(), kCallBack, 0, 0, SMTO_BLOCK, 5000, &result));
  advance.join();
  EXPECT_EQ(static_cast<DWORD_PTR>(-1), result);
  // The abandoned question still reaches this thread's window afterwards.
  ui().RunUntilIdle();
  std::vector<std::pair<UINT, WPARAM>> expected{{kCallBack, 0}, {kPing, 40}};
  EXPECT_EQ(expected, g_journal.Take());
}

TEST_F(QueueTest, ATimedOutSendReturnsZeroOnTheClockAndItsLateAnswerIsDropped) {
  UiThread worker;
  std::latch release(1);
  g_block = &release;
  DWORD_PTR result = 12345;
  // Once the worker is inside its handler it waits on the latch, so the one
  // waiter on the clock is this thread's send (not the worker idling for mail).
  g_in_block = false;
  std::thread advance([this] {
    g_in_block.wait(false);
    ASSERT_TRUE(ui().clock().WaitForWaiters(1));
    ui().clock().Advance(4999);
    ui().clock().Advance(1);
  });
  SetLastError(0);
  EXPECT_EQ(0, SendMessageTimeoutA(worker.hwnd(), kBlock, 0, 0, SMTO_NORMAL, 5000, &result));
  EXPECT_EQ(static_cast<DWORD>(ERROR_TIMEOUT), GetLastError());
  EXPECT_EQ(0u, result);
  advance.join();
  release.count_down();  // the worker answers 99 to nobody
  EXPECT_EQ(6, SendMessageA(worker.hwnd(), kPing, 5, 0)) << "the worker goes on as before";
}

TEST_F(QueueTest, ASendToAThreadThatEndsIsAnsweredWithZeroAndItsWindowsAreGone) {
  std::latch end_worker(1);
  std::promise<HWND> made;
  // A thread that makes a window and ends without ever taking a message.
  std::thread worker([&] {
    made.set_value(
        CreateWindowExA(0, "KtJournal", "Short", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    end_worker.wait();
  });
  HWND gone = made.get_future().get();
  auto pending = std::async(std::launch::async, [gone] {
    DWORD_PTR r = 7;
    LRESULT ok = SendMessageTimeoutA(gone, kPing, 1, 0, SMTO_NORMAL, INFINITE, &r);
    return std::make_tuple(ok, r, GetLastError());
  });
  ASSERT_TRUE(ui().clock().WaitForWaiters(1));  // the send waits
  end_worker.count_down();
  worker.join();
  auto [ok, r, error] = pending.get();
  EXPECT_EQ(0, ok);
  EXPECT_EQ(0u, r);
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), error);
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_FALSE(PostMessageA(gone, kPing, 0, 0));
  EXPECT_TRUE(g_journal.Take().empty());
}

TEST_F(QueueTest, QuitComesAfterThePostsBeforeIt) {
  HWND own = Own();
  PostMessageA(own, kPing, 1, 0);
  PostQuitMessage(3);
  PostThreadMessageA(GetCurrentThreadId(), kPing, 2, 0);
  MSG msg;
  ASSERT_EQ(1, GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(own, msg.hwnd);
  ASSERT_EQ(1, GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(nullptr, msg.hwnd) << "a thread message";
  EXPECT_EQ(2u, msg.wParam);
  EXPECT_EQ(0, GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(static_cast<UINT>(WM_QUIT), msg.message);
  EXPECT_EQ(3u, msg.wParam);
}

// What a key handler saw: the message, its key, and Shift and Ctrl as
// GetKeyState and GetAsyncKeyState answered them.
struct KeySeen {
  UINT msg;
  WPARAM key;
  bool shift, ctrl, async_shift, async_ctrl;
  bool operator==(const KeySeen&) const = default;
  friend void PrintTo(const KeySeen& k, std::ostream* out) {
    *out << "{msg " << k.msg << " key " << k.key << " shift " << k.shift << " ctrl " << k.ctrl << " async "
         << k.async_shift << k.async_ctrl << "}";
  }
};
std::vector<KeySeen> g_keys_seen;
std::atomic<int> g_keys_handled{0};  // how many g_keys_seen holds, for another thread

LRESULT CALLBACK KeyStateProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if ((msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || msg == kPing) {
    g_keys_seen.push_back(KeySeen{msg, wparam, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0,
                                  GetAsyncKeyState(VK_SHIFT) < 0, GetAsyncKeyState(VK_CONTROL) < 0});
    ++g_keys_handled;
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

// A window of this thread that records the keys each message sees.
HWND KeyStateWindow() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = &KeyStateProc;
  wc.lpszClassName = "KtKeyState";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "KtKeyState", "Keys", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Keys queued faster than the loop handles them: each is handled with the
// Shift and Ctrl that were down when it was posted, and so is the character
// its translation makes; a message that is no key sees the keys down now,
// and GetAsyncKeyState always does (Shift, while the loop runs).
TEST_F(QueueTest, EachKeyIsHandledWithTheModifiersDownWhenItWasPosted) {
  HWND own = KeyStateWindow();
  ASSERT_TRUE(own);
  g_keys_seen.clear();
  kt::ui::SetKeyDown(VK_SHIFT, true);
  PostMessageA(own, WM_KEYDOWN, VK_TAB, 1);
  kt::ui::SetKeyDown(VK_SHIFT, false);
  PostMessageA(own, WM_KEYDOWN, VK_TAB, 1);
  kt::ui::SetKeyDown(VK_CONTROL, true);
  PostMessageA(own, WM_KEYDOWN, 'D', 1);  // translated with Ctrl: Ctrl+D's control character
  kt::ui::SetKeyDown(VK_CONTROL, false);
  PostMessageA(own, WM_CHAR, 'x', 1);
  kt::ui::SetKeyDown(VK_SHIFT, true);
  PostMessageA(own, kPing, 0, 0);
  ui().RunUntilIdle();
  kt::ui::SetKeyDown(VK_SHIFT, false);
  // A key's translation (Tab, 'D') comes with the key's own modifiers.
  const std::vector<KeySeen> expected{
      {WM_KEYDOWN, VK_TAB, true, false, true, false},  {WM_CHAR, VK_TAB, true, false, true, false},
      {WM_KEYDOWN, VK_TAB, false, false, true, false}, {WM_CHAR, VK_TAB, false, false, true, false},
      {WM_KEYDOWN, 'D', false, true, true, false},     {WM_CHAR, 0x04, false, true, true, false},
      {WM_CHAR, 'x', false, false, true, false},       {kPing, 0, true, false, true, false}};
  EXPECT_EQ(expected, g_keys_seen);
  DestroyWindow(own);
}

// A key's modifiers go with its handling, not past it: once the queue is
// drained, a key sent rather than posted (from this thread, or from another
// while the loop waits) sees the keys down now, not those of the key handled
// last.
TEST_F(QueueTest, AKeysModifiersEndWithItsHandling) {
  HWND own = KeyStateWindow();
  ASSERT_TRUE(own);
  const auto post_ctrl_key = [&] {
    g_keys_seen.clear();
    g_keys_handled = 0;
    kt::ui::SetKeyDown(VK_CONTROL, true);
    PostMessageA(own, WM_KEYDOWN, 'A', 1);
    kt::ui::SetKeyDown(VK_CONTROL, false);
    kt::ui::SetKeyDown(VK_SHIFT, true);
  };
  const KeySeen shift_only{WM_KEYDOWN, VK_RIGHT, true, false, true, false};

  post_ctrl_key();
  ui().RunUntilIdle();
  SendMessageA(own, WM_KEYDOWN, VK_RIGHT, 1);
  ASSERT_EQ(3u, g_keys_seen.size());
  EXPECT_EQ(shift_only, g_keys_seen.back()) << "sent on this thread after the queue drained";
  EXPECT_EQ(0, GetKeyState(VK_CONTROL) & 0x8000) << "asked outside any message";
  kt::ui::SetKeyDown(VK_SHIFT, false);

  post_ctrl_key();
  std::thread sender([own] {
    // Once the Ctrl key and its character are handled.
    while (g_keys_handled.load() < 2) std::this_thread::yield();
    SendMessageA(own, WM_KEYDOWN, VK_RIGHT, 1);
    PostMessageA(own, kPing, 0, 0);
  });
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    if (msg.message == kPing) break;
  }
  sender.join();
  kt::ui::SetKeyDown(VK_SHIFT, false);
  ASSERT_EQ(4u, g_keys_seen.size());
  EXPECT_EQ(shift_only, g_keys_seen[2]) << "sent from another thread while the loop waited";
  DestroyWindow(own);
}

TEST_F(QueueTest, RegisteredMessagesAreOneNumberPerNameWithoutCase) {
  UINT a = RegisterWindowMessageA("TaskbarCreated");
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(a, RegisterWindowMessageA("taskbarcreated"));
  EXPECT_NE(a, RegisterWindowMessageA("Other"));
  EXPECT_EQ(0u, RegisterWindowMessageA(""));
  EXPECT_EQ(0u, RegisterWindowMessageA("two\nlines"));
}

}  // namespace
