// Requests of other programs: the Outlook add-in, the browser band and a
// second copy of the client send the main window one QV_COPYDATA_COMMAND by
// WM_COPYDATA. The answer only copies, logs, replies and posts a copy to
// this window; the posted handlers do the work on the user-interface thread.
// A record from another process is answered on the link thread, so that the
// sender never waits while this window works through what came before.
// A posted record that arrives before the client is ready is held and
// carried out later: any record while the deferred start has not run, a dial
// while a log-in is completing (an add is carried out at once, unless a dial
// waits for that log-in).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "client/LogMessage.h"
#include "client/MainWindowMessages.h"
#include "client/Message.h"
#include "client/SecondCopy.h"
#include "client/SettingsStore.h"
#include "client/TessarovalDlg.h"
#include "client/Validation.h"
#include "win32/utf8.h"

using namespace kt::client;

namespace {

const char* RequestMessageName(UINT message) {
  return message == WM_LOADCONTACTFROMEID ? "WM_LOADCONTACTFROMEID" : "WM_INITZENTRIMAX";
}

std::unique_ptr<QV_COPYDATA_COMMAND> HeapRecord(const QV_COPYDATA_COMMAND& request, const char* srcname) {
  auto record = std::make_unique<QV_COPYDATA_COMMAND>(request);
  std::memset(record->srcname, 0, sizeof record->srcname);
  const std::string_view name = kt::text::CutUtf8(srcname ? srcname : "", sizeof record->srcname - 1);
  name.copy(record->srcname, name.size());
  return record;
}

}  // namespace

BOOL CTessarovalDlg::OnCopyData(CWnd*, COPYDATASTRUCT* cds) {
  // Bounded: a short record reads as completed with zeros, a long one is cut,
  // and every text ends inside its field.
  const QV_COPYDATA_COMMAND request =
      cds ? QvReadCopyData(cds->lpData, cds->cbData) : QvReadCopyData(nullptr, 0);
  return static_cast<BOOL>(AnswerRequestRecord(request, true));
}

LRESULT CTessarovalDlg::OnBringToForeground(WPARAM wParam, LPARAM) {
  if (wParam == BRING_LAST_ACTIVE_POPUP) {
    LogMessage("-> WM_BRING_TO_FOREGROUND: a second copy brings this one to the front");
    RaiseOwnWindow(m_hWnd);
  } else {
    BringToForeground();
  }
  return 0;
}

LRESULT CTessarovalDlg::AnswerRequestRecord(const QV_COPYDATA_COMMAND& request, bool on_window_thread) {
  const auto to_front = [&] {
    if (on_window_thread) {
      BringToForeground();
    } else {
      PostMessage(WM_BRING_TO_FOREGROUND, 0, 0);
    }
  };
  // The add-in's dial and add requests: the contact is loaded by its entry
  // id, and the window comes to the front.
  const auto post_contact = [&](const char* command) -> LRESULT {
    LogMessage("Sending WM_LOADCONTACTFROMEID for %s | src=OUTLOOK", command);
    if (!PostRequest(WM_LOADCONTACTFROMEID, HeapRecord(request, "Outlook"))) return QV_REPLY_REJECTED;
    to_front();
    return QV_REPLY_ACCEPTED;
  };
  switch (request.cmdtype) {
    case CMD_START_SESSION:
      LogMessage("-> WM_COPYDATA: CMD_START_SESSION");
      if (request.source == OUTLOOK_INSPECTOR) {
        LogMessage("Dial now source: OUTLOOK_INSPECTOR");
        return post_contact("CMD_START_SESSION");
      }
      if (request.source == WEB_BROWSER_INSPECTOR || request.source == OUTLOOK_BROWSER_INSPECTOR) {
        const bool band = request.source == WEB_BROWSER_INSPECTOR;
        if (band) {
          LogMessage("Zentrimax source: WEB_BROWSER_INSPECTOR | phone= %s", request.phone);
          if (ConnectionState() != kStateLoggedIn) return QV_REPLY_NOT_LOGGED_IN;
        } else {
          LogMessage("Zentrimax source: OUTLOOK_BROWSER_INSPECTOR | phone= %s", request.phone);
        }
        auto record = HeapRecord(request, band ? request.srcname : "Outlook");
        LogMessage(band ? "Sending WM_INITZENTRIMAX for CMD_START_SESSION | src=WEB BROWSER"
                        : "Sending WM_INITZENTRIMAX for CMD_START_SESSION | src=OUTLOOK");
        return PostRequest(WM_INITZENTRIMAX, std::move(record)) ? QV_REPLY_ACCEPTED : QV_REPLY_REJECTED;
      }
      return QV_REPLY_REJECTED;
    case CMD_ADD_CONTACT:
      LogMessage("-> WM_COPYDATA: CMD_ADD_CONTACT");
      if (request.source != OUTLOOK_INSPECTOR) {
        LogMessage("Warning: Unknown msg source!!!");
        return QV_REPLY_REJECTED;
      }
      LogMessage("Add contact source: OUTLOOK_INSPECTOR");
      return post_contact("CMD_ADD_CONTACT");
    case CMD_LAUNCH_TESSAROVAL:
      LogMessage("-> WM_COPYDATA: CMD_LAUNCH_TESSAROVAL");
      LogMessage("Existing instance brought to foreground");
      to_front();
      return QV_REPLY_ACCEPTED;
    default:  // an unknown command is accepted and ignored
      return QV_REPLY_ACCEPTED;
  }
}

