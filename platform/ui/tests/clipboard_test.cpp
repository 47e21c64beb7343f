// The clipboard: one opener at a time, handles taken over and freed by it,
// calls refused while it is not open, bad data refused without being taken.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "win32/clipboard.h"

namespace {

// Allocates one byte more than the text so the terminator is copied too ("first" takes 6 bytes).
// The block is movable, so it must be locked to get a pointer and unlocked before it is handed on;
// it stays the caller's until SetClipboardData accepts it.
HGLOBAL TextBlock(const std::string& text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  auto* bytes = static_cast<char*>(GlobalLock(block));
  std::memcpy(bytes, text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  return block;
}

// Copies up to the first terminator while the block is locked; if the lock yields no pointer, the
// result is an empty string instead of a string built from null.
std::string TextOf(HANDLE block) {
  const auto* bytes = static_cast<const char*>(GlobalLock(block));
  std::string text = bytes ? bytes : "";
  GlobalUnlock(block);
  return text;
}

// The memory DC exists only to give the bitmap a format and is deleted at once; the bitmap
// outlives it and belongs to the caller.
HBITMAP Bitmap(int width, int height) {
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(memory, width, height);
  DeleteDC(memory);
  return bitmap;
}

// Every test starts and ends with a closed, empty clipboard: it is the process's.
class ClipboardTest : public ::testing::Test {
 protected:
  // Clearing before and after each test keeps one test's data from reaching the next, since every
  // test shares the same clipboard.
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    // A failed assertion here leaves only this helper, but the fatal failure is still recorded, so
    // gtest skips the test body when it happens in SetUp.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
  }
};

TEST_F(ClipboardTest, HoldsTextAndABitmapAndFreesWhatItReplacesOrEmpties) {
  // Both counts are taken before anything is set; the end of the test expects them back, so
  // whatever the clipboard took over must be freed by emptying it.
  const std::size_t blocks = kt::com::LiveGlobalBlocks();
  const std::size_t objects = kt::ui::LiveGdiObjects();

  ASSERT_TRUE(OpenClipboard(nullptr));
  HGLOBAL first = TextBlock("first");
  EXPECT_EQ(SetClipboardData(CF_TEXT, first), first);
  HGLOBAL second = TextBlock("second");
  EXPECT_EQ(SetClipboardData(CF_TEXT, second), second);  // frees `first`
  // Two blocks were made and one was freed on replacement, so exactly one more than at the start
  // is live.
  EXPECT_EQ(kt::com::LiveGlobalBlocks(), blocks + 1);
  HBITMAP bitmap = Bitmap(16, 15);
  // From here the bitmap is the clipboard's; the test never deletes it, yet the GDI count must
  // return to its start.
  EXPECT_EQ(SetClipboardData(CF_BITMAP, bitmap), bitmap);
  ASSERT_TRUE(CloseClipboard());

  // Another opener sees both; the handles stay the clipboard's.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  // Asked with the clipboard closed, which the next test shows is allowed for availability alone.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(TextOf(GetClipboardData(CF_TEXT)), "second");
  // The clipboard hands back the very handle it was given, so the checks below read the stored
  // bitmap itself.
  EXPECT_EQ(GetClipboardData(CF_BITMAP), bitmap);
  BITMAP info{};
  ASSERT_GT(GetObject(GetClipboardData(CF_BITMAP), sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 16);
  EXPECT_EQ(info.bmHeight, 15);

  // Emptying while open frees both the text block and the bitmap, so no format remains.
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_EQ(kt::com::LiveGlobalBlocks(), blocks);
  EXPECT_EQ(kt::ui::LiveGdiObjects(), objects);
}

// SetLastError(0) before each call makes sure the expected code comes from that call and not from
// an earlier one.
TEST_F(ClipboardTest, EveryCallButOpenAndAvailabilityNeedsItOpen) {
  HGLOBAL block = TextBlock("x");
  SetLastError(0);
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  SetLastError(0);
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  SetLastError(0);
  // Because this call is refused, the block is not taken over, which the GlobalFree at the end
  // confirms by succeeding.
  EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  SetLastError(0);
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  // Not taken over: still the caller's to free.
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST_F(ClipboardTest, RefusesBadDataWithoutTakingIt) {
  // Four bytes, all 'a', with no terminator anywhere in the block.
  HGLOBAL unterminated = GlobalAlloc(GMEM_MOVEABLE, 4);
  std::memset(GlobalLock(unterminated), 'a', 4);
  GlobalUnlock(unterminated);
  HBITMAP bitmap = Bitmap(4, 4);
  HGLOBAL text = TextBlock("t");
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  struct Case {
    const char* what;
    UINT format;
    HANDLE data;
  } cases[] = {
      {"text without its terminator", CF_TEXT, unterminated},
      {"a bitmap as text", CF_TEXT, bitmap},
      {"text as a bitmap", CF_BITMAP, text},
      {"a brush as a bitmap", CF_BITMAP, brush},
      {"an unknown format", 49999, text},
      {"no data", CF_TEXT, nullptr},
  };
  // The clipboard is opened once for all the cases, so each refusal must leave it open and empty.
  ASSERT_TRUE(OpenClipboard(nullptr));
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(SetClipboardData(c.format, c.data), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
  }
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
  CloseClipboard();
  // Each release succeeds only if the clipboard neither freed nor kept the handle it refused.
  EXPECT_EQ(GlobalFree(unterminated), nullptr);
  EXPECT_EQ(GlobalFree(text), nullptr);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteObject(brush));
}

TEST_F(ClipboardTest, OneOpenerAtATime) {
  // While this thread is the opener, a second thread can neither open the clipboard nor empty it;
  // being open belongs to the opener.
  ASSERT_TRUE(OpenClipboard(nullptr));
  std::thread([] {
    EXPECT_FALSE(OpenClipboard(nullptr));
    // Nor may it change what the opener holds.
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  }).join();
  ASSERT_TRUE(CloseClipboard());
  // Once the clipboard is closed, any other thread may open it.
  std::thread([] {
    EXPECT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(CloseClipboard());
  }).join();

  // Threads that each put their text and read it back while holding the
  // clipboard never see another's text.
  std::atomic<int> mismatches{0};
  // Four threads run 200 rounds each, opening, emptying, setting and reading while they hold the
  // clipboard.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &mismatches] {
      const std::string mine = "thread " + std::to_string(t);
      for (int i = 0; i < 200; ++i) {
        while (!OpenClipboard(nullptr)) std::this_thread::yield();
        EmptyClipboard();
        // The new block becomes the clipboard's; the block set in the previous round was freed by
        // EmptyClipboard.
        SetClipboardData(CF_TEXT, TextBlock(mine));
        // Another thread's text could appear here only if that thread could set data while this
        // one holds the clipboard.
        if (TextOf(GetClipboardData(CF_TEXT)) != mine) ++mismatches;
        CloseClipboard();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
