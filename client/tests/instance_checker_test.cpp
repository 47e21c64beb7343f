// The single-instance block and lock: publication and reading, another
// process's block and lock, a dead primary's block, and a replaced copy's
// block that is slow to go.
#include "client/InstanceChecker.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <string>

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
  ShowWindow(main, SW_MINIMIZE);
  EXPECT_EQ(main, checker.ActivateRunningInstance());
  EXPECT_FALSE(IsIconic(main));
  EXPECT_EQ(main, GetForegroundWindow());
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

}  // namespace
