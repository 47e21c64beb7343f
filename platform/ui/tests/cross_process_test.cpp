// Window messages between two real processes (the ui_probe program).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cross/link_thread.h"
#include "ui_test_root.h"
#include "win32/process.h"
#include "win32/sync.h"

namespace {

constexpr const char* kProbe = KT_UI_PROBE_PATH;
// Private message numbers above WM_USER that the probe acts on, as the tests show: after kHang it
// gives no answer until a byte arrives on the release pipe, after kDie its window goes away and it
// prints "died", and after kTell it prints "posted" followed by the wParam.
constexpr UINT kHang = WM_USER + 1;
constexpr UINT kDie = WM_USER + 2;
constexpr UINT kTell = WM_USER + 3;

// What this process's own window received by WM_COPYDATA.
struct Received {
  ULONG_PTR data_tag = 0;
  std::string bytes;
  HWND from = nullptr;
};
// Global because MineProc is a plain function with no object to reach; SetUp clears it so each
// test starts with nothing received.
std::vector<Received> g_received;

LRESULT CALLBACK MineProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COPYDATA) {
    // The data is copied into a std::string by cbData, so zero bytes inside the record are kept
    // and the copy outlives the call.
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    g_received.push_back(Received{cds->dwData,
                                  std::string(static_cast<const char*>(cds->lpData), cds->cbData),
                                  reinterpret_cast<HWND>(wparam)});
    // TRUE tells the sender the data was taken.
    return TRUE;
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

class CrossProcessTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_received.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = &MineProc;
    wc.lpszClassName = "KtMine";
    RegisterClassA(&wc);
    mine_ = CreateWindowExA(0, "KtMine", "Mine", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Both pipes are made without close-on-exec, so the probe's ends stay open across its start:
    // out_ carries the probe's text lines to this test and release_ lets a test unblock a probe
    // held by kHang.
    ASSERT_EQ(0, pipe(out_));
    ASSERT_EQ(0, pipe(release_));
    // The probe gets its two descriptor numbers as plain arguments, for example "<path>" 7 10 when
    // out_[1] is 7 and release_[0] is 10.
    std::string line =
        std::string("\"") + kProbe + "\" " + std::to_string(out_[1]) + " " + std::to_string(release_[0]);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    ASSERT_TRUE(
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &probe_));
    // Closing this process's copies of the probe's ends means a read on out_[0] sees end of file
    // once the probe exits, so ReadLine returns at once instead of waiting its 20 s; the -1 marks
    // keep TearDown from closing them again.
    close(out_[1]);
    close(release_[0]);
    out_[1] = release_[0] = -1;
    // The probe's first two lines must be "registered <number>" and then "hwnd <number>", in that
    // order.
    registered_ = std::stoul(Field(ReadLine(), "registered"));
    probe_window_ = kt::ui::HwndFromValue(static_cast<DWORD>(std::stoul(Field(ReadLine(), "hwnd"))));
  }
  void TearDown() override {
    // The probe is killed by pid whatever state it is in, since a test may leave it blocked by
    // kHang; waiting on its handle then reaps it.
    kill(static_cast<pid_t>(probe_.dwProcessId), SIGKILL);
    WaitForSingleObject(probe_.hProcess, INFINITE);
    CloseHandle(probe_.hProcess);
    CloseHandle(probe_.hThread);
    for (int fd : {out_[0], out_[1], release_[0], release_[1]}) {
      if (fd >= 0) close(fd);
    }
    UiTest::TearDown();
  }
  // The probe's next line; empty when none came within 20 s (a broken test).
  std::string ReadLine() {
    std::string line;
    char c;
    for (;;) {
      pollfd p{out_[0], POLLIN, 0};
      // One byte per read, so nothing after the newline is consumed and the next call starts at
      // the next line; a timeout, an error or end of file returns whatever was gathered so far.
      if (poll(&p, 1, 20000) != 1 || read(out_[0], &c, 1) != 1) return line;
      if (c == '\n') return line;
      line += c;
    }
  }
  static std::string Field(const std::string& line, const std::string& key) {
    // rfind with position 0 only matches at the start, so this checks that the line begins with
    // the key and a space; a mismatch is recorded but the test goes on.
    EXPECT_EQ(0u, line.rfind(key + " ", 0)) << line;
    // "hwnd 4660" with key "hwnd" gives "4660"; a line no longer than the key, such as the empty
    // line of a timeout, gives "0" so that std::stoul still has digits to read.
    return line.size() > key.size() ? line.substr(key.size() + 1) : "0";
  }

  HWND mine_ = nullptr;
  HWND probe_window_ = nullptr;
  unsigned long registered_ = 0;
  PROCESS_INFORMATION probe_{};
  int out_[2] = {-1, -1};
  int release_[2] = {-1, -1};
};

