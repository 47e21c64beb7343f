#include "console/ClientParts.h"

#include "client/TessarovalDlg.h"

namespace kt::console {

kt::client::MainWindowParts MakeMainWindowParts() {
  // The conference panel and the dialogs join here as they are built.
  return {};
}

void RegisterClientResources() { kt::client::RegisterMainWindowResources(); }

}  // namespace kt::console
