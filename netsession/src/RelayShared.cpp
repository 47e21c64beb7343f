/*
 * Derives the SOCKS resolve choice from the environment and provides the process-wide RelayShared.
 */
#include "RelayShared.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "RelayLog.h"

SocksResolve parse_socks_resolve(const char* value) {
  if (value == nullptr) return SocksResolve::Remote;
  if (strcasecmp(value, "local") == 0) return SocksResolve::Local;
  if (strcasecmp(value, "remote") == 0 || strcasecmp(value, "both") == 0) return SocksResolve::Remote;
  // A value made only of digits and dots is logged as fatal yet gives Local; any other unknown
  // value is logged and gives Remote.
  if (*value != '\0' && std::strspn(value, "0123456789.") == std::strlen(value)) {
    relaylog::fatal(
        "Sorry, you can't specify to resolve the hostname with the -R option on Win32 "
        "environment.");
    return SocksResolve::Local;
  }
  relaylog::fatal("Invalid resolve method: %s\n", value);
  return SocksResolve::Remote;
}

RelayShared& RelayShared::process() {
  // A function-local static, so it is built once, thread-safely, on first use.
  static RelayShared shared;
  return shared;
}

SocksResolve RelayShared::socks_resolve() {
  // call_once makes the environment be read once, even when several relays configure at the same
  // time; later changes to the variables are not seen.
  std::call_once(resolveOnce_, [this] {
    const char* value = std::getenv("SOCKS5_RESOLVE");
    if (value == nullptr) value = std::getenv("SOCKS_RESOLVE");
    resolve_ = parse_socks_resolve(value);
  });
  return resolve_;
}
