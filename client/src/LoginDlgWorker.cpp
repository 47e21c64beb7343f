// The log-in worker: waits for a submission, then for its outcome on the
// main window's log-in events (10 s at most, on the installed clock), and
// posts the outcome to the dialog. It touches no window.
#include <iterator>
#include <mutex>
#include <string>

#include "client/LogMessage.h"
#include "client/LoginDlg.h"
#include "client/LoginEvents.h"
#include "client/Message.h"
#include "client/NetworkDiagnostics.h"
#include "client/ServerDefaults.h"
#include "win32/sync.h"

using namespace kt::client;

namespace {

// The outcomes in their order of precedence, and what each posts.
struct Outcome {
  LoginEvent event;
  UINT message;
};
constexpr Outcome kOutcomes[] = {
    {kNetworkError, WM_LOGIN_NETWORK_ERROR}, {kServiceUnavailable, WM_LOGIN_SERVICE_UNAVAILABLE},
    {kLoginRefused, WM_LOGIN_REFUSED},       {kLoggedIn, WM_LOGIN_SUCCEEDED},
    {kLoginCancelled, WM_LOGIN_CANCELLED},
};

bool SettingUp(int state) {
  return state == kStateNetworkUp || state == kStateLoginRequested || state == kStateStreamOpen;
}

}  // namespace

DWORD WINAPI LoginDlg::WorkerThread(LPVOID self) {
  static_cast<LoginDlg*>(self)->RunWorker();
  return 0;
}

void LoginDlg::Post(UINT message) {
  // A window that is gone takes nothing; that is harmless.
  if (const HWND window = m_hPostTo.load()) ::PostMessageA(window, message, 0, 0);
}

void LoginDlg::RunWorker() {
  for (;;) {
    const HANDLE request[] = {m_hStop, m_hEvents[kLoginRequest]};
    if (WaitForMultipleObjects(2, request, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return;
    ResetEvent(m_hEvents[kLoginRequest]);
    Post(WM_LOGIN_SHOW);

    // The stop request first, then the outcomes by precedence.
    HANDLE waits[1 + std::size(kOutcomes)] = {m_hStop};
    for (std::size_t i = 0; i < std::size(kOutcomes); ++i) waits[i + 1] = m_hEvents[kOutcomes[i].event];
    const DWORD result =
        WaitForMultipleObjects(static_cast<DWORD>(std::size(waits)), waits, FALSE, kLoginWaitMs);
    if (result == WAIT_TIMEOUT) {
      ReportTimeout();
      continue;
    }
    const DWORD index = result - WAIT_OBJECT_0;
    if (index == 0 || index > std::size(kOutcomes)) return;  // the stop request, or a failed wait
    const Outcome& outcome = kOutcomes[index - 1];
    ResetEvent(m_hEvents[outcome.event]);
    Post(outcome.message);
  }
}

void LoginDlg::ReportTimeout() {
  LogMessage("Login Timeout occurred");
  if (m_session && SettingUp(m_session->GetConnectionState())) {
    Post(WM_LOGIN_TESTING_NETWORK);
    std::string target;
    if (m_session->IsDefaultServer()) {
      target = BuiltInServerHost();
    } else {
      std::lock_guard<std::mutex> lock(m_targetLock);
      target = m_traceTarget;
    }
    RunNetworkTest(target);
  }
  Post(WM_LOGIN_TIMEOUT);
}
