#include "TlsTrust.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "NetLog.h"
#include "kelmo/KelmoMessage.h"

namespace {

bool is_ip_address(const std::string& host) {
  unsigned char buf[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// Reads the whole of a regular file of at most TlsTrust::kMaxCaFile bytes.
// Opened without blocking and checked before it is read: a FIFO or device
// put in the file's place would otherwise hold the log-in for good. 0, or -1
// with the reason in `failure`.
int read_ca_file(const std::string& path, std::string& text, std::string& failure) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    failure = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    failure = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    failure = "not a regular file";
  } else if (st.st_size > TlsTrust::kMaxCaFile) {
    failure = "larger than " + std::to_string(TlsTrust::kMaxCaFile) + " bytes";
  } else {
    // The file may grow while it is read: no more than the bound is taken.
    text.resize(static_cast<size_t>(TlsTrust::kMaxCaFile) + 1);
    size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        failure = std::strerror(errno);
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    text.resize(got);
    if (failure.empty() && got > static_cast<size_t>(TlsTrust::kMaxCaFile)) {
      failure = "larger than " + std::to_string(TlsTrust::kMaxCaFile) + " bytes";
    }
  }
  ::close(fd);
  return failure.empty() ? 0 : -1;
}

// Adds the certificates and revocation lists of a PEM text to the store (as
// X509_STORE_load_file does with a file it opens itself). 0, or -1 with the
// reason in `failure` when the text holds none or one cannot be added.
int add_pem(X509_STORE* store, const std::string& text, std::string& failure) {
  BIO* in = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  if (in == nullptr) {
    failure = "out of memory";
    return -1;
  }
  ERR_clear_error();
  STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(in, nullptr, nullptr, nullptr);
  BIO_free(in);
  int added = 0;
  bool ok = infos != nullptr;
  for (int i = 0; ok && i < sk_X509_INFO_num(infos); ++i) {
    const X509_INFO* info = sk_X509_INFO_value(infos, i);
    if (info->x509 != nullptr) {
      ok = X509_STORE_add_cert(store, info->x509) == 1;
      ++added;
    }
    if (ok && info->crl != nullptr) {
      ok = X509_STORE_add_crl(store, info->crl) == 1;
      ++added;
    }
  }
  sk_X509_INFO_pop_free(infos, X509_INFO_free);
  if (ok && added > 0) return 0;
  const char* reason = ERR_reason_error_string(ERR_peek_last_error());
  failure = !ok && reason != nullptr ? reason : "no certificate in the file";
  ERR_clear_error();
  return -1;
}

// The stores built so far, by the setting they were built for ("" for none).
// Each holds one reference of its own until the process ends.
class StoreCache {
 public:
  ~StoreCache() {
    for (auto& [setting, store] : stores_) X509_STORE_free(store);
  }
  // A new reference to the store for the setting, or null with the file's
  // trouble in `failure` (the returned store then lacks it and is not kept).
  X509_STORE* take(const std::string& setting, std::string& failure) {
    std::lock_guard<std::mutex> g(lock_);
    const auto found = stores_.find(setting);
    if (found != stores_.end()) {
      X509_STORE_up_ref(found->second);
      return found->second;
    }
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) return nullptr;
    X509_STORE_set_default_paths(store);
    if (!setting.empty()) {
      std::string text;
      if (read_ca_file(setting, text, failure) != 0 || add_pem(store, text, failure) != 0) return store;
    }
    X509_STORE_up_ref(store);
    stores_.emplace(setting, store);
    return store;
  }

 private:
  std::mutex lock_;
  std::map<std::string, X509_STORE*> stores_;
};

StoreCache& cache() {
  static StoreCache stores;
  return stores;
}

}  // namespace

TlsTrust::TlsTrust() = default;

TlsTrust::~TlsTrust() { X509_STORE_free(store_); }

int TlsTrust::load() {
  const char* file = std::getenv(KELMO_CA_FILE_VARIABLE);
  const std::string setting = file != nullptr ? file : "";
  std::string failure;
  X509_STORE* store = cache().take(setting, failure);
  if (store == nullptr) return -1;
  X509_STORE_free(store_);
  store_ = store;
  if (failure.empty()) return 0;
  KLOG(LM_ERROR, "[%D]Cannot read the trusted roots in %s: %s\n", setting, failure);
  return -1;
}

int TlsTrust::configure(SSL* ssl, const std::string& host) const {
  if (ssl == nullptr || store_ == nullptr || host.empty()) return -1;
  SSL_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
  if (SSL_set1_verify_cert_store(ssl, store_) != 1) return -1;
  if (SSL_set_min_proto_version(ssl, TLS1_2_VERSION) != 1) return -1;
  SSL_set_mode(ssl, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  if (is_ip_address(host)) {
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) return -1;
  } else {
    // The name counts only in subjectAltName, never in the subject.
    X509_VERIFY_PARAM_set_hostflags(
        param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
    if (SSL_set1_host(ssl, host.c_str()) != 1) return -1;
    if (SSL_set_tlsext_host_name(ssl, host.c_str()) != 1) return -1;
  }
  return 0;
}

std::string TlsTrust::failure_reason(SSL* ssl) {
  const long verify = ssl ? SSL_get_verify_result(ssl) : X509_V_OK;
  if (verify != X509_V_OK) return X509_verify_cert_error_string(verify);
  const unsigned long error = ERR_peek_last_error();
  if (error != 0) {
    const char* reason = ERR_reason_error_string(error);
    return reason ? reason : "TLS error";
  }
  return "connection closed during the TLS handshake";
}
