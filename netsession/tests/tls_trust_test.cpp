// The store of trusted roots: built once per setting of the extra CA file and
// shared, never kept when the file could not be read. And the TLS stream's
// socket, whose writes never raise SIGPIPE.
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "NoSignalSocket.h"
#include "TlsTrust.h"
#include "kelmo/KelmoMessage.h"
#include "log_capture.h"
#include "test_certs.h"

namespace {

class TlsTrustTest : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv(KELMO_CA_FILE_VARIABLE); }
  LogCapture log;  // a refused file is logged; keep it off the test's output
};

TEST_F(TlsTrustTest, OneStorePerSettingIsShared) {
  TestCerts certs;
  setenv(KELMO_CA_FILE_VARIABLE, certs.ca_file().c_str(), 1);
  TlsTrust first, second;
  ASSERT_EQ(0, first.load());
  ASSERT_EQ(0, second.load());
  EXPECT_EQ(first.store(), second.store());
  ASSERT_EQ(0, second.load());  // taken again: still the same
  EXPECT_EQ(first.store(), second.store());

  unsetenv(KELMO_CA_FILE_VARIABLE);
  TlsTrust systemOnly;
  ASSERT_EQ(0, systemOnly.load());
  EXPECT_NE(first.store(), systemOnly.store());
}

TEST_F(TlsTrustTest, AFileThatCannotBeReadIsTriedAgainNextTime) {
  TestCerts certs;
  const std::string later = certs.ca_file() + ".later";
  setenv(KELMO_CA_FILE_VARIABLE, later.c_str(), 1);
  TlsTrust trust;
  EXPECT_EQ(-1, trust.load());
  EXPECT_NE(nullptr, trust.store());  // the system's roots still stand
  EXPECT_NE(std::string::npos, log.text().find("Cannot read the trusted roots in " + later));
  std::filesystem::copy_file(certs.ca_file(), later);
  EXPECT_EQ(0, trust.load());
}

// A TLS write to a peer that has gone away fails with EPIPE on any thread,
// one that leaves SIGPIPE to its default (ending the process) included.
TEST(NoSignalSocket, AWriteToAClosedPeerFailsWithoutASignal) {
  int fds[2];
  ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
  ::close(fds[1]);
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL* ssl = SSL_new(ctx);
  ASSERT_EQ(0, use_nosignal_socket(ssl, fds[0]));
  EXPECT_EQ(fds[0], SSL_get_fd(ssl));
  int result = 0;
  int error = 0;
  std::thread([&] {
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    result = SSL_connect(ssl);  // writes its hello first
    error = errno;
  }).join();
  EXPECT_EQ(-1, result);
  EXPECT_EQ(SSL_ERROR_SYSCALL, SSL_get_error(ssl, result));
  EXPECT_EQ(EPIPE, error);
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  ::close(fds[0]);
}

}  // namespace
