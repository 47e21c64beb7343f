// The "Network" page of the Preferences dialog.
#include "client/NetworkPrefs.h"

#include "client/TessarovalDlg.h"

NetworkPrefs::NetworkPrefs(CTessarovalDlg& main) : CDialog(IDD), m_main(main) {}

NetworkPrefs::~NetworkPrefs() = default;

void NetworkPrefs::LoadPage() {}

bool NetworkPrefs::ValidateServer() { return true; }

bool NetworkPrefs::ValidateProxy() { return true; }

namespace kt::client {

void RegisterNetworkPrefsResources() {}

}  // namespace kt::client
