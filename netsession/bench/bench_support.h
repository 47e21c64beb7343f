// What the library's benchmarks share: ACE for the program, the library's
// log at a chosen level, and a raw Jabber client over TLS, the baseline that
// does the same protocol work as the library with one thread and blocking
// calls (no reactor, no dispatcher, no log).
#pragma once

#include <ace/Init_ACE.h>
#include <ace/Log_Msg.h>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "JabberDigest.h"

namespace bench {

// ACE is initialised once for the program, as the client does.
struct AceOnce {
  AceOnce() { ACE::init(); }
  ~AceOnce() { ACE::fini(); }
};

// The library's log for one benchmark (its argument):
//   0  errors only, to standard error
//   1  the log the library must always write (trace, debug, error),
//      to standard error
//   2  as 1, and to a log file in a temporary folder made the current one
// Made before the session object (whose constructor opens the log file in
// the current folder); apply() once the session exists, since its
// constructor sets the library's own priorities.
class LogLevel {
 public:
  explicit LogLevel(long level) : level_(level) {
    if (level_ == 2) {
      char tmpl[] = "/tmp/ktbenchlog.XXXXXX";
      dir_ = mkdtemp(tmpl);
      old_ = std::filesystem::current_path();
      std::filesystem::create_directory(dir_ / "log");
      std::filesystem::current_path(dir_);
    }
  }
  // Sets the level's priorities for the whole process.
  void apply() const {
    ACE_LOG_MSG->priority_mask(level_ == 0 ? LM_ERROR : LM_DEBUG | LM_TRACE | LM_ERROR, ACE_Log_Msg::PROCESS);
  }
  ~LogLevel() {
    ACE_LOG_MSG->priority_mask(LM_DEBUG | LM_TRACE | LM_ERROR, ACE_Log_Msg::PROCESS);
    if (level_ == 2) {
      std::filesystem::current_path(old_);
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
    }
  }
  LogLevel(const LogLevel&) = delete;
  LogLevel& operator=(const LogLevel&) = delete;

 private:
  long level_;
  std::filesystem::path dir_, old_;
};

inline void log_levels(benchmark::internal::Benchmark* b) { b->ArgName("log")->Arg(0)->Arg(1)->Arg(2); }

// One Jabber connection over direct TLS, written and read with blocking
// calls. The certificate is checked as the library checks it (chain to a
// trusted root, the host in subjectAltName).
class RawJabber {
 public:
  // The context trusts the system's roots and caFile; made once, outside
  // any timing, as a client program would.
  static SSL_CTX* make_context(const std::string& caFile) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_default_verify_paths(ctx);
    SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    return ctx;
  }

  explicit RawJabber(SSL_CTX* ctx) : ctx_(ctx) {}
  ~RawJabber() { close(); }
  RawJabber(const RawJabber&) = delete;
  RawJabber& operator=(const RawJabber&) = delete;

  bool connect(const std::string& address, int port, const std::string& domain) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    if (fd_ < 0 || inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1 ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      return false;
    }
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd_);
    X509_VERIFY_PARAM_set_hostflags(SSL_get0_param(ssl_), X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
    SSL_set1_host(ssl_, domain.c_str());
    SSL_set_tlsext_host_name(ssl_, domain.c_str());
    return SSL_connect(ssl_) == 1 && SSL_get_verify_result(ssl_) == X509_V_OK;
  }

  bool send(std::string_view text) {
    size_t written = 0;
    return SSL_write_ex(ssl_, text.data(), text.size(), &written) == 1 && written == text.size();
  }

  // Reads until `marker` has arrived; what came up to and including it is
  // consumed (into *upTo when given), the rest kept for the next read.
  bool read_past(std::string_view marker, std::string* upTo = nullptr) {
    for (;;) {
      const size_t at = buffer_.find(marker);
      if (at != std::string::npos) {
        if (upTo != nullptr) *upTo = buffer_.substr(0, at + marker.size());
        buffer_.erase(0, at + marker.size());
        return true;
      }
      char chunk[4096];
      size_t got = 0;
      if (SSL_read_ex(ssl_, chunk, sizeof chunk, &got) != 1) return false;
      buffer_.append(chunk, got);
    }
  }

  // The legacy (jabber:iq:auth) digest log-in, as the library makes it.
  bool legacy_log_in(const std::string& domain, const std::string& user, const std::string& password) {
    std::string header;
    if (!send("<?xml version='1.0'?><stream:stream xmlns:stream='http://etherx.jabber.org/streams' "
              "xmlns='jabber:client' to='" +
              domain + "'>") ||
        !read_past("<stream:stream", nullptr) || !read_past(">", &header)) {
      return false;
    }
    const size_t id = header.find("id='");
    if (id == std::string::npos) return false;
    const std::string streamId = header.substr(id + 4, header.find('\'', id + 4) - id - 4);
    const SecretText digest = jabber_digest(streamId, password);
    std::string head, tail;
    return send("<iq type='set' id='j_auth_2'><query xmlns='jabber:iq:auth'><username>" + user +
                "</username><digest>" + std::string(digest.view()) +
                "</digest><resource>raw</resource></query></iq>") &&
           read_past("j_auth_2'", &head) && read_past(">", &tail) &&
           (head + tail).find("type='result'") != std::string::npos;
  }

  void close() {
    if (ssl_ != nullptr) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
      ssl_ = nullptr;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
  }

 private:
  SSL_CTX* ctx_;
  SSL* ssl_ = nullptr;
  int fd_ = -1;
  std::string buffer_;
};

}  // namespace bench
