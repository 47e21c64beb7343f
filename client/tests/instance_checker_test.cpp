// The single-instance block and lock: publication and reading, another
// process's block and lock, a dead primary's block, a replaced copy's block
// that is slow to go or stays, and a copy that publishes in its place.
#include "client/InstanceChecker.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "client/MainWindowMessages.h"
#include "client/TessarovalApp.h"
#include "qvshared/QvContracts.h"
#include "ui_harness_root.h"
#include "win32/fake_clock.h"
#include "win32/filemapping.h"
#include "win32/sync.h"

namespace {

using kt::client::kInstanceMutexName;

// A checker that publishes a chosen handle.
class FixedChecker : public CInstanceChecker {
 public:
  explicit FixedChecker(HWND hwnd) : CInstanceChecker(kInstanceMutexName), hwnd_(hwnd) {}
  HWND GetWindowToPublish() override { return hwnd_; }

 private:
  HWND hwnd_;
};

// The block's 4 bytes as another process reads them; -1 when it cannot be opened.
long long ReadBlock() {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, QV_INSTANCE_MAPPING_NAME);
  if (!mapping) return -1;
  const auto* view = static_cast<const unsigned char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4));
  long long value = -1;
  if (view) {
    value = view[0] | view[1] << 8 | view[2] << 16 | static_cast<long long>(view[3]) << 24;
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
  return value;
}

// True when the named lock is free now (taken and given back at once).
bool LockIsFree() {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, kInstanceMutexName);
  const bool free = WaitForSingleObject(mutex, 0) != WAIT_TIMEOUT;
  if (free) ReleaseMutex(mutex);
  CloseHandle(mutex);
  return free;
}

class InstanceCheckerTest : public UiHarnessRoot {
 protected:
  void TearDown() override {
    kt::client::ReleaseInstanceMapping();
    UiHarnessRoot::TearDown();
  }
};

TEST_F(InstanceCheckerTest, PublishesTheMainWindowUnderTheLowerCaseName) {
  ASSERT_TRUE(kt::client::RegisterMainWindowClass());
  HWND main = CreateWindowExA(0, kt::client::kMainWindowClass, "Main", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100,
                              nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, main);
  CInstanceChecker checker(kInstanceMutexName);
  EXPECT_EQ(QV_INSTANCE_MAPPING_NAME, checker.GetMappingName());
  EXPECT_EQ(nullptr, checker.GetWindowToPublish());  // no application main window yet
  EXPECT_FALSE(checker.IsAnotherInstanceRunning());
  EXPECT_EQ(nullptr, checker.ActivateRunningInstance());

  FixedChecker primary(main);
  primary.LockInstanceMutex();
  EXPECT_TRUE(primary.HoldsLock());
  ASSERT_TRUE(primary.PublishMainWindow());
  EXPECT_FALSE(primary.HoldsLock());
  EXPECT_TRUE(LockIsFree());
  EXPECT_EQ(kt::ui::HwndToValue(main), ReadBlock());

  EXPECT_TRUE(checker.IsAnotherInstanceRunning());
  // The look only reads the block: the window is another copy's, which
  // raises itself when asked to (BringToFront).
  ShowWindow(main, SW_MINIMIZE);
  const HWND foreground = GetForegroundWindow();
  EXPECT_EQ(main, checker.ActivateRunningInstance());
  EXPECT_TRUE(IsIconic(main));
  EXPECT_EQ(foreground, GetForegroundWindow());
  DestroyWindow(main);
}