TEST_F(CrossProcessTest, CopyDataGoesBothWaysAndTheReplyComesBack) {
  // Only the bits from bit 20 up are compared, so the two handle values must differ there and not
  // just in their low 20 bits.
  EXPECT_NE(kt::ui::HwndToValue(mine_) >> 20, kt::ui::HwndToValue(probe_window_) >> 20)
      << "each process its slot";
  // A record the size of the companions' requests, with bytes of every value.
  std::string record(2888, '\0');
  // Because 7 is odd, i * 7 taken modulo 256 runs through all 256 byte values in each 256
  // consecutive i; for example i = 37 gives 259, stored as 3.
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<char>(i * 7);
  COPYDATASTRUCT cds{0, static_cast<DWORD>(record.size()), record.data()};
  DWORD_PTR result = 0;
  ASSERT_TRUE(SendMessageTimeoutA(probe_window_, WM_COPYDATA, reinterpret_cast<WPARAM>(mine_),
                                  reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 5000, &result));
  // The probe answers 1000 plus cbData: 1000 + 2888 here, 1000 + 16 and 1000 + 3 in the sends
  // below.
  EXPECT_EQ(1000u + 2888u, result);
  // The probe reports "copydata", then cbData, then dwData.
  EXPECT_EQ("copydata 2888 0", ReadLine());
  // While this thread waited, the probe's own WM_COPYDATA to us was handled.
  ASSERT_EQ(1u, g_received.size());
  // The probe sends the record back reversed, to the window named in wParam.
  EXPECT_EQ(std::string(record.rbegin(), record.rend()), g_received[0].bytes);
  EXPECT_EQ(probe_window_, g_received[0].from);

  const char tagged[] = "qvc://5551234567";
  // cbData is sizeof minus 1, leaving out the terminating zero, so 16 bytes go with dwData 20.
  COPYDATASTRUCT small{20, sizeof tagged - 1, const_cast<char*>(tagged)};
  EXPECT_EQ(1016, SendMessageA(probe_window_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&small)));
  EXPECT_EQ("copydata 16 20", ReadLine());
  EXPECT_EQ(1u, g_received.size()) << "no answer back without a window in wParam";
}

TEST_F(CrossProcessTest, PostsQueriesAndRegisteredNamesReachTheOtherProcess) {
  // A name registered with RegisterWindowMessageA yields the same number in both processes.
  EXPECT_EQ(RegisterWindowMessageA("TaskbarCreated"), registered_);
  EXPECT_TRUE(IsWindow(probe_window_));
  DWORD pid = 0;
  EXPECT_NE(0u, GetWindowThreadProcessId(probe_window_, &pid));
  EXPECT_EQ(probe_.dwProcessId, pid);
  EXPECT_TRUE(PostMessageA(probe_window_, kTell, 42, 0));
  EXPECT_TRUE(PostMessageA(probe_window_, kTell, 43, 0));
  // The two posts come out in the order they were posted.
  EXPECT_EQ("posted 42", ReadLine());
  EXPECT_EQ("posted 43", ReadLine());
  // Pointers never cross.
  COPYDATASTRUCT cds{0, 0, nullptr};
  // Only sent WM_COPYDATA carries pointed-to data to another process here: a posted WM_COPYDATA
  // and a sent WM_SETTEXT are both refused with ERROR_MESSAGE_SYNC_ONLY.
  EXPECT_FALSE(PostMessageA(probe_window_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY), GetLastError());
  EXPECT_EQ(0, SendMessageA(probe_window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY), GetLastError());
}

TEST_F(CrossProcessTest, AHungReceiverTimesOutOnTheClockAndItsLateAnswerIsDropped) {
  // The helper waits until one caller is blocked on the test clock, that is the
  // SendMessageTimeoutA below, and then moves the clock by exactly the 5000 ms timeout, so the
  // send times out on simulated time and not real time.
  std::thread advance([this] {
    ASSERT_TRUE(ui().clock().WaitForWaiters(1));
    ui().clock().Advance(5000);
  });
  // Starting from 1 shows that the failed call wrote 0 into the result.
  DWORD_PTR result = 1;
  EXPECT_EQ(0, SendMessageTimeoutA(probe_window_, kHang, 0, 0, SMTO_ABORTIFHUNG, 5000, &result));
  EXPECT_EQ(static_cast<DWORD>(ERROR_TIMEOUT), GetLastError());
  EXPECT_EQ(0u, result);
  advance.join();
  ASSERT_EQ(1, write(release_[1], "x", 1));  // the probe answers 7, to nobody
  COPYDATASTRUCT cds{0, 3, const_cast<char*>("abc")};
  // The probe's late answer of 7 belongs to the send that timed out; this send must see its own
  // 1000 + 3.
  EXPECT_EQ(1003, SendMessageA(probe_window_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)))
      << "the next send gets its own answer";
}

