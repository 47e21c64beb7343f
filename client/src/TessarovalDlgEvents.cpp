// The network's event records reach the main window as posted messages from
// the library's dispatcher thread; each is handed to the conference panel on
// the user-interface thread. Also the version answer's values.
#include <memory>

#include "client/LogMessage.h"
#include "client/MainWindowMessages.h"
#include "client/SessionEvent.h"
#include "client/TessarovalDlg.h"

using namespace kt::client;

LRESULT CTessarovalDlg::OnSessionEvent(WPARAM, LPARAM lParam) {
  std::unique_ptr<SessionEvent> event(reinterpret_cast<SessionEvent*>(lParam));
  if (event && m_pDialout) m_pDialout->HandleSessionEvent(*event);
  return 0;
}

void CTessarovalDlg::SetLatestVersions(const char*, const char*, const char*, const char*, const int*) {}

LRESULT CTessarovalDlg::OnVersionInfo(WPARAM, LPARAM) { return 0; }

void CTessarovalDlg::OnDestroy() {
  DropQueuedSessionEvents();
  CDialog::OnDestroy();
}

void CTessarovalDlg::DropQueuedSessionEvents() {}