bool CTessarovalDlg::PostRequest(UINT message, std::unique_ptr<QV_COPYDATA_COMMAND> record) {
  if (m_postedRequests.Post(m_hWnd, message, std::move(record))) return true;
  LogMessage("Error: %s could not be posted; the request is dropped", RequestMessageName(message));
  return false;
}

std::unique_ptr<QV_COPYDATA_COMMAND> CTessarovalDlg::TakePostedRequest(UINT message, LPARAM lParam) {
  std::unique_ptr<QV_COPYDATA_COMMAND> record = m_postedRequests.Take(lParam);
  if (!record) LogMessage("%s ignored: not posted by this window", RequestMessageName(message));
  return record;
}

LRESULT CTessarovalDlg::OnLoadContactFromEID(WPARAM, LPARAM lParam) {
  std::unique_ptr<QV_COPYDATA_COMMAND> record = TakePostedRequest(WM_LOADCONTACTFROMEID, lParam);
  if (!record || HoldRequestIfNotReady(WM_LOADCONTACTFROMEID, record)) return 0;
  LoadContactFromRecord(*record);
  return 0;
}

LRESULT CTessarovalDlg::OnInitZentrimax(WPARAM, LPARAM lParam) {
  std::unique_ptr<QV_COPYDATA_COMMAND> record = TakePostedRequest(WM_INITZENTRIMAX, lParam);
  if (!record || HoldRequestIfNotReady(WM_INITZENTRIMAX, record)) return 0;
  InitZentrimaxFromRecord(*record);
  return 0;
}

void CTessarovalDlg::LoadContactFromRecord(const QV_COPYDATA_COMMAND& record) {
  CloseDialogsForRequest("OnLoadContactFromEID");
  m_nPendingAutoDial = 0;
  if (record.cmdtype == CMD_START_SESSION || record.cmdtype == CMD_ADD_CONTACT) {
    LogMessage("-> WM_LOADCONTACTFROMEID: %d (OnLoadContactFromEID())", record.cmdtype);
    int number_type = record.autodialtype;
    RunLoadContactFromEID(record.eid, record.sid, &number_type);
  }
}

void CTessarovalDlg::RunLoadContactFromEID(const char* eid, const char* sid, int* number_type) {
  LogMessage("Loading contact from id: %s / storeId=%s (RunLoadContactFromEID())", eid, sid);
  LogMessage("phoneType: %d (RunLoadContactFromEID())", number_type ? *number_type : 0);
  if (!m_pDialout) {
    LogMessage("No conference panel: the contact is not loaded (RunLoadContactFromEID())");
    return;
  }
  m_pDialout->LoadOutlookContact(eid, sid, number_type);
  if (m_nPendingAutoDial == 0) return;
  m_pDialout->DialSelectedParty(&m_nPendingAutoDial);
  // During start-up the deferred start logs in right after the requests.
  if (!m_bStartupInProgress) LogInUnlessLoggedIn();
}

