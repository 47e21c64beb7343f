// Window messages between processes: the socket protocol.
//
// Each process that owns windows listens on the Unix stream socket of its
// slot ("<runtime>/ui/<slot>.sock", see process_slots.h). To reach a window
// of another process, the sender takes the slot from the high 12 bits of the
// window handle, connects, and checks the listener's user id (SO_PEERCRED);
// the listener checks the sender's the same way. Both must be our own user
// id; any other connection is closed at once and logged. One connection
// carries one request and its one reply, then both ends close it. All
// numbers are little-endian.
//
// Request, a 40-byte header followed by `length` data bytes:
//
//   offset size field
//   0      4    magic      "KTWM"
//   4      2    version    1
//   6      2    kind       1 send (wait for the window procedure's result),
//                          2 post (queue it), 3 query (is the window alive?)
//   8      4    window     the target window handle
//   12     4    message    the message number
//   16     8    wparam     the message's wParam
//   24     8    lparam     the message's lParam; for WM_COPYDATA the
//                          COPYDATASTRUCT's dwData
//   32     4    length     number of data bytes that follow: WM_COPYDATA's
//                          bytes (at most 1 MiB), 0 for every other message
//   36     4    reserved   0
//
// Reply, 24 bytes:
//
//   offset size field
//   0      4    magic      "KTWR"
//   4      2    version    1
//   6      2    status     0 done, 1 no such window, 2 refused (a message
//                          that may not cross processes, or not to that
//                          window), 3 malformed request
//   8      8    result     the window procedure's result (send), else 0
//   16     4    thread     the id of the thread that owns the window (query)
//   20     4    process    the id of the process that owns the window
//
// Only WM_COPYDATA (send only, with its bytes; the receiver gets a
// COPYDATASTRUCT over its own copy, wParam as sent) and messages whose
// parameters are plain values cross (WM_USER and above, WM_CLOSE, WM_COMMAND,
// WM_SYSCOMMAND, WM_QUERYENDSESSION, keys, ...); every message but WM_COPYDATA
// may go to a top-level window only (the main windows and dialogs, never a
// control). A reply that arrives after the sender stopped waiting is dropped.
//
// Example: send WM_COPYDATA (0x4A) with wParam 0, dwData 0 and the 3 bytes
// "abc" to window 0x00100003 (slot 1, index 3):
//
//   4B 54 57 4D  01 00  01 00  03 00 10 00  4A 00 00 00
//   00 00 00 00 00 00 00 00   00 00 00 00 00 00 00 00
//   03 00 00 00  00 00 00 00  61 62 63
//
// its reply, the procedure having returned 1 on thread 4711 of process 4700:
//
//   4B 54 57 52  01 00  00 00  01 00 00 00 00 00 00 00
//   67 12 00 00  5C 12 00 00
//
// Example: post WM_FORCE_CLOSE (0x40E) with wParam 0 and lParam 0 to the
// same window:
//
//   4B 54 57 4D  01 00  02 00  03 00 10 00  0E 04 00 00
//   00 00 00 00 00 00 00 00   00 00 00 00 00 00 00 00
//   00 00 00 00  00 00 00 00
//
// its reply, the message queued (result and thread are 0 for a post):
//
//   4B 54 57 52  01 00  00 00  00 00 00 00 00 00 00 00
//   00 00 00 00  5C 12 00 00
//
// Example: query window 0x00100003 (kind 3, message 0, no data): the request
// is the post above with kind 03 00 and message 00 00 00 00; the reply of a
// live window carries its thread and process; a dead window's, shown here,
// has status 1:
//
//   4B 54 57 52  01 00  01 00  00 00 00 00 00 00 00 00
//   00 00 00 00  5C 12 00 00
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kt::ui::detail {

inline constexpr std::size_t kRequestHeaderSize = 40;
inline constexpr std::size_t kReplySize = 24;
inline constexpr std::uint32_t kMaxCopyDataBytes = 1u << 20;

enum class RequestKind : std::uint16_t { kSend = 1, kPost = 2, kQuery = 3 };
enum class ReplyStatus : std::uint16_t { kDone = 0, kNoWindow = 1, kRefused = 2, kMalformed = 3 };

struct WireRequest {
  RequestKind kind = RequestKind::kQuery;
  std::uint32_t window = 0;
  std::uint32_t message = 0;
  std::uint64_t wparam = 0;
  std::uint64_t lparam = 0;
  std::vector<char> data;
};

struct WireReply {
  ReplyStatus status = ReplyStatus::kDone;
  std::int64_t result = 0;
  std::uint32_t thread_id = 0;
  std::uint32_t process_id = 0;
};

enum class DecodeResult { kNeedMore, kComplete, kBad };

std::vector<char> EncodeRequest(const WireRequest& request);
// Reads one request from the bytes received so far.
DecodeResult DecodeRequest(std::span<const char> bytes, WireRequest* out);

std::array<char, kReplySize> EncodeReply(const WireReply& reply);
DecodeResult DecodeReply(std::span<const char> bytes, WireReply* out);

}  // namespace kt::ui::detail
