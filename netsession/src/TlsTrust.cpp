#include "TlsTrust.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "NetLog.h"
#include "base/pem_roots.h"
#include "kelmo/KelmoMessage.h"
#include "win32/files.h"

namespace {

bool is_ip_address(const std::string& host) {
  unsigned char buf[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// Reads the whole of a regular file of at most TlsTrust::kMaxCaFile bytes,
// opened without blocking: a FIFO or device put in the file's place would
// otherwise hold the log-in for good. 0, or -1 with the reason in `failure`.
int read_ca_file(const std::string& path, std::string& text, std::string& failure) {
  errno = 0;
  switch (kt::files::ReadDataFile(path, TlsTrust::kMaxCaFile, text)) {
    case kt::files::DataFileState::kRegular:
      return 0;
    case kt::files::DataFileState::kNotAFile:
      failure = "not a regular file";
      break;
    case kt::files::DataFileState::kTooLarge:
      failure = "larger than " + std::to_string(TlsTrust::kMaxCaFile) + " bytes";
      break;
    case kt::files::DataFileState::kMissing:
    case kt::files::DataFileState::kUnreadable:
      failure = std::strerror(errno != 0 ? errno : EIO);
      break;
  }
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
      if (read_ca_file(setting, text, failure) != 0 || !kt::base::AddPemToStore(store, text, &failure))
        return store;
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
