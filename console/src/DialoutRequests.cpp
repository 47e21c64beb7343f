// The request the client was started or called with, carried out by the
// panel once the main window's deferred start has run: an Outlook contact to
// dial or add, the ACT! selection, or the bare number of a dial link.
#include <string>

#include "client/LogMessage.h"
#include "client/PendingRequest.h"
#include "client/SettingsStore.h"
#include "client/TessarovalDlg.h"
#include "client/Validation.h"
#include "console/Dialout.h"

using namespace kt::console;
using namespace kt::client;

void CDialout::RunExternalRequest() {
  if (!m_pMainWnd) return;
  PendingRequest& request = m_pMainWnd->m_pendingRequest;
  switch (request.kind) {
    case kDialContact:
      m_pMainWnd->RunLoadContactFromEID(request.eid, request.sid, &m_pMainWnd->m_nPendingAutoDial);
      break;
    case kAddContact:
      m_pMainWnd->m_nPendingAutoDial = 0;
      m_pMainWnd->RunLoadContactFromEID(request.eid, request.sid, &m_pMainWnd->m_nPendingAutoDial);
      break;
    case kActSelection:
      LoadActContacts();
      break;
    case kDialNumber:
      RunDialNumberRequest(request.number);
      break;
    default:
      return;  // the recordings page is the main window's alone
  }
  // Carried out (or dropped as invalid): a second deferred start must not repeat it.
  request.kind = kNoRequest;
}

void CDialout::RunDialNumberRequest(const char* text) {
  std::string number = text;
  if (ValidatePhoneNumber(number) != kValid) return;  // dropped without a message
  m_pMainWnd->m_nPendingAutoDial = 0;
  LogMessage("Zentrimax invoked from outlook browser: %s", number.c_str());

  if (ReadSettingDword(qv_settings::EnableDLZL) != 0 && number.size() >= 10) {
    // The contact whose number is written as Outlook writes it.
    const std::string written = OutlookWrittenNumber(number);
    std::string eid;
    std::string sid;
    const int match = FindOutlookContactByNumber(written.c_str(), eid, sid);
    if (match > 0) {
      // The contact is the party, dialled on the number found: the bare
      // number is not added (and dialled) as well.
      m_nLookupMatch = match;
      m_pMainWnd->RunLoadContactFromEID(eid.c_str(), sid.c_str(), &m_nLookupMatch);
      return;
    }
  }

  std::string name = number;
  FormatPhoneNumber(name);
  std::string digits = number;
  NormalizePhoneNumber(digits);
  int row = FindParty(name.c_str(), "");
  if (row < 0) {
    row = AddDialPadParty(name, digits);
    if (row < 0) return;
  }
  if (IsDialing()) {
    HoldDial(row);  // the selection stays on the party dialling
    return;
  }
  SelectParty(row);
  m_pMainWnd->m_nPendingAutoDial = 1;
}