TEST_F(InstanceCheckerTest, AnotherProcessesBlockAndLockAndADeadPrimarysBlock) {
  int to_child[2];
  int from_child[2];
  ASSERT_EQ(0, pipe(to_child));
  ASSERT_EQ(0, pipe(from_child));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A primary copy that starts, holds the lock until told, then publishes.
    FixedChecker checker(kt::ui::HwndFromValue(0x00A1B2C3));
    checker.LockInstanceMutex();
    char c = 'L';
    if (write(from_child[1], &c, 1) != 1 || read(to_child[0], &c, 1) != 1) _exit(2);
    c = checker.PublishMainWindow() ? 'P' : 'F';
    if (write(from_child[1], &c, 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  close(to_child[0]);
  close(from_child[1]);
  char c = 0;
  ASSERT_EQ(1, read(from_child[0], &c, 1));
  ASSERT_EQ('L', c);
  EXPECT_FALSE(LockIsFree());

  // A second copy waits on the lock until the primary has published.
  auto second = std::async(std::launch::async, [] {
    CInstanceChecker checker(kInstanceMutexName);
    checker.LockInstanceMutex();
    return checker.IsAnotherInstanceRunning() ? kt::ui::HwndToValue(checker.ActivateRunningInstance()) : 0u;
  });
  ASSERT_EQ(1, write(to_child[1], "g", 1));
  ASSERT_EQ(1, read(from_child[0], &c, 1));
  EXPECT_EQ('P', c);
  EXPECT_EQ(0x00A1B2C3u, second.get());

  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(to_child[1]);
  close(from_child[0]);

  // The dead primary's block counts as gone, and a new primary publishes at once.
  CInstanceChecker checker(kInstanceMutexName);
  EXPECT_FALSE(checker.IsAnotherInstanceRunning());
  EXPECT_EQ(-1, ReadBlock());
  FixedChecker primary(kt::ui::HwndFromValue(0x00100007));
  primary.LockInstanceMutex();
  EXPECT_TRUE(primary.PublishMainWindow());
  EXPECT_EQ(0x00100007, ReadBlock());
}

TEST_F(InstanceCheckerTest, WaitsForAReplacedCopysBlockThenPublishes) {
  kt::clock::FakeClock fake;
  kt::clock::ScopedClock use(fake);
  HANDLE old_block =
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, QV_INSTANCE_MAPPING_NAME);
  ASSERT_NE(nullptr, old_block);
  FixedChecker primary(kt::ui::HwndFromValue(0x00100009));
  auto published = std::async(std::launch::async, [&] {
    primary.LockInstanceMutex();
    return primary.PublishMainWindow();
  });
  const auto start = fake.Ticks();
  ASSERT_TRUE(fake.WaitForDeadline(start + kt::client::kPublishPollMs));
  fake.Advance(kt::client::kPublishPollMs);
  ASSERT_TRUE(fake.WaitForDeadline(start + 2 * kt::client::kPublishPollMs));
  CloseHandle(old_block);
  fake.Advance(kt::client::kPublishPollMs);
  EXPECT_TRUE(published.get());
  EXPECT_EQ(0x00100009, ReadBlock());
  EXPECT_FALSE(primary.HoldsLock());
}

TEST_F(InstanceCheckerTest, GivesUpOnABlockThatStaysAndReleasesTheLock) {
  kt::clock::FakeClock fake;
  fake.SetAutoAdvance(true);
  kt::clock::ScopedClock use(fake);
  HANDLE old_block =
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, QV_INSTANCE_MAPPING_NAME);
  ASSERT_NE(nullptr, old_block);
  FixedChecker primary(kt::ui::HwndFromValue(0x00100009));
  primary.LockInstanceMutex();
  const auto start = fake.Ticks();
  EXPECT_FALSE(primary.PublishMainWindow());
  EXPECT_EQ(kt::client::kPublishWaitMs, fake.Ticks() - start);
  EXPECT_FALSE(primary.HoldsLock());
  EXPECT_TRUE(LockIsFree());
  EXPECT_EQ(0, ReadBlock());  // the old block, untouched
  CloseHandle(old_block);
}

