/*
 * Overwrites a string's bytes with OPENSSL_cleanse and then empties it; WatchWipes installs one
 * function that Wipe shows each non-empty secret to just before overwriting it.
 */
#include "inet_secret.h"

#include <openssl/crypto.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string_view>
#include <utility>

#include "win32/wininet.h"

namespace kt::inet {
namespace {

struct WipeWatch {
  std::atomic<bool> on{false};
  std::mutex mu;  // guards fn
  std::function<void(std::string_view)> fn;
};

WipeWatch& Watch() {
  static WipeWatch* watch = new WipeWatch;  // outlives every thread
  return *watch;
}

}  // namespace

void Wipe(std::string& secret) {
  if (!secret.empty()) {
    WipeWatch& watch = Watch();
    // The atomic flag lets Wipe skip the mutex when no watcher is installed; fn is still checked
    // under the lock, since WatchWipes may clear it between the two.
    if (watch.on.load()) {
      std::lock_guard<std::mutex> g(watch.mu);
      if (watch.fn) watch.fn(secret);
    }
    OPENSSL_cleanse(secret.data(), secret.size());
  }
  secret.clear();
}

void WatchWipes(std::function<void(std::string_view)> watch) {
  WipeWatch& w = Watch();
  std::lock_guard<std::mutex> g(w.mu);
  w.fn = std::move(watch);
  w.on = static_cast<bool>(w.fn);
}

}  // namespace kt::inet