void CTessarovalDlg::InitZentrimaxFromRecord(const QV_COPYDATA_COMMAND& record) {
  std::string number = record.phone;
  if (ValidatePhoneNumber(number) != kValid) return;  // an invalid number drops the request
  m_nPendingAutoDial = 0;
  if (!m_pDialout) {
    LogMessage("No conference panel: the number is not added (OnInitZentrimax())");
    return;
  }
  if (record.source == OUTLOOK_BROWSER_INSPECTOR && ReadSettingDword(qv_settings::EnableDLZL) != 0) {
    const std::string written = OutlookWrittenNumber(number);
    std::string eid;
    std::string sid;
    int found = m_pDialout->FindOutlookContactByNumber(written.c_str(), eid, sid);
    if (found > 0) {
      RunLoadContactFromEID(eid.c_str(), sid.c_str(), &found);
      return;
    }
    // Outlook not started: the number is dialled all the same, as when no
    // contact has it.
    if (found < 0) {
      LogMessage("Outlook could not be started: %s is not looked up (OnInitZentrimax())", written.c_str());
    }
  }
  std::string name = number;
  FormatPhoneNumber(name);
  std::string digits = number;
  NormalizePhoneNumber(digits);
  int row = m_pDialout->FindParty(name.c_str(), "");
  // A party dialling keeps the selection (Cancel Dial acts on it): the
  // panel dials this party once none is dialling.
  const bool dialing = m_pDialout->IsDialing();
  if (row < 0) {
    // The number is the party's Work1 number as well: a stored party without
    // one of its five numbers would not come back at the next start.
    row = m_pDialout->AddNewParty(name.c_str(), digits.c_str(), "", digits.c_str(), "", "", "", "", "", "",
                                  "", "", "DialPad", 1, "", "", "", "", record.srcname);
    if (row >= 0 && !dialing) {
      m_pDialout->SelectParty(row);
      m_nPendingAutoDial = record.autodialtype;
    }
  } else if (!dialing) {
    m_pDialout->SelectParty(row);
    m_pDialout->SetPartySource(row, record.srcname);
    m_nPendingAutoDial = record.autodialtype;
  }
  if (dialing && row >= 0 && record.autodialtype != 0) m_pDialout->HoldDial(row);
  if (m_nPendingAutoDial != 0) {
    m_pDialout->DialSelectedParty(&m_nPendingAutoDial);
    if (!m_bStartupInProgress) LogInUnlessLoggedIn();
  }
}

void CTessarovalDlg::DialWaitingParties() {
  if (!m_pDialout) return;
  if (m_nPendingAutoDial != 0) {
    m_pDialout->DialSelectedParty(&m_nPendingAutoDial);  // the held parties follow it
  } else {
    m_pDialout->DialHeldParties();
  }
}

void CTessarovalDlg::LogInUnlessLoggedIn() {
  if (ConnectionState() != kStateLoggedOut) return;
  std::string user_id;
  std::string passcode;
  if (LoadSavedLogin(user_id, passcode) && m_savedLogin.AutoLoginFlag()) {
    AutoLogIn(user_id.c_str(), passcode.c_str());
  } else {
    OnLogIn();
  }
}

bool CTessarovalDlg::HoldRequestIfNotReady(UINT message, std::unique_ptr<QV_COPYDATA_COMMAND>& record) {
  // A completing log-in holds dials only: no dial may start before it ends.
  // An add waits too while a dial does (it would change the party that dial
  // is for); otherwise it is carried out at once.
  const bool dial = message == WM_INITZENTRIMAX || record->cmdtype == CMD_START_SESSION;
  const bool completing = m_bLoginCompleting && (dial || m_nPendingAutoDial != 0);
  if (!m_bStartupInProgress && !completing) return false;
  LogMessage("%s held until the client is ready (%s)", RequestMessageName(message),
             m_bStartupInProgress ? "starting" : "log-in completing");
  m_heldRequests.push_back(HeldRequest{message, std::move(record)});
  return true;
}

void CTessarovalDlg::ResumeHeldRequests() {
  if (m_heldRequests.empty()) return;
  std::deque<HeldRequest> held = std::exchange(m_heldRequests, {});
  LogMessage("Resuming %zu held request(s) (ResumeHeldRequests())", held.size());
  for (HeldRequest& request : held) {
    if (m_bStartupInProgress) {
      // The deferred start: the group dial list has loaded; carried out now.
      if (request.message == WM_LOADCONTACTFROMEID) {
        LoadContactFromRecord(*request.record);
      } else {
        InitZentrimaxFromRecord(*request.record);
      }
    } else {
      PostRequest(request.message, std::move(request.record));
    }
  }
}

void CTessarovalDlg::DropRequests() {
  std::size_t dropped = m_heldRequests.size() + m_postedRequests.Count();
  m_heldRequests.clear();
  // The queued messages go; the records this window posted are freed here
  // (an lParam of another origin is not this window's to free).
  MSG msg;
  while (PeekMessage(&msg, m_hWnd, WM_LOADCONTACTFROMEID, WM_INITZENTRIMAX, PM_REMOVE)) continue;
  m_postedRequests.Clear();
  if (dropped > 0) LogMessage("%zu request(s) dropped: the main window is closing (OnDestroy())", dropped);
}