TEST_F(CrossProcessTest, ADeadWindowAndAnEndedProcessAnswerAtOnce) {
  EXPECT_TRUE(PostMessageA(probe_window_, kDie, 0, 0));
  EXPECT_EQ("died", ReadLine());
  EXPECT_FALSE(IsWindow(probe_window_));
  DWORD_PTR result = 1;
  COPYDATASTRUCT cds{0, 3, const_cast<char*>("abc")};
  // Even with an INFINITE timeout, a send to a window that is gone must fail at once with
  // ERROR_INVALID_WINDOW_HANDLE.
  EXPECT_EQ(0, SendMessageTimeoutA(probe_window_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL,
                                   INFINITE, &result));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
  EXPECT_FALSE(PostMessageA(probe_window_, kTell, 1, 0));
  // After the whole process has ended, the handle stays dead: sends return 0 and no owning thread
  // is found.
  kill(static_cast<pid_t>(probe_.dwProcessId), SIGKILL);
  WaitForSingleObject(probe_.hProcess, INFINITE);
  EXPECT_FALSE(IsWindow(probe_window_));
  EXPECT_EQ(0, SendMessageA(probe_window_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
  EXPECT_EQ(0u, GetWindowThreadProcessId(probe_window_, nullptr));
}

// Connects to this process's own socket and sends `request`; returns what
// came back before the other end closed.
std::string Exchange(const std::filesystem::path& socket_path, const std::string& request) {
  // Close-on-exec keeps this descriptor out of any process started afterwards.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address is zero-filled and at most sizeof sun_path - 1 bytes are copied, so sun_path
  // always ends in a zero; a longer path is cut short.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  std::string reply;
  // A failed connect or a short write leaves the reply empty.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
    char buffer[64];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) reply.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return reply;
}

// A post of kTell to `window`, in the wire form.
std::string PostRequest(HWND window) {
  // 40 bytes, all zero except the "KTWM" magic, bytes 4 and 6, the window value at offset 8 and
  // the message at offset 12, both copied in this machine's byte order; offset 36 is the field the
  // malformed test sets.
  std::string bytes(40, '\0');
  std::memcpy(&bytes[0], "KTWM", 4);
  bytes[4] = 1;
  bytes[6] = 2;
  DWORD value = kt::ui::HwndToValue(window);
  std::memcpy(&bytes[8], &value, 4);
  UINT msg = kTell;
  std::memcpy(&bytes[12], &msg, 4);
  return bytes;
}

class LinkLogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The log can be called from the listener's thread while a test reads Lines(), so both go
    // through mu_.
    kt::ui::SetCrossProcessLog([this](const std::string& line) {
      std::lock_guard<std::mutex> g(mu_);
      lines_.push_back(line);
    });
  }
  void TearDown() override {
    // The sink is removed before the fixture goes away, so no later log line reaches a destroyed
    // object.
    kt::ui::SetCrossProcessLog(nullptr);
    UiTest::TearDown();
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> g(mu_);
    // Returns a copy taken under the lock.
    return lines_;
  }
  std::mutex mu_;
  std::vector<std::string> lines_;
};

