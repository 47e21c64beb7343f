#include "client/NetworkDiagnostics.h"

#include "client/LogMessage.h"

namespace kt::client {

bool RunNetworkTest(const std::string& target) {
  LogMessage("The network test is not available in this build: no test ran for %s (RunNetworkTest())",
             target.c_str());
  return false;
}

}  // namespace kt::client
