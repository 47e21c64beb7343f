/*
 * Returns the server host name fixed at build time by KT_DEFAULT_SERVER_HOST.
 */
#include "client/ServerDefaults.h"

namespace kt::client {

const char* BuiltInServerHost() { return KT_DEFAULT_SERVER_HOST; }

}  // namespace kt::client