TEST_F(LinkLogTest, AMalformedRequestGetsTheMalformedAnswerAndIsLogged) {
  HWND own = CreateWindowExA(0, "Static", "Own", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  std::string request = PostRequest(own);
  request[36] = 1;  // the reserved field must be 0
  std::string reply = Exchange(kt::ui::CrossProcessSocketPath(), request);
  // Every answer seen here is 24 bytes long, starting with "KTWR" and carrying its status in byte
  // 6, where 3 means malformed and 0 means served.
  ASSERT_EQ(24u, reply.size());
  EXPECT_EQ(0, std::memcmp(reply.data(), "KTWR", 4));
  EXPECT_EQ(3, reply[6]) << "status: malformed";
  ASSERT_EQ(1u, Lines().size());
  EXPECT_NE(std::string::npos, Lines()[0].find("malformed"));
  reply = Exchange(kt::ui::CrossProcessSocketPath(), "GET / HTTP/1.0\r\n\r\n");
  // A reply of another length gives -1, so the check fails without reading past the end of a short
  // reply.
  EXPECT_EQ(3, reply.size() == 24 ? reply[6] : -1) << "refused as soon as the magic is wrong";
}

// A connection to this process's own socket that has sent `bytes` and waits.
int ConnectAndSend(const std::filesystem::path& socket_path, const std::string& bytes) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  // The connection is left open and unread; with empty bytes, write returns 0, which matches the
  // size.
  EXPECT_EQ(0, connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
  EXPECT_EQ(static_cast<ssize_t>(bytes.size()), write(fd, bytes.data(), bytes.size()));
  return fd;
}

// True when the other end closed `fd` within 10 s of real time (a broken
// test otherwise) without answering; a close before the listener read what
// was sent shows as a reset.
bool ClosedByListener(int fd) {
  pollfd p{fd, POLLIN, 0};
  char byte;
  if (poll(&p, 1, 10000) != 1) return false;
  const ssize_t n = read(fd, &byte, 1);
  // End of file or ECONNRESET means a close; any byte that was read means an answer and gives
  // false.
  return n == 0 || (n < 0 && errno == ECONNRESET);
}

// Whether the listener has accepted every connection made so far: one served
// request proves it, as connections are accepted in order.
bool Served(HWND own) { return Exchange(kt::ui::CrossProcessSocketPath(), PostRequest(own)).size() == 24; }

TEST_F(LinkLogTest, AConnectionWithoutItsHeaderAfterASecondIsClosed) {
  using kt::ui::detail::kHeaderTimeLimitMs;
  HWND own = CreateWindowExA(0, "Static", "Own", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const std::filesystem::path socket_path = kt::ui::CrossProcessSocketPath();
  const std::string request = PostRequest(own);
  // One peer sends part of its header in time and the rest just before the
  // limit; another sends nothing.
  int slow = ConnectAndSend(socket_path, request.substr(0, 10));
  int idle = ConnectAndSend(socket_path, "");
  // A served request proves both connections above were accepted before the clock moves, so both
  // time limits run from the same moment.
  ASSERT_TRUE(Served(own));
  ui().clock().Advance(kHeaderTimeLimitMs - 1);
  // The remaining 30 bytes complete the 40-byte request one millisecond before the limit.
  ASSERT_EQ(30, write(slow, request.data() + 10, 30));
  char reply[24];
  pollfd p{slow, POLLIN, 0};
  ASSERT_EQ(1, poll(&p, 1, 10000));
  EXPECT_EQ(24, read(slow, reply, sizeof reply)) << "served";
  // The extra millisecond brings the idle connection, which never sent a byte, to the limit.
  ui().clock().Advance(1);
  EXPECT_TRUE(ClosedByListener(idle));
  close(slow);
  close(idle);
}

TEST_F(LinkLogTest, IdleConnectionsPilingUpMakeRoomForARequest) {
  using kt::ui::detail::kMaxIncoming;
  HWND own = CreateWindowExA(0, "Static", "Own", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const std::filesystem::path socket_path = kt::ui::CrossProcessSocketPath();
  std::vector<int> idle;
  // Each connection sends only the 4-byte magic, never a full header, so all of them stay open and
  // unanswered.
  for (std::size_t i = 0; i < kMaxIncoming; ++i) idle.push_back(ConnectAndSend(socket_path, "KTWM"));
  // The request gets its answer; the oldest idle connection gave way.
  EXPECT_TRUE(Served(own));
  EXPECT_TRUE(ClosedByListener(idle.front()));
  for (int fd : idle) close(fd);
  bool logged = false;
  // Passes if any log line mentions making room.
  for (const std::string& line : Lines()) logged = logged || line.find("to make room") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(LinkLogTest, APeerOfAnotherUserIsRefusedAndLogged) {
  // Changing to another user id needs root.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  HWND own = CreateWindowExA(0, "Static", "Own", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const std::filesystem::path socket_path = kt::ui::CrossProcessSocketPath();
  ASSERT_FALSE(socket_path.empty());
  // Let the other user reach the socket at all (the runtime folder is
  // private); restored before anything else here uses the folder.
  const std::filesystem::path ui_dir = socket_path.parent_path();
  // root_ comes from UiTest; the folders get search permission for others and the socket gets
  // 0666, so the other user can reach the socket and any refusal comes from the listener itself.
  const std::vector<std::filesystem::path> dirs{root_, ui_dir.parent_path(), ui_dir};
  for (const auto& d : dirs) chmod(d.c_str(), 0711);
  chmod(socket_path.c_str(), 0666);
  const std::string request = PostRequest(own);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address and request are prepared before fork, so the child only makes system calls.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  pid_t child = fork();
  if (child == 0) {
    // Only system calls here: the parent has other threads.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(3);
    // The listener may close before the request is even written.
    (void)!send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[64];
    _exit(read(fd, buffer, sizeof buffer) <= 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  // Permissions are put back before any check below can end the test early.
  for (const auto& d : dirs) chmod(d.c_str(), 0700);
  chmod(socket_path.c_str(), 0600);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "closed without an answer";
  ASSERT_EQ(1u, Lines().size());
  EXPECT_NE(std::string::npos, Lines()[0].find("refused a connection from user 65534"));
  // Our own user still gets through.
  std::string reply = Exchange(socket_path, request);
  ASSERT_EQ(24u, reply.size());
  // Status 0 means the request was served.
  EXPECT_EQ(0, reply[6]);
}

}  // namespace
