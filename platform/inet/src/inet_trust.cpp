/*
 * Finds the root certificates a secure request trusts. ReadExtraRoots takes its PEM bytes from the
 * file named in the environment, and TrustStoreFor turns those bytes into an X509_STORE. Stores
 * are cached for the whole process, keyed by the PEM bytes. Each cached store keeps one reference
 * of its own, and each caller gets a further reference.
 */
#include "inet_trust.h"

#include <openssl/err.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "base/pem_roots.h"
#include "inet_report.h"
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

}  // namespace

std::string ReadExtraRoots() {
  const char* path = std::getenv(kCaFileVariable);
  if (path == nullptr || *path == '\0') return {};
  std::string pem;
  const kt::files::DataFileState state = kt::files::ReadDataFile(path, kExtraRootsMax, pem);
  if (state != kt::files::DataFileState::kRegular) {
    ReportProblem(std::string("the CA file ") + path + " named by " + kCaFileVariable +
                  " adds no roots: it " + kt::files::DataFileProblem(state, kExtraRootsMax));
    return {};
  }
  return pem;
}

X509_STORE* TrustStoreFor(const std::string& extra_roots) {
  StoreCache& cache = Cache();
  std::lock_guard<std::mutex> g(cache.mu);
  // The key is the PEM content itself, so identical bytes share one store, whatever file they came
  // from.
  const auto found = cache.stores.find(extra_roots);
  if (found != cache.stores.end()) {
    // The caller gets a reference of its own, and the cache keeps its own reference.
    X509_STORE_up_ref(found->second);
    return found->second;
  }
  X509_STORE* store = X509_STORE_new();
  if (store == nullptr) return nullptr;
  X509_STORE_set_default_paths(store);
  // Clears errors that loading the default paths may leave queued, so a later OpenSSL error check
  // does not pick them up.
  ERR_clear_error();
  std::string failure;
  if (!extra_roots.empty() && !kt::base::AddPemToStore(store, extra_roots, &failure)) {
    ERR_clear_error();
    ReportProblem(std::string("the CA file named by ") + kCaFileVariable + " adds no roots: " + failure);
    // This store is not cached, so the caller holds its only reference.
    return store;  // the system's roots alone, this time
  }
  // Takes a second reference for the cache, so the store survives the caller's X509_STORE_free.
  X509_STORE_up_ref(store);
  cache.stores.emplace(extra_roots, store);
  return store;
}

}  // namespace kt::inet