// A main window that counts the closes it is told (WM_FORCE_CLOSE).
int g_force_closes = 0;
LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_FORCE_CLOSE) ++g_force_closes;
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}
HWND MakeCountingWindow() {
  g_force_closes = 0;
  WNDCLASSA wc{};
  wc.lpfnWndProc = &CountingProc;
  wc.lpszClassName = "KtCountingMain";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "KtCountingMain", "Main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                         nullptr);
}

// A block standing for another copy's, holding `value`.
HANDLE MakeBlock(DWORD value) {
  HANDLE block =
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, QV_INSTANCE_MAPPING_NAME);
  if (!block) return nullptr;
  if (auto* view = static_cast<unsigned char*>(MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, 4))) {
    for (int i = 0; i < 4; ++i) view[i] = static_cast<unsigned char>(value >> (8 * i));
    UnmapViewOfFile(view);
  }
  return block;
}

// A checker whose window could not publish: the replaced copy's block
// (0x00100011) is there, and the window's timer keeps trying.
class RetryTest : public InstanceCheckerTest {
 protected:
  void SetUp() override {
    InstanceCheckerTest::SetUp();
    main_ = MakeCountingWindow();
    ASSERT_NE(nullptr, main_);
    old_block_ = MakeBlock(0x00100011);
    ASSERT_NE(nullptr, old_block_);
    checker_ = std::make_unique<FixedChecker>(main_);
    checker_->SetPublishWait(0);
    checker_->LockInstanceMutex();
    ASSERT_FALSE(checker_->PublishMainWindow());
  }
  void TearDown() override {
    checker_.reset();
    if (old_block_) CloseHandle(old_block_);
    DestroyWindow(main_);
    InstanceCheckerTest::TearDown();
  }

  HWND main_ = nullptr;
  HANDLE old_block_ = nullptr;
  std::unique_ptr<FixedChecker> checker_;
};

// The replaced copy's block stays: the timer keeps trying up to the give-up
// time, then gives up, leaves the block alone and tells its window to close.
TEST_F(RetryTest, GivesUpOnABlockThatStaysForTheGiveUpTime) {
  ui().Advance(kt::client::kPublishGiveUpMs - 1);
  EXPECT_FALSE(checker_->GaveUp());
  EXPECT_EQ(0, g_force_closes);
  ui().Advance(1);
  EXPECT_TRUE(checker_->GaveUp());
  EXPECT_EQ(1, g_force_closes);
  EXPECT_FALSE(checker_->Published());
  EXPECT_EQ(0x00100011, ReadBlock());
  EXPECT_TRUE(LockIsFree());
  ui().Advance(10 * kt::client::kPublishPollMs);  // the timer has stopped
  EXPECT_EQ(1, g_force_closes);
}

// The replaced copy's block goes while a copy that has just started holds
// the named mutex for its look: the retry does not publish under it, and
// once that copy has published, the retry gives up at once in its favour.
TEST_F(RetryTest, ACopyThatStartsAsTheReplacedOneGoesIsTheOnePrimary) {
  // Another thread stands for the copy that starts: its look, then its publication.
  std::promise<void> looking, go;
  HANDLE third_block = nullptr;
  std::thread third([&] {
    CInstanceChecker look(kInstanceMutexName);
    look.LockInstanceMutex();
    looking.set_value();
    go.get_future().wait();
    third_block = MakeBlock(0x00100022);
    look.ReleaseLock();
  });
  looking.get_future().wait();
  CloseHandle(old_block_);
  old_block_ = nullptr;
  ui().Advance(kt::client::kPublishPollMs);
  EXPECT_FALSE(checker_->Published());
  EXPECT_EQ(-1, ReadBlock());
  go.set_value();
  third.join();
  ui().Advance(kt::client::kPublishPollMs);
  EXPECT_TRUE(checker_->GaveUp());
  EXPECT_EQ(1, g_force_closes);
  EXPECT_EQ(0x00100022, ReadBlock());
  CloseHandle(third_block);
}

}  // namespace
