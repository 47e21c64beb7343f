// The built-in default server host: the value that seeds the server-address
// setting and that the log-in falls back to after a network error. Chosen at
// build time (CMake cache variable TESSAROVAL_DEFAULT_SERVER).
#pragma once

namespace kt::client {

const char* BuiltInServerHost();

}  // namespace kt::client
