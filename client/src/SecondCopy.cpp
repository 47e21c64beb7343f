/*
 * Lets a second launch of the client pass its command line to the copy already running, then bow
 * out. HandOverToRunningCopy takes the instance mutex, finds the running copy's window and its
 * root owner, forwards the request and asks that owner to come to the front. Recordings and
 * activity-selection requests are posted to the owner. Contact and dialing requests become a
 * WM_COPYDATA record, sent to the primary window with a timeout. A restart line forwards nothing
 * and only raises the window.
 */
#include "client/SecondCopy.h"

#include <cstring>

#include "client/CommandLine.h"
#include "client/LogMessage.h"
#include "client/MainWindowMessages.h"

namespace kt::client {

// Zeroes the record first, so every field not set below reaches the running copy as zero. A dialed
// number fills only the phone field, while contact requests fill eid and sid. Any other kind
// returns false, so nothing is sent.
bool BuildForwardRecord(const PendingRequest& request, QV_COPYDATA_COMMAND& record) {
  std::memset(&record, 0, sizeof record);
  switch (request.kind) {
    case kAddContact:
      record.cmdtype = CMD_ADD_CONTACT;
      record.source = OUTLOOK_INSPECTOR;
      break;
    case kDialContact:
      record.cmdtype = CMD_START_SESSION;
      record.autodialtype = request.number_type;
      record.source = OUTLOOK_INSPECTOR;
      break;
    case kDialNumber:
      record.cmdtype = CMD_START_SESSION;
      record.autodialtype = QV_PHONE_WORK1;
      record.source = OUTLOOK_BROWSER_INSPECTOR;
      CopyField(record.phone, request.number);
      return true;
    default:
      return false;
  }
  CopyField(record.eid, request.eid);
  CopyField(record.sid, request.sid);
  return true;
}

void ForwardCommandLine(std::string_view line, HWND primary, HWND owner) {
  PendingRequest request;
  if (!ParseCommandLine(line, CommandLineRole::kSecondary, request)) return;
  switch (request.kind) {
    case kViewRecordings:
      LogMessage("Sending WM_VIEW_RECORDINGS");
      PostMessageA(owner, WM_VIEW_RECORDINGS, 0, 0);
      return;
    case kActSelection:
      LogMessage("Sending WM_REFRESH_ACTSEL");
      PostMessageA(owner, WM_REFRESH_ACTSEL, 0, 0);
      return;
    case kAddContact:
      LogMessage("Sending WM_COPYDATA: CMD_ADD_CONTACT");
      break;
    case kDialContact:
      LogMessage("Sending WM_COPYDATA: CMD_START_SESSION");
      break;
    case kDialNumber:
      LogMessage("Sending WM_COPYDATA: MSG_CMD_START_SESSION");
      break;
    default:
      return;
  }
  QV_COPYDATA_COMMAND record;
  if (!BuildForwardRecord(request, record)) return;
  COPYDATASTRUCT data{0, static_cast<DWORD>(sizeof record), &record};
  DWORD_PTR reply = 0;
  // SendMessageTimeoutA blocks until the running copy has handled the message, kForwardTimeoutMs
  // passes or the copy hangs, so the record on this stack stays valid throughout; a failure is
  // only logged.
  if (!SendMessageTimeoutA(primary, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                           SMTO_BLOCK | SMTO_ABORTIFHUNG, kForwardTimeoutMs, &reply)) {
    LogMessage("@E The running copy did not take the request (error %lu)",
               static_cast<unsigned long>(GetLastError()));
  }
}

bool BringToFront(HWND window) {
  if (PostMessageA(window, WM_BRING_TO_FOREGROUND, BRING_LAST_ACTIVE_POPUP, 0)) return true;
  LogMessage("@E The running copy could not be asked to come to the front (error %lu)",
             static_cast<unsigned long>(GetLastError()));
  return false;
}

void RaiseOwnWindow(HWND window) {
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
  const HWND popup = GetLastActivePopup(window);
  if (popup) SetForegroundWindow(popup);
}

HWND FindRunningCopy(CInstanceChecker& checker, HWND& owner) {
  const HWND primary = checker.IsAnotherInstanceRunning() ? checker.ActivateRunningInstance() : nullptr;
  // Messages meant for the main window go to the found window's root owner, or to the found window
  // itself when GetAncestor gives none.
  owner = primary ? GetAncestor(primary, GA_ROOTOWNER) : nullptr;
  if (!owner) owner = primary;
  return primary;
}

bool HandOverToRunningCopy(std::string_view line) {
  CInstanceChecker checker(kInstanceMutexName);
  checker.LockInstanceMutex();
  HWND owner = nullptr;
  if (const HWND primary = FindRunningCopy(checker, owner)) {
    // A restart's "-r" asks the running copy for nothing.
    if (!IsRestartCommand(line)) ForwardCommandLine(line, primary, owner);
    BringToFront(owner);
    LogMessage("Activated primary instance");
    return true;
  }
  LogMessage("@E No running copy to hand over to (HandOverToRunningCopy())");
  return false;
}

}  // namespace kt::client
