// Out-of-process serving is not built yet: hosts that start it learn so.
#include "com/local_server_host.h"

namespace kt::com {

HRESULT LocalServerHost::Start(std::vector<ClassEntry>, CallExecutor, std::unique_ptr<LocalServerHost>* out) {
  if (out) out->reset();
  return E_NOTIMPL;
}

HRESULT RegisterLocalServer(const LocalServerInfo&) { return E_NOTIMPL; }
HRESULT UnregisterLocalServer(const LocalServerInfo&) { return E_NOTIMPL; }
void SetRemoteCallTimeout(std::chrono::milliseconds) {}

}  // namespace kt::com
