// The store of trusted roots: built once per setting of the extra CA file and
// shared, never kept when the file could not be read, and read only from a
// regular file. And the TLS stream's socket, whose writes never raise SIGPIPE.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "NoSignalSocket.h"
#include "TlsTrust.h"
#include "kelmo/KelmoMessage.h"
#include "kt_fifo_guard.h"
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

// The CA file is read only when it is a regular file of bounded size; a FIFO
// in its place must not hold the load (and so the log-in) until a writer comes.
TEST_F(TlsTrustTest, OnlyARegularFileOfBoundedSizeIsRead) {
  TestCerts certs;
  const std::filesystem::path dir = std::filesystem::path(certs.ca_file()).parent_path();
  const std::string fifo = (dir / "fifo.pem").string();
  ASSERT_TRUE(KtMakeFifo(fifo));
  const std::string folder = (dir / "folder.pem").string();
  std::filesystem::create_directory(folder);
  const std::string huge = (dir / "huge.pem").string();
  std::filesystem::copy_file(certs.ca_file(), huge);
  std::filesystem::resize_file(huge, TlsTrust::kMaxCaFile + 1);
  X509* server = nullptr;
  {
    FILE* in = std::fopen(certs.server("localhost", "DNS:localhost").c_str(), "r");
    ASSERT_NE(nullptr, in);
    server = PEM_read_X509(in, nullptr, nullptr, nullptr);
    std::fclose(in);
  }
  ASSERT_NE(nullptr, server);
  const struct {
    std::string file;
    int result;
    std::string why;
  } cases[] = {
      {fifo, -1, "not a regular file"},
      {folder, -1, "not a regular file"},
      {(dir / "missing.pem").string(), -1, "No such file or directory"},
      {huge, -1, "larger than 4194304 bytes"},
      {certs.ca_file(), 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    setenv(KELMO_CA_FILE_VARIABLE, c.file.c_str(), 1);
    TlsTrust trust;
    int result = 0;
    EXPECT_FALSE(KtBlocksOnFifo(c.file, [&] { result = trust.load(); }));
    EXPECT_EQ(c.result, result);
    if (c.result != 0) {
      EXPECT_NE(std::string::npos,
                log.text().find("Cannot read the trusted roots in " + c.file + ": " + c.why))
          << log.text();
      continue;
    }
    // The file's CA is trusted: the server's certificate verifies.
    X509_STORE_CTX* verify = X509_STORE_CTX_new();
    ASSERT_EQ(1, X509_STORE_CTX_init(verify, const_cast<X509_STORE*>(trust.store()), server, nullptr));
    EXPECT_EQ(1, X509_verify_cert(verify));
    X509_STORE_CTX_free(verify);
  }
  X509_free(server);
}

// SIGPIPE at its default action (ending the process) for one test, whatever
// the test program inherited: an ignored signal would hide an unguarded write.
class DefaultSigpipe {
 public:
  DefaultSigpipe() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ok_ = sigaction(SIGPIPE, &dfl, &old_) == 0;
  }
  ~DefaultSigpipe() {
    if (ok_) sigaction(SIGPIPE, &old_, nullptr);
  }
  DefaultSigpipe(const DefaultSigpipe&) = delete;
  DefaultSigpipe& operator=(const DefaultSigpipe&) = delete;
  bool ok() const { return ok_; }

 private:
  struct sigaction old_ {};
  bool ok_ = false;
};

// A TLS write to a peer that has gone away fails with EPIPE on any thread,
// one that leaves SIGPIPE to its default (ending the process) included.
TEST(NoSignalSocket, AWriteToAClosedPeerFailsWithoutASignal) {
  DefaultSigpipe sigpipe;
  ASSERT_TRUE(sigpipe.ok());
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
