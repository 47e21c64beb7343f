#include "inet_trust.h"

#include <openssl/err.h>

#include <map>
#include <mutex>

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

}  // namespace

X509_STORE* TrustStoreFor(const std::string& ca_file) {
  StoreCache& cache = Cache();
  std::lock_guard<std::mutex> g(cache.mu);
  const auto found = cache.stores.find(ca_file);
  if (found != cache.stores.end()) {
    X509_STORE_up_ref(found->second);
    return found->second;
  }
  X509_STORE* store = X509_STORE_new();
  if (store == nullptr) return nullptr;
  X509_STORE_set_default_paths(store);
  ERR_clear_error();
  if (!ca_file.empty() && X509_STORE_load_file(store, ca_file.c_str()) != 1) {
    ERR_clear_error();
    return store;  // the system's roots alone, this time
  }
  X509_STORE_up_ref(store);
  cache.stores.emplace(ca_file, store);
  return store;
}

}  // namespace kt::inet
