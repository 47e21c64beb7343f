// Diagnostics of the proxy relay: one line on standard error beginning
// "ERROR: " or "FATAL: ". Nothing the relay logs carries a password.
#pragma once

namespace relaylog {

void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace relaylog
