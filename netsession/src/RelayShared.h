// The relay's working values that outlive one relay: whether the HTTP proxy
// wants Basic credentials (once set, for the life of the process) and how a
// SOCKS destination is resolved (decided once per process). Tests give a
// relay a fresh set of their own.
#pragma once

#include <atomic>
#include <mutex>

enum class SocksResolve { Remote, Local };

// The choice a SOCKS5_RESOLVE / SOCKS_RESOLVE value makes (null: none set),
// with its diagnostics for values it does not take as they are.
SocksResolve parse_socks_resolve(const char* value);

class RelayShared {
 public:
  // The one set of the process.
  static RelayShared& process();

  // From SOCKS5_RESOLVE, else SOCKS_RESOLVE, read on the first call only.
  SocksResolve socks_resolve();

  std::atomic<bool> basicAuthNeeded{false};

 private:
  std::once_flag resolveOnce_;
  SocksResolve resolve_ = SocksResolve::Remote;
};
