// Global memory blocks, a stream over one, and the system's error texts.
#include <cstring>
#include <string>

#include "com_test.h"
#include "win32/format_message.h"
#include "win32/objidl.h"

namespace {

class StreamTest : public ComTest {};

TEST_F(StreamTest, AStreamReadsSeeksAndGrowsItsBlock) {
  // The live block count is taken first, so the final check only looks at blocks this test made.
  const std::size_t live = kt::com::LiveGlobalBlocks();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 5);
  ASSERT_NE(nullptr, block);
  std::memcpy(GlobalLock(block), "GIF89", 5);
  // GlobalUnlock returns FALSE once the lock count is back to zero.
  EXPECT_FALSE(GlobalUnlock(block));

  IStream* stream = nullptr;
  // TRUE hands the block to the stream, so the final Release must free it.
  ASSERT_EQ(S_OK, CreateStreamOnHGlobal(block, TRUE, &stream));
  char buffer[8] = {};
  ULONG read = 0;
  EXPECT_EQ(S_OK, stream->Read(buffer, 3, &read));
  EXPECT_EQ("GIF", std::string(buffer, read));
  // Three of the five bytes are already read, so a request for 8 gets only the remaining 2, and
  // S_FALSE marks the short read.
  EXPECT_EQ(S_FALSE, stream->Read(buffer, sizeof buffer, &read)) << "short at the end";
  EXPECT_EQ("89", std::string(buffer, read));

  LARGE_INTEGER back{};
  back.QuadPart = -2;
  ULARGE_INTEGER at{};
  // Two back from the end of 5 bytes is position 3.
  ASSERT_EQ(S_OK, stream->Seek(back, STREAM_SEEK_END, &at));
  EXPECT_EQ(3u, at.QuadPart);
  ULONG written = 0;
  ASSERT_EQ(S_OK, stream->Write("7a;", 3, &written));
  // Three bytes written at position 3 end at 6, one past the old size of 5.
  EXPECT_EQ(6u, GlobalSize(block)) << "writing past the end grows the block";
  back.QuadPart = -1;
  // A negative absolute position is refused.
  EXPECT_EQ(STG_E_INVALIDFUNCTION, stream->Seek(back, STREAM_SEEK_SET, nullptr));

  EXPECT_EQ(0u, stream->Release());
  EXPECT_EQ(live, kt::com::LiveGlobalBlocks()) << "the stream freed its block";
}

TEST_F(StreamTest, BadHandlesAndOversizedBlocksAreRefused) {
  EXPECT_EQ(nullptr, GlobalAlloc(GMEM_MOVEABLE, kt::com::kMaxGlobalBlock + 1));
  EXPECT_EQ(ERROR_NOT_ENOUGH_MEMORY, static_cast<long>(GetLastError()));

  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
  // GlobalFree returns null on success. After that the handle is stale, so locking it, freeing it
  // again and building a stream on it all fail.
  ASSERT_EQ(nullptr, GlobalFree(block));
  EXPECT_EQ(nullptr, GlobalLock(block)) << "a freed block";
  EXPECT_EQ(ERROR_INVALID_HANDLE, static_cast<long>(GetLastError()));
  EXPECT_EQ(block, GlobalFree(block)) << "freed twice";
  IStream* stream = nullptr;
  EXPECT_EQ(E_INVALIDARG, CreateStreamOnHGlobal(block, TRUE, &stream));
  EXPECT_EQ(nullptr, stream);

  // A stream that does not own its block leaves it to the caller.
  HGLOBAL kept = GlobalAlloc(GMEM_MOVEABLE, 2);
  // FALSE leaves the block with the caller, so it keeps its size after Release and the caller
  // still has to free it.
  ASSERT_EQ(S_OK, CreateStreamOnHGlobal(kept, FALSE, &stream));
  stream->Release();
  EXPECT_EQ(2u, GlobalSize(kept));
  EXPECT_EQ(nullptr, GlobalFree(kept));
}

TEST_F(StreamTest, SystemTextsAreCutToTheCallersBuffer) {
  char text[256];
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                 ERROR_FILE_NOT_FOUND, 0, text, sizeof text, nullptr);
  EXPECT_EQ("The system cannot find the file specified.\r\n", std::string(text, n));
  char small[11];
  // The returned count leaves out the NUL, so an 11-char buffer holds 10 characters of text and
  // the terminator.
  EXPECT_EQ(10u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, small,
                                sizeof small, nullptr));
  EXPECT_STREQ("Access is ", small);
  // A message number with no text gives 0 and sets the error below.
  EXPECT_EQ(0u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 99999, 0, text, sizeof text, nullptr));
  EXPECT_EQ(ERROR_MR_MID_NOT_FOUND, static_cast<long>(GetLastError()));
}

}  // namespace
