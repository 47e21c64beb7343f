#include "inet_trust.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

#include "win32/files.h"

namespace kt::inet {
namespace {

struct StoreCache {
  std::mutex mu;
  std::map<std::string, X509_STORE*> stores;  // one reference each, kept for the process's life
};

StoreCache& Cache() {
  static StoreCache* cache = new StoreCache;  // outlives every thread
  return *cache;
}

// Adds the certificates and revocation lists of `pem` to `store`, as
// X509_STORE_load_file does for a file; false when none could be added.
bool AddExtraRoots(X509_STORE* store, const std::string& pem) {
  if (pem.size() > static_cast<std::size_t>(INT_MAX)) return false;
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (bio == nullptr) return false;
  STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (infos == nullptr) return false;
  int added = 0;
  bool ok = true;
  for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
    const X509_INFO* info = sk_X509_INFO_value(infos, i);
    if (info->x509 != nullptr) {
      ok = ok && X509_STORE_add_cert(store, info->x509) == 1;
      ++added;
    }
    if (info->crl != nullptr) {
      ok = ok && X509_STORE_add_crl(store, info->crl) == 1;
      ++added;
    }
  }
  sk_X509_INFO_pop_free(infos, X509_INFO_free);
  return ok && added > 0;
}

}  // namespace

std::string ReadExtraRoots() {
  const char* path = std::getenv(kCaFileVariable);
  if (path == nullptr || *path == '\0') return {};
  std::string pem;
  if (kt::files::ReadDataFile(path, kExtraRootsMax, pem) != kt::files::DataFileState::kRegular) return {};
  return pem;
}

X509_STORE* TrustStoreFor(const std::string& extra_roots) {
  StoreCache& cache = Cache();
  std::lock_guard<std::mutex> g(cache.mu);
  const auto found = cache.stores.find(extra_roots);
  if (found != cache.stores.end()) {
    X509_STORE_up_ref(found->second);
    return found->second;
  }
  X509_STORE* store = X509_STORE_new();
  if (store == nullptr) return nullptr;
  X509_STORE_set_default_paths(store);
  ERR_clear_error();
  if (!extra_roots.empty() && !AddExtraRoots(store, extra_roots)) {
    ERR_clear_error();
    return store;  // the system's roots alone, this time
  }
  X509_STORE_up_ref(store);
  cache.stores.emplace(extra_roots, store);
  return store;
}

}  // namespace kt::inet
