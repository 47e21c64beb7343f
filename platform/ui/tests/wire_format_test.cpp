// The cross-process wire form: the examples its description gives, and
// requests a peer must not get through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cross/wire_format.h"

namespace {

using kt::ui::detail::DecodeReply;
using kt::ui::detail::DecodeRequest;
using kt::ui::detail::DecodeResult;
using kt::ui::detail::EncodeReply;
using kt::ui::detail::EncodeRequest;
using kt::ui::detail::ReplyStatus;
using kt::ui::detail::RequestKind;
using kt::ui::detail::WireReply;
using kt::ui::detail::WireRequest;

// Converts each int to char, so byte literals up to 0xFF can be written in the tables below.
std::vector<char> Bytes(std::initializer_list<int> values) {
  std::vector<char> out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

TEST(WireFormatTest, TheDescribedExamplesAreWhatIsWritten) {
  WireRequest send{RequestKind::kSend, 0x00100003, 0x4A, 0, 0, {'a', 'b', 'c'}};
  EXPECT_EQ(
      Bytes({0x4B, 0x54, 0x57, 0x4D, 1, 0, 1, 0, 0x03, 0x00, 0x10, 0x00, 0x4A, 0, 0, 0, 0, 0, 0,   0,   0,  0,
             0,    0,    0,    0,    0, 0, 0, 0, 0,    0,    3,    0,    0,    0, 0, 0, 0, 0, 'a', 'b', 'c'}),
      EncodeRequest(send));
  auto reply = EncodeReply(WireReply{ReplyStatus::kDone, 1, 4711, 4700});
  EXPECT_EQ(
      Bytes({0x4B, 0x54, 0x57, 0x52, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x67, 0x12, 0, 0, 0x5C, 0x12, 0, 0}),
      std::vector<char>(reply.begin(), reply.end()));
  // A post without data encodes to 40 bytes. The send example above is 43 bytes because its 3 data
  // bytes follow.
  WireRequest post{RequestKind::kPost, 0x00100003, 0x40E, 0, 0, {}};
  std::vector<char> encoded = EncodeRequest(post);
  ASSERT_EQ(40u, encoded.size());
  // Offset 6 is the kind byte, the same offset the bad-header cases below corrupt.
  EXPECT_EQ(2, encoded[6]);
  // The message 0x40E is stored low byte first from offset 12.
  EXPECT_EQ(0x0E, encoded[12]);
  EXPECT_EQ(0x04, encoded[13]);
}

TEST(WireFormatTest, RequestsAndRepliesSurviveTheRoundTripPieceByPiece) {
  // An all-ones wparam and a high-bit lparam check that every bit of the 64-bit fields survives.
  // The 2,888-byte data is the size of the request record.
  WireRequest sent{RequestKind::kSend,
                   0xABC12345,
                   0x4A,
                   0xFFFFFFFFFFFFFFFFull,
                   0x8000000000000001ull,
                   std::vector<char>(2888, '\x7f')};
  std::vector<char> bytes = EncodeRequest(sent);
  WireRequest got;
  // Every shorter prefix, including the empty one, must report kNeedMore. The streamed n
  // identifies the prefix that failed.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    ASSERT_EQ(DecodeResult::kNeedMore, DecodeRequest(std::span<const char>(bytes.data(), n), &got)) << n;
  }
  ASSERT_EQ(DecodeResult::kComplete, DecodeRequest(bytes, &got));
  EXPECT_EQ(sent.window, got.window);
  EXPECT_EQ(sent.wparam, got.wparam);
  EXPECT_EQ(sent.lparam, got.lparam);
  EXPECT_EQ(sent.data, got.data);
  // A negative result must come back unchanged along with the status.
  auto reply = EncodeReply(WireReply{ReplyStatus::kNoWindow, -5, 0, 12});
  WireReply back;
  ASSERT_EQ(DecodeResult::kComplete, DecodeReply(std::span<const char>(reply.data(), reply.size()), &back));
  EXPECT_EQ(ReplyStatus::kNoWindow, back.status);
  EXPECT_EQ(-5, back.result);
}

TEST(WireFormatTest, BadHeadersAreRefusedBeforeTheirDataIsAwaited) {
  std::vector<char> good = EncodeRequest(WireRequest{RequestKind::kPost, 1, 0x401, 0, 0, {}});
  struct Case {
    const char* what;
    std::size_t offset;
    char value;
  };
  const Case cases[] = {
      {"magic", 0, 'X'}, {"version", 4, 2},   {"kind 0", 6, 0},
      {"kind 4", 6, 4},  {"reserved", 36, 1}, {"length beyond 1 MiB", 34, 0x20},
  };
  // Each case changes one header byte of a valid post, and decoding must report kBad rather than
  // wait for more.
  for (const Case& c : cases) {
    std::vector<char> bad = good;
    bad[c.offset] = c.value;
    WireRequest out;
    EXPECT_EQ(DecodeResult::kBad, DecodeRequest(bad, &out)) << c.what;
  }
  std::vector<char> trailing = good;
  trailing.push_back('!');
  WireRequest out;
  // A byte after a complete request makes the whole buffer kBad.
  EXPECT_EQ(DecodeResult::kBad, DecodeRequest(trailing, &out)) << "one request per connection";
  // Four foreign bytes, shorter than a header, are refused rather than answered with kNeedMore.
  EXPECT_EQ(DecodeResult::kBad, DecodeRequest(std::span<const char>("HTTP", 4), &out));
}

}  // namespace
