// No copy of the passcode or of the log-in digest is left in memory that the
// library gives back: every block freed through operator delete while a
// log-in runs and ends is searched for them. (This program replaces the
// global operator new and delete for that; it holds no other test.)
#include <malloc.h>
#include <string.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "JabberDigest.h"
#include "session_fixture.h"  // first: the platform's headers go before ACE's

namespace {

constexpr char kPasscode[] = "pw7Qz9Xk";  // no text of the library holds this by chance
char g_digest[41];
std::atomic<bool> g_armed{false};
std::atomic<int> g_found{0};

void search(void* block) {
  if (block == nullptr || !g_armed.load(std::memory_order_relaxed)) return;
  const size_t size = malloc_usable_size(block);
  if (memmem(block, size, kPasscode, sizeof kPasscode - 1) != nullptr ||
      memmem(block, size, g_digest, 40) != nullptr) {
    g_found.fetch_add(1);
  }
}

}  // namespace

void* operator new(size_t size) {
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return std::malloc(size != 0 ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size != 0 ? size : 1);
}
void operator delete(void* p) noexcept {
  search(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }

namespace {

TEST_F(SessionTest, NoFreedBlockHoldsThePasscodeOrTheDigest) {
  const SecretText digest = jabber_digest("s1", kPasscode);
  std::memcpy(g_digest, digest.data(), 40);
  g_armed = true;
  ASSERT_EQ(0, session->Login("4711", kPasscode, 7));
  ASSERT_TRUE(net.wait_sent(1));
  net.server_send(fixture::stream_header("s1"));
  ASSERT_TRUE(net.wait_sent(4));
  net.server_send(fixture::auth_result(true));
  ASSERT_TRUE(net.wait_sent(5));
  net.server_send(fixture::answer("60,4711,t2,1,t4,7,6"));
  ASSERT_TRUE(session->wait_state(KTSTATUS_BAUTH, KTSTATUS_OK));
  session->Logout();
  session.reset();
  g_armed = false;
  EXPECT_EQ(0, g_found.load());
  // The digest and the passcode went out (the test's own copies of what was
  // sent are looked at only now), so the search looked for the right texts.
  const std::vector<std::string> sent = net.sent();
  EXPECT_NE(std::string::npos, sent[2].find(g_digest));
  EXPECT_EQ(std::string("60,") + kPasscode + ",7", fixture::payload(sent[4]));
}

}  // namespace
